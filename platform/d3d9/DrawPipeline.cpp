/*
 * Turns transformed vertices into blended pixels of a render target. Begin copies the draw's setup
 * and picks blend and shading routines from the device states; Draw then splits the vertices into
 * points, lines and triangles. Each primitive sets up planes that give its attributes at a pixel,
 * chooses filters and span routines, and hands its shape to a rasterizer, which calls back OnSpan
 * for runs of pixels. Spans go through a pixel program or the fixed-function stages. The members
 * hold the state of the current primitive, so one pipeline object draws one primitive at a time,
 * and Begin must precede Draw.
 */
#include "platform/d3d9/DrawPipeline.h"

#include "platform/d3d9/ColourMath.h"
#include "platform/d3d9/TestSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::d3d9 {
namespace {

// Only the fields used in plane arithmetic are tested; one infinity or NaN there would spread into
// the plane values.
bool IsFinite(const SVertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v);
}

// Index 0 is blue, 1 green, 2 red and 3 alpha, following the D3DCOLOR layout. For 0x80FF4020,
// index 0 gives 32 and index 3 gives 128.
double ChannelValue(std::uint32_t colour, int index)
{
    return static_cast<double>((colour >> (8 * index)) & 0xFFu);
}

// Zero slopes make At return the value at whichever pixel is asked for.
SPlane ConstantPlane(double value)
{
    return {value, 0.0, 0.0};
}

// The plane through three values at the triangle's corners; inverse is 1 / twice its area.
SPlane TrianglePlane(const double* x, const double* y, double a0, double a1, double a2, double inverse)
{
    // The plane is anchored at corner 0, so m_refX and m_refY must be that corner when At
    // evaluates it. With corners (0,0), (10,0), (0,10) and values 0, 255, 0, inverse is 0.01, dx
    // is 255 * 10 * 0.01 = 25.5 and dy is 0.
    const double d1 = a1 - a0;
    const double d2 = a2 - a0;
    return {a0, (d1 * (y[2] - y[0]) - d2 * (y[1] - y[0])) * inverse, (d2 * (x[1] - x[0]) - d1 * (x[2] - x[0])) * inverse};
}

// Replaces factors outside ZERO..INVDESTALPHA as documented: ONE for the source, ZERO for the destination.
DWORD SupportedFactor(DWORD factor, bool source)
{
    // The D3DBLEND values are consecutive from ZERO to INVDESTALPHA, so a range test is enough.
    if (factor >= D3DBLEND_ZERO && factor <= D3DBLEND_INVDESTALPHA)
        return factor;
    return source ? D3DBLEND_ONE : D3DBLEND_ZERO;
}

// Extrapolated planes can leave 0..255 at edge pixels, hence the clamp. The comparisons are
// ordered so that NaN also ends as 0.
float UnitChannel(double value)
{
    const double unit = value / 255.0;
    return static_cast<float>(unit > 0.0 ? (unit < 1.0 ? unit : 1.0) : 0.0);
}

// What a stage computes, for choosing a fast routine: D diffuse, T texture, TD their product,
// W white (a texture argument without texture), or anything else.
enum class ETerm { White, Diffuse, Texture, TextureDiffuse, Other };

// An unbound texture counts as white, which lets Product drop it from a multiplication.
ETerm ArgumentTerm(DWORD argument, bool textured)
{
    switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE:
        return textured ? ETerm::Texture : ETerm::White;
    default:
        return ETerm::Diffuse; // diffuse and current are the same at stage 0
    }
}

// White is the neutral factor and the order of the operands does not matter. Products such as
// texture by texture or diffuse by diffuse become Other, which ChooseShading leaves to the generic
// routine.
ETerm Product(ETerm a, ETerm b)
{
    if (a == ETerm::White)
        return b;
    if (b == ETerm::White)
        return a;
    if ((a == ETerm::Diffuse && b == ETerm::Texture) || (a == ETerm::Texture && b == ETerm::Diffuse))
        return ETerm::TextureDiffuse;
    return ETerm::Other;
}

ETerm OperationTerm(DWORD operation, DWORD arg1, DWORD arg2, bool textured)
{
    switch (operation) {
    case D3DTOP_SELECTARG1:
        return ArgumentTerm(arg1, textured);
    case D3DTOP_SELECTARG2:
        return ArgumentTerm(arg2, textured);
    default:
        return Product(ArgumentTerm(arg1, textured), ArgumentTerm(arg2, textured));
    }
}

// Texture alone counts too, because it equals the texture multiplied by a diffuse channel of 255,
// which m_white supplies.
bool IsModulated(ETerm term)
{
    return term == ETerm::TextureDiffuse || term == ETerm::Texture;
}

// An argument matters only if the operation reads it: SELECTARG1 ignores the second and SELECTARG2
// the first, so a texture named in the ignored one does not count.
bool ReadsTexture(DWORD operation, DWORD arg1, DWORD arg2)
{
    const bool first = operation != D3DTOP_SELECTARG2 && (arg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
    const bool second = operation != D3DTOP_SELECTARG1 && (arg2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
    return first || second;
}

// Compares squared texel distances per pixel step along x and y, which avoids square roots. A 64
// texel wide texture drawn across 32 pixels has u.dx = 1/32, giving (64/32)^2 = 4, so the
// minification filter is used. A one-to-one mapping gives exactly 1 and takes the magnification
// filter.
EFilter ChooseFilter(const SSamplerBinding& sampler, const SPlane& u, const SPlane& v)
{
    const double w = sampler.view.width;
    const double h = sampler.view.height;
    const double alongX = u.dx * u.dx * w * w + v.dx * v.dx * h * h;
    const double alongY = u.dy * u.dy * w * w + v.dy * v.dy * h * h;
    return std::max(alongX, alongY) > 1.0 ? sampler.minFilter : sampler.magFilter;
}

// Gouraud channels of the mask held at 255.
void WhitenChannels(std::uint32_t mask, std::int32_t* c, std::int32_t* dc)
{
    for (int i = 0; i < 4; ++i) {
        // Mask byte i belongs to channel i. The channel becomes 255 in 16.16 fixed point plus the
        // rounding half that FillColour also adds, and a zero step holds it there.
        if ((mask >> (8 * i)) & 0xFFu) {
            c[i] = (255 << 16) + 32768;
            dc[i] = 0;
        }
    }
}

// Gives the span routine the length of one texture repeat in fixed-point texels, together with a
// start coordinate reduced by whole repeats.
void ReduceForWrap(std::int64_t* coordinate, std::int64_t* period, std::int32_t size)
{
    *period = size * kTexelOne;
    *coordinate = WrapCoordinate(*coordinate, size);
}

} // namespace

// Prepares everything that stays the same for all primitives of one draw. The setup is copied, but
// the states, target, textures and program it points to are used later, so they must outlive the
// Draw calls.
void CDrawPipeline::Begin(const SDrawSetup& setup)
{
    m_setup = setup;
    const SDeviceStates& states = *setup.states;
    m_texels = setup.target->GetTargetTexels();
    m_width = static_cast<std::int32_t>(setup.target->GetWidth());
    // The clip is the target cut down to this pipeline's rows. With a height of 480 and rows 240
    // to 1000 it covers rows 240 to 480.
    m_clip = {0, std::max(0, m_rowsTop), m_width, std::min(static_cast<std::int32_t>(setup.target->GetHeight()), m_rowsBottom)};
    const DWORD cull = states.render[D3DRS_CULLMODE];
    // Any value other than the two culling directions means no culling.
    m_cull = cull == D3DCULL_CW || cull == D3DCULL_CCW ? cull : D3DCULL_NONE;
    m_flat = states.render[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    m_lastPixel = states.render[D3DRS_LASTPIXEL] != FALSE;
    m_path = GetTestSettings().spanPath;
    // A forced AVX2 path falls back to SSE2 on a processor without it. This has to happen before
    // the routines are chosen below, since they depend on m_path.
    if (m_path == d3d9test::ESpanPath::Avx2 && !HasAvx2())
        m_path = d3d9test::ESpanPath::Sse2;
    m_constants = {states.pixelFloats, kPixelShaderFloatConstants, states.pixelInts, kShaderIntConstants,
        states.pixelBools, kShaderBoolConstants};
    // The order matters: ChooseShading reads the bindings and address modes that PrepareSamplers
    // fills.
    ChooseBlending();
    PrepareSamplers();
    ChooseShading();
    // The row buffers only grow, so draws to targets of equal or smaller width reuse the storage.
    if (m_colours.size() < static_cast<size_t>(m_width))
        m_colours.resize(static_cast<size_t>(m_width));
    if (m_spanTexels.size() < static_cast<size_t>(m_width))
        m_spanTexels.resize(static_cast<size_t>(m_width));
    // Taken after the resize, which may have moved the storage.
    m_context.spanBuffer = m_spanTexels.data();
    // Five arrays of one row each: position, texture coordinates, two colours and the output, as
    // ProgramSpan lays them out.
    if (setup.pixelProgram && m_programIo.size() < static_cast<size_t>(m_width) * 5)
        m_programIo.resize(static_cast<size_t>(m_width) * 5);
}

void CDrawPipeline::ChooseBlending()
{
    const DWORD* render = m_setup.states->render;
    // Disabled blending is expressed as ONE and ZERO factors, so the source replaces the target
    // and no separate code path is needed.
    if (!render[D3DRS_ALPHABLENDENABLE]) {
        m_factors = {D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLEND_ZERO};
    } else {
        const DWORD source = SupportedFactor(render[D3DRS_SRCBLEND], true);
        const DWORD dest = SupportedFactor(render[D3DRS_DESTBLEND], false);
        // Alpha follows the colour factors unless separate alpha blending overrides them just
        // below.
        m_factors = {source, dest, source, dest};
        if (render[D3DRS_SEPARATEALPHABLENDENABLE]) {
            m_factors.alphaSource = SupportedFactor(render[D3DRS_SRCBLENDALPHA], true);
            m_factors.alphaDest = SupportedFactor(render[D3DRS_DESTBLENDALPHA], false);
        }
    }
    // The generic path bypasses the factor-specific selection; the generic routine receives the
    // same factors with each span instead.
    m_blend = m_path == d3d9test::ESpanPath::Generic ? GetGenericBlendRoutine(m_setup.target->GetFormat())
                                                     : SelectBlendRoutine(m_factors, m_setup.target->GetFormat());
}

void CDrawPipeline::PrepareSamplers()
{
    for (UINT i = 0; i < kStageCount; ++i) {
        SSamplerBinding& binding = m_samplers[i];
        const CPixelStore* texture = m_setup.textures[i];
        const DWORD* sampler = m_setup.states->sampler[i];
        // An unbound stage gets an empty view, so code that reads texels must look at bound or
        // usesTexture first.
        binding.bound = texture != nullptr;
        binding.view = texture ? STextureView{texture->GetTexels(), static_cast<std::int32_t>(texture->GetWidth()),
                                     static_cast<std::int32_t>(texture->GetHeight())}
                               : STextureView{};
        binding.addressU = ToAddress(sampler[D3DSAMP_ADDRESSU]);
        binding.addressV = ToAddress(sampler[D3DSAMP_ADDRESSV]);
        binding.magFilter = ToFilter(sampler[D3DSAMP_MAGFILTER]);
        binding.minFilter = ToFilter(sampler[D3DSAMP_MINFILTER]);
        // A starting value only: PrepareSamplerFilters chooses again for each primitive on bound
        // samplers.
        binding.filter = binding.magFilter;
    }
}

void CDrawPipeline::ChooseShading()
{
    const SDeviceStates& states = *m_setup.states;
    UINT active = 0;
    // The first stage with a disabled colour operation ends the cascade, even if later stages are
    // enabled.
    while (active < kStageCount && states.stage[active][D3DTSS_COLOROP] != D3DTOP_DISABLE) {
        const DWORD* stage = states.stage[active];
        SFixedStage& fixed = m_stages[active];
        fixed = {stage[D3DTSS_COLOROP], stage[D3DTSS_COLORARG1], stage[D3DTSS_COLORARG2], stage[D3DTSS_ALPHAOP],
            stage[D3DTSS_ALPHAARG1], stage[D3DTSS_ALPHAARG2], &m_samplers[active], false};
        // Without a bound texture the flag stays false, and FixedSpan then leaves the stage's
        // coordinates at 0 instead of scaling them by an empty view.
        fixed.usesTexture = m_samplers[active].bound &&
            (ReadsTexture(fixed.colorOp, fixed.colorArg1, fixed.colorArg2) ||
                (fixed.alphaOp != D3DTOP_DISABLE && ReadsTexture(fixed.alphaOp, fixed.alphaArg1, fixed.alphaArg2)));
        ++active;
    }
    m_context.texture = m_samplers[0].view;
    m_context.rowBuffer = m_row.data();
    m_context.stages = m_stages;
    m_context.stageCount = active;
    m_context.specular = states.render[D3DRS_SPECULARENABLE] != FALSE;

    // Generic is the fallback for all that the fast routines do not cover, so the early return
    // below is a complete choice. m_white is cleared so that a mask from the previous draw cannot
    // alter colours.
    m_kind = EShadeKind::Generic;
    m_white = 0;
    if (m_context.specular || active > 1 || m_path == d3d9test::ESpanPath::Generic)
        return;
    // With no active stage the diffuse colour passes straight through.
    if (active == 0) {
        m_kind = EShadeKind::Diffuse;
        return;
    }
    const SFixedStage& s = m_stages[0];
    const bool textured = m_samplers[0].bound;
    const ETerm colour = OperationTerm(s.colorOp, s.colorArg1, s.colorArg2, textured);
    // A disabled alpha operation passes the current alpha on, which at stage 0 is the diffuse
    // alpha.
    const ETerm alpha = s.alphaOp == D3DTOP_DISABLE ? ETerm::Diffuse : OperationTerm(s.alphaOp, s.alphaArg1, s.alphaArg2, textured);
    // Both terms must fit one fast routine. Default stage states without a texture give Diffuse
    // colour but White alpha, so that draw stays Generic. The equal address modes demanded for
    // Modulate also let MakeCacheKey store just one of them.
    if (colour == ETerm::Diffuse && alpha == ETerm::Diffuse)
        m_kind = EShadeKind::Diffuse;
    else if (IsModulated(colour) && IsModulated(alpha) && m_samplers[0].addressU == m_samplers[0].addressV) {
        // A texture-only channel is the texture modulated by 255.
        m_kind = EShadeKind::Modulate;
        // The mask is ORed into the diffuse colour. If colour is texture only and alpha is texture
        // times diffuse, it is 0x00FFFFFF, and a diffuse of 0x80102030 becomes 0x80FFFFFF.
        m_white = (colour == ETerm::Texture ? 0x00FFFFFFu : 0u) | (alpha == ETerm::Texture ? 0xFF000000u : 0u);
    }
}

// Count is in primitives, and v must hold as many vertices as VertexTotal gives for the type. Any
// other type draws nothing.
void CDrawPipeline::Draw(D3DPRIMITIVETYPE type, const SVertex* v, UINT count)
{
    switch (type) {
    case D3DPT_POINTLIST:
        for (UINT i = 0; i < count; ++i)
            Point(v[i]);
        break;
    case D3DPT_LINELIST:
        for (UINT i = 0; i < count; ++i)
            Line(v[2 * i], v[2 * i + 1]);
        break;
    case D3DPT_LINESTRIP: {
        // The joints are drawn once: only the strip's own end takes the last-pixel rule.
        const bool lastPixel = m_lastPixel;
        m_lastPixel = false;
        for (UINT i = 0; i < count; ++i) {
            // For the last segment the caller's last-pixel state applies; the member is put back
            // after the loop because later calls to Draw rely on it.
            m_lastPixel = lastPixel && i + 1 == count;
            Line(v[i], v[i + 1]);
        }
        m_lastPixel = lastPixel;
        break;
    }
    case D3DPT_TRIANGLELIST:
        for (UINT i = 0; i < count; ++i) {
            // BesideRows filters triangles out before any other work is done on them.
            if (!BesideRows(v[3 * i], v[3 * i + 1], v[3 * i + 2]))
                Triangle(v[3 * i], v[3 * i + 1], v[3 * i + 2], false);
        }
        break;
    case D3DPT_TRIANGLESTRIP:
        for (UINT i = 0; i < count; ++i) {
            // Winding alternates along a strip, so odd triangles are flagged as reversed rather
            // than having vertices swapped. That keeps v[i] as the first corner, which supplies
            // the flat colour.
            if (!BesideRows(v[i], v[i + 1], v[i + 2]))
                Triangle(v[i], v[i + 1], v[i + 2], i % 2 == 1);
        }
        break;
    case D3DPT_TRIANGLEFAN:
        for (UINT i = 0; i < count; ++i) {
            // All triangles of a fan share v[0], so it also gives all of them their colour under
            // flat shading.
            if (!BesideRows(v[0], v[i + 1], v[i + 2]))
                Triangle(v[0], v[i + 1], v[i + 2], false);
        }
        break;
    }
}

// Planes are relative to the primitive's first vertex, which must have been set by
// SetConstantPlanes.
double CDrawPipeline::At(const SPlane& plane, double x, double y) const
{
    return plane.value + plane.dx * (x - m_refX) + plane.dy * (y - m_refY);
}

void CDrawPipeline::CoordinatePlanes(UINT stage, SPlane* u, SPlane* v) const
{
    // The low 16 bits of the state hold the set number. Vertices carry a single set, so any other
    // index reads coordinates of 0. A pixel program always gets set 0.
    const DWORD set = m_setup.pixelProgram ? 0 : (m_setup.states->stage[stage][D3DTSS_TEXCOORDINDEX] & 0xFFFFu);
    const bool present = set == 0 && m_setup.hasTexCoords;
    *u = present ? m_u : ConstantPlane(0.0);
    *v = present ? m_v : ConstantPlane(0.0);
}

// First step of each primitive. It fixes the reference point and makes all attributes constant;
// Triangle and Line then replace those that vary. Flat shading needs nothing further, as the first
// vertex's colours are already in place.
void CDrawPipeline::SetConstantPlanes(const SVertex& source)
{
    m_refX = source.x;
    m_refY = source.y;
    for (int i = 0; i < 4; ++i) {
        m_diffuse[i] = ConstantPlane(ChannelValue(source.diffuse, i));
        m_specular[i] = ConstantPlane(ChannelValue(source.specular, i));
    }
    m_u = ConstantPlane(source.u);
    m_v = ConstantPlane(source.v);
    // m_colour stands for the whole primitive only while this flag is true, so code that installs
    // sloped diffuse planes has to clear it.
    m_constantColour = true;
    m_colour = source.diffuse;
}

// Filters for the primitive, and the shading routine that goes with them.
void CDrawPipeline::PrepareSamplerFilters(bool magnifyOnly)
{
    // Must run after the coordinate planes and m_constantColour are final, because filters and
    // routines are picked from them.
    for (UINT i = 0; i < kStageCount; ++i) {
        SSamplerBinding& binding = m_samplers[i];
        if (!binding.bound)
            continue;
        SPlane u, v;
        CoordinatePlanes(i, &u, &v);
        // Lines and points pass magnifyOnly and skip the measurement of texel density.
        binding.filter = magnifyOnly ? binding.magFilter : ChooseFilter(binding, u, v);
    }
    if (m_kind == EShadeKind::Modulate)
        PrepareModulateSteps();
    // Cleared for each primitive, since Triangle takes a set m_parts.fetch as leave to use the
    // span cache.
    m_fused = nullptr;
    m_parts = {};
    // A forced AVX2 path needs no processor check here because Begin has already replaced it where
    // unsupported.
    const bool wide = m_path == d3d9test::ESpanPath::Avx2 || (m_path == d3d9test::ESpanPath::Auto && HasAvx2());
    m_wide = wide;
    // Fused routines shade and blend in one pass but take a single colour, so a primitive with
    // varying diffuse uses the separate m_shade and m_blend steps.
    if (m_kind == EShadeKind::Modulate && m_constantColour) {
        m_fused = SelectFusedRoutine(m_samplers[0].filter, m_samplers[0].addressU, m_samplers[0].addressV, m_factors,
            m_setup.target->GetFormat(), wide);
        if (m_fused)
            m_parts = SelectFusedParts(m_samplers[0].filter, m_samplers[0].addressU, m_samplers[0].addressV, m_factors,
                m_setup.target->GetFormat(), wide);
    } else if (m_kind == EShadeKind::Diffuse && m_constantColour && m_path != d3d9test::ESpanPath::Generic) {
        m_fused = SelectFlatFusedRoutine(m_factors, m_setup.target->GetFormat(), wide);
    }
    // Chosen even when a fused routine exists; FixedSpan turns to m_shade when m_fused is null.
    switch (m_kind) {
    case EShadeKind::Diffuse:
        m_shade = SelectDiffuseRoutine(m_constantColour);
        break;
    case EShadeKind::Modulate:
        m_shade = SelectModulateRoutine(m_samplers[0].filter, m_samplers[0].addressU, m_samplers[0].addressV, m_constantColour);
        break;
    case EShadeKind::Generic:
        m_shade = GetGenericShadeRoutine();
        break;
    }
}

// The stage 0 coordinate planes and their steps along a row, the same for every span
// of the primitive.
void CDrawPipeline::PrepareModulateSteps()
{
    const SSamplerBinding& sampler = m_samplers[0];
    CoordinatePlanes(0, &m_stageU, &m_stageV);
    m_stepU = ToTexelStep(m_stageU.dx, sampler.view.width);
    m_stepV = ToTexelStep(m_stageV.dx, sampler.view.height);
    // Under wrapping, whole repeats in a step change nothing: on a 64 texel wide texture a step of
    // 70 texels lands on the same texels as a step of 6.
    if (sampler.addressU == EAddress::Wrap)
        m_stepU = WrapCoordinate(m_stepU, sampler.view.width);
    if (sampler.addressV == EAddress::Wrap)
        m_stepV = WrapCoordinate(m_stepV, sampler.view.height);
}

void CDrawPipeline::Triangle(const SVertex& a, const SVertex& b, const SVertex& c, bool reversed)
{
    if (!IsFinite(a) || !IsFinite(b) || !IsFinite(c))
        return;
    const double x[3] = {a.x, b.x, c.x};
    const double y[3] = {a.y, b.y, c.y};
    // Twice the signed area. With y pointing down, corners (0,0), (10,0), (0,10) give +100, which
    // is clockwise on screen.
    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    // A triangle without area covers nothing, and the inverse below would divide by zero.
    if (area == 0.0)
        return;
    const double winding = reversed ? -area : area; // above 0: clockwise on screen
    if ((m_cull == D3DCULL_CW && winding > 0.0) || (m_cull == D3DCULL_CCW && winding < 0.0))
        return;
    // Each band draws every triangle: those beside its rows cost no set-up.
    if (TriangleMissesClip(x, y, m_clip))
        return;
    // The first corner must be the reference here, because TrianglePlane anchors its planes there.
    SetConstantPlanes(a);
    const double inverse = 1.0 / area;
    // Equal corner colours keep the constant planes and with them the faster single-colour
    // routines.
    if (!m_flat && !(a.diffuse == b.diffuse && a.diffuse == c.diffuse)) {
        m_constantColour = false;
        for (int i = 0; i < 4; ++i)
            m_diffuse[i] = TrianglePlane(x, y, ChannelValue(a.diffuse, i), ChannelValue(b.diffuse, i), ChannelValue(c.diffuse, i), inverse);
    }
    // m_constantColour is left alone: specular is used by the generic kind, which fills its colour
    // channels regardless, and by pixel programs, which evaluate the planes.
    if (!m_flat && !(a.specular == b.specular && a.specular == c.specular)) {
        for (int i = 0; i < 4; ++i)
            m_specular[i] = TrianglePlane(x, y, ChannelValue(a.specular, i), ChannelValue(b.specular, i), ChannelValue(c.specular, i), inverse);
    }
    m_u = TrianglePlane(x, y, a.u, b.u, c.u, inverse);
    m_v = TrianglePlane(x, y, a.v, b.v, c.v, inverse);
    PrepareSamplerFilters(false);
    // Fetch is set only for a single-colour modulated triangle with a fused routine. Programs are
    // excluded because their output depends on more than the key holds.
    if (m_parts.fetch && !m_setup.pixelProgram) {
        const SSpanCacheKey key = MakeCacheKey(x, y);
        const std::uint64_t hash = key.Hash();
        // A hit skips rasterizing and texture reads; only the blend is run again.
        if (const SCachedTriangle* kept = m_cache.Find(key, hash)) {
            DrawKept(*kept);
            return;
        }
        if (m_cache.ShouldRecord(hash)) {
            m_cache.BeginRecord();
            // While this is set, FixedSpan stores the texels it fetches as well as drawing them.
            // It must be cleared before the next primitive, whose spans would otherwise be added
            // to the cache.
            m_recording = true;
            RasterizeTriangle(x, y, m_clip, &CDrawPipeline::OnSpan, this);
            m_recording = false;
            m_cache.EndRecord(key, hash);
            return;
        }
    }
    RasterizeTriangle(x, y, m_clip, &CDrawPipeline::OnSpan, this);
}

// Everything the spans of a textured triangle and their texels depend on, but the colour
// and the blend.
SSpanCacheKey CDrawPipeline::MakeCacheKey(const double* x, const double* y) const
{
    // Doubles are compared by bit pattern, so only identical geometry matches. 0.0 and -0.0 count
    // as different, which costs a miss but cannot give a wrong hit.
    const auto bits = [](double value) {
        std::uint64_t word;
        std::memcpy(&word, &value, sizeof(word));
        return word;
    };
    const auto pair = [](std::int32_t low, std::int32_t high) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(low)) |
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32);
    };
    // Stage 0 has a texture here, since the Modulate kind requires one. Only addressU enters the
    // key because that kind also requires both address modes to be equal.
    const SSamplerBinding& sampler = m_samplers[0];
    SSpanCacheKey key;
    // Nineteen words are written in a fixed order, and key.words must have room for them. Anything
    // new that changes spans or texels has to be added here, or old texels would be drawn for it.
    auto* word = key.words.data();
    *word++ = m_setup.textures[0]->GetStamp();
    *word++ = pair(sampler.view.width, sampler.view.height);
    *word++ = static_cast<std::uint64_t>(sampler.filter) | (static_cast<std::uint64_t>(sampler.addressU) << 8) |
        (static_cast<std::uint64_t>(m_wide) << 16);
    // The clip below belongs in the key as well as the corners, because the recorded spans are
    // already cut to it.
    for (int i = 0; i < 3; ++i) {
        *word++ = bits(x[i]);
        *word++ = bits(y[i]);
    }
    *word++ = pair(m_clip.left, m_clip.top);
    *word++ = pair(m_clip.right, m_clip.bottom);
    *word++ = bits(m_refX);
    *word++ = bits(m_refY);
    for (const SPlane* plane : {&m_stageU, &m_stageV}) {
        *word++ = bits(plane->value);
        *word++ = bits(plane->dx);
        *word++ = bits(plane->dy);
    }
    return key;
}

void CDrawPipeline::DrawKept(const SCachedTriangle& kept) const
{
    // Colour and blend routine come from the current primitive, so one recording serves the same
    // sprite in different tints.
    const std::uint32_t colour = m_colour | m_white;
    for (const SCachedSpan& span : kept.spans)
        m_parts.blend(kept.texels.data() + span.offset, colour, span.count, span.opaque,
            m_texels + static_cast<std::int64_t>(span.y) * m_width + span.x0);
}

void CDrawPipeline::Line(const SVertex& a, const SVertex& b)
{
    if (!IsFinite(a) || !IsFinite(b))
        return;
    SetConstantPlanes(a);
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    // A line of no length has no direction to interpolate along and draws nothing.
    if (dx == 0.0 && dy == 0.0)
        return;
    // Attributes vary along the major axis only.
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    const auto along = [&](double from, double to) {
        const double slope = (to - from) / (alongX ? dx : dy);
        return SPlane{from, alongX ? slope : 0.0, alongX ? 0.0 : slope};
    };
    if (!m_flat && a.diffuse != b.diffuse) {
        m_constantColour = false;
        for (int i = 0; i < 4; ++i)
            m_diffuse[i] = along(ChannelValue(a.diffuse, i), ChannelValue(b.diffuse, i));
    }
    if (!m_flat && a.specular != b.specular) {
        for (int i = 0; i < 4; ++i)
            m_specular[i] = along(ChannelValue(a.specular, i), ChannelValue(b.specular, i));
    }
    m_u = along(a.u, b.u);
    m_v = along(a.v, b.v);
    // True selects the magnification filter without measuring.
    PrepareSamplerFilters(true);
    RasterizeLine(a.x, a.y, b.x, b.y, m_lastPixel, m_clip, &CDrawPipeline::OnSpan, this);
}

void CDrawPipeline::Point(const SVertex& a)
{
    if (!IsFinite(a))
        return;
    // A point has one vertex, so the constant planes are final as they stand.
    SetConstantPlanes(a);
    PrepareSamplerFilters(true);
    RasterizePoint(a.x, a.y, m_clip, &CDrawPipeline::OnSpan, this);
}

// Static so that the rasterizers can call it through a plain function pointer, with self carrying
// the pipeline. The span covers x0 up to but not including x1.
void CDrawPipeline::OnSpan(void* self, std::int32_t y, std::int32_t x0, std::int32_t x1)
{
    auto* pipeline = static_cast<CDrawPipeline*>(self);
    if (pipeline->m_setup.pixelProgram)
        pipeline->ProgramSpan(y, x0, x1);
    else
        pipeline->FixedSpan(y, x0, x1);
}

// Colour channels at the first and last pixel, clamped to 0..255 and stepped evenly
// between them with 16 fractional bits, so that no pixel leaves the range.
void CDrawPipeline::FillColour(const SPlane* planes, double x0, double x1, double y, std::int32_t count,
    std::int32_t* c, std::int32_t* dc) const
{
    // The added 32768 is one half in 16.16, so dropping the low 16 bits rounds to nearest. NaN
    // fails the first comparison and becomes 0.
    const auto fixed = [](double value) {
        const double clamped = value > 0.0 ? (value < 255.0 ? value : 255.0) : 0.0;
        return static_cast<std::int32_t>(clamped * 65536.0) + 32768;
    };
    for (int i = 0; i < 4; ++i) {
        c[i] = fixed(At(planes[i], x0, y));
        // A single pixel has no step, which also avoids dividing by zero. The division truncates
        // toward zero, so the steps cannot overshoot the end value. Going from 0 to 255 over 4
        // pixels gives 255 * 65536 / 3, or 85 per pixel.
        dc[i] = count > 1 ? (fixed(At(planes[i], x1, y)) - c[i]) / (count - 1) : 0;
    }
}

void CDrawPipeline::FixedSpan(std::int32_t y, std::int32_t x0, std::int32_t x1)
{
    SSpan span;
    span.count = x1 - x0;
    // For routines that take one colour; the mask turns texture-only channels into 255.
    span.colour = m_colour | m_white;
    std::fill_n(span.c, 4, 0);
    std::fill_n(span.dc, 4, 0);
    std::fill_n(span.s, 4, 0);
    std::fill_n(span.ds, 4, 0);
    span.u = span.v = span.du = span.dv = 0;
    span.uPeriod = span.vPeriod = 0;
    const double px = x0;
    const double py = y;
    // The centre of the last pixel drawn, as x1 itself lies outside the span.
    const double last = x1 - 1;
    // The generic routine reads the stepped channels even when the colour is constant.
    if (!m_constantColour || m_kind == EShadeKind::Generic)
        FillColour(m_diffuse, px, last, py, span.count, span.c, span.dc);
    // Has to follow FillColour, which would overwrite the held channels.
    if (m_kind == EShadeKind::Modulate && !m_constantColour)
        WhitenChannels(m_white, span.c, span.dc);
    if (m_kind == EShadeKind::Modulate) {
        const SSamplerBinding& sampler = m_samplers[0];
        span.u = ToTexelCoordinate(At(m_stageU, px, py), sampler.view.width, sampler.filter);
        span.v = ToTexelCoordinate(At(m_stageV, px, py), sampler.view.height, sampler.filter);
        span.du = m_stepU;
        span.dv = m_stepV;
        // A step of v too small to change a row or a weight within the span (rounding of
        // the planes of a rotated-by-nothing sprite) reads one texel row throughout.
        const std::int64_t lastV = span.v + span.dv * (span.count - 1);
        if (span.dv != 0 && (lastV >> (kTexelFractionBits - 8)) == (span.v >> (kTexelFractionBits - 8)))
            span.dv = 0;
        if (sampler.addressU == EAddress::Wrap)
            ReduceForWrap(&span.u, &span.uPeriod, sampler.view.width);
        if (sampler.addressV == EAddress::Wrap)
            ReduceForWrap(&span.v, &span.vPeriod, sampler.view.height);
    } else if (m_kind == EShadeKind::Generic) {
        if (m_context.specular)
            FillColour(m_specular, px, last, py, span.count, span.s, span.ds);
        // Coordinates are worked out per stage here, because stages may differ in coordinate set,
        // texture size and filter.
        for (UINT i = 0; i < m_context.stageCount; ++i) {
            const SSamplerBinding& sampler = m_samplers[i];
            SStageCoords& coords = span.stage[i];
            coords = {0, 0, 0, 0};
            if (!m_stages[i].usesTexture)
                continue;
            SPlane u, v;
            CoordinatePlanes(i, &u, &v);
            coords.u = ToTexelCoordinate(At(u, px, py), sampler.view.width, sampler.filter);
            coords.v = ToTexelCoordinate(At(v, px, py), sampler.view.height, sampler.filter);
            coords.du = ToTexelStep(u.dx, sampler.view.width);
            coords.dv = ToTexelStep(v.dx, sampler.view.height);
        }
    }
    // Rows of the target follow one another without padding, so the row pitch is the width.
    std::uint32_t* target = m_texels + static_cast<std::int64_t>(y) * m_width + x0;
    // Recording comes before the fused routine, which would leave no texels to keep. Texels are
    // stored before the colour is applied, and the opaque flag is kept with them so that DrawKept
    // can hand the same value to the blend.
    if (m_recording) {
        std::uint32_t* texels = m_cache.AddSpan(y, x0, span.count);
        const bool opaque = m_parts.fetch(m_context, span, texels);
        m_cache.SetLastSpanOpaque(opaque);
        m_parts.blend(texels, span.colour, span.count, opaque, target);
        return;
    }
    if (m_fused) {
        m_fused(m_context, span, target);
        return;
    }
    // The two-step route: shaded colours go to a row buffer, then the blend combines them with the
    // target.
    m_shade(m_context, span, m_colours.data());
    m_blend(m_factors, m_colours.data(), target, span.count);
}

// Evaluates the attribute planes at each pixel, runs the program on the whole span at once, then
// packs and blends its output.
void CDrawPipeline::ProgramSpan(std::int32_t y, std::int32_t x0, std::int32_t x1)
{
    const std::int32_t count = x1 - x0;
    // The five arrays lie back to back, each count long. They fit because the buffer has five
    // times the target width and spans are clipped to that width.
    SShaderVec4* vpos = m_programIo.data();
    SShaderVec4* texcoord = vpos + count;
    SShaderVec4* colour0 = texcoord + count;
    SShaderVec4* colour1 = colour0 + count;
    SShaderVec4* out = colour1 + count;
    const double py = y;
    for (std::int32_t i = 0; i < count; ++i) {
        const double px = x0 + i;
        vpos[i] = {static_cast<float>(px), static_cast<float>(py), 0.0f, 0.0f};
        texcoord[i] = {static_cast<float>(At(m_u, px, py)), static_cast<float>(At(m_v, px, py)), 0.0f, 1.0f};
        // Planes are indexed blue, green, red, alpha, while programs expect red first, hence the
        // order 2, 1, 0, 3.
        colour0[i] = {UnitChannel(At(m_diffuse[2], px, py)), UnitChannel(At(m_diffuse[1], px, py)),
            UnitChannel(At(m_diffuse[0], px, py)), UnitChannel(At(m_diffuse[3], px, py))};
        colour1[i] = {UnitChannel(At(m_specular[2], px, py)), UnitChannel(At(m_specular[1], px, py)),
            UnitChannel(At(m_specular[0], px, py)), UnitChannel(At(m_specular[3], px, py))};
    }
    const SPixelSpanInputs inputs{static_cast<UINT>(count), vpos, texcoord, colour0, colour1};
    // Uses the filters that PrepareSamplerFilters chose for this primitive.
    const CShaderSampler sampler(m_samplers, kStageCount);
    m_setup.pixelProgram->RunPixels(inputs, m_constants, sampler, out);
    // Back from red-first to BGRA order: z is blue, y green, x red and w alpha.
    for (std::int32_t i = 0; i < count; ++i)
        m_colours[i] = PackBgra(UnitToByte(out[i].z), UnitToByte(out[i].y), UnitToByte(out[i].x), UnitToByte(out[i].w));
    m_blend(m_factors, m_colours.data(), m_texels + static_cast<std::int64_t>(y) * m_width + x0, count);
}

} // namespace platform::d3d9
