/*
 * Places an animation clip in a scene and brings it to a defined frame before use. LoadFromRecord
 * keeps the payload, and FinishLoading loads the clip from it, applies its placement and starts a
 * preparation that later calls advance. Update, Draw, HitTest and LoadState all go through Prime,
 * so whichever comes first after loading sets the starting frame.
 */
#include "qe/ClipObject.h"

#include "engine/gui/ClipPrepareIterator.h"
#include "engine/misc/anim/ClipGeometry.h"
#include "qe/LevelDump.h"
#include "qe/SceneObjectState.h"

#include <cmath>

namespace qe {

CClipObject::CClipObject(CScene& scene) : CSceneObject(scene) {}

// The preparation stays behind because it points into the other clip's objects.
CClipObject::CClipObject(const CClipObject& other)
    : CSceneObject(other), m_clip(other.m_clip), m_clipFlags(other.m_clipFlags), m_payload(other.m_payload)
{
}

// Defined here because destroying the preparation needs its full type, which the header only
// declares.
CClipObject::~CClipObject() { DropPreparation(); }

std::unique_ptr<CSceneObject> CClipObject::Clone() const { return std::unique_ptr<CSceneObject>(new CClipObject(*this)); }

void CClipObject::LoadFromRecord(const uint8_t* record)
{
    CSceneObject::LoadFromRecord(record);
    m_payload = dump::CObjectRecordView(record).Payload();
    const dump::CClipPayloadView payload(m_payload);
    // Replaces all the flags, which also clears the primed bit, so the next Prime runs again.
    m_clipFlags = static_cast<uint8_t>((payload.UseAlpha() != 0 ? kClipUseAlpha : 0) |
        (payload.Animation() != 0 ? kClipAnimation : 0));
}

void CClipObject::DropPreparation() { m_preparation.reset(); }

void CClipObject::Prime()
{
    // A cleared clip keeps its id but has no data: it is not loaded.
    if ((m_clipFlags & kClipPrimed) != 0 || m_payload == nullptr || m_clip.GetData() == nullptr)
        return;
    // A clip loaded under another id than the payload's is left at its own time.
    if (!m_clip.GetId().Equals(zj::core::CKeyString::kNarrow, dump::CClipPayloadView(m_payload).AssetId()))
        return;
    m_clipFlags |= kClipPrimed;
    const bool muted = m_clip.IsMuted();
    // Muted while the time jumps, so that passing over sounds is not heard; they are stopped
    // before the old mute flag returns.
    m_clip.SetMuted(true);
    m_clip.SeekTime(0);
    if ((m_clipFlags & kClipAnimation) != 0) {
        const int32_t duration = m_clip.GetDuration();
        if (duration > 0)
            m_clip.SetTime(duration);
    }
    m_clip.StopSounds();
    m_clip.SetMuted(muted);
}

zj::core::Result CClipObject::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString&)
{
    // The clip's own id goes in first, ahead of what the clip itself depends on; an empty id is
    // not listed.
    if (m_clip.GetId().GetLength() != 0) {
        list->emplace_back();
        zj::res::CopyKey(list->back(), m_clip.GetId());
    }
    return m_clip.GetDependencies(list, zj::res::EmptyKey());
}

void CClipObject::Update()
{
    Prime();
    // Without the animation bit the clip's time is not advanced here, and Draw keeps showing the
    // frame it was left at.
    if ((m_clipFlags & kClipAnimation) != 0)
        m_clip.Update();
}

bool CClipObject::HitTest(const platform::POINT& point)
{
    const zj::misc::CVector2 scale = m_clip.GetSize();
    const float* box = m_clip.GetBox();
    const float cw = box[2];
    const float ch = box[3];
    // Also keeps the divisions below away from zero.
    if (scale.x == 0 || scale.y == 0 || cw == 0 || ch == 0)
        return false;
    const zj::misc::CVector2& position = m_clip.GetPosition();
    zj::misc::CVector2 local{static_cast<float>(point.x) - position.x, static_cast<float>(point.y) - position.y};
    if (std::fabs(m_clip.GetAngle()) >= kMinDrawnAngle)
        local = zj::misc::anim::RotatePoint(local, -m_clip.GetAngle());
    // The position is the centre, so half the size moves the origin to the corner. At position
    // (100,50), size 40x20 and box 80x40, the point (110,55) becomes (10,5), then (30,15), and
    // scaled by 2 it is (60,30), inside the box.
    local.x += scale.x / 2;
    local.y += scale.y / 2;
    // Whole parts are compared, so a box 80.5 wide at size 80 is not rescaled.
    if (std::trunc(cw) != scale.x || std::trunc(ch) != scale.y) {
        local.x *= std::trunc(cw) / scale.x;
        local.y *= std::trunc(ch) / scale.y;
    }
    if (!(local.x >= 0 && local.x < cw && local.y >= 0 && local.y < ch))
        return false;
    // Without use_alpha the box alone decides; otherwise the clip's contents are tested as well.
    if ((m_clipFlags & kClipUseAlpha) == 0)
        return true;
    Prime();
    // The clip's objects lie in the space of its box.
    return m_clip.HitTest({local.x + box[0], local.y + box[1]});
}

void CClipObject::SetPosition(float x, float y) { m_clip.SetPosition({x, y}); }

zj::misc::CVector2 CClipObject::GetPosition() const { return m_clip.GetPosition(); }

zj::misc::CVector2 CClipObject::GetSize() const { return m_clip.GetSize(); }

void CClipObject::SetSize(float x, float y) { m_clip.SetScale({x, y}); }

float CClipObject::GetAngle() const { return m_clip.GetAngle(); }

void CClipObject::SetAngle(float radians) { m_clip.SetAngle(radians); }

bool CClipObject::FinishLoading()
{
    // While a preparation exists, calls only step it, so the clip is not reloaded under its
    // pointers. Once it has returned true, another call starts over with a new load.
    if (m_preparation != nullptr) {
        if (!m_preparation->Step())
            return false;
        DropPreparation();
        return true;
    }
    const zj::core::CKeyString& id = m_payload != nullptr ? dump::CClipPayloadView(m_payload).AssetId() : zj::res::EmptyKey();
    m_clip.Load(id, true);
    // Colour, position, size, angle and flip set before this point are overwritten by the
    // payload's values.
    if (m_payload != nullptr) {
        const dump::CClipPayloadView payload(m_payload);
        m_clip.SetColor(ColorOf(payload.Color()));
        m_clip.SetPosition({payload.OffsetX(), payload.OffsetY()});
        m_clip.SetScale({payload.SizeX(), payload.SizeY()});
        m_clip.SetAngle(payload.Angle());
        m_clip.SetFlip((payload.FlipH() != 0 ? 1 : 0) | (payload.FlipV() != 0 ? 2 : 0));
    }
    Prime();
    // A hidden object skips the preparation and is finished within this call.
    if (HasFlag(kHiddenFlags))
        return true;
    m_preparation = std::make_unique<zj::gui::CClipPrepareIterator>();
    m_preparation->Start(m_clip);
    return false;
}

void CClipObject::Unload()
{
    DropPreparation();
    m_clip.Clear();
    // Lets the clip be primed again after the next load; the alpha and animation bits stay.
    m_clipFlags &= static_cast<uint8_t>(~kClipPrimed);
}

void CClipObject::Draw(zj::graphics::CRenderer& renderer)
{
    Prime();
    m_clip.Draw(renderer);
}

void CClipObject::SaveState(CSceneObjectState& state)
{
    CSceneObject::SaveState(state);
    SetStateFlag(state, (m_clipFlags & kClipAnimation) != 0);
}

bool CClipObject::LoadState(CSceneObjectState& state)
{
    if (!CSceneObject::LoadState(state))
        return false;
    if (HasStateFlag(state))
        m_clipFlags |= kClipAnimation;
    else
        m_clipFlags &= static_cast<uint8_t>(~kClipAnimation);
    // Comes after the animation bit is restored, since that bit chooses between the first and the
    // last frame. If the clip is not loaded yet, a later Prime uses the restored bit.
    Prime();
    return true;
}

void CClipObject::PlayFromStart()
{
    // Update advances the clip only with this bit set.
    m_clipFlags |= kClipAnimation;
    m_clip.Rewind();
    m_clip.SeekTime(0);
    m_clip.Resume();
}

void CClipObject::RewindToStart()
{
    m_clipFlags &= static_cast<uint8_t>(~kClipAnimation);
    m_clip.Rewind();
}

int32_t CClipObject::GetDuration() const { return m_clip.GetDuration(); }

void CClipObject::SetColor(const zj::graphics::CColor& color) { m_clip.SetColor(color); }

} // namespace qe
