/*
 * Streams decoded Ogg Vorbis through one OpenAL source and a ring of four buffers. CreateAl makes
 * the AL objects, Open attaches the data, Play fills the ring from the decoder, and Service takes
 * played buffers off the queue, refills them and queues them again. m_nextBuffer is the ring slot
 * of the oldest queued buffer, or -1 while nothing is started; m_baseOffset sums the seconds of
 * buffers already taken off. Locked methods call one another, so m_lock has to be re-entrant.
 */
#include "engine/sound/openal/AlSource.h"

#include "engine/sound/openal/OpenAlCheck.h"

#include <AL/alext.h>

#include <cmath>

namespace zj::sound {

using zj::mt::CMutexHold;

CAlSource::CAlSource() = default;

CAlSource::~CAlSource()
{
    CMutexHold hold(m_lock);
    Stop();
    m_decoder.Close();
    DeleteAl();
}

void CAlSource::CreateAl()
{
    CMutexHold hold(m_lock);
    if (m_hasAl)
        return;
    ALuint source = 0;
    alGenSources(1, &source);
    ZJ_AL_CHECK();
    alGenBuffers(kBufferCount, m_buffers);
    ZJ_AL_CHECK();
    alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    ZJ_AL_CHECK();
    // Published before the gain is read: a SetGain meanwhile reaches the new source or
    // its gain is the one read here.
    m_source.store(source);
    alSourcef(source, AL_GAIN, m_gain.load());
    ZJ_AL_CHECK();
    m_nextBuffer = -1;
    m_hasAl = true;
}

void CAlSource::DeleteAl()
{
    CMutexHold hold(m_lock);
    if (!m_hasAl)
        return;
    m_hasAl = false;
    // The swap to 0 lets SetGain, which takes no lock, see that there is no source to touch. The
    // source goes before the buffers because OpenAL refuses to delete a buffer that is still
    // attached to one.
    const ALuint source = m_source.exchange(0);
    alDeleteSources(1, &source);
    ZJ_AL_CHECK();
    alDeleteBuffers(kBufferCount, m_buffers);
    ZJ_AL_CHECK();
    for (ALuint& buffer : m_buffers)
        buffer = 0;
    m_nextBuffer = -1;
}

bool CAlSource::Open(const uint8_t* bytes, uint32_t size, double lengthSeconds)
{
    CMutexHold hold(m_lock);
    m_decoder.Close();
    m_resumeAfterDeviceChange.store(false);
    const bool opened = m_decoder.Open(bytes, size);
    m_length.store(opened && lengthSeconds > 0.0 ? lengthSeconds : 0.0);
    m_baseOffset = 0.0;
    return opened;
}

void CAlSource::Release()
{
    CMutexHold hold(m_lock);
    // Cleared even without a stream, or IsFinished would keep answering false for a source that is
    // not going to resume.
    m_resumeAfterDeviceChange.store(false);
    if (!m_decoder.HasStream())
        return;
    Stop();
    m_decoder.Close();
    m_length.store(0.0);
    m_baseOffset = 0.0;
}

// Needs the lock and at most kRefillBytes, the size of m_pcm. The end of a looping stream shows as
// a read of 0 bytes with the decoder finished; only then is it rewound and read once more, so a
// short last block is queued as it is, not topped up from the start.
uint32_t CAlSource::ReadPcm(uint32_t bytes)
{
    const bool looping = m_looping.load();
    if (!m_decoder.HasStream() || (!looping && m_decoder.IsFinished()))
        return 0;
    const uint32_t n = m_decoder.Decode(m_pcm, bytes);
    if (n > 0 || !looping || !m_decoder.IsFinished())
        return n;
    return m_decoder.Rewind() ? m_decoder.Decode(m_pcm, bytes) : 0;
}

bool CAlSource::QueueNext(ALuint buffer, uint32_t bytes)
{
    const uint32_t n = ReadPcm(bytes);
    if (n == 0)
        return false;
    const ALenum format = m_decoder.IsStereo() ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // alBufferData copies the samples, so m_pcm is free for the next block at once.
    alBufferData(buffer, format, m_pcm, static_cast<ALsizei>(n), m_decoder.GetRate());
    ZJ_AL_CHECK();
    alSourceQueueBuffers(m_source.load(), 1, &buffer);
    ZJ_AL_CHECK();
    return true;
}

void CAlSource::Play()
{
    CMutexHold hold(m_lock);
    if (!m_hasAl || m_state.load() != kStopped)
        return;
    m_nextBuffer = 0;
    // Four full buffers hold 32768 bytes, about 0.19 s of 44100 Hz stereo: the time Service has
    // before the source runs dry. A stream too short for four leaves the later slots unqueued.
    for (int i = 0; i < kBufferCount; ++i) {
        if (QueueNext(m_buffers[i], kRefillBytes))
            continue;
        if (i == 0) {
            m_nextBuffer = -1;
            return; // nothing to play
        }
        break;
    }
    alSourcePlay(m_source.load());
    ZJ_AL_CHECK();
    m_state.store(kPlaying);
}

void CAlSource::Pause()
{
    CMutexHold hold(m_lock);
    if (!m_hasAl || m_state.load() != kPlaying)
        return;
    alSourcePause(m_source.load());
    ZJ_AL_CHECK();
    m_state.store(kPaused);
}

void CAlSource::Resume()
{
    CMutexHold hold(m_lock);
    if (!m_hasAl || m_state.load() != kPaused)
        return;
    alSourcePlay(m_source.load());
    ZJ_AL_CHECK();
    m_state.store(kPlaying);
}

void CAlSource::Stop()
{
    CMutexHold hold(m_lock);
    if (!m_hasAl)
        return;
    m_state.store(kStopped);
    const ALuint source = m_source.load();
    alSourceStop(source);
    ZJ_AL_CHECK();
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    ZJ_AL_CHECK();
    // A stopped source reports its whole queue as processed. Unqueueing writes the buffer names
    // back into the array, so it follows the ring to keep each name in its slot: with m_nextBuffer
    // 3 and four processed, one goes to slot 3, then three to slots 0 to 2.
    if (processed > 0 && m_nextBuffer >= 0) {
        const int first = m_nextBuffer;
        const int toEnd = std::min<int>(processed, kBufferCount - first);
        alSourceUnqueueBuffers(source, toEnd, m_buffers + first);
        ZJ_AL_CHECK();
        if (processed > toEnd) {
            alSourceUnqueueBuffers(source, processed - toEnd, m_buffers);
            ZJ_AL_CHECK();
        }
    }
    m_nextBuffer = -1;
    m_baseOffset = 0.0;
}

void CAlSource::Update()
{
    CMutexHold hold(m_lock);
    if (m_looping.load() || !m_hasAl)
        return;
    ALint state = 0;
    alGetSourcei(m_source.load(), AL_SOURCE_STATE, &state);
    ZJ_AL_CHECK();
    // A stopped source whose decoder still has data has only run dry; m_state must stay kPlaying
    // for Service to restart it.
    if (state == AL_STOPPED && m_decoder.IsFinished())
        m_state.store(kStopped);
}

void CAlSource::SetGain(float gain)
{
    // Stored before m_source is read, the counterpart of the order in CreateAl. Without a source
    // the value simply waits there.
    m_gain.store(gain);
    const ALuint source = m_source.load();
    if (source == 0)
        return;
    alSourcef(source, AL_GAIN, gain);
    ZJ_AL_CHECK();
}

double CAlSource::GetPlayedTime()
{
    CMutexHold hold(m_lock);
    if (!m_hasAl)
        return m_baseOffset;
    ALfloat offset = 0.0f;
    alGetSourcef(m_source.load(), AL_SEC_OFFSET, &offset);
    if (!ZJ_AL_CHECK())
        offset = 0.0f;
    // AL_SEC_OFFSET counts from the start of the current queue, so the seconds of the buffers
    // Service removed are added. The sum keeps growing over the passes of a loop.
    return static_cast<double>(offset) + m_baseOffset;
}

void CAlSource::SetPosition(double seconds)
{
    CMutexHold hold(m_lock);
    // Stop has to come first: it clears m_baseOffset, and Play starts only from kStopped. A source
    // that was paused is therefore playing afterwards.
    Stop();
    if (m_decoder.Seek(seconds)) {
        m_baseOffset = seconds;
    } else {
        m_baseOffset = 0.0;
        m_decoder.Rewind();
    }
    Play();
}

void CAlSource::Service()
{
    CMutexHold hold(m_lock);
    if (!m_hasAl || !m_decoder.HasStream() || m_nextBuffer < 0)
        return;
    const ALuint source = m_source.load();
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    ZJ_AL_CHECK();
    if (processed <= 0)
        return;
    const double bytesPerSecond = static_cast<double>(m_decoder.GetRate()) * m_decoder.GetChannels() * 2;
    int requeued = 0;
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = m_buffers[m_nextBuffer];
        ALint size = 0;
        // The size is read before QueueNext replaces the buffer's data. A full 8192 bytes at
        // 176400 bytes per second (44100 Hz, stereo, 16 bits) adds about 0.046 s.
        alGetBufferi(buffer, AL_SIZE, &size);
        ZJ_AL_CHECK();
        m_baseOffset += static_cast<double>(size) / bytesPerSecond;
        alSourceUnqueueBuffers(source, 1, &buffer);
        ZJ_AL_CHECK();
        if (QueueNext(buffer, kRefillBytes)) {
            ++requeued;
        } else if (m_looping.load()) {
            m_state.store(kStopped); // even a rewind gives nothing
            return;
        }
        m_nextBuffer = (m_nextBuffer + 1) % kBufferCount;
    }
    if (requeued > 0 && m_state.load() == kPlaying) {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        ZJ_AL_CHECK();
        if (state == AL_STOPPED) {
            alSourcePlay(source); // it ran dry before the refill
            ZJ_AL_CHECK();
        }
    }
}

void CAlSource::SaveForDeviceChange(uint32_t nowMs)
{
    CMutexHold hold(m_lock);
    if (IsFinished()) {
        m_resumeAfterDeviceChange.store(false);
    } else {
        // Set before the stop, so that the sound never looks finished meanwhile.
        m_resumeAfterDeviceChange.store(true);
        // State and position are read before Stop, which resets both.
        m_pausedAtDeviceChange = m_state.load() == kPaused;
        m_savedPosition = m_baseOffset;
        m_savedTime = nowMs;
        Stop();
    }
    DeleteAl();
}

void CAlSource::ResumeAfterDeviceChange(uint32_t nowMs)
{
    CMutexHold hold(m_lock);
    if (!m_hasAl || !m_resumeAfterDeviceChange.load())
        return;
    // A paused source has not moved on since it was saved.
    const double elapsed = m_pausedAtDeviceChange ? 0.0 : static_cast<double>(nowMs - m_savedTime) / 1000.0;
    // Saved at 12.5 s and resumed 3000 ms later, the target is 15.5 s; a loop of 6 s takes that to
    // 3.5 s.
    double target = m_savedPosition + elapsed;
    const double length = m_length.load();
    if (m_looping.load()) {
        if (length > 0.0)
            target = std::fmod(target, length);
    } else if (target >= length) {
        m_resumeAfterDeviceChange.store(false); // it ended while the device changed
        return;
    }
    SetPosition(target);
    if (m_pausedAtDeviceChange)
        Pause();
    m_resumeAfterDeviceChange.store(false); // only now: it has been playing again since SetPosition
}

} // namespace zj::sound
