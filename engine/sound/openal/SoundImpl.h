#pragma once

#include "engine/sound/openal/BaseSound.h"

#include <cstdint>

namespace zj::sound {

class CSoundType;
class ISoundSource;

// One playing instance of a sound type, on a source of the pool while it sounds. The
// audio manager holds it by value under its handle.
class CSoundImpl : public CBaseSound {
public:
    // A copy of type's values, fades and ramps, holding no source yet.
    explicit CSoundImpl(CSoundType& type);
    CSoundImpl(const CSoundImpl&) = delete;
    CSoundImpl& operator=(const CSoundImpl&) = delete;
    // Gives the source back to the pool.
    ~CSoundImpl() override;

    void ChangeVolume(float delta, float durationMs, float delayMs) override;
    void SetPriority(int32_t priority) override;
    void SetPan(float pan, float durationMs, float delayMs) override;
    // Sends the gain, handles a pass that played out, and stops a sound without source.
    void Refresh() override;

    // Plays from the beginning on a fresh source with these values (-2 keeps one); false
    // when the type has no data or no source is free.
    bool Start(float pan, float volume, int32_t priority, int32_t repeatCount, float unused);
    // Nested pause and resume. A resume that the type's limit on plays refuses stops the sound.
    void Pause();
    void Resume();
    // Stops at once (0) or when ms of the audio clock have passed.
    void StopAfter(float ms);
    // Once per frame: the source, the end of a pass, the fades and ramps.
    void Update();

    CSoundType& GetType() const { return *m_type; }
    ISoundSource* GetSource() const { return m_source; }
    int32_t GetPauseCount() const { return m_pauseCount; }

private:
    // Counted among its type's active plays: started, not paused, not stopped.
    bool IsSounding() const { return m_source != nullptr && m_pauseCount == 0 && !m_stopped; }
    void ReleaseSource();
    // The pass that played out: again on a fresh source while repeats are left, else stop.
    void OnPassEnd();
    void CheckPassEnd();
    void UpdateFades();
    // Pauses or resumes the timers of the volume fades and the pan ramp, one level.
    void PauseFadeTimers(bool pause);

    ISoundSource* m_source = nullptr;
    int32_t m_pauseCount = 0;
    CSoundType* m_type;
};

} // namespace zj::sound
