/*
 * Implements the concrete render effects: blur, shadows, colour changes, outline, mask and
 * composite. Loading stores the parameters of a settings node and marks the shader binding dirty
 * or rebuilds what is derived from them. Applying hands Bind a callback that uploads the shader
 * constants and reports whether all were set, while the shadows draw the target texture
 * themselves. The composite has no shader of its own and instead nests the Begin and End of its
 * children around or inside its own. Clone goes through the copy constructors, several of which
 * leave out cached or per-draw state.
 */
#include "engine/graphics/RenderEffects.h"

#include "engine/core/ColorText.h"
#include "engine/core/SettingsGroup.h"
#include "engine/graphics/BuiltinShaders.h"
#include "engine/graphics/EffectAttributes.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/RenderEffectLibrary.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/res/KeyStringValue.h"

#include <algorithm>
#include <cstring>

namespace zj::graphics {

using zj::core::CSettingsGroup;
using zj::misc::CMatrix3;

namespace {

// Maps components from 0..255 to the 0..1 that shaders work with, so 51 becomes 0.2. The order is
// red, green, blue, alpha.
bool SetColorConstant(CShader* shader, const char* name, const CColor& color)
{
    return SetShaderFloat4(shader, name, color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

// The value starts at 0, so text from which no number is stored gives 0. The callers' clamps then
// raise it to their lower limit: 2 for the blur size, 1 for the outline radius.
int AttributeInt(const std::string& text)
{
    int value = 0;
    ParseInts(text, &value, 1);
    return value;
}

CMatrix3 Identity()
{
    CMatrix3 m;
    CMatrix3::MakeIdentity(m);
    return m;
}

} // namespace

// ---- Gaussian blur ----

CGaussianBlurEffect::CGaussianBlurEffect() : CRenderPipelineControl(ModeOnStart) { m_shader.Load(kBlurShaderId, true); }
// The cached weights are not copied; the copy starts with the class defaults for them and for the
// stale flag.
CGaussianBlurEffect::CGaussianBlurEffect(const CGaussianBlurEffect& other)
    : CRenderPipelineControl(other), m_shader(other.m_shader), m_k(other.m_k), m_size(other.m_size)
{
}
CGaussianBlurEffect::~CGaussianBlurEffect() = default;

std::unique_ptr<CRenderPipelineControl> CGaussianBlurEffect::Clone() const
{
    return std::unique_ptr<CRenderPipelineControl>(new CGaussianBlurEffect(*this));
}

// A missing attribute keeps the current value. The size is held to 2..13, so 1 becomes 2 and 20
// becomes 13. The weights depend on both values and are only marked stale here; GetWeights
// recomputes them when they are next needed.
void CGaussianBlurEffect::LoadParameters(const CSettingsGroup& node)
{
    if (FindAttribute(node, "k") != nullptr)
        m_k = AttributeFloat(node, "k");
    if (const std::string* text = FindAttribute(node, "size"))
        m_size = static_cast<uint32_t>(std::clamp(AttributeInt(*text), 2, 13));
    m_weightsStale = true;
    m_shader.MarkDirty();
}

const std::vector<float>& CGaussianBlurEffect::GetWeights()
{
    if (m_weightsStale) {
        m_weights = MakeBlurWeights(m_k, m_size);
        m_weightsStale = false;
    }
    return m_weights;
}

void CGaussianBlurEffect::ApplyParameters(CRenderer& renderer)
{
    // The kernel is a square, so a size of 5 uploads 25 taps and the largest size, 13, uploads
    // 169.
    m_shader.Bind(renderer, [&](CShader* shader) { return UploadTaps(shader, GetWeights(), m_size * m_size); });
}

// ---- Shadow ----

CShadowEffect::CShadowEffect() : CRenderPipelineControl(ModeOnStop) { RebuildMatrix(); }
CShadowEffect::~CShadowEffect() = default;

std::unique_ptr<CRenderPipelineControl> CShadowEffect::Clone() const
{
    return std::unique_ptr<CRenderPipelineControl>(new CShadowEffect(*this));
}

// ModeOnStart is replaced by ModeOnStop, the mode the constructor sets, since this effect draws
// the target texture itself and does not prepare state for a later draw. Other modes pass
// unchanged.
void CShadowEffect::SetMode(int32_t mode) { CRenderPipelineControl::SetMode(mode == ModeOnStart ? ModeOnStop : mode); }

void CShadowEffect::LoadParameters(const CSettingsGroup& node)
{
    if (const std::string* text = FindAttribute(node, "scale"))
        ParseFloats(*text, m_scale, 2);
    if (const std::string* text = FindAttribute(node, "offset"))
        ParseFloats(*text, m_offset, 2);
    if (const std::string* text = FindAttribute(node, "refpoint"))
        ParseFloats(*text, m_refPoint, 2);
    if (const std::string* text = FindAttribute(node, "blend_color"))
        m_blendColor = CreateColorFromString(*text);
    // The matrix is derived from scale, offset and reference point, so it has to be rebuilt after
    // any of them changes.
    RebuildMatrix();
}

// Chains four steps: move the reference point to the origin, add the offset, scale, move back. The
// offset comes before the scale and is scaled with it. With reference 10, offset 4 and scale 2, x
// = 15 becomes (15 - 10 + 4) * 2 + 10 = 28.
void CShadowEffect::RebuildMatrix()
{
    CMatrix3 step;
    m_shadowMatrix.MakeTranslation(-m_refPoint[0], -m_refPoint[1]);
    step.MakeTranslation(m_offset[0], m_offset[1]);
    m_shadowMatrix.MultiplyInPlace(step);
    step.MakeScale(m_scale[0], m_scale[1]);
    m_shadowMatrix.MultiplyInPlace(step);
    step.MakeTranslation(m_refPoint[0], m_refPoint[1]);
    m_shadowMatrix.MultiplyInPlace(step);
}

void CShadowEffect::ApplyParameters(CRenderer& renderer)
{
    renderer.PushTransform();
    CMatrix3 copy;
    // The shadow matrix is combined with the draw transform in a local copy, so m_shadowMatrix
    // stays as RebuildMatrix left it and can be used again for the next draw.
    GetDrawTransform(renderer, Identity()).Multiply(copy, m_shadowMatrix);
    renderer.MultiplyTransform(copy);
    // The transform holds all of the placement, so the image itself is drawn at the origin, tinted
    // with the shadow colour.
    renderer.DrawImageFrameAt(GetTargetTexture().get(), 0, 0, 0, m_blendColor);
    renderer.PopTransform();
}

// ---- Blurred shadow ----

CBlurredShadowEffect::CBlurredShadowEffect() : m_blur(std::make_shared<CGaussianBlurEffect>())
{
    // The blur need not save state of its own, because ApplyParameters pushes and pops the shader
    // around it.
    m_blur->SetSaveState(false);
}

// The blur is cloned, not shared, so loading new parameters into one shadow leaves its copy alone.
// The cast holds because CGaussianBlurEffect::Clone makes a CGaussianBlurEffect.
CBlurredShadowEffect::CBlurredShadowEffect(const CBlurredShadowEffect& other)
    : CShadowEffect(other)
    , m_blur(std::shared_ptr<CGaussianBlurEffect>(static_cast<CGaussianBlurEffect*>(other.m_blur->Clone().release())))
{
}

CBlurredShadowEffect::~CBlurredShadowEffect() = default;

std::unique_ptr<CRenderPipelineControl> CBlurredShadowEffect::Clone() const
{
    return std::unique_ptr<CRenderPipelineControl>(new CBlurredShadowEffect(*this));
}

void CBlurredShadowEffect::LoadParameters(const CSettingsGroup& node)
{
    CShadowEffect::LoadParameters(node);
    if (const CSettingsGroup* blur = node.FindChild(zj::res::MakeKey("blur"), false))
        m_blur->Load(*blur);
    // Mode and state saving are set after the blur's Load, so nothing in the "blur" node can
    // override them. ApplyParameters relies on both.
    m_blur->SetMode(ModeOnStart);
    m_blur->SetSaveState(false);
}

// The shadow is drawn between the blur's Begin and End so that it goes through the blur shader.
// The outer push and pop restore the caller's shader, which the blur does not save.
void CBlurredShadowEffect::ApplyParameters(CRenderer& renderer)
{
    renderer.PushShader();
    m_blur->Begin(renderer);
    CShadowEffect::ApplyParameters(renderer);
    m_blur->End(renderer);
    renderer.PopShader();
}

// ---- Colorize, grayscale, saturation ----

CBlendColorEffect::CBlendColorEffect(const char* shaderId) : CRenderPipelineControl(ModeOnStart), m_shaderId(shaderId)
{
    m_shader.Load(shaderId, false);
}

CBlendColorEffect::CBlendColorEffect(const CBlendColorEffect& other)
    : CRenderPipelineControl(other), m_shader(other.m_shader), m_shaderId(other.m_shaderId), m_blendColor(other.m_blendColor)
{
}

CBlendColorEffect::~CBlendColorEffect() = default;

void CBlendColorEffect::LoadParameters(const CSettingsGroup& node)
{
    if (const std::string* text = FindAttribute(node, "blend_color"))
        m_blendColor = CreateColorFromString(*text);
    m_shader.MarkDirty();
}

// Shared by the colour effects: the blend colour is uploaded first, then UploadMore adds the
// constants of the derived class.
void CBlendColorEffect::ApplyParameters(CRenderer& renderer)
{
    m_shader.Bind(renderer, [&](CShader* shader) {
        const bool color = SetColorConstant(shader, "blend_color", m_blendColor);
        // UploadMore stands on the left so that it runs even when the colour could not be set; the
        // other order would skip it.
        return UploadMore(shader) && color;
    });
}

CColorizeEffect::CColorizeEffect() : CBlendColorEffect(kColorizeShaderId) {}
std::unique_ptr<CRenderPipelineControl> CColorizeEffect::Clone() const
{
    return std::unique_ptr<CRenderPipelineControl>(new CColorizeEffect(*this));
}

CGrayscaleEffect::CGrayscaleEffect() : CBlendColorEffect(kGrayscaleShaderId) {}
std::unique_ptr<CRenderPipelineControl> CGrayscaleEffect::Clone() const
{
    return std::unique_ptr<CRenderPipelineControl>(new CGrayscaleEffect(*this));
}

CSaturationEffect::CSaturationEffect() : CBlendColorEffect(kSaturationShaderId) {}
std::unique_ptr<CRenderPipelineControl> CSaturationEffect::Clone() const
{
    return std::unique_ptr<CRenderPipelineControl>(new CSaturationEffect(*this));
}

// The base marks the shader dirty before the saturation is read. That is early enough, as
// constants are uploaded only in ApplyParameters.
void CSaturationEffect::LoadParameters(const CSettingsGroup& node)
{
    CBlendColorEffect::LoadParameters(node);
    if (FindAttribute(node, "saturation") != nullptr)
        m_saturation = std::clamp(AttributeFloat(node, "saturation"), -1.0f, 1.0f);
}

// The shader constant is a vector, so the one value is repeated for the first three components and
// the fourth is 0.
bool CSaturationEffect::UploadMore(CShader* shader)
{
    return SetShaderFloat4(shader, "saturation", m_saturation, m_saturation, m_saturation, 0);
}

// ---- Outline ----

COutlineEffect::COutlineEffect() : CRenderPipelineControl(ModeOnStart) { m_shader.Load(kOutlineShaderId, true); }

// Cached weights and m_colorPushed are left out. A copy taken in the middle of a draw has pushed
// no colour itself, so it must not pop one.
COutlineEffect::COutlineEffect(const COutlineEffect& other)
    : CRenderPipelineControl(other)
    , m_shader(other.m_shader)
    , m_outlineMode(other.m_outlineMode)
    , m_radius(other.m_radius)
    , m_threshold(other.m_threshold)
    , m_outlineColor(other.m_outlineColor)
{
}

COutlineEffect::~COutlineEffect() = default;

std::unique_ptr<CRenderPipelineControl> COutlineEffect::Clone() const
{
    return std::unique_ptr<CRenderPipelineControl>(new COutlineEffect(*this));
}

// An unknown mode name or a missing attribute keeps the current value. The radius is clamped, so 0
// becomes 1, but the threshold keeps only its low eight bits: 300 becomes 44.
void COutlineEffect::LoadParameters(const CSettingsGroup& node)
{
    if (const std::string* text = FindAttribute(node, "outline_mode")) {
        if (*text == "solid")
            m_outlineMode = OutlineSolid;
        else if (*text == "gradient")
            m_outlineMode = OutlineGradient;
        else if (*text == "solid-line")
            m_outlineMode = OutlineSolidLine;
    }
    if (const std::string* text = FindAttribute(node, "radius"))
        m_radius = static_cast<uint32_t>(std::clamp(AttributeInt(*text), 1, static_cast<int>(kLargestRadius)));
    if (const std::string* text = FindAttribute(node, "outline_color"))
        m_outlineColor = CreateColorFromString(*text);
    if (const std::string* text = FindAttribute(node, "threshold"))
        m_threshold = static_cast<uint8_t>(AttributeInt(*text) & 0xFF);
    m_weightsStale = true;
    m_shader.MarkDirty();
}

const std::vector<float>& COutlineEffect::GetWeights()
{
    if (m_weightsStale) {
        m_weights = MakeOutlineWeights(m_radius, m_outlineMode);
        m_weightsStale = false;
    }
    return m_weights;
}

void COutlineEffect::ApplyParameters(CRenderer& renderer)
{
    // Leaves before any colour is pushed, so without a shader there is nothing for AfterDraw to
    // undo.
    if (!m_shader)
        return;
    if (m_outlineMode == OutlineSolidLine) {
        // With the whole state saved the state's pop undoes the colour.
        m_colorPushed = !IsSaveState();
        if (m_colorPushed)
            renderer.PushColor();
        renderer.SetColor(CColor(0x01FFFFFFu));
    }
    // The kernel reaches radius texels to each side of its centre, so a radius of 2 gives a side
    // of 5 and 25 taps.
    const uint32_t side = 2 * m_radius + 1;
    m_shader.Bind(renderer, [&](CShader* shader) {
        const bool taps = UploadTaps(shader, GetWeights(), side * side);
        const bool color = SetColorConstant(shader, "outline_color", m_outlineColor);
        const bool threshold = SetShaderFloat(shader, "threshold", m_threshold / 255.0f);
        // The results are joined only after all three uploads were tried, so one failure does not
        // skip the others.
        return taps && color && threshold;
    });
}

void COutlineEffect::AfterDraw(CRenderer& renderer)
{
    // Pops only what ApplyParameters pushed. Clearing the flag keeps a second call from popping a
    // colour that belongs to someone else.
    if (m_colorPushed)
        renderer.PopColor();
    m_colorPushed = false;
}

// ---- Render mask ----

CRenderMaskEffect::CRenderMaskEffect() : CRenderPipelineControl(ModeOnStart) {}

// Without a graphics factory the effect is made with no mask, and ApplyParameters then does
// nothing.
CRenderMaskEffect::CRenderMaskEffect(const zj::core::CKeyString& imageId) : CRenderMaskEffect()
{
    zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory();
    SetMaskTexture(factory != nullptr ? factory->GetImage(imageId) : nullptr);
}

CRenderMaskEffect::CRenderMaskEffect(std::shared_ptr<CTexture> mask) : CRenderMaskEffect()
{
    SetMaskTexture(std::move(mask));
}

CRenderMaskEffect::CRenderMaskEffect(const CRenderMaskEffect& other)
    : CRenderPipelineControl(other), m_mask(other.m_mask), m_shader(other.m_shader)
{
}

CRenderMaskEffect::~CRenderMaskEffect() = default;

std::unique_ptr<CRenderPipelineControl> CRenderMaskEffect::Clone() const
{
    return std::unique_ptr<CRenderPipelineControl>(new CRenderMaskEffect(*this));
}

// Keeps mask and shader in step: a usable mask loads the shader, no mask drops it. While the
// effect is active the call is ignored, so the mask cannot change between Begin and End. Rejecting
// empty surfaces here is what lets ApplyParameters divide by width and height.
void CRenderMaskEffect::SetMaskTexture(std::shared_ptr<CTexture> mask)
{
    if (IsActive())
        return;
    // A mask without area counts as none.
    const CSurface* surface = mask != nullptr ? mask->GetSurface() : nullptr;
    if (surface == nullptr || surface->GetWidth() == 0 || surface->GetHeight() == 0)
        mask.reset();
    m_mask = std::move(mask);
    if (m_mask != nullptr)
        m_shader.Load(kMaskShaderId, false);
    else
        m_shader.Drop();
}

// Makes the mask matrix count as outdated. ApplyParameters notices a changed transform by itself,
// but compares nothing else, such as the view matrix.
void CRenderMaskEffect::Refresh() { m_shader.MarkDirty(); }

void CRenderMaskEffect::LoadParameters(const CSettingsGroup& node)
{
    if (const std::string* text = FindAttribute(node, "mask")) {
        zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory();
        SetMaskTexture(factory != nullptr ? factory->GetImage(zj::res::MakeKey(*text)) : nullptr);
    }
    m_shader.MarkDirty();
}

void CRenderMaskEffect::ApplyParameters(CRenderer& renderer)
{
    if (m_mask == nullptr || !m_shader)
        return;
    const CMatrix3& current = renderer.GetTransform();
    // The mask matrix depends on the current transform, so a transform that differs from the last
    // one uploaded calls for a new upload.
    if (std::memcmp(current.m, m_seenTransform, sizeof m_seenTransform) != 0)
        m_shader.MarkDirty();
    m_shader.Bind(renderer, [&](CShader* shader) {
        // Builds the way from window to mask coordinates: transform and view are combined and
        // inverted, then divided by the mask's size to reach 0..1. For a mask 200 wide, a window
        // point that maps back to x = 50 reads the mask at 0.25.
        CMatrix3 toWindow;
        current.Multiply(toWindow, renderer.GetViewMatrix());
        CMatrix3 view;
        CMatrix3::Invert(view, toWindow);
        CMatrix3 scale;
        const CSurface* surface = m_mask->GetSurface();
        scale.MakeScale(1.0f / surface->GetWidth(), 1.0f / surface->GetHeight());
        view.MultiplyInPlace(scale);
        if (!SetShaderMatrix3Array(shader, "mask_view", &view, 1))
            return false;
        // Remembered only after a successful upload, so after a failure the comparison above still
        // sees the old value and a changed transform is tried again.
        std::memcpy(m_seenTransform, current.m, sizeof m_seenTransform);
        return true;
    });
    renderer.SetTextureSlot(m_mask.get(), 1);
}

// ---- Composite ----

CCompositeEffect::CCompositeEffect() : CRenderPipelineControl(ModeNone) {}

// Children are cloned in order, so the copy shares no child with the original and can be loaded or
// begun independently.
CCompositeEffect::CCompositeEffect(const CCompositeEffect& other)
    : CRenderPipelineControl(other), m_compositionMode(other.m_compositionMode)
{
    for (const auto& child : other.m_children)
        m_children.push_back(child->Clone());
}

CCompositeEffect::~CCompositeEffect() = default;

std::unique_ptr<CRenderPipelineControl> CCompositeEffect::Clone() const
{
    return std::unique_ptr<CRenderPipelineControl>(new CCompositeEffect(*this));
}

void CCompositeEffect::ResetSnapshot()
{
    for (const auto& child : m_children)
        child->ResetSnapshot();
}

// The last child begins first and ends last in the serial modes, so it is the outermost one and
// answers for the whole chain. A composite without children has no snapshot.
bool CCompositeEffect::HasSnapshot() const { return !m_children.empty() && m_children.back()->HasSnapshot(); }

void CCompositeEffect::LoadParameters(const CSettingsGroup& node)
{
    for (const CSettingsGroup* child = node.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        if (zj::res::KeyText(child->GetName()) != "effect")
            continue;
        const std::string* id = FindAttribute(*child, "id");
        if (id == nullptr)
            continue;
        // ForChildren gives the library whose creation is running, which keeps its cycle check and
        // budget in force for the children. A child that cannot be made is left out and the rest
        // still load.
        if (auto effect = CRenderEffectLibrary::ForChildren().CreateEffect(zj::res::MakeKey(*id)))
            m_children.push_back(std::move(effect));
    }
    // An unknown mode name keeps the current mode.
    if (const std::string* text = FindAttribute(node, "comp_mode")) {
        if (*text == "serial-first")
            m_compositionMode = SerialFirst;
        else if (*text == "serial-last")
            m_compositionMode = SerialLast;
        else if (*text == "parallel")
            m_compositionMode = Parallel;
    }
}

// SerialFirst begins the children outside the composite's own Begin, SerialLast inside it. With
// children A and B the order is B, A, own for the first and own, B, A for the second. Parallel
// begins no child here; OnEnd does that.
void CCompositeEffect::OnBegin(CRenderer& renderer)
{
    const auto beginChildren = [&] {
        for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
            (*child)->Begin(renderer);
    };
    if (m_compositionMode == SerialFirst)
        beginChildren();
    BaseBegin(renderer);
    if (m_compositionMode == SerialLast)
        beginChildren();
}

// Mirrors OnBegin so that the pairs nest: children end in forward order because they began in
// reverse. With A and B, SerialFirst ends own, A, B and SerialLast ends A, B, own.
void CCompositeEffect::OnEnd(CRenderer& renderer)
{
    const auto endChildren = [&] {
        for (const auto& child : m_children)
            child->End(renderer);
    };
    if (m_compositionMode == SerialLast)
        endChildren();
    BaseEnd(renderer);
    if (m_compositionMode == SerialFirst)
        endChildren();
    if (m_compositionMode != Parallel)
        return;
    // In parallel mode each child gets the composite's own result, not the output of the child
    // before it. This has to follow BaseEnd, and the draws land on one another in list order.
    for (const auto& child : m_children) {
        child->Begin(renderer);
        DrawResult(renderer, false);
        child->End(renderer);
    }
}

} // namespace zj::graphics
