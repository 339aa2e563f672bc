#pragma once

// The OpenAL tests' loopback output: the device renders only when the test asks, and
// the streaming passes run when the test runs them, so every step is deterministic.
#include "engine/core/tests/SteppedTime.h"
#include "engine/fs/tests/FsTestSupport.h"
#include "engine/sound/openal/OpenAl.h"
#include "engine/sound/openal/OpenAlPool.h"
#include "engine/sound/openal/tests/VorbisFixtures.h"
#include "platform/msgbox/tests/RecordingMessageBoxes.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zj::sound::test {

// A loopback device rendering 16-bit stereo at 44100 Hz.
inline ALCdevice* OpenLoopback(std::vector<ALCint>& attributes)
{
    static const auto open =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                  ALC_FREQUENCY, 44100, 0};
    return open != nullptr ? open(nullptr) : nullptr;
}

// Renders frames of the current device's output (into nowhere that matters).
inline void Render(int frames)
{
    static const auto render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    render(GetOpenAlDevice(), out.data(), frames);
}

using platform::msgbox::test::CRecordingMessageBoxes;

// A device opener and the streaming-thread setting for the scope.
class CScopedOpenAlSetup {
public:
    CScopedOpenAlSetup(OpenAlDeviceOpener opener, bool streamingThread)
        : m_opener(SetOpenAlDeviceOpener(std::move(opener)))
        , m_streamingThread(SetOpenAlStreamingThread(streamingThread))
    {
    }
    ~CScopedOpenAlSetup()
    {
        SetOpenAlDeviceOpener(std::move(m_opener));
        SetOpenAlStreamingThread(m_streamingThread);
    }
    CScopedOpenAlSetup(const CScopedOpenAlSetup&) = delete;
    CScopedOpenAlSetup& operator=(const CScopedOpenAlSetup&) = delete;

private:
    OpenAlDeviceOpener m_opener;
    bool m_streamingThread;
};

// A source of pool playing data, or null.
inline CAlSource* AcquireAlSource(COpenAlPool& pool, const std::vector<uint8_t>& data)
{
    return static_cast<CAlSource*>(pool.AcquireSource(data.data(), static_cast<uint32_t>(data.size()), ISoundSourcePool::kUnknownLength));
}

// Renders in steps of 1024 frames with a streaming pass of pool after each.
inline void StreamFrames(COpenAlPool& pool, int frames)
{
    for (int done = 0; done < frames; done += 1024) {
        Render(std::min(1024, frames - done));
        pool.ServicePass();
    }
}

// An integer property of source's OpenAL source, -1 when OpenAL gives none.
inline ALint AlSourceInt(const CAlSource& source, ALenum what)
{
    ALint value = -1;
    alGetSourcei(source.GetAlSource(), what, &value);
    return value;
}

// OpenAL over a loopback device with its pool, no streaming thread and stepped time.
class COpenAlTest : public ::testing::Test {
protected:
    COpenAlTest() { m_initialised = InitOpenAl(true); }
    ~COpenAlTest() override { ShutdownOpenAl(true); }

    void SetUp() override
    {
        ASSERT_TRUE(m_initialised);
        ASSERT_NE(GetOpenAlPool(), nullptr);
    }
    COpenAlPool& Pool() { return *GetOpenAlPool(); }
    CAlSource* Acquire(const std::vector<uint8_t>& data) { return AcquireAlSource(Pool(), data); }
    void Stream(int frames) { StreamFrames(Pool(), frames); }
    static ALint SourceInt(const CAlSource& source, ALenum what) { return AlSourceInt(source, what); }

    zj::test::CScopedTimeManager time;
    CScopedOpenAlSetup setup{OpenLoopback, false};
    bool m_initialised = false;
};

} // namespace zj::sound::test
