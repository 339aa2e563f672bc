/*
 * Plays a factory video in a placed, coloured rectangle of the scene. Loading copies the placement
 * and flags but keeps a pointer to the payload, which Start reads later for the asset id and the
 * loop setting. Holding m_video is what counts as playing: Start fills it, Update advances or
 * drops it, and drawing and hit tests depend on it. The play bit is separate: it decides whether
 * PlayIfAuto starts the video, and it is what the saved state carries.
 */
#include "qe/VideoObject.h"

#include "engine/graphics/Renderer.h"
#include "engine/graphics/Video.h"
#include "engine/graphics/VideosFactory.h"
#include "qe/LevelDump.h"
#include "qe/ObjectPlacement.h"
#include "qe/SceneObjectState.h"

#include <cmath>

namespace qe {

CVideoObject::CVideoObject(CScene& scene) : CSceneObject(scene) {}

CVideoObject::~CVideoObject() { m_video.reset(); }

void CVideoObject::LoadFromRecord(const uint8_t* record)
{
    CSceneObject::LoadFromRecord(record);
    // Only the pointer is kept, so the payload's memory must stay valid for as long as this object
    // or a clone uses it.
    m_payload = dump::CObjectRecordView(record).Payload();
    const dump::CVideoPayloadView payload(m_payload);
    m_position = {payload.OffsetX(), payload.OffsetY()};
    m_size = {payload.SizeX(), payload.SizeY()};
    m_angle = payload.Angle();
    m_color = ColorOf(payload.Color());
    // This replaces all the flags. A video that plays on opening and is flipped vertically gets 2
    // | 8 = 10.
    m_videoFlags = static_cast<uint16_t>((payload.PlayOnOpening() != 0 ? kVideoPlay : 0) |
        (payload.FlipH() != 0 ? kVideoFlipH : 0) | (payload.FlipV() != 0 ? kVideoFlipV : 0));
}

std::unique_ptr<CSceneObject> CVideoObject::Clone() const { return std::unique_ptr<CSceneObject>(new CVideoObject(*this)); }

zj::core::Result CVideoObject::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString&)
{
    if (m_payload != nullptr) {
        const zj::core::CKeyString& id = dump::CVideoPayloadView(m_payload).AssetId();
        if (id.GetLength() != 0) {
            list->emplace_back();
            zj::res::CopyKey(list->back(), id);
        }
    }
    return zj::core::kResultOk;
}

bool CVideoObject::IsLooping() const { return m_payload != nullptr && dump::CVideoPayloadView(m_payload).Loop() != 0; }

uint32_t CVideoObject::GetLength() const { return m_video != nullptr ? m_video->GetDuration() : 0; }

void CVideoObject::Start()
{
    const bool loop = IsLooping();
    // Set before the video is requested, so a looping object keeps the play bit even when no video
    // is obtained.
    if (loop)
        m_videoFlags |= kVideoPlay;
    m_video.reset();
    if (m_payload == nullptr)
        return;
    zj::res::CVideosFactory* factory = zj::res::GetVideosFactory();
    if (factory == nullptr)
        return;
    m_video = factory->GetVideo(dump::CVideoPayloadView(m_payload).AssetId());
    if (m_video != nullptr)
        m_video->SetLooping(loop);
}

void CVideoObject::PlayIfAuto()
{
    if ((m_videoFlags & kVideoPlay) != 0)
        Start();
}

void CVideoObject::Stop()
{
    m_video.reset();
    // A looping video keeps its bit, so a later PlayIfAuto starts it again; StopAndClear removes
    // the bit in both cases.
    if (!IsLooping())
        m_videoFlags &= static_cast<uint16_t>(~kVideoPlay);
}

void CVideoObject::StopAndClear()
{
    m_videoFlags &= static_cast<uint16_t>(~kVideoPlay);
    m_video.reset();
}

void CVideoObject::Update()
{
    if (m_video == nullptr)
        return;
    // The end is tested before advancing, so a video that reaches its end in this call is still
    // held until the next one.
    if (!IsLooping() && m_video->GetTime() >= m_video->GetDuration()) {
        m_video.reset();
        return;
    }
    m_video->Update();
}

void CVideoObject::Draw(zj::graphics::CRenderer& renderer)
{
    if (m_video == nullptr)
        return;
    const float w = m_size.x;
    const float h = m_size.y;
    // The position is the centre, so the corner lies half a size back: 200 by 100 at (300, 200) is
    // drawn from (200, 150).
    if ((m_videoFlags & (kVideoFlipH | kVideoFlipV)) == 0 && std::fabs(m_angle) < kMinDrawnAngle) {
        m_video->Draw(renderer, m_position.x - w / 2, m_position.y - h / 2, w, h, m_color);
        return;
    }
    const zj::misc::CMatrix3 transform = CentredObjectTransform(
        (m_videoFlags & kVideoFlipH) != 0, (m_videoFlags & kVideoFlipV) != 0, m_angle, m_position);
    // The rectangle is drawn around the origin because the transform supplies the position. The
    // pop must match the push, or later drawing would inherit this transform.
    renderer.PushTransform();
    renderer.MultiplyTransform(transform);
    m_video->Draw(renderer, -w / 2, -h / 2, w, h, m_color);
    renderer.PopTransform();
}

void CVideoObject::SaveState(CSceneObjectState& state)
{
    CSceneObject::SaveState(state);
    SetStateFlag(state, (m_videoFlags & kVideoPlay) != 0);
}

bool CVideoObject::LoadState(CSceneObjectState& state)
{
    if (!CSceneObject::LoadState(state))
        return false;
    // This restores the bit alone; the video does not start until PlayIfAuto or Start is called.
    if (HasStateFlag(state))
        m_videoFlags |= kVideoPlay;
    else
        m_videoFlags &= static_cast<uint16_t>(~kVideoPlay);
    return true;
}

bool CVideoObject::HitTest(const platform::POINT& point)
{
    return m_video != nullptr
           && ScenePointInSource(point, m_position, m_angle, m_size, static_cast<float>(m_video->GetWidth()),
                  static_cast<float>(m_video->GetHeight()));
}

} // namespace qe
