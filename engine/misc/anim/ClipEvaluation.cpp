// The keyframe evaluation behind CClipObject::Update, SetTime and SeekTime: it walks the
// keypoints the time has passed in the order of the play mode, fires their sounds and
// markers, and interpolates towards the next keypoint.
#include "engine/core/BaseAudioManager.h"
#include "engine/misc/anim/ClipObject.h"
#include "engine/misc/anim/ClipSoundRegistry.h"
#include "engine/misc/anim/PathObject.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace zj::misc::anim {

using zj::misc::CVector2;

namespace {

// A factor below this is "at the first keypoint", above 1 minus it "at the second".
constexpr float kAtKeypoint = 0.001f;
// Path parameters are folded into 0..1 once they pass this.
constexpr float kParameterSlack = 1.001f;
// Sounds shorter than this are played but not registered.
constexpr float kShortestSound = 0.001f;
// The time of the entries that fire on every interpolated or rewound evaluation.
constexpr int32_t kEveryEvaluation = -1;

float Lerp(float a, float b, float f) { return a + (b - a) * f; }

// Folds a path parameter into 0..1: the fractional part beyond 1.001, mirrored when negative.
float NormalizeParameter(float k)
{
    float m = std::fabs(k);
    if (m > kParameterSlack)
        m -= std::floor(m);
    return k < 0.0f ? 1.0f - m : m;
}

// The parameter between ka and kb taking the shorter way round a closed path.
float ClosedPathParameter(float ka, float kb, float f)
{
    const float forward = (ka <= kb && kb <= kParameterSlack) ? kb - ka : (1.0f - ka) + kb;
    const float backward = (0.0f <= kb && kb <= ka) ? ka - kb : (1.0f - kb) + ka;
    const float k = backward <= forward ? ka - backward * f : ka + forward * f;
    return NormalizeParameter(k);
}

// Truncated towards zero, held in the component's range (a factor outside 0..1 extrapolates).
int16_t LerpComponent(int16_t a, int16_t b, float f)
{
    const float value = static_cast<float>(a) + static_cast<float>(b - a) * f;
    if (!(value > -32768.0f))
        return -32768;
    return value < 32767.0f ? static_cast<int16_t>(value) : 32767;
}

} // namespace

void CClipObject::ApplyKeypoint(const ClipKeypoint& keypoint, const ClipTransform& transform)
{
    CVector2 position{keypoint.x, keypoint.y};
    if (m_record != nullptr && m_record->snap != 0 && m_path != nullptr)
        position = m_path->GetPath().GetPointAt(keypoint.pathParameter);
    SetPositionRaw(transform.TransformPoint(position));
    SetCorners(transform.TransformCorners(ClipCorners::FromFloats(keypoint.corners), keypoint.angle));
    SetAngle(transform.TransformAngle(keypoint.angle));
    SetColor(keypoint.color.ToColor());
    SetFlip(keypoint.flip);
    SetControlFlags(keypoint.controlFlags);
}

void CClipObject::Interpolate(const ClipKeypoint& a, const ClipKeypoint& b, float f)
{
    m_previousKeypoint = &a;
    m_nextKeypoint = &b;
    m_current.time = a.time;
    m_current.x = Lerp(a.x, b.x, f);
    m_current.y = Lerp(a.y, b.y, f);
    for (int i = 0; i < 8; ++i)
        m_current.corners[i] = Lerp(a.corners[i], b.corners[i], f);
    if (m_path != nullptr) {
        const float ka = NormalizeParameter(a.pathParameter);
        const float kb = NormalizeParameter(b.pathParameter);
        m_current.pathParameter = m_path->IsClosed() ? ClosedPathParameter(ka, kb, f) : Lerp(ka, kb, f);
    }
    m_current.angle = Lerp(a.angle, b.angle, f);
    if (f > 1.0f - kAtKeypoint) {
        m_current.flip = b.flip;
        m_current.controlFlags = b.controlFlags;
    } else {
        m_current.flip = a.flip;
        m_current.controlFlags = f < kAtKeypoint ? a.controlFlags : 0; // they act only at a keypoint
    }
    m_current.color.r = LerpComponent(a.color.r, b.color.r, f);
    m_current.color.g = LerpComponent(a.color.g, b.color.g, f);
    m_current.color.b = LerpComponent(a.color.b, b.color.b, f);
    m_current.color.a = LerpComponent(a.color.a, b.color.a, f);
    m_current.interpolate = a.interpolate;
}

void CClipObject::FireSound(const ClipSoundPoint& sound, int32_t elapsed)
{
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    if (audio == nullptr)
        return;
    const zj::core::CKeyString& id = sound.id.View();
    float length = -1.0f;
    if (audio->GetRepeatCount(id) != -1) {
        length = audio->GetLength(id);
        if (length != -1.0f && static_cast<float>(elapsed) >= length)
            return; // it would already be over
    }
    const int32_t handle = audio->Play(id, zj::sound::CBaseAudioManager::kKeepTypeValue,
        zj::sound::CBaseAudioManager::kKeepTypeValue, zj::sound::CBaseAudioManager::kKeepTypeValue,
        zj::sound::CBaseAudioManager::kKeepTypeValue, zj::sound::CBaseAudioManager::kKeepTypeValue);
    if (handle == 0)
        return;
    if (length == -1.0f)
        length = audio->GetLength(handle);
    if (!(length > kShortestSound))
        return;
    if (static_cast<float>(elapsed) > length) {
        audio->Stop(handle, 0);
    } else {
        // Whole milliseconds; a length below 1 ms has no position to move to.
        const int64_t wholeLength = static_cast<int64_t>(length);
        if (wholeLength >= 1) {
            const int64_t position = elapsed % wholeLength;
            if (position != 0)
                audio->SetPlayPosition(handle, static_cast<float>(position) / 1000.0f);
        }
    }
    ClipSoundRegistry::Add(this, handle);
    ClipSoundRegistry::PruneObjectSounds(this);
}

void CClipObject::Fire(int32_t time, int32_t elapsed)
{
    if (m_record == nullptr || (m_record->soundPointCount == 0 && m_record->markerCount == 0))
        return;
    if (m_muted == 0 && m_record->soundPointCount != 0) {
        const ClipSoundPoint* sounds = GetClipRecordSoundPoints(m_record);
        for (uint32_t i = 0; i < m_record->soundPointCount; ++i) {
            if (sounds[i].time == time && !sounds[i].id.IsEmpty()) {
                FireSound(sounds[i], elapsed);
                break;
            }
        }
    }
    if (m_markerListener != nullptr && m_record->markerCount != 0) {
        const ClipMarker* markers = GetClipRecordMarkers(m_record);
        for (uint32_t i = 0; i < m_record->markerCount; ++i) {
            if (markers[i].time == time && !markers[i].id.IsEmpty()) {
                m_markerListener->OnMarker(markers[i].id.View());
                break;
            }
        }
    }
}

void CClipObject::Evaluate(int32_t now, const ClipTransform& transform)
{
    const int count = GetKeypointCount();
    if (count == 0)
        return;
    if (m_state == kRewound) {
        EvaluateRewound(now, transform);
    } else if (count == 1) {
        if (m_lastProcessedTime == -1) {
            ApplyKeypoint(m_keypoints[0], transform);
            Fire(0, 0);
        }
        m_lastProcessedTime = now;
    } else {
        Walk(now, transform, m_poseStale != 0);
    }
    m_poseStale = 0;
}

// A rewound object maps its time straight to a pose, whatever its mode and direction.
void CClipObject::EvaluateRewound(int32_t now, const ClipTransform& transform)
{
    const int count = GetKeypointCount();
    const ClipKeypoint* k = m_keypoints;
    m_lastProcessedTime = now;
    if (count == 1) {
        ApplyKeypoint(k[0], transform);
        Fire(kEveryEvaluation, 0);
        return;
    }
    if (now > k[count - 1].time) {
        Interpolate(k[count - 1], k[count - 1], 0.5f);
        ApplyKeypoint(m_current, transform);
        Fire(kEveryEvaluation, 0);
        return;
    }
    for (int i = 0; i + 1 < count; ++i) {
        if (k[i].time <= now && now <= k[i + 1].time) {
            const int32_t span = k[i + 1].time - k[i].time;
            // A zero-length segment stands on its later keypoint.
            float f = span > 0 ? static_cast<float>(now - k[i].time) / static_cast<float>(span) : 1.0f;
            // A held keypoint gives way at the next one's time, as in the walk.
            if (k[i].interpolate == 0 && now < k[i + 1].time)
                f = 0.0f;
            Interpolate(k[i], k[i + 1], f);
            ApplyKeypoint(m_current, transform);
            Fire(kEveryEvaluation, 0);
            return;
        }
    }
}

// holdPose: the pose is not the one of the last processed time (a seek moved it), so
// when the walk applies nothing the keypoint it holds at now is shown.
void CClipObject::Walk(int32_t now, const ClipTransform& transform, bool holdPose)
{
    const int count = GetKeypointCount();
    const ClipKeypoint* k = m_keypoints;
    int from = 0;
    int to = count - 1;
    int dir = 1;
    if (m_direction == kBackwards) {
        from = count - 1;
        to = 0;
        dir = -1;
    }
    const int initialFrom = from;
    uint8_t mode = m_playMode;
    // A cycle that does not advance would never end: such an object plays once.
    const int64_t cycle = int64_t{k[count - 1].time} - k[0].time;
    if (cycle <= 0)
        mode = kOnce;

    const int64_t last = m_lastProcessedTime;
    int64_t base = 0;
    int cur = initialFrom;
    auto step = [&] {
        const int next = cur + dir;
        base += (int64_t{k[next].time} - k[cur].time) * dir;
        cur = next;
    };
    auto turn = [&] {
        dir = -dir;
        std::swap(from, to);
        step();
    };

    const CWalkPosition& walk = m_walk;
    if (walk.valid && walk.time == last && walk.keypoints == k && walk.count == count && walk.mode == m_playMode
        && walk.direction == m_direction) {
        cur = walk.cur;
        from = walk.from;
        to = walk.to;
        dir = walk.dir;
        base = walk.base;
    } else {
        if (last != -1 && mode != kOnce) {
            // The walk repeats every cycle (twice that there and back), standing on its
            // first keypoint in its own direction at each multiple: start at the one
            // before the last processed time. For keypoints from 0 this is the end time.
            const int64_t period = mode == kThereAndBack ? 2 * cycle : cycle;
            base = (last / period) * period;
        }
        // Skip what was already processed.
        while (base <= last) {
            if (cur != to) {
                step();
            } else if (mode == kOnce) {
                // Finished: the object rests on its last keypoint.
                if (holdPose)
                    ApplyKeypoint(k[cur], transform);
                return;
            } else if (mode == kLoop) {
                cur = from;
            } else {
                turn();
            }
        }
    }
    m_walk.valid = false;
    bool applied = false;
    // Pass the keypoints up to now.
    while (base <= now) {
        ApplyKeypoint(k[cur], transform);
        applied = true;
        Fire(k[cur].time, static_cast<int32_t>(int64_t{now} - base));
        if (cur != to) {
            step();
        } else if (mode == kOnce) {
            m_lastProcessedTime = now;
            return;
        } else if (mode == kLoop) {
            cur = from; // the first keypoint applies at the same time as the last
        } else {
            turn();
        }
    }
    // Interpolate towards cur. A time before the first keypoint leaves nothing to do.
    const int previous = cur - dir;
    if (previous < 0 || previous >= count) {
        m_lastProcessedTime = now;
        return;
    }
    const int64_t segment = std::llabs(int64_t{k[cur].time} - k[previous].time);
    const int64_t start = base - segment;
    if (now != start && k[previous].interpolate != 0) {
        const float f = segment > 0 ? static_cast<float>(now - start) / static_cast<float>(segment) : 1.0f;
        Interpolate(k[previous], k[cur], f);
        ApplyKeypoint(m_current, transform);
        Fire(kEveryEvaluation, 0);
    } else if (holdPose && !applied) {
        ApplyKeypoint(k[previous], transform); // passed before the seek's time, never shown
    }
    m_lastProcessedTime = now;
    m_walk = {true, m_playMode, m_direction, k, now, count, cur, from, to, dir, base};
}

} // namespace zj::misc::anim
