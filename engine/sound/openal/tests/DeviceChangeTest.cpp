/*
 * Checks that sounds survive a switch of the output device. A test plays sources on a loopback
 * device, which renders only when Stream asks for it, and then calls OnAudioDeviceChanged. That
 * call runs the fixture's opener, through which a test can refuse the new device or step the game
 * clock. Afterwards the test compares play state, position and OpenAL source properties with what
 * they were before. There is no streaming thread, so streaming passes run only inside Stream.
 */
#include "engine/sound/openal/tests/OpenAlTestSupport.h"
#include "engine/sound/openal/tests/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zj::sound::test {
namespace {

// The recovery moving every source to a new loopback device. The opener runs between
// saving and re-creating the sources, so a test can let game time pass there.
class DeviceChangeTest : public ::testing::Test {
protected:
    // The members are complete before this body runs, so InitOpenAl already goes through the
    // opener in setup and counts as the first opening. A fatal gtest assertion cannot stand in a
    // constructor, so the result is kept for SetUp to check.
    DeviceChangeTest() { m_initialised = InitOpenAl(true); }
    // This body runs before the members are destroyed, so OpenAL shuts down while the opener and
    // the stepped time are still in place.
    ~DeviceChangeTest() override { ShutdownOpenAl(true); }
    void SetUp() override { ASSERT_TRUE(m_initialised); }

    COpenAlPool& Pool() { return *GetOpenAlPool(); }
    CAlSource* Acquire(const std::vector<uint8_t>& data) { return AcquireAlSource(Pool(), data); }
    void Stream(int frames) { StreamFrames(Pool(), frames); }
    static ALint SourceInt(const CAlSource& source, ALenum what) { return AlSourceInt(source, what); }

    zj::test::CScopedTimeManager time;
    bool deviceThere = true;
    std::function<void()> whileNoDevice; // runs where the old device is gone
    int opened = 0;
    // The opener reads deviceThere, whileNoDevice and opened through this, so they must stay
    // declared above setup: members are built in that order and destroyed in reverse.
    CScopedOpenAlSetup setup{[this](std::vector<ALCint>& attributes) -> ALCdevice* {
                                 if (whileNoDevice)
                                     whileNoDevice();
                                 // Refused openings count too, since the device is chosen only
                                 // after this.
                                 ++opened;
                                 return deviceThere ? OpenLoopback(attributes) : nullptr;
                             },
                             false};
    bool m_initialised = false;
    // 8192 bytes of 16-bit mono are 4096 frames, about 0.093 s. Positions are saved at the start
    // of the oldest queued buffer, so a resumed one may differ by about this much.
    static constexpr double kBufferSeconds = 4096 / 44100.0; // one 8192-byte mono buffer
};

TEST_F(DeviceChangeTest, ALoopingMusicPastItsFirstLoopResumesWhereItWasOnTheNewDevice)
{
    const std::vector<uint8_t> data = EncodeVorbis({.seconds = 0.5});
    CAlSource* music = Acquire(data);
    ASSERT_NE(music, nullptr);
    music->SetLooping(true);
    music->Play();
    Stream(31 * 1024); // about 0.72 s
    const double played = music->GetPlayedTime();
    ASSERT_GT(played, 0.5);

    OnAudioDeviceChanged();

    EXPECT_NE(GetOpenAlDevice(), nullptr);
    EXPECT_EQ(opened, 2); // the start-up device, then the new one
    EXPECT_EQ(music->GetState(), CAlSource::kPlaying);
    EXPECT_EQ(SourceInt(*music, AL_SOURCE_STATE), AL_PLAYING);
    // The played time runs on across loops before the change, but the source resumes at a position
    // within the data: 0.72 s played becomes about 0.22 s.
    EXPECT_NEAR(music->GetPlayedTime(), std::fmod(played, 0.5), kBufferSeconds);
    // Four rendering steps, each with a streaming pass, show that the source keeps playing on the
    // new device and was not merely started there.
    Stream(4096);
    EXPECT_EQ(SourceInt(*music, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(DeviceChangeTest, FinishedEffectsAndEffectsThatEndedMeanwhileStayFinished)
{
    const std::vector<uint8_t> shortData = EncodeVorbis({.seconds = 0.05});
    const std::vector<uint8_t> longData = EncodeVorbis({.seconds = 1.0});
    CAlSource* finished = Acquire(shortData);
    CAlSource* ending = Acquire(longData);
    CAlSource* going = Acquire(longData);
    ASSERT_TRUE(finished && ending && going);
    finished->Play();
    ending->Play();
    Stream(20 * 1024); // about 0.46 s
    finished->Update();
    ASSERT_TRUE(finished->IsFinished());
    // Started after the last Stream, so none of it has been rendered and its saved position is 0.
    // That is why 0.8 s can be expected to within 1e-6 below.
    going->Play();
    // While the device is away 800 ms of game time pass: the long effect, saved at the
    // start of its oldest queued buffer (0.37 s or later), would be past its end; the
    // one started last goes on at 0.8 s.
    whileNoDevice = [this] { time.Step(800); };

    OnAudioDeviceChanged();

    EXPECT_TRUE(finished->IsFinished());
    EXPECT_NE(SourceInt(*finished, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_TRUE(ending->IsFinished());
    EXPECT_NE(SourceInt(*ending, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_FALSE(going->IsFinished());
    EXPECT_NEAR(going->GetPlayedTime(), 0.8, 1e-6);
    EXPECT_EQ(SourceInt(*going, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(DeviceChangeTest, APausedSoundStaysPausedWhereItWas)
{
    const std::vector<uint8_t> data = EncodeVorbis({});
    CAlSource* source = Acquire(data);
    ASSERT_NE(source, nullptr);
    source->Play();
    Stream(12 * 1024);
    source->Pause();
    const double played = source->GetPlayedTime();
    // About 0.28 s have been rendered by now. If the time without a device counted for a paused
    // sound, it would come back near 0.58 s, far outside the tolerance of one buffer.
    whileNoDevice = [this] { time.Step(300); };

    OnAudioDeviceChanged();

    EXPECT_EQ(source->GetState(), CAlSource::kPaused);
    EXPECT_EQ(SourceInt(*source, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_NEAR(source->GetPlayedTime(), played, kBufferSeconds);
    source->Resume();
    EXPECT_EQ(SourceInt(*source, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(DeviceChangeTest, GainAndDirectChannelsComeBackOnEverySource)
{
    const std::vector<uint8_t> data = EncodeVorbis({});
    CAlSource* source = Acquire(data);
    ASSERT_NE(source, nullptr);
    source->SetGain(0.25f);
    source->Play();
    OnAudioDeviceChanged();
    for (int i = 0; i < COpenAlPool::kSourceCount; ++i) {
        CAlSource& each = Pool().GetSource(i);
        ASSERT_TRUE(each.HasAl());
        // OpenAL gains are never negative, so a query that writes nothing fails the comparison.
        ALfloat gain = -1.0f;
        alGetSourcef(each.GetAlSource(), AL_GAIN, &gain);
        // Only the acquired source was given a gain; the others must come back at 1.
        EXPECT_FLOAT_EQ(gain, &each == source ? 0.25f : 1.0f) << i;
        EXPECT_EQ(SourceInt(each, AL_DIRECT_CHANNELS_SOFT), 1) << i;
    }
}

TEST_F(DeviceChangeTest, ANewDeviceThatDoesNotOpenWarnsFromTheNextUpdateAndTheNextChangeRecovers)
{
    CRecordingMessageBoxes boxes;
    CFakeSoundTable table;
    table.SetStream(EncodeVorbis({.seconds = 0.5}));
    table.Add("music", "repeat='-1'");
    CInstalledManager installed([] { return uint64_t{0}; });
    CAudioManager& manager = installed.manager;
    const int32_t handle = manager.Play(Key("music"), -2, -2, -2, -1, -2);
    ASSERT_NE(handle, 0);
    Stream(8192);

    deviceThere = false;
    OnAudioDeviceChanged();
    EXPECT_EQ(GetOpenAlDevice(), nullptr);
    for (int i = 0; i < COpenAlPool::kSourceCount; ++i) {
        CAlSource& source = Pool().GetSource(i);
        EXPECT_FALSE(source.HasAl()) << i;
        // What sounded waits for the next device instead of looking finished.
        EXPECT_EQ(source.IsFinished(), !source.HasStream()) << i;
    }
    EXPECT_TRUE(boxes.shown.empty()); // never from under the locks
    // The failed recovery only leaves the warning pending; this Update shows it, and the one after
    // it must not repeat it.
    manager.Update();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Warning");
    EXPECT_EQ(boxes.shown[0].text, "Cannot initialize audio subsystem.");
    manager.Update();
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(manager.IsPlaying(handle));

    deviceThere = true;
    OnAudioDeviceChanged();
    ASSERT_NE(GetOpenAlDevice(), nullptr);
    bool sounding = false;
    // Which source carries the music does not matter here, so one playing source is enough.
    for (int i = 0; i < COpenAlPool::kSourceCount; ++i)
        sounding = sounding || SourceInt(Pool().GetSource(i), AL_SOURCE_STATE) == AL_PLAYING;
    EXPECT_TRUE(sounding);
    manager.Update();
    EXPECT_TRUE(manager.IsPlaying(handle));
    EXPECT_EQ(boxes.shown.size(), 1u);
}

} // namespace
} // namespace zj::sound::test
