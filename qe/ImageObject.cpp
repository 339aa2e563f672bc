/*
 * Shows one picture of a scene: loads its geometry, plays its animation, draws it and decides
 * whether a point hits it. A dump record or a setter supplies an image id, and FinishLoading turns
 * that id into a shared texture; without a texture, drawing, hit tests and playback do nothing.
 * Update moves the animation time, and drawing and pixel tests both take their frame from that
 * time, so a hit is judged on the frame that is shown.
 */
#include "qe/ImageObject.h"

#include "engine/graphics/AlphamasksFactory.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/res/AnimImageAssetDesc.h"
#include "qe/Level.h"
#include "qe/LevelDump.h"
#include "qe/ObjectPlacement.h"
#include "qe/Scene.h"

#include <cmath>

namespace qe {

CImageObject::CImageObject(CScene& scene) : CSceneObject(scene) {}

CImageObject::CImageObject(const CImageObject& other) = default;

CImageObject::~CImageObject() = default;

void CImageObject::LoadFromRecord(const uint8_t* record)
{
    CSceneObject::LoadFromRecord(record);
    const dump::CImagePayloadView payload(dump::CObjectRecordView(record).Payload());
    m_position = {payload.OffsetX(), payload.OffsetY()};
    m_size = {payload.SizeX(), payload.SizeY()};
    m_angle = payload.Angle();
    m_color = ColorOf(payload.Color());
    // Only the id is stored here; the texture is looked up later, in FinishLoading.
    zj::res::CopyKey(m_imageId, payload.AssetId());
    // Any nonzero stored value sets its bit, so an image mirrored both ways gets 1 | 2 = 3.
    m_flip = (payload.FlipH() != 0 ? kFlipH : 0) | (payload.FlipV() != 0 ? kFlipV : 0);
}

// Uses plain new because std::make_unique cannot reach the protected copy constructor.
std::unique_ptr<CSceneObject> CImageObject::Clone() const { return std::unique_ptr<CSceneObject>(new CImageObject(*this)); }

zj::core::Result CImageObject::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString&)
{
    // The id comes from the loaded texture and not from m_imageId, so an image without a texture
    // adds nothing and still succeeds.
    if (m_texture != nullptr && m_texture->GetId().GetLength() != 0) {
        list->emplace_back();
        zj::res::CopyKey(list->back(), m_texture->GetId());
    }
    return zj::core::kResultOk;
}

void CImageObject::Update()
{
    if (m_texture == nullptr || !m_texture->IsAnimated() || m_hold)
        return;
    const CLevel* level = GetScene().GetLevel();
    if (level == nullptr || level->GetActionClock() == nullptr)
        return;
    // The product is cut to whole units each frame: a delta of 15 at speed 0.5 gives 7.5 and adds
    // 7.
    m_animationTime += static_cast<int32_t>(static_cast<float>(level->GetActionClock()->lastDelta) * m_animationSpeed);
}

bool CImageObject::FinishLoading()
{
    zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory();
    m_texture = factory != nullptr ? factory->GetImage(m_imageId) : nullptr;
    // The call is made for its effect on the surface; its result is not used.
    if (m_texture != nullptr && !HasFlag(kHiddenFlags) && m_texture->GetSurface() != nullptr)
        m_texture->GetSurface()->GetTexture();
    // A missing factory or image counts as finished too; the object then stays without a texture.
    return true;
}

// Drops this object's share only and keeps the id, so FinishLoading can take the texture again.
void CImageObject::Unload() { m_texture.reset(); }

// Needs a texture; Draw and HitTest check for one before they get here.
uint32_t CImageObject::CurrentFrame() const
{
    if (!m_texture->IsAnimated())
        return static_cast<uint32_t>(-1);
    return static_cast<uint32_t>(m_texture->GetFrameIndex(m_animationTime));
}

void CImageObject::Draw(zj::graphics::CRenderer& renderer)
{
    if (m_texture == nullptr)
        return;
    const uint32_t frame = CurrentFrame();
    const float w = m_size.x;
    const float h = m_size.y;
    // Upright, unmirrored images skip the transform. The position is the centre, so x 100 with
    // width 40 starts at 80.
    if (m_flip == 0 && std::fabs(m_angle) < kMinDrawnAngle) {
        renderer.DrawImageFrame(m_texture.get(), {m_position.x - w / 2, m_position.y - h / 2, w, h}, frame, m_color);
        return;
    }
    const zj::misc::CMatrix3 transform =
        CentredObjectTransform((m_flip & kFlipH) != 0, (m_flip & kFlipV) != 0, m_angle, m_position);
    renderer.PushTransform();
    renderer.MultiplyTransform(transform);
    // The rectangle lies around the origin because the transform already carries the position.
    renderer.DrawImageFrame(m_texture.get(), {-w / 2, -h / 2, w, h}, frame, m_color);
    renderer.PopTransform();
}

bool CImageObject::HitTest(const platform::POINT& point)
{
    if (m_texture == nullptr)
        return false;
    const float width = m_texture->GetWidth();
    const float height = m_texture->GetHeight();
    std::optional<zj::misc::CVector2> inSource = ScenePointInSource(point, m_position, m_angle, m_size, width, height);
    if (!inSource)
        return false;
    zj::misc::CVector2 local = *inSource;
    // Undoes the mirroring, since the texture's own pixels are not mirrored: at width 100, x 10
    // becomes 89.
    if ((m_flip & kFlipH) != 0)
        local.x = width - 1 - local.x;
    if ((m_flip & kFlipV) != 0)
        local.y = height - 1 - local.y;
    const int32_t x = static_cast<int32_t>(local.x);
    const int32_t y = static_cast<int32_t>(local.y);
    if (const zj::res::CAlphamasksFactory* masks = zj::res::GetAlphamasksFactory()) {
        const int answer = masks->HitTest(m_texture.get(), x, y);
        // An answer of 0 leaves the decision to the pixel test below; 2 is a hit and any other
        // value a miss.
        if (answer != 0)
            return answer == 2;
    }
    return PixelHit(x, y);
}

bool CImageObject::PixelHit(int32_t x, int32_t y) const
{
    const int32_t frame = static_cast<int32_t>(CurrentFrame());
    const uint8_t* pixel = m_texture->GetPixelAddress(x, y, frame);
    if (pixel == nullptr) {
        // The CPU copy is read back from the device texture, so the image keeps its pixels.
        m_texture->EnsurePixelBuffer();
        m_texture->ReadBack();
        pixel = m_texture->GetPixelAddress(x, y, frame);
    }
    // Any nonzero fourth byte is a hit, however faint; a pixel still without an address after the
    // read-back is a miss.
    return pixel != nullptr && pixel[3] != 0;
}

void CImageObject::SetFrame(uint32_t n)
{
    m_animationTime = m_texture != nullptr ? static_cast<int32_t>(m_texture->GetFrameStartTime(n)) : 0;
}

int32_t CImageObject::GetAnimationLength() const
{
    // A speed of 0 would make the length endless.
    if (m_texture == nullptr || !m_texture->IsAnimated() || m_animationSpeed == 0)
        return 0;
    return static_cast<int32_t>(static_cast<float>(m_texture->GetAnimDesc()->GetSequence().totalTime) / m_animationSpeed);
}

bool CImageObject::SetImageId(const zj::core::CKeyString& id) { return ApplyImageId(id); }

bool CImageObject::SetImage(std::shared_ptr<zj::graphics::CTexture> texture) { return ApplyImage(std::move(texture)); }

bool CImageObject::ApplyImageId(const zj::core::CKeyString& id)
{
    // On a scene that is not open, a texture already held stays in use until FinishLoading runs.
    zj::res::CopyKey(m_imageId, id);
    if (GetScene().IsOpen())
        FinishLoading();
    return true;
}

bool CImageObject::ApplyImage(std::shared_ptr<zj::graphics::CTexture> texture)
{
    if (!GetScene().IsOpen())
        return false;
    m_texture = std::move(texture);
    // The id follows the texture, so a later FinishLoading asks for this image and not the earlier
    // one.
    if (m_texture != nullptr)
        zj::res::CopyKey(m_imageId, m_texture->GetId());
    else
        zj::res::CopyKey(m_imageId, zj::res::EmptyKey());
    return true;
}

} // namespace qe
