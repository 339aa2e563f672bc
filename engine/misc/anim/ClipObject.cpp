/*
 * Keeps a clip object's time, playback state and keypoint list, and hands the drawing state to the
 * virtual setters of its kinds. LoadFromRecord points the object at the record's keypoints; Update
 * then reads the time and calls Evaluate when it differs from the last processed one. Time comes
 * from the object's own timer or from a start offset against the engine time, and pausing or
 * rewinding an object with keypoints moves it to a timer. Sounds are reached through
 * ClipSoundRegistry, keyed by the object's address.
 */
#include "engine/misc/anim/ClipObject.h"

#include "engine/core/Clock.h"
#include "engine/core/TimeManager.h"
#include "engine/misc/anim/ClipSoundRegistry.h"
#include "engine/misc/anim/PathObject.h"
#include "engine/res/KeyStringValue.h"

#include <algorithm>
#include <cstdint>

namespace zj::misc::anim {

using zj::misc::CVector2;

namespace {

constexpr ClipColor kOpaqueWhite{255, 255, 255, 255};

int32_t EngineTime() { return zj::core::GetTimeManager().GetTime(); }

} // namespace

CClipObject::CClipObject(zj::core::CClock* clock)
{
    m_current.color = kOpaqueWhite;
    // The two time sources exclude each other: m_startTime counts only while m_timer is null.
    // Taking the engine time as the start makes the object's time begin at 0.
    if (clock != nullptr)
        m_timer = zj::core::CTimer::Create(clock);
    else
        m_startTime = EngineTime();
}

CClipObject::CClipObject(const CClipObject& other)
    : zj::res::IAssetDependencies(other)
    , m_path(other.m_path)
    , m_record(other.m_record)
    , m_userFlags(other.m_userFlags)
    , m_muted(other.m_muted)
    , m_visible(other.m_visible)
    , m_state(other.m_state)
    , m_playMode(other.m_playMode)
    , m_direction(other.m_direction)
    , m_lastProcessedTime(other.m_lastProcessedTime)
    , m_keypoints(other.m_keypoints)
    , m_setCount(other.m_setCount)
    , m_current(other.m_current)
    , m_startTime(other.m_startTime)
    , m_markerListener(other.m_markerListener)
    , m_walk(other.m_walk)
    , m_poseStale(other.m_poseStale)
{
    // Each object destroys its own timer, so the copy needs a clone and cannot share the pointer.
    // Without a timer, the copied m_startTime keeps both objects at the same time.
    if (other.m_timer != nullptr)
        m_timer = other.m_timer->Clone();
    // An owned list is copied deeply and m_keypoints redirected to it, since the pointer copied
    // above would dangle once the other object is destroyed. A list that belongs to the record
    // stays shared. Sounds are not carried over, because the registry knows them by the other
    // object's address.
    if (other.m_ownKeypoints != nullptr) {
        const int count = other.GetKeypointCount();
        m_ownKeypoints.reset(new ClipKeypoint[count]);
        std::copy(other.m_ownKeypoints.get(), other.m_ownKeypoints.get() + count, m_ownKeypoints.get());
        m_keypoints = m_ownKeypoints.get();
    }
}

CClipObject::~CClipObject()
{
    // The registry holds raw object pointers, so the pairs have to go before the object does; a
    // later object at the same address would otherwise inherit them.
    ClipSoundRegistry::PruneObjectSounds(this);
    ClipSoundRegistry::StopObjectSounds(this);
    if (m_timer != nullptr)
        zj::core::CTimer::Destroy(m_timer);
}

zj::core::Result CClipObject::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString&)
{
    if (m_record == nullptr || list == nullptr)
        return 0;
    const ClipSoundPoint* sounds = GetClipRecordSoundPoints(m_record);
    for (uint32_t i = 0; i < m_record->soundPointCount; ++i) {
        if (!sounds[i].id.IsEmpty()) {
            list->emplace_back();
            zj::res::CopyKey(list->back(), sounds[i].id.View());
        }
    }
    return 0;
}

const zj::core::CKeyString& CClipObject::GetAssetId() { return zj::res::EmptyKey(); }

void CClipObject::AddFlip(int32_t bits) { SetFlip(GetFlip() | bits); }
void CClipObject::RemoveFlip(int32_t bits) { SetFlip(GetFlip() & ~bits); }
void CClipObject::AddControlFlags(int32_t bits) { SetControlFlags(GetControlFlags() | bits); }
void CClipObject::RemoveControlFlags(int32_t bits) { SetControlFlags(GetControlFlags() & ~bits); }

void CClipObject::SetPath(CPathObject* path) { m_path = path; }

ClipGeometry CClipObject::GetGeometry() { return {GetPosition(), GetCorners(), GetAngle()}; }

// No ClipTransform is applied here, so the point must be in the same space as the object's own
// position.
bool CClipObject::HitTest(const CVector2& point) { return GetGeometry().Contains(point); }

void CClipObject::LoadFromRecord(const ClipObjectRecord* record, LoadPathHelper* paths)
{
    m_ownKeypoints.reset();
    m_keypoints = nullptr;
    // Back to -1 so that GetKeypointCount takes the record's count again; a count left by
    // SetKeypoints would not match the new list.
    m_setCount = -1;
    m_walk.valid = false;
    StopAllSounds();
    if (record == nullptr) {
        m_record = nullptr;
        return;
    }
    m_keypoints = GetClipRecordKeypoints(record);
    // Set before SetPosition, which reads the snap setting from m_record.
    m_record = record;

    SetPosition({record->position[0], record->position[1]});
    SetCorners(ClipCorners::FromFloats(record->corners));
    SetAngle(record->angle);
    SetColor(record->color.ToColor());
    SetAdditive(record->additive != 0);
    SetFlip(record->flip);

    m_userFlags = record->userFlags;
    m_visible = record->visible != 0 ? 1 : 0;
    // A mode or direction outside the known values leaves the object's current one in place.
    if (record->playMode >= kOnce && record->playMode <= kThereAndBack)
        m_playMode = static_cast<uint8_t>(record->playMode);
    if (record->direction == kForwards || record->direction == kBackwards)
        m_direction = static_cast<uint8_t>(record->direction);
    // An empty path id keeps the path the object already has; a named path without a helper clears
    // it.
    if (!record->path.IsEmpty())
        SetPath(paths != nullptr ? paths->FindPath(record->path.View()) : nullptr);
}

void CClipObject::SetMuted(bool muted)
{
    if (muted == (m_muted != 0))
        return;
    m_muted = muted ? 1 : 0;
    // m_muted has already changed at this point, and finished sounds are dropped first so that the
    // volume change goes to playing ones.
    ClipSoundRegistry::PruneObjectSounds(this);
    ClipSoundRegistry::MuteObjectSounds(this, muted);
}

void CClipObject::StopAllSounds()
{
    ClipSoundRegistry::PruneObjectSounds(this);
    ClipSoundRegistry::StopObjectSounds(this);
}

// Makes GetCurrentTime return ms from either source. With an engine time of 5000 and ms 200 the
// start becomes 4800, and 5000 - 4800 gives 200 again.
void CClipObject::MoveTime(int32_t ms)
{
    if (m_timer != nullptr)
        m_timer->total = ms;
    else
        m_startTime = EngineTime() - ms;
}

void CClipObject::SetTime(int32_t ms, bool evaluate, ClipTransform transform)
{
    if (GetKeypointCount() == 0)
        return;
    // Unlike SeekTime, this leaves m_lastProcessedTime where it was.
    MoveTime(ms);
    if (evaluate)
        Evaluate(GetCurrentTime(), transform);
}

void CClipObject::SeekTime(int32_t ms, bool evaluate, ClipTransform transform)
{
    if (GetKeypointCount() == 0)
        return;
    MoveTime(ms);
    const int32_t now = GetCurrentTime();
    // One before the new time, so seeking to 500 leaves 499 as processed and the time 500 itself
    // still counts as new.
    m_lastProcessedTime = now - 1;
    m_poseStale = 1;
    if (evaluate)
        Evaluate(now, transform);
}

void CClipObject::EnsureTimer()
{
    if (m_timer != nullptr)
        return;
    // Read the time before m_timer is assigned: from then on GetCurrentTime answers from the new
    // timer and the old time would be lost.
    const int32_t now = GetCurrentTime();
    m_timer = zj::core::CTimer::Create(nullptr);
    m_timer->total = now;
}

void CClipObject::Resume()
{
    if (GetKeypointCount() == 0)
        return; // such an object never plays; it has no sounds to resume either
    // Sounds are released only from the paused state; after a rewind they have been stopped
    // already.
    if (m_state == kPaused) {
        ClipSoundRegistry::PruneObjectSounds(this);
        ClipSoundRegistry::PauseObjectSounds(this, false);
    }
    if (m_timer != nullptr && m_timer->IsPaused())
        m_timer->Pause(false);
    // Stepping back by one keeps the next Update from taking the current time as already processed
    // and returning early.
    m_lastProcessedTime = GetCurrentTime() - 1;
    m_state = kPlaying;
}

void CClipObject::Pause()
{
    ClipSoundRegistry::PruneObjectSounds(this);
    ClipSoundRegistry::PauseObjectSounds(this, true);
    if (GetKeypointCount() == 0)
        return;
    // Engine time cannot be held for one object, so an object running on it gets a timer here that
    // can be paused.
    EnsureTimer();
    if (!m_timer->IsPaused())
        m_timer->Pause(true);
    m_state = kPaused;
}

void CClipObject::Rewind()
{
    StopAllSounds();
    if (GetKeypointCount() == 0)
        return;
    EnsureTimer();
    m_timer->total = 0;
    if (!m_timer->IsPaused())
        m_timer->Pause(true);
    // With the timer held at 0, a last time of -1 still differs from it, so the next Update
    // evaluates the rewound object once more.
    m_lastProcessedTime = -1;
    m_state = kRewound;
}

void CClipObject::SetPosition(const CVector2& position)
{
    // Snapping replaces the position by the nearest point of the path; without a path the snap
    // setting has no effect.
    if (m_record != nullptr && m_record->snap != 0 && m_path != nullptr) {
        const CPath& path = m_path->GetPath();
        CVector2 offset{0.0f, 0.0f};
        SetPositionRaw(path.GetPointAt(path.GetNearestParameter(position, offset)));
        return;
    }
    SetPositionRaw(position);
}

void CClipObject::Update(ClipTransform transform)
{
    const int32_t now = GetCurrentTime();
    if (now == m_lastProcessedTime || GetKeypointCount() == 0)
        return;
    Evaluate(now, transform);
}

int32_t CClipObject::GetEndTime() const
{
    const int count = GetKeypointCount();
    if (count == 0)
        return 0;
    // Relies on the keypoints being in time order. The doubling is done in 64 bits: a last time of
    // 1500000000 there and back gives 3000000000, which is clamped to 2147483647 instead of
    // overflowing.
    const int64_t last = m_keypoints[count - 1].time;
    const int64_t end = m_playMode == kThereAndBack ? last * 2 : last;
    return static_cast<int32_t>(std::clamp<int64_t>(end, INT32_MIN, INT32_MAX));
}

void CClipObject::DetachKeypoints()
{
    const int count = GetKeypointCount();
    // A second call does nothing, so changes made to the own copy survive. m_setCount stays as it
    // is, because the copy has as many keypoints as its source.
    if (m_ownKeypoints != nullptr || count == 0)
        return;
    m_ownKeypoints.reset(new ClipKeypoint[count]);
    std::copy(m_keypoints, m_keypoints + count, m_ownKeypoints.get());
    m_keypoints = m_ownKeypoints.get();
}

void CClipObject::SetKeypoints(const ClipKeypoint* keypoints, int count)
{
    if (keypoints == nullptr || count < 0)
        count = 0;
    // The copy is complete before the old list is released, so the caller may pass keypoints from
    // this object's own list.
    std::unique_ptr<ClipKeypoint[]> copy(count > 0 ? new ClipKeypoint[count] : nullptr);
    if (count > 0)
        std::copy(keypoints, keypoints + count, copy.get());
    m_ownKeypoints = std::move(copy);
    m_keypoints = m_ownKeypoints.get();
    m_setCount = count;
    // The walk and the neighbours pointed into the old list.
    m_walk.valid = false;
    m_previousKeypoint = nullptr;
    m_nextKeypoint = nullptr;
    m_poseStale = 1;
}

const zj::core::CKeyString& CClipObject::GetRecordId() const
{
    return m_record != nullptr ? m_record->id.View() : zj::res::EmptyKey();
}

int CClipObject::GetKeypointCount() const
{
    // A set count of 0 also wins over the record, so an object given an empty list stays without
    // keypoints even if its record has some.
    if (m_setCount >= 0)
        return m_setCount;
    return m_record != nullptr && m_keypoints != nullptr ? m_record->keypointCount : 0;
}

int32_t CClipObject::GetCurrentTime() const
{
    return m_timer != nullptr ? m_timer->total : EngineTime() - m_startTime;
}

} // namespace zj::misc::anim
