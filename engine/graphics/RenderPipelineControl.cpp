/*
 * Wraps drawn content in an effect, either by setting renderer states around it or by redirecting
 * it into an own render target and drawing that back. Load fills the settings; Begin then prepares
 * the target and starts the redirection, and End restores the renderer, applies the states and
 * draws the result. Begin and End must come in pairs, and the setters do nothing between them,
 * because End relies on the mode and flags that Begin acted on. m_snapshotTaken says that the
 * target already holds a finished picture, in which case the content is not drawn again. Whatever
 * releases the target also clears that flag.
 */
#include "engine/graphics/RenderPipelineControl.h"

#include "engine/core/ColorText.h"
#include "engine/core/Log.h"
#include "engine/core/SettingsGroup.h"
#include "engine/graphics/EffectAttributes.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/res/ImageAssetDesc.h"

#include <cmath>
#include <cstring>

namespace zj::graphics {

using zj::core::CSettingsGroup;
using zj::misc::CMatrix3;

// A name without a known code falls back to PixelFormatBGRA8. A known format that cannot be
// rendered to is still returned here and is refused later, in CreateRenderTarget.
int32_t ParsePixelFormatName(std::string_view name)
{
    if (name == "DEFAULT4")
        return PixelFormatBGRA4;
    const uint16_t code = zj::res::InternalFormatCode(name);
    return code != 0 ? static_cast<int32_t>(code) : static_cast<int32_t>(PixelFormatBGRA8);
}

namespace {

struct SNamedValue {
    const char* name;
    int32_t value;
};

// These numbers are stored in m_mode and compared with the Mode constants, so they have to agree
// with them. The order matters too: Prepare treats everything from on-stop upwards as needing a
// target.
constexpr SNamedValue kModes[] = {{"none", 0}, {"on-start", 1}, {"on-stop", 2}, {"once", 3}, {"snapshot", 4}};
constexpr SNamedValue kBlendModes[] = {{"none", BlendNone}, {"normal", BlendNormal}, {"additive", BlendAdditive}};
constexpr SNamedValue kAlphaBlendModes[] = {{"none", AlphaBlendNone}, {"normal", AlphaBlendNormal},
    {"additive", AlphaBlendAdditive}, {"follow-rgb", AlphaBlendFollowRGB}};

// Matches the exact text, case included. When nothing matches, value is left untouched, so callers
// use it only after a true result.
template <size_t N>
bool FindNamed(const SNamedValue (&table)[N], const std::string& text, int32_t& value)
{
    for (const SNamedValue& entry : table) {
        if (text == entry.name) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

CMatrix3 Identity()
{
    CMatrix3 m;
    CMatrix3::MakeIdentity(m);
    return m;
}

CMatrix3 Translation(float x, float y)
{
    CMatrix3 m;
    m.MakeTranslation(x, y);
    return m;
}

CMatrix3 Inverse(const CMatrix3& matrix)
{
    CMatrix3 m;
    CMatrix3::Invert(m, matrix);
    return m;
}

// The result applies first and then the second matrix. Translations sit in m[6] and m[7].
CMatrix3 Product(const CMatrix3& first, const CMatrix3& then)
{
    CMatrix3 m;
    first.Multiply(m, then);
    return m;
}

// The "transformations" element: its children in document order, the first acting first.
bool ReadTransformations(const CSettingsGroup& node, CMatrix3& out)
{
    const CSettingsGroup* element = node.FindChild(zj::res::MakeKey("transformations"), false);
    if (element == nullptr || element->GetFirstChild() == nullptr)
        return false;
    // Set only once there is a child, so a false result leaves out untouched. Order matters: with
    // a scale of 2 before an offset of 10, x = 3 becomes 6 and then 16, while the reverse order
    // gives 26. Children with other names are skipped, so a list of only those yields the identity
    // and still returns true.
    out = Identity();
    for (const CSettingsGroup* child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        const std::string_view name = zj::res::KeyText(child->GetName());
        CMatrix3 step;
        if (name == "offset")
            step.MakeTranslation(AttributeFloat(*child, "dx"), AttributeFloat(*child, "dy"));
        else if (name == "scale")
            step.MakeScale(AttributeFloat(*child, "kx"), AttributeFloat(*child, "ky"));
        else if (name == "rotate")
            CMatrix3::MakeRotation(step, AttributeFloat(*child, "angle") * static_cast<float>(M_PI / 180.0));
        else
            continue;
        out.MultiplyInPlace(step);
    }
    return true;
}

// Formats the effects render into; the others no device here draws to.
bool IsRenderableFormat(int32_t format)
{
    return format == PixelFormatBGRA8 || format == PixelFormatBGRA4 || format == PixelFormatRGB565 ||
        format == PixelFormatBGRA5551;
}

const CColor kOpaqueWhite(0xFFFFFFFFu);

} // namespace

CRenderPipelineControl::CRenderPipelineControl(int32_t mode) : m_mode(mode) {}

// Copies the settings but not the target, the snapshot flag or the active flag. The surface is a
// raw pointer released by its holder, so sharing it would release it twice. The shader is shared,
// not duplicated. A new setting has to be added to this list by hand, or clones lose it.
CRenderPipelineControl::CRenderPipelineControl(const CRenderPipelineControl& other)
    : m_clearTarget(other.m_clearTarget)
    , m_saveState(other.m_saveState)
    , m_hasTransform(other.m_hasTransform)
    , m_hasColor(other.m_hasColor)
    , m_hasBlendMode(other.m_hasBlendMode)
    , m_hasAlphaBlendMode(other.m_hasAlphaBlendMode)
    , m_hasClip(other.m_hasClip)
    , m_hasTargetSize(other.m_hasTargetSize)
    , m_adjustTargetSize(other.m_adjustTargetSize)
    , m_mode(other.m_mode)
    , m_relative(other.m_relative)
    , m_shader(other.m_shader)
    , m_transform(other.m_transform)
    , m_color(other.m_color)
    , m_blendMode(other.m_blendMode)
    , m_alphaBlendMode(other.m_alphaBlendMode)
    , m_clearColor(other.m_clearColor)
    , m_secondClearColor(other.m_secondClearColor)
    , m_targetWidth(other.m_targetWidth)
    , m_targetHeight(other.m_targetHeight)
    , m_targetFormat(other.m_targetFormat)
{
    std::memcpy(m_clip, other.m_clip, sizeof m_clip);
}

CRenderPipelineControl::~CRenderPipelineControl()
{
    ReleaseRenderTarget();
    m_shader.reset();
}

void CRenderPipelineControl::SetMode(int32_t mode)
{
    // Begin and End both branch on the mode. If it changed between them, End would undo something
    // Begin never did, or leave a redirection in place.
    if (m_active)
        return;
    m_mode = mode;
    MarkDirty();
}

void CRenderPipelineControl::SetShaderById(const zj::core::CKeyString& id)
{
    if (m_active)
        return;
    zj::res::CShadersFactory* factory = zj::res::GetShadersFactory();
    SetShader(factory != nullptr ? std::weak_ptr<CShader>(factory->GetShader(id)) : std::weak_ptr<CShader>());
}

void CRenderPipelineControl::SetShader(std::weak_ptr<CShader> shader)
{
    if (m_active)
        return;
    // Keeps a strong reference, so the shader lives at least as long as the effect uses it. An
    // expired pointer clears the shader.
    m_shader = shader.lock();
}

// Builds a plain control. A subclass has to override this, or its clone would lose everything the
// subclass adds.
std::unique_ptr<CRenderPipelineControl> CRenderPipelineControl::Clone() const
{
    return std::unique_ptr<CRenderPipelineControl>(new CRenderPipelineControl(*this));
}

void CRenderPipelineControl::ResetSnapshot()
{
    // Only the flag is dropped; the target stays and is filled again at the next Begin. It is
    // refused while active because End reads the flag to know whether Begin switched drawing off
    // and it must be switched on again.
    if (!m_active)
        m_snapshotTaken = false;
}

void CRenderPipelineControl::LoadParameters(const CSettingsGroup&) {}
void CRenderPipelineControl::ApplyParameters(CRenderer&) {}
void CRenderPipelineControl::AfterDraw(CRenderer&) {}

void CRenderPipelineControl::SetTransformations(const CMatrix3& matrix)
{
    if (m_active)
        return;
    // The target is not marked dirty, since its size and format do not depend on this matrix. In
    // "once" mode the matrix goes into the finished picture, so a later change shows only after
    // that picture is made again.
    m_transform = matrix;
    m_hasTransform = true;
}

void CRenderPipelineControl::SetSaveState(bool save)
{
    if (!m_active)
        m_saveState = save;
}

void CRenderPipelineControl::Load(const CSettingsGroup& node)
{
    if (m_active)
        return;
    // The common part comes first, so a subclass can override common values in LoadParameters.
    // Absent attributes leave earlier values standing, so loading a second node adds to the first.
    ReadCommon(node);
    LoadParameters(node);
    MarkDirty();
}

void CRenderPipelineControl::ReadCommon(const CSettingsGroup& node)
{
    int32_t value = 0;
    if (const std::string* text = FindAttribute(node, "mode"); text != nullptr && FindNamed(kModes, *text, value))
        SetMode(value);
    if (const std::string* text = FindAttribute(node, "shader"))
        SetShaderById(zj::res::MakeKey(*text));
    if (const std::string* text = FindAttribute(node, "color")) {
        m_color = CreateColorFromString(*text);
        m_hasColor = true;
    }
    if (const std::string* text = FindAttribute(node, "clipping")) {
        // Eight numbers are the x and y of four corners, which ApplyStates passes on in the same
        // order.
        ParseFloats(*text, m_clip, 8);
        m_hasClip = true;
    }
    if (const std::string* text = FindAttribute(node, "blendmode"); text != nullptr && FindNamed(kBlendModes, *text, value)) {
        m_blendMode = value;
        m_hasBlendMode = true;
    }
    if (const std::string* text = FindAttribute(node, "blendmode_alpha");
        text != nullptr && FindNamed(kAlphaBlendModes, *text, value)) {
        m_alphaBlendMode = value;
        m_hasAlphaBlendMode = true;
    }
    ReadBool(node, "rtclear", m_clearTarget);
    if (const std::string* text = FindAttribute(node, "rtclear_color"))
        m_clearColor = CreateColorFromString(*text);
    if (const std::string* text = FindAttribute(node, "rtclear_color_2nd_pass"))
        m_secondClearColor = CreateColorFromString(*text);
    ReadBool(node, "savestate", m_saveState);
    if (CMatrix3 matrix; ReadTransformations(node, matrix))
        SetTransformations(matrix);
    ReadBool(node, "relative", m_relative);
    if (const std::string* text = FindAttribute(node, "rtsize")) {
        // Zeroed first, so a number that ParseInts leaves unwritten becomes 0, a size
        // CreateRenderTarget refuses. A negative one is refused too: -1 turns into 4294967295, far
        // above the limit of 65535.
        int size[2]{};
        ParseInts(*text, size, 2);
        m_targetWidth = static_cast<uint32_t>(size[0]);
        m_targetHeight = static_cast<uint32_t>(size[1]);
        m_hasTargetSize = true;
    }
    ReadBool(node, "adjust_rtsize", m_adjustTargetSize);
    if (const std::string* text = FindAttribute(node, "rtformat"))
        m_targetFormat = ParsePixelFormatName(*text);
}

// ---- Begin and end ----

void CRenderPipelineControl::Begin(CRenderer& renderer)
{
    // Drawing is off while an enclosing effect reuses its snapshot. Returning before m_active is
    // set makes the matching End do nothing as well, so skipped effects stay balanced.
    if (!renderer.GetBatch().IsDrawingEnabled())
        return;
    // Sends out what was batched earlier, so it is drawn with the old target and states rather
    // than with this effect's.
    renderer.Flush();
    Prepare(renderer);
    m_active = true;
    OnBegin(renderer);
}

void CRenderPipelineControl::End(CRenderer& renderer)
{
    if (!m_active)
        return;
    OnEnd(renderer);
    m_active = false;
    renderer.Flush();
}

void CRenderPipelineControl::OnBegin(CRenderer& renderer) { BaseBegin(renderer); }
void CRenderPipelineControl::OnEnd(CRenderer& renderer) { BaseEnd(renderer); }

void CRenderPipelineControl::BaseBegin(CRenderer& renderer)
{
    m_redirected = false;
    if (m_mode == ModeNone)
        return;
    if (m_mode == ModeOnStart) {
        ApplyStates(renderer);
        return;
    }
    // The content is already in the target, so drawing is switched off until End switches it on
    // again. Prepare has run by now and clears the flag if the target had to be replaced.
    if (m_snapshotTaken) {
        renderer.GetBatch().SetDrawingEnabled(false);
        return;
    }
    // Without a target the content is drawn as if there were no effect.
    if (!HasUsableTarget())
        return;
    m_redirected = true;
    m_savedTarget = renderer.GetRenderTarget();
    renderer.Flush();
    renderer.SetRenderTarget(m_targetSurface);
    if (m_clearTarget)
        renderer.Clear(m_clearColor);
    if (m_relative) {
        renderer.PushTransform();
        // Cancels the view's translation so that the content starts at the target's origin. With a
        // view that only shifts by (100, 50), the transform becomes (-100, -50) and the two add up
        // to nothing.
        const CMatrix3 inverseView = Inverse(renderer.GetViewMatrix());
        renderer.SetTransform(Translation(inverseView.m[6], inverseView.m[7]));
        // The earlier value is kept rather than assumed to be false, so a relative effect nested
        // in another one does not end the outer suspension.
        m_savedClipSuspension = renderer.IsClipSuspended();
        renderer.SetClipSuspended(true);
    }
}

void CRenderPipelineControl::BaseEnd(CRenderer& renderer)
{
    switch (m_mode) {
    case ModeNone:
        return;
    case ModeOnStart:
        AfterDraw(renderer);
        PopIfSaved(renderer);
        renderer.Flush();
        return;
    case ModeOnce:
        EndOnce(renderer);
        return;
    default:
        EndRedirected(renderer);
        return;
    }
}

void CRenderPipelineControl::RestoreRedirection(CRenderer& renderer)
{
    // Has to come before the target is switched, or content still in the batch would land in the
    // saved target.
    renderer.Flush();
    renderer.SetRenderTarget(m_savedTarget);
    m_savedTarget = nullptr;
    if (m_relative) {
        renderer.PopTransform();
        renderer.SetClipSuspended(m_savedClipSuspension);
    }
}

void CRenderPipelineControl::EndRedirected(CRenderer& renderer)
{
    // There are three cases: a snapshot was reused, the content was just redirected, or there was
    // no target. In the last one the content has already been drawn plainly and no state was
    // pushed, so nothing may be popped.
    if (m_snapshotTaken)
        renderer.GetBatch().SetDrawingEnabled(true);
    else if (m_redirected)
        RestoreRedirection(renderer);
    else
        return;
    ApplyStates(renderer);
    renderer.PushTransform();
    renderer.SetTransform(GetDrawTransform(renderer, m_hasTransform ? m_transform : Identity()));
    renderer.DrawImageFrameAt(m_targetTexture.get(), 0, 0, 0, kOpaqueWhite);
    renderer.PopTransform();
    AfterDraw(renderer);
    PopIfSaved(renderer);
    renderer.Flush();
    // On-stop draws the content anew each time; only snapshot mode keeps it. The states are
    // applied again on every End in both modes, unlike in "once" mode.
    m_snapshotTaken = m_mode == ModeSnapshot;
}

// The first End makes two passes: the content is already in the first target, and that picture is
// drawn with the effect into a second one, which becomes the result. Later calls only draw this
// result and neither redraw the content nor apply the effect again.
void CRenderPipelineControl::EndOnce(CRenderer& renderer)
{
    if (m_snapshotTaken) {
        renderer.GetBatch().SetDrawingEnabled(true);
    } else if (m_redirected) {
        CSurface* second = nullptr;
        std::shared_ptr<CTexture> secondTexture;
        if (CreateRenderTarget(renderer, second, secondTexture)) {
            renderer.Flush();
            renderer.SetRenderTarget(second);
            renderer.Clear(m_secondClearColor);
            ApplyStates(renderer);
            renderer.DrawImageFrameAt(m_targetTexture.get(), 0, 0, 0, kOpaqueWhite);
            AfterDraw(renderer);
            PopIfSaved(renderer);
            renderer.Flush();
            // Called after the flush, when the draw that reads the first texture has been sent.
            // The use count taken on the second surface then passes to m_targetSurface. This call
            // also clears m_snapshotTaken, so the flag has to be set further down.
            ReleaseRenderTarget();
            m_targetSurface = second;
            m_targetTexture = std::move(secondTexture);
        }
        // Without a second target the first pass is kept as the result.
        RestoreRedirection(renderer);
        m_snapshotTaken = true;
    } else {
        return;
    }
    // The own transform is left out because the second pass has already drawn it into the picture.
    DrawResult(renderer, false);
}

void CRenderPipelineControl::PopIfSaved(CRenderer& renderer)
{
    if (m_saveState)
        renderer.PopState();
}

// ---- States ----

void CRenderPipelineControl::ApplyStates(CRenderer& renderer)
{
    // Pushed before anything is changed, so that PopIfSaved undoes the whole set. Each call needs
    // exactly one PopIfSaved after it. Without saving, the states stay in force after End.
    if (m_saveState)
        renderer.PushState();
    if (m_mode == ModeOnce)
        renderer.SetTransform(Product(m_hasTransform ? m_transform : Identity(), Inverse(renderer.GetViewMatrix())));
    else if ((m_mode == ModeOnStop || m_mode == ModeSnapshot) && m_hasTransform)
        renderer.MultiplyTransform(m_transform);
    if (m_hasColor)
        renderer.SetColor(m_color);
    if (m_hasBlendMode)
        renderer.SetBlendMode(m_blendMode);
    if (m_hasAlphaBlendMode)
        renderer.SetAlphaBlendMode(m_alphaBlendMode);
    if (m_hasClip) {
        const zj::misc::CVector2 corners[4] = {{m_clip[0], m_clip[1]}, {m_clip[2], m_clip[3]}, {m_clip[4], m_clip[5]},
            {m_clip[6], m_clip[7]}};
        renderer.ClipToRect(corners);
    }
    if (m_shader)
        renderer.SetShader(m_shader);
    // Runs after the common shader is set, so a subclass can build on it or replace it. The
    // constants are marked current only afterwards, so the hook still sees the earlier mark.
    ApplyParameters(renderer);
    if (m_shader)
        m_shader->SetPixelConstantsCurrent(true);
}

CMatrix3 CRenderPipelineControl::GetDrawTransform(const CRenderer& renderer, const CMatrix3& m) const
{
    // Undoes the view so that target pixels map one to one to the screen. A relative effect puts
    // the view's shift back and adds the current transform: with a view shift of (100, 50) and a
    // transform of (20, 0), the product is (20, 0), and the view then takes the picture's origin
    // to (120, 50).
    const CMatrix3& view = renderer.GetViewMatrix();
    const CMatrix3 unview = Product(m, Inverse(view));
    if (!m_relative)
        return unview;
    return Product(Product(Translation(view.m[6], view.m[7]), unview), renderer.GetTransform());
}

void CRenderPipelineControl::DrawResult(CRenderer& renderer, bool useOwnTransform)
{
    if (m_targetTexture == nullptr)
        return;
    renderer.PushTransform();
    renderer.SetTransform(GetDrawTransform(renderer, useOwnTransform && m_hasTransform ? m_transform : Identity()));
    renderer.DrawImageFrameAt(m_targetTexture.get(), 0, 0, 0, kOpaqueWhite);
    renderer.PopTransform();
}

// ---- Render target ----

bool CRenderPipelineControl::HasUsableTarget() const
{
    // The surface object can remain after its texture has gone, so checking the pointers alone is
    // not enough.
    return m_targetSurface != nullptr && m_targetTexture != nullptr && m_targetSurface->PeekTexture() != nullptr;
}

void CRenderPipelineControl::Prepare(CRenderer& renderer)
{
    const bool lost = m_targetSurface != nullptr && m_targetSurface->PeekTexture() == nullptr;
    // A target that takes the window size follows the window.
    const bool resized = m_mode >= ModeOnStop && !m_hasTargetSize &&
        (renderer.GetWidth() != m_targetWidth || renderer.GetHeight() != m_targetHeight);
    if (m_dirty == 0 && !lost && !resized)
        return;
    // Cleared before the attempt, so a fixed-size target that cannot be created is not tried
    // again, and logged again, at every Begin. The next try waits until the effect is marked
    // dirty.
    m_dirty = 0;
    ReleaseRenderTarget();
    if (m_mode == ModeNone || m_mode == ModeOnStart)
        return;
    // The size is stored so that the next Begin can compare it. If the window goes from 800x600 to
    // 1024x768, the old target is released together with its snapshot and a new one is made.
    if (!m_hasTargetSize) {
        m_targetWidth = renderer.GetWidth();
        m_targetHeight = renderer.GetHeight();
    }
    CreateRenderTarget(renderer, m_targetSurface, m_targetTexture);
}

void CRenderPipelineControl::GetRenderTargetSize(const CRenderer& renderer, int64_t& width, int64_t& height) const
{
    width = m_targetWidth;
    height = m_targetHeight;
    if (!m_adjustTargetSize || !m_hasTargetSize)
        return;
    // Scales the size by the view without its translation, rounding up so that no part of a pixel
    // is cut off. With a view scale of 1.5, 101x50 becomes 152x75.
    const CMatrix3& view = renderer.GetViewMatrix();
    const double w = static_cast<double>(m_targetWidth);
    const double h = static_cast<double>(m_targetHeight);
    const double x = std::ceil(view.m[0] * w + view.m[3] * h);
    const double y = std::ceil(view.m[1] * w + view.m[4] * h);
    // Out-of-range sizes are refused by the caller, not wrapped.
    width = std::isfinite(x) ? static_cast<int64_t>(std::fmax(-1.0, std::fmin(x, 1e9))) : -1;
    // Clamped before the cast, since converting a double outside the int64_t range is undefined.
    // Both -1 and 1e9 lie outside what CreateRenderTarget accepts.
    height = std::isfinite(y) ? static_cast<int64_t>(std::fmax(-1.0, std::fmin(y, 1e9))) : -1;
}

bool CRenderPipelineControl::CreateRenderTarget(CRenderer& renderer, CSurface*& surface,
    std::shared_ptr<CTexture>& texture) const
{
    // Overwrites the outputs without releasing them, so the caller must have let go of an earlier
    // surface. Prepare releases first, and EndOnce passes fresh variables. On failure both stay
    // null.
    surface = nullptr;
    texture.reset();
    int64_t width = 0;
    int64_t height = 0;
    GetRenderTargetSize(renderer, width, height);
    // The size limit matches the uint16_t casts below: a width of 70000 would otherwise wrap to
    // 4464.
    zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory();
    if (width >= 1 && width <= 0xFFFF && height >= 1 && height <= 0xFFFF && IsRenderableFormat(m_targetFormat) &&
        factory != nullptr)
        surface = factory->CreateSurface(static_cast<uint16_t>(width), static_cast<uint16_t>(height), true, m_targetFormat);
    if (surface == nullptr) {
        zj::core::GetLog().Write("graphics", 2, "Can not create render target %lldx%lld of format %d",
            static_cast<long long>(width), static_cast<long long>(height), static_cast<int>(m_targetFormat));
        return false;
    }
    // This use belongs to whoever receives the surface and is given back in ReleaseRenderTarget.
    surface->AddUse();
    const int32_t rect[4] = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    texture = std::make_shared<CTexture>(surface, zj::res::MakeImageDescForSurface(*surface, rect), nullptr);
    return true;
}

// The picture goes with the target, so the snapshot flag goes too. The texture was built on the
// surface and is dropped before it. Calling this without a target does no harm.
void CRenderPipelineControl::ReleaseRenderTarget()
{
    m_snapshotTaken = false;
    m_targetTexture.reset();
    if (m_targetSurface != nullptr)
        m_targetSurface->Release();
    m_targetSurface = nullptr;
}

} // namespace zj::graphics
