/*
 * Plays one instance of a sound type on a source borrowed from the pool, and keeps the type's
 * count of active plays in step. Start borrows the source, Update watches each frame for the end
 * of a pass and steps the fades, and OnPassEnd either starts again or stops. IsSounding decides
 * whether this play is counted, so each method tests it before changing the source, the pause
 * count or the stopped flag.
 */
#include "engine/sound/openal/SoundImpl.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/sound/openal/SoundSource.h"
#include "engine/sound/openal/SoundType.h"

namespace zj::sound {

namespace {

constexpr int32_t kKeep = CBaseAudioManager::kKeepTypeValue;
// A small whole number is exact in a float, so comparing with == is reliable.
constexpr float kKeepFloat = static_cast<float>(kKeep);

} // namespace

CSoundImpl::CSoundImpl(CSoundType& type) : CBaseSound(type), m_type(&type) {}

CSoundImpl::~CSoundImpl()
{
    if (IsSounding())
        m_type->OnPlayEnded();
    ReleaseSource();
}

void CSoundImpl::ChangeVolume(float delta, float durationMs, float delayMs)
{
    CBaseSound::ChangeVolume(delta, durationMs, delayMs);
    Refresh();
}

void CSoundImpl::SetPriority(int32_t priority)
{
    CBaseSound::SetPriority(priority);
    Refresh();
}

void CSoundImpl::SetPan(float pan, float durationMs, float delayMs)
{
    CBaseSound::SetPan(pan, durationMs, delayMs);
    Refresh();
}

void CSoundImpl::Refresh()
{
    if (m_source == nullptr) {
        StopAfter(0.0f);
        return;
    }
    // Volumes run from 0 to 100 and gains from 0 to 1, so 80 becomes 0.8.
    m_source->SetGain(static_cast<float>(EffectiveVolume()) / 100.0f);
    CheckPassEnd();
}

bool CSoundImpl::Start(float pan, float volume, int32_t priority, int32_t repeatCount, float /*unused*/)
{
    // A restart ends the play that sounded, so the type counts it once.
    if (IsSounding())
        m_type->OnPlayEnded();
    // Given back before asking for another, so a restart can have its own source again when all
    // the others are busy.
    ReleaseSource();
    const uint8_t* bytes = m_type->GetStreamBytes();
    ISoundSourcePool* pool = GetSoundSourcePool();
    if (bytes == nullptr || pool == nullptr)
        return false;
    // The type keeps its length from the first play: later plays do not scan again.
    const double known = m_type->GetLength();
    // The type keeps milliseconds and the pool takes seconds: 2500 becomes 2.5, and a negative
    // length becomes kUnknownLength.
    m_source = pool->AcquireSource(bytes, m_type->GetStreamSize(),
                                   known >= 0.0 ? known / 1000.0 : ISoundSourcePool::kUnknownLength);
    if (m_source == nullptr)
        return false;
    if (m_type->GetLength() < 0.0) {
        const double seconds = m_source->GetLength();
        // A length that could not be measured is stored as 0, which counts as known, so it is not
        // measured again.
        m_type->SetLength(seconds > 0.0 ? seconds * 1000.0 : 0.0);
    }
    m_pauseCount = 1; // no end-of-pass check until the source plays
    // The base versions are named to bypass this class's overrides, which would call Refresh after
    // each value.
    CBaseSound::SetPan(pan, 0.0f, 0.0f);
    if (volume != kKeepFloat)
        m_volume = ClampSoundValue(volume, 0.0f, 100.0f);
    CBaseSound::SetPriority(priority);
    CBaseSound::SetRepeatCount(repeatCount);
    // A stopped sound is not counted, in line with IsSounding, so starts and ends stay paired.
    if (!m_stopped)
        m_type->OnPlayStarted();
    m_source->SetGain(static_cast<float>(EffectiveVolume()) / 100.0f);
    // Endless repeats (-1) loop inside the source; a finite count is handled by OnPassEnd.
    m_source->SetLooping(m_repeatCount == -1);
    m_source->Play();
    m_pauseCount = 0;
    return true;
}

void CSoundImpl::Pause()
{
    if (m_source == nullptr)
        return;
    // Tested before the count goes up, so only the outermost pause takes the play off the type's
    // count.
    if (IsSounding())
        m_type->OnPlayEnded();
    PauseFadeTimers(true);
    if (++m_pauseCount == 1)
        m_source->Pause();
}

void CSoundImpl::Resume()
{
    if (m_source == nullptr || m_pauseCount == 0)
        return;
    // Only the limit on plays is asked here: the play delay governs new plays, and a
    // looping sound whose delay is its length must survive a pause shorter than that.
    if (!m_type->IsBelowPlayLimit()) {
        // The play left the type's count when it paused, and the pause count is still above 0, so
        // this stop does not lower it again.
        StopAfter(0.0f);
        return;
    }
    PauseFadeTimers(false);
    // After two pauses the first resume leaves the count at 1 and the sound silent; the second one
    // plays it.
    if (--m_pauseCount != 0)
        return;
    if (!m_stopped)
        m_type->OnPlayStarted();
    m_source->Resume();
}

void CSoundImpl::StopAfter(float ms)
{
    if (ms != 0.0f) {
        // Only schedules the stop; UpdateFades carries it out when the time has passed.
        m_stopRamp = CFadeRecord(0.0f, ms, 0.0f);
        return;
    }
    // Tested before m_stopped is set, so a second stop does not lower the type's count twice. The
    // source stays held until the next Start or the destructor.
    if (IsSounding())
        m_type->OnPlayEnded();
    m_stopped = true;
    CBaseSound::SetRepeatCount(0);
}

void CSoundImpl::Update()
{
    if (m_source != nullptr) {
        m_source->Update();
        CheckPassEnd();
    }
    // Tested again because a repeat started by CheckPassEnd may have found no free source.
    if (m_source == nullptr)
        StopAfter(0.0f);
    UpdateFades();
}

void CSoundImpl::ReleaseSource()
{
    if (m_source == nullptr)
        return;
    // The pool may already be gone at shutdown; then the pointer is only dropped.
    if (ISoundSourcePool* pool = GetSoundSourcePool())
        pool->ReleaseSource(m_source);
    m_source = nullptr;
}

void CSoundImpl::CheckPassEnd()
{
    if (m_pauseCount == 0 && m_source->IsFinished())
        OnPassEnd();
}

void CSoundImpl::OnPassEnd()
{
    if (m_stopped) {
        StopAfter(0.0f);
        return;
    }
    if (m_repeatCount == -1)
        return; // the source loops by itself
    // A count of 3 plays three passes: the first end leaves 2 and restarts, the second leaves 1
    // and restarts, the third leaves 0 and stops.
    const int32_t passesLeft = m_repeatCount - 1;
    if (passesLeft > 0) {
        m_repeatCount = static_cast<int16_t>(passesLeft);
        Start(kKeepFloat, kKeepFloat, kKeep, kKeep, kKeepFloat);
    } else {
        StopAfter(0.0f);
    }
}

void CSoundImpl::UpdateFades()
{
    const bool hadFades = !m_volumeFades.empty();
    const bool panRamping = m_panRamp.IsActive();
    for (size_t i = 0; i < m_volumeFades.size();) {
        // Stepped before the erase, so the last part of a finished fade still reaches the volume.
        // After an erase the same index holds the next fade.
        const float change = m_volumeFades[i].Step();
        if (m_volumeFades[i].last >= m_volumeFades[i].end)
            m_volumeFades.erase(m_volumeFades.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
        ChangeVolume(change, 0.0f, 0.0f);
    }
    if (panRamping) {
        const float change = m_panRamp.Step();
        const bool over = m_panRamp.last >= m_panRamp.end;
        SetPan(m_pan + change, 0.0f, 0.0f);
        if (over)
            m_panRamp = CFadeRecord();
    }
    if (m_stopRamp.IsActive()) {
        m_stopRamp.last = m_stopRamp.timer.Reading();
        if (m_stopRamp.last >= m_stopRamp.end) {
            StopAfter(0.0f);
            return;
        }
    }
    if (hadFades || panRamping)
        Refresh();
}

// The stop ramp is not paused here, so a scheduled stop can fall due during a pause.
void CSoundImpl::PauseFadeTimers(bool pause)
{
    for (CFadeRecord& fade : m_volumeFades)
        fade.timer.Get()->Pause(pause);
    m_panRamp.timer.Get()->Pause(pause);
}

} // namespace zj::sound
