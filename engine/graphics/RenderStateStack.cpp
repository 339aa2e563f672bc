/*
 * Keeps the current drawing state as stacks, where a push duplicates the top entry and setters
 * overwrite it until the matching pop. Clip regions are held in window pixels, already mapped
 * through the transform and view in force when they were set, so later changes to either leave
 * them alone. The clip stack may be empty, while the others hold at least their initial entry once
 * constructed. Pushes that find a stack full are counted per stack, and the pops that follow use
 * up that count first.
 */
#include "engine/graphics/RenderStateStack.h"

#include "engine/core/Log.h"
#include "engine/graphics/Clipping.h"
#include "engine/graphics/Shader.h"

#include <cmath>

namespace zj::graphics {

using zj::misc::CMatrix3;
using zj::misc::CVector2;

namespace {

// In window pixels, per axis.
constexpr float kSameCornerLimit = 0.5f;

CColor OpaqueWhite() { return CColor(0xFFFFFFFFu); }

CMatrix3 Identity()
{
    CMatrix3 m;
    CMatrix3::MakeIdentity(m);
    return m;
}

// Points are row vectors, so in a product the left matrix acts first; m[6] and m[7] are the
// translation.
CVector2 Apply(const CMatrix3& m, const CVector2& p) { return {p.x * m.m[0] + p.y * m.m[3] + m.m[6], p.x * m.m[1] + p.y * m.m[4] + m.m[7]}; }

// Corners are compared index by index, so the same rectangle listed from another starting corner
// does not match and is intersected instead.
bool SameCorners(const CClipRegion& region, const CVector2 quad[4])
{
    if (region.PointCount() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(region.points[i].x - quad[i].x) > kSameCornerLimit ||
            std::fabs(region.points[i].y - quad[i].y) > kSameCornerLimit)
            return false;
    }
    return true;
}

void LogRefusedPush(const char* name)
{
    zj::core::GetLog().Write("renderer", 3, "Render state stack '%s' is full: push refused", name);
}

} // namespace

CRenderStateStack::CRenderStateStack()
{
    // Set here because Reset leaves the view alone. Reset must also run before any getter, since
    // each stack starts with top at -1.
    m_view = Identity();
    Reset();
}

void CRenderStateStack::Reset()
{
    Restart(m_transforms, Identity());
    Restart(m_colors, OpaqueWhite());
    Restart(m_blendModes, int32_t{BlendNormal});
    Restart(m_alphaBlendModes, int32_t{AlphaBlendAdditive});
    Restart(m_shaders, std::shared_ptr<CShader>());
    Restart(m_slots, CRenderStateEntry{});
    m_clipTop = -1;
    m_clipRefused = 0;
}

template <class T>
void CRenderStateStack::Restart(CStack<T>& stack, const T& initial)
{
    // Only entry 0 is rewritten; older values above it are out of reach until a push overwrites
    // them.
    stack.top = 0;
    stack.refused = 0;
    stack.entries[0] = initial;
}

template <class T>
void CRenderStateStack::Push(CStack<T>& stack, const char* name)
{
    // The initial entry takes one of the 32 places, so 31 nested pushes succeed and the next is
    // refused.
    if (stack.top + 1 >= kDepth) {
        ++stack.refused;
        ++m_refusedPushes;
        // Once per renderer: a push that overflows does so every frame.
        if (!m_loggedRefusedPush) {
            m_loggedRefusedPush = true;
            LogRefusedPush(name);
        }
        return;
    }
    stack.entries[stack.top + 1] = stack.entries[stack.top];
    ++stack.top;
}

template <class T>
void CRenderStateStack::Pop(CStack<T>& stack, const char* name)
{
    // Refused pushes are the innermost ones, so their pops arrive first and must not remove a real
    // entry.
    if (stack.refused > 0) {
        --stack.refused; // the push it matches never happened
        return;
    }
    // Entry 0 has to stay because Top() indexes without a check.
    if (stack.top == 0) {
        zj::core::GetLog().Write("renderer", 3, "Render state stack '%s' holds only its initial entry: pop refused", name);
        return;
    }
    // The popped value is not cleared, so a shader stays referenced until its place is
    // overwritten.
    --stack.top;
}

void CRenderStateStack::PushTransform() { Push(m_transforms, "transform"); }
void CRenderStateStack::PopTransform() { Pop(m_transforms, "transform"); }
void CRenderStateStack::PushColor() { Push(m_colors, "colour"); }
void CRenderStateStack::PopColor() { Pop(m_colors, "colour"); }
void CRenderStateStack::PushBlendMode() { Push(m_blendModes, "blend mode"); }
void CRenderStateStack::PopBlendMode() { Pop(m_blendModes, "blend mode"); }
void CRenderStateStack::PushShader() { Push(m_shaders, "shader"); }
void CRenderStateStack::PopShader() { Pop(m_shaders, "shader"); }

std::shared_ptr<CShader> CRenderStateStack::GetShader()
{
    const std::shared_ptr<CShader>& shader = m_shaders.Top();
    if (shader)
        shader->RestoreDeviceObjects();
    return shader;
}

void CRenderStateStack::PushState()
{
    Push(m_transforms, "transform");
    Push(m_colors, "colour");
    Push(m_blendModes, "blend mode");
    Push(m_alphaBlendModes, "alpha-blend mode");
    Push(m_shaders, "shader");
    Push(m_slots, "texture slots");
    // With no clip active there is no entry to duplicate.
    if (m_clipTop >= 0)
        PushClip();
}

void CRenderStateStack::PopState()
{
    Pop(m_transforms, "transform");
    Pop(m_colors, "colour");
    Pop(m_blendModes, "blend mode");
    Pop(m_alphaBlendModes, "alpha-blend mode");
    Pop(m_shaders, "shader");
    Pop(m_slots, "texture slots");
    PopClip();
}

void CRenderStateStack::PushClip()
{
    if (m_clipTop + 1 >= kDepth) {
        ++m_clipRefused;
        ++m_refusedPushes;
        LogRefusedPush("clip");
        return;
    }
    // Reads the current top, so callers must make sure a clip is active.
    m_clips[m_clipTop + 1] = m_clips[m_clipTop];
    ++m_clipTop;
}

// A region that ClipToRect pushed first inside the bracket goes here too.
void CRenderStateStack::PopClip()
{
    if (m_clipRefused > 0)
        --m_clipRefused;
    else if (m_clipTop >= 0)
        --m_clipTop;
}

void CRenderStateStack::ClipToRect(const CVector2 corners[4])
{
    CMatrix3 m;
    // The transform acts first and the view second, which brings the corners to window pixels.
    m_transforms.Top().Multiply(m, m_view);
    CVector2 quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = Apply(m, corners[i]);
    if (m_clipTop < 0) {
        m_clipTop = 0;
        CClipRegion& region = m_clips[0];
        std::copy(quad, quad + 4, region.points);
        region.last = 3;
        return;
    }
    CClipRegion& top = m_clips[m_clipTop];
    // Fewer than three points enclose nothing, and narrowing an empty region cannot bring anything
    // back.
    if (top.last < 2)
        return; // everything stays clipped away
    // Setting the same rectangle again skips the polygon cutting. The new corners are taken over
    // as they are, so one at 100.4 replaces one at 100.
    if (SameCorners(top, quad)) {
        std::copy(quad, quad + 4, top.points);
        return;
    }
    IntersectClip(quad);
}

void CRenderStateStack::IntersectClip(const CVector2 quad[4])
{
    CClipRegion& top = m_clips[m_clipTop];
    CVector2 polygon[kMaxClipPolygonPoints];
    int32_t count = ClipPolygonByRegion(top, quad, 4, polygon, kMaxClipPolygonPoints);
    if (count < 3) {
        // The entry stays on the stack with no points: GetClip still returns a region, meaning all
        // is clipped, whereas null means nothing is.
        top.last = -1;
        return;
    }
    if (count > CClipRegion::kMaxPoints) {
        // Once per renderer: a rotated clip drawn every frame is reduced every frame.
        if (!m_loggedClipReduction) {
            m_loggedClipReduction = true;
            zj::core::GetLog().Write("renderer", 2, "Clip region of %d points reduced to %d", static_cast<int>(count),
                static_cast<int>(CClipRegion::kMaxPoints));
        }
        // Has to happen before the copy, as top.points has room for kMaxPoints only.
        count = ReduceConvexPolygon(polygon, count);
    }
    std::copy(polygon, polygon + count, top.points);
    top.last = count - 1;
}

void CRenderStateStack::SetViewFromScale(const CVector2& scale, const CVector2& offset)
{
    CMatrix3 s;
    s.MakeScale(scale.x, scale.y);
    CMatrix3 t;
    t.MakeTranslation(offset.x, offset.y);
    // Scaling comes first, so the offset is in window pixels and is not scaled: scale 2 and offset
    // 10 take x = 5 to 20.
    s.Multiply(m_view, t);
}

} // namespace zj::graphics
