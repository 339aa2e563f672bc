#pragma once

#include "engine/core/BaseAudioManager.h"
#include "engine/res/KeyStringValue.h"
#include "engine/sound/openal/SoundImpl.h"

#include <cstdint>
#include <functional>
#include <map>

namespace zj::sound {

// The process's audio manager: the playing sounds by handle, the group volumes, the
// priority levels that duck lower priorities, the master volume and the clock
// "BaseAudioManager" every fade runs on. Main thread only. With no source pool
// installed it is unavailable: every table works, but no sound starts.
class CAudioManager : public CBaseAudioManager {
public:
    // Milliseconds of a monotonic clock; paces the statistics files.
    using TickSource = std::function<uint64_t()>;

    static constexpr uint64_t kStatisticsPeriodMs = 5000;
    static constexpr int32_t kStatisticsDebugLevel = 3;

    explicit CAudioManager(TickSource ticks = {});
    // Stops and forgets every sound.
    ~CAudioManager() override;
    CAudioManager(const CAudioManager&) = delete;
    CAudioManager& operator=(const CAudioManager&) = delete;

    bool IsAvailable() override { return m_available; }
    int32_t GetPlayingCount() override { return static_cast<int32_t>(m_playing.size()); }
    void SetMasterVolume(float volume) override;
    float GetMasterVolume() override { return m_masterVolume; }
    void AddGroup(const zj::core::CKeyString& group) override;
    bool IsPlaying(int32_t handle) override { return m_playing.count(handle) != 0; }
    bool HasSound(const zj::core::CKeyString& soundId) override { return FindType(soundId) != nullptr; }
    bool SetPlayParams(int32_t handle, float pan, float volume, int32_t priority, int32_t repeatCount,
                       float unused) override;
    int32_t PlayInGroup(const zj::core::CKeyString& soundId, const zj::core::CKeyString& group, float pan,
                        float volume, int32_t priority, int32_t repeatCount, float unused) override;
    int32_t Play(const zj::core::CKeyString& soundId, float pan, float volume, int32_t priority,
                 int32_t repeatCount, int32_t unused) override;
    bool Pause(int32_t handle, bool pause) override;
    void PauseMatching(const zj::core::CKeyString& group, bool pause) override;
    void PauseAll(bool pause) override;
    bool IsPaused(int32_t handle) override;
    bool StopSound(const zj::core::CKeyString& soundId, float fadeMs) override;
    bool Stop(int32_t handle, int32_t fadeMs) override;
    void StopAll(float fadeMs) override;
    void StopMatching(const zj::core::CKeyString& group, float fadeMs) override;
    bool ChangeVolume(int32_t handle, float delta, float durationMs, float delayMs) override;
    bool ChangeVolume(const zj::core::CKeyString& soundId, float delta, float durationMs, float delayMs) override;
    bool SetVolume(int32_t handle, float volume, int32_t durationMs, int32_t delayMs) override;
    bool SetVolume(const zj::core::CKeyString& soundId, float volume, int32_t durationMs, int32_t delayMs) override;
    float GetVolume(int32_t handle) override;
    float GetVolume(const zj::core::CKeyString& soundId) override;
    float GetTypeVolume(int32_t handle) override;
    void SetGroupVolume(const zj::core::CKeyString& group, float volume) override;
    float GetGroupVolume(const zj::core::CKeyString& group) override;
    bool SetPriority(int32_t handle, int32_t priority) override;
    bool SetPriority(const zj::core::CKeyString& soundId, int32_t priority) override;
    int32_t GetPriority(int32_t handle) override;
    int32_t GetPriority(const zj::core::CKeyString& soundId) override;
    bool SetRepeatCount(int32_t handle, int32_t count) override;
    bool SetRepeatCount(const zj::core::CKeyString& soundId, int32_t count) override;
    int32_t GetRepeatCount(int32_t handle) override;
    int32_t GetRepeatCount(const zj::core::CKeyString& soundId) override;
    bool SetPan(int32_t handle, float pan, float durationMs, float delayMs) override;
    bool SetPan(const zj::core::CKeyString& soundId, float pan, float durationMs, float delayMs) override;
    float GetPan(int32_t handle) override;
    float GetPan(const zj::core::CKeyString& soundId) override;
    bool Refresh(int32_t handle) override;
    bool Refresh(const zj::core::CKeyString& soundId) override;
    float GetRate(int32_t handle) override;
    float GetRate(const zj::core::CKeyString& soundId) override;
    void SetLevelVolume(int32_t level, float volume) override;
    bool SetPlayDelay(const zj::core::CKeyString& soundId, float delayMs) override;
    float GetLength(int32_t handle) override;
    float GetLength(const zj::core::CKeyString& soundId) override;
    double GetPlayedTime(int32_t handle) override;
    bool SetPlayPosition(int32_t handle, float seconds) override;
    float GetDuckingAbove(int32_t level) override;
    // The sounds, then at debug level 3 or more a statistics file every 5000 ms.
    void Update() override;
    zj::core::CClock* GetPauseObject() override { return m_clock; }
    const zj::core::CKeyString* FindSoundType(const CSoundType& type) override;
    void StopAllAndClear() override;
    void StopAllOfType(const CSoundType& type) override;
    void EnterLevel(int32_t level) override;
    void LeaveLevel(int32_t level) override;
    void RefreshBelow(int32_t level) override;
    int32_t NewHandle() override { return ++m_handleCounter; }

private:
    friend void CreateAudioManager();

    struct CLevel {
        int32_t count = 0;
        float volume = 0.0f;
    };
    // Orders group names by their characters.
    struct CKeyLess {
        using is_transparent = void;
        bool operator()(const zj::core::CKeyString& a, const zj::core::CKeyString& b) const
        {
            return a.Compare(zj::core::CKeyString::kNarrow, b) < 0;
        }
    };
    using PlayingTable = std::map<int32_t, CSoundImpl>;

    // The sound type of id through the sounds factory; null for an empty or unknown id.
    static CSoundType* FindType(const zj::core::CKeyString& soundId);
    CSoundImpl* FindSound(int32_t handle);
    // Play and PlayInGroup; a null group keeps the type's.
    int32_t StartSound(const zj::core::CKeyString& soundId, const zj::core::CKeyString* group, float pan,
                       float volume, int32_t priority, int32_t repeatCount, float unused);
    // The pauses of the audio clock and of every clock above it.
    int32_t TotalPauseDepth() const;
    bool IsInGroup(const CSoundImpl& sound, const zj::core::CKeyString& group) const;
    // Drops the entry, leaving its level.
    PlayingTable::iterator Erase(PlayingTable::iterator entry);
    void RefreshAll();
    // At the debug level for it, a statistics file every period.
    void UpdateStatistics();
    void WriteStatistics();

    bool m_available = false;
    float m_masterVolume = 100.0f;
    zj::core::CClock* m_clock;
    PlayingTable m_playing;
    std::map<int32_t, CLevel> m_levels;
    std::map<zj::res::CAssetKey, float, CKeyLess> m_groups;
    int32_t m_handleCounter = 0;

    TickSource m_ticks;
    bool m_statisticsStarted = false;
    uint64_t m_lastStatisticsTime = 0;
    uint8_t m_statisticsCounter = 0;
};

// Creates the manager and makes it the process's audio manager (once).
void CreateAudioManager();
// Deletes it and clears the process's pointer.
void DestroyAudioManager();

} // namespace zj::sound
