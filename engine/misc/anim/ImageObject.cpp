/*
 * Draws a still or animated image as a quad of four free corners. The setters store local geometry
 * and mark it dirty, and Draw rebuilds the world corners only when that mark is set. Changes below
 * a small threshold are skipped to spare the rebuild. Tick adds up the time from which Draw picks
 * the animation frame.
 */
#include "engine/misc/anim/ImageObject.h"

#include "engine/core/TimeManager.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"

#include <cmath>
#include <utility>

namespace zj::misc::anim {

using zj::misc::CVector2;

const char* const CImageObject::kTypeName = "image";

namespace {

std::shared_ptr<zj::graphics::CTexture> FindImage(const zj::core::CKeyString& id)
{
    zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory();
    // An empty key or a missing factory gives no image, and Draw then does nothing.
    return factory != nullptr && id.GetLength() != 0 ? factory->GetImage(id) : nullptr;
}

// The comparison is with the last stored value, so slow movement is not lost: from 0, positions
// 0.04 and 0.08 are skipped and 0.12 is taken.
bool Moved(const CVector2& a, const CVector2& b) { return std::fabs(a.x - b.x) >= 0.1f || std::fabs(a.y - b.y) >= 0.1f; }

} // namespace

CImageObject::CImageObject(const zj::core::CKeyString& imageId) : CClipObject(nullptr), m_texture(FindImage(imageId))
{
    ResetCorners();
}

CImageObject::~CImageObject() = default;

// The corners keep their old size; call ResetCorners to take on that of the new image.
void CImageObject::SetImage(const zj::core::CKeyString& imageId) { m_texture = FindImage(imageId); }

zj::core::Result CImageObject::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    const zj::core::CKeyString& image = GetAssetId();
    if (list != nullptr && image.GetLength() != 0) {
        list->emplace_back();
        zj::res::CopyKey(list->back(), image);
    }
    return CClipObject::GetDependencies(list, id);
}

void CImageObject::RebuildQuad()
{
    m_geometry.ToWorldQuad(m_world);
    // Mirroring exchanges corner positions, bit 2 top with bottom and bit 1 left with right. With
    // both set, corner 0 trades places with 2 and corner 1 with 3, a half turn.
    if ((m_flip & 2) != 0) {
        std::swap(m_world[0], m_world[3]);
        std::swap(m_world[1], m_world[2]);
    }
    if ((m_flip & 1) != 0) {
        std::swap(m_world[0], m_world[1]);
        std::swap(m_world[3], m_world[2]);
    }
    m_dirty = false;
}

void CImageObject::Draw(zj::graphics::CRenderer& renderer)
{
    if (!IsVisible() || m_texture == nullptr)
        return;
    if (m_dirty)
        RebuildQuad();
    if (m_additive) {
        // The push is paired with the pop at the end, so the changed blend mode does not carry
        // over to what is drawn next.
        renderer.PushBlendMode();
        renderer.SetBlendMode(3);
    }
    if (m_texture->IsAnimated()) {
        const int32_t frame = m_texture->GetFrameIndex(m_animationTime);
        // A negative index has to be raised to 0 before the cast, which would turn -1 into
        // 4294967295.
        renderer.DrawImageFrameQuad(m_texture.get(), m_world, static_cast<uint32_t>(std::max(frame, 0)), m_color);
    } else {
        renderer.DrawImageQuad(m_texture.get(), m_world, m_texture->GetFullRect(), m_color);
    }
    if (m_additive)
        renderer.PopBlendMode();
}

void CImageObject::Tick() { m_animationTime += zj::core::GetTimeManager().GetLastDelta(); }

const zj::core::CKeyString& CImageObject::GetAssetId()
{
    return m_texture != nullptr ? m_texture->GetId() : zj::res::EmptyKey();
}

void CImageObject::SetPositionRaw(const CVector2& position)
{
    if (!Moved(position, m_geometry.position))
        return;
    m_geometry.position = position;
    m_dirty = true;
}

void CImageObject::SetCorners(const ClipCorners& corners)
{
    for (int i = 0; i < 4; ++i) {
        // One moved corner is enough to take over all four, small shifts in the others included.
        if (Moved(corners.points[i], m_geometry.corners.points[i])) {
            m_geometry.corners = corners;
            m_dirty = true;
            return;
        }
    }
}

void CImageObject::ResetCorners()
{
    if (m_texture == nullptr)
        return;
    // Dividing by a float keeps the half of odd sizes: a width of 65 gives -32.5 to 32.5.
    const float w = m_texture->GetWidth() / 2.0f;
    const float h = m_texture->GetHeight() / 2.0f;
    SetCorners(ClipCorners{{{-w, -h}, {w, -h}, {w, h}, {-w, h}}});
}

void CImageObject::SetAngle(float radians)
{
    // Angles are compared as plain numbers, so a full turn counts as a change from 0.
    if (std::fabs(radians - m_geometry.angle) <= 0.001f)
        return;
    m_geometry.angle = radians;
    m_dirty = true;
}

void CImageObject::SetFlip(int32_t bits)
{
    if (bits == m_flip)
        return;
    m_flip = bits;
    m_dirty = true;
}

void CImageObject::LoadFromRecord(const ClipObjectRecord* record, LoadPathHelper* paths)
{
    if (record != nullptr && record->kind == kClipKindImage)
        m_texture = FindImage(reinterpret_cast<const ClipImageRecord*>(record)->imageId.View());
    CClipObject::LoadFromRecord(record, paths);
}

std::unique_ptr<CClipObject> CImageObject::Clone() { return std::make_unique<CImageObject>(*this); }

void CImageObject::Resume()
{
    CClipObject::Resume();
    // Resuming starts the image animation again from its beginning.
    m_animationTime = 0;
}

bool CImageObject::PrepareResources()
{
    if (m_texture != nullptr) {
        // The result is dropped, as the call is made for its effect on the surface alone.
        if (zj::graphics::CSurface* surface = m_texture->GetSurface())
            surface->GetTexture();
    }
    return true;
}

} // namespace zj::misc::anim
