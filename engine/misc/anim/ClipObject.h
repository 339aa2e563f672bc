#pragma once

#include "engine/core/Color.h"
#include "engine/core/KeyString.h"
#include "engine/misc/anim/ClipData.h"
#include "engine/misc/anim/ClipGeometry.h"
#include "engine/misc/anim/ClipTransform.h"
#include "engine/res/AssetDependencies.h"

#include <cstdint>
#include <memory>

namespace zj::core {
class CClock;
class CTimer;
} // namespace zj::core

namespace zj::graphics {
class CRenderer;
}

namespace zj::misc::anim {

class CPathObject;

// Told the id of each marker an object passes.
class IClipMarkerListener {
public:
    virtual ~IClipMarkerListener() = default;
    virtual void OnMarker(const zj::core::CKeyString& markerId) = 0;
};

// The base of everything a clip shows. It owns the link to the object's record in the
// clip data and its keypoints, its own time (a timer, or the engine time since a start),
// the playback state, the sounds it started and the path it follows; kinds supply the
// visual state and the drawing. The order of the virtual operations is the contract
// between the clip, the keyframe evaluation and every kind.
class CClipObject : public zj::res::IAssetDependencies {
public:
    enum State : uint8_t { kPlaying = 0, kPaused = 1, kRewound = 2 };
    enum PlayMode : uint8_t { kOnce = 0, kLoop = 1, kThereAndBack = 2 };
    enum Direction : uint8_t { kForwards = 0, kBackwards = 1 };

    // Finds the path objects that records name, for LoadFromRecord.
    class LoadPathHelper {
    public:
        virtual ~LoadPathHelper() = default;
        // Null for an id it does not know.
        virtual CPathObject* FindPath(const zj::core::CKeyString& id) = 0;
    };

    // With a clock the object's time is a timer of its own in that clock; without one it
    // is the engine time since now.
    explicit CClipObject(zj::core::CClock* clock);
    CClipObject(const CClipObject& other);
    CClipObject& operator=(const CClipObject&) = delete;

    // The virtual operations, in slot order.
    ~CClipObject() override;
    // Appends the id of every sound point with one (duplicates kept); 0.
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;
    virtual void Draw(zj::graphics::CRenderer& renderer) = 0;
    // Once per frame before the keyframe update.
    virtual void Tick() {}
    virtual const zj::core::CKeyString& GetAssetId();
    virtual zj::misc::CVector2 GetPosition() = 0;
    virtual void SetCorners(const ClipCorners& corners) = 0;
    virtual ClipCorners GetCorners() = 0;
    // Corners fitted to the asset's natural size, centred on the position.
    virtual void ResetCorners() = 0;
    virtual void SetAngle(float radians) = 0;
    virtual float GetAngle() = 0;
    virtual void SetColor(const zj::graphics::CColor& color) = 0;
    virtual zj::graphics::CColor GetColor() = 0;
    virtual void SetAdditive(bool additive) = 0;
    virtual bool GetAdditive() = 0;
    virtual int32_t GetFlip() = 0;
    virtual void SetFlip(int32_t bits) = 0;
    virtual void AddFlip(int32_t bits);
    virtual void RemoveFlip(int32_t bits);
    virtual int32_t GetControlFlags() = 0;
    virtual void SetControlFlags(int32_t bits) = 0;
    virtual void AddControlFlags(int32_t bits);
    virtual void RemoveControlFlags(int32_t bits);
    virtual void ReservedHook(int32_t) {}
    virtual void SetPath(CPathObject* path);
    virtual ClipGeometry GetGeometry();
    virtual bool HitTest(const zj::misc::CVector2& point);
    virtual void ReloadAssets() {}
    // Takes keypoints, visual state, flags, modes and the followed path from record,
    // which must outlive the object. A kind reads its tail first, then calls this.
    virtual void LoadFromRecord(const ClipObjectRecord* record, LoadPathHelper* paths);
    // The kind's static type name, compared by address.
    virtual const char* GetTypeName() = 0;
    virtual std::unique_ptr<CClipObject> Clone() = 0;
    virtual void SetMuted(bool muted);
    virtual void StopAllSounds();
    // Moves the object's time to ms; the next evaluation passes exactly the keypoints at ms.
    virtual void SeekTime(int32_t ms, bool evaluate, ClipTransform transform);
    virtual void SetTime(int32_t ms, bool evaluate, ClipTransform transform);
    virtual void Resume();
    virtual void Pause();
    virtual void Rewind();
    virtual bool PrepareResources() { return true; }
    // Stores the position as given (no snapping).
    virtual void SetPositionRaw(const zj::misc::CVector2& position) = 0;

    // Snaps onto the followed path when the record asks for it.
    void SetPosition(const zj::misc::CVector2& position);
    // Evaluates the keypoints at the object's time when it has changed.
    void Update(ClipTransform transform);
    // The last keypoint's time, doubled for there and back; 0 without keypoints.
    int32_t GetEndTime() const;
    // From now on the keypoints are the object's own copy, which callers may change.
    void DetachKeypoints();
    // Replaces the keypoints by an own copy of count of them (none for 0 or null); the
    // count and the next evaluation use the new list.
    void SetKeypoints(const ClipKeypoint* keypoints, int count);
    const zj::core::CKeyString& GetRecordId() const;

    // Null by default; the object does not own the listener.
    void SetMarkerListener(IClipMarkerListener* listener) { m_markerListener = listener; }
    IClipMarkerListener* GetMarkerListener() const { return m_markerListener; }

    CPathObject* GetPathObject() const { return m_path; }
    const ClipObjectRecord* GetRecord() const { return m_record; }
    const ClipKeypoint* GetKeypoints() const { return m_keypoints; }
    // The object's own copy after DetachKeypoints, else null; callers may change it.
    ClipKeypoint* GetOwnKeypoints()
    {
        m_walk.valid = false;
        return m_ownKeypoints.get();
    }
    int GetKeypointCount() const;
    bool OwnsKeypoints() const { return m_ownKeypoints != nullptr; }
    int32_t GetUserFlags() const { return m_userFlags; }
    void SetUserFlags(int32_t flags) { m_userFlags = flags; }
    bool IsMuted() const { return m_muted != 0; }
    bool IsVisible() const { return m_visible != 0; }
    void SetVisible(bool visible) { m_visible = visible ? 1 : 0; }
    State GetState() const { return static_cast<State>(m_state); }
    PlayMode GetPlayMode() const { return static_cast<PlayMode>(m_playMode); }
    void SetPlayMode(PlayMode mode) { m_playMode = mode; }
    Direction GetDirection() const { return static_cast<Direction>(m_direction); }
    void SetDirection(Direction direction) { m_direction = direction; }
    int32_t GetLastProcessedTime() const { return m_lastProcessedTime; }
    const ClipKeypoint& GetCurrentKeypoint() const { return m_current; }
    const ClipKeypoint* GetPreviousKeypoint() const { return m_previousKeypoint; }
    const ClipKeypoint* GetNextKeypoint() const { return m_nextKeypoint; }
    zj::core::CTimer* GetTimer() const { return m_timer; }
    // The object's time: the timer's, or the engine time since the start time.
    int32_t GetCurrentTime() const;

private:
    // Creates a timer in the root clock standing at the current time, when there is none.
    void EnsureTimer();
    void MoveTime(int32_t ms);

    // The keyframe evaluation (ClipEvaluation.cpp).
    void Evaluate(int32_t now, const ClipTransform& transform);
    void EvaluateRewound(int32_t now, const ClipTransform& transform);
    void Walk(int32_t now, const ClipTransform& transform, bool holdPose);
    void ApplyKeypoint(const ClipKeypoint& keypoint, const ClipTransform& transform);
    void Interpolate(const ClipKeypoint& from, const ClipKeypoint& to, float f);
    void Fire(int32_t time, int32_t elapsed);
    void FireSound(const ClipSoundPoint& sound, int32_t elapsed);

    // Where the last walk stopped: the walk is a function of the time it is resumed
    // from, so a walk from that same time over the same keypoints, mode and direction
    // can go on from here instead of stepping through the keypoints again.
    struct CWalkPosition {
        bool valid = false;
        uint8_t mode = 0;
        uint8_t direction = 0;
        const ClipKeypoint* keypoints = nullptr;
        int32_t time = 0;
        int count = 0;
        int cur = 0;
        int from = 0;
        int to = 0;
        int dir = 0;
        int64_t base = 0;
    };

    CPathObject* m_path = nullptr;
    const ClipObjectRecord* m_record = nullptr;
    int32_t m_userFlags = 0;
    uint8_t m_muted = 0;
    uint8_t m_visible = 1;
    uint8_t m_state = kRewound;
    uint8_t m_playMode = kOnce;
    uint8_t m_direction = kForwards;
    int32_t m_lastProcessedTime = -1;
    const ClipKeypoint* m_keypoints = nullptr;
    std::unique_ptr<ClipKeypoint[]> m_ownKeypoints; // set when the object owns its keypoints
    int m_setCount = -1; // the count of a list given by SetKeypoints; -1: the record's
    const ClipKeypoint* m_previousKeypoint = nullptr;
    const ClipKeypoint* m_nextKeypoint = nullptr;
    ClipKeypoint m_current{};
    zj::core::CTimer* m_timer = nullptr;
    int32_t m_startTime = 0;
    IClipMarkerListener* m_markerListener = nullptr;
    CWalkPosition m_walk;
    // Set by SeekTime until the next evaluation: the last processed time was moved to just
    // before the new time, past keypoints the object may never have shown.
    uint8_t m_poseStale = 0;
};

} // namespace zj::misc::anim
