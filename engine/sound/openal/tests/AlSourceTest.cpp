/*
 * Plays encoded Vorbis data through OpenAL Soft's own sources and compares what the source object
 * says with what OpenAL reports. The tests take sources from the pool, start them, let Stream play
 * a number of sample frames and call Update, which keeps the queue filled. Time therefore moves by
 * frames asked for, not by the wall clock, and played times can be checked as frames / 44100. The
 * environment below must be registered before the tests run, because it selects the null output.
 */
#include "engine/sound/openal/OpenAlCheck.h"
#include "engine/sound/openal/tests/OpenAlTestSupport.h"
#include "engine/sound/openal/tests/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace zj::sound::test {
namespace {

using zj::fs::test::CLogWatch;
using zj::fs::test::LogLine;

// Before the first device opens, so that OpenAL Soft never looks for a sound card.
class CNullOutputEnvironment final : public ::testing::Environment {
public:
    // The scoped object is told which variable it looks after before the variable is changed, so
    // the order of these two statements matters.
    void SetUp() override
    {
        m_environment = std::make_unique<platform::os::test::CScopedEnvironment>(
            std::initializer_list<const char*>{"ALSOFT_DRIVERS"});
        platform::os::test::CScopedEnvironment::Set("ALSOFT_DRIVERS", "null");
    }
    void TearDown() override { m_environment.reset(); }

private:
    // Held by pointer so that its life runs from SetUp to TearDown, not from the static
    // construction of the environment object.
    std::unique_ptr<platform::os::test::CScopedEnvironment> m_environment;
};
::testing::Environment* const kNullOutput = ::testing::AddGlobalTestEnvironment(new CNullOutputEnvironment);

#if defined(__SANITIZE_THREAD__)
// A device change holds the pool's lock and all 64 source locks at once, more than
// ThreadSanitizer's deadlock detector can track; races are still reported.
extern "C" const char* __tsan_default_options()
{
    return "detect_deadlocks=0";
}

// OpenAL Soft is not instrumented: its mixer threads' copies of property updates look
// unsynchronised because the lock-free hand-over inside the library is invisible.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libopenal.so.1\n";
}
#endif

using AlSourceTest = COpenAlTest;

// The pool measures a length it is not given before it takes the source's lock, and
// passes on one it is given: opening under the lock never scans the data.
TEST_F(AlSourceTest, TheLengthIsMeasuredBeforeOpeningOrTakenAsGiven)
{
    // The megabyte of filler after the half-second stream would make any scan of the data slow. It
    // must not count towards the length either: 0.5 s is still measured.
    std::vector<uint8_t> data = EncodeVorbis({.seconds = 0.5});
    data.insert(data.end(), 1u << 20, 0x5a);
    const auto size = static_cast<uint32_t>(data.size());
    ISoundSource* measured = Pool().AcquireSource(data.data(), size, ISoundSourcePool::kUnknownLength);
    ASSERT_NE(measured, nullptr);
    EXPECT_NEAR(measured->GetLength(), 0.5, 1e-9);
    // 7.25 is wrong for this data on purpose: getting it back shows that a given length is taken
    // over and not measured again.
    ISoundSource* given = Pool().AcquireSource(data.data(), size, 7.25);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->GetLength(), 7.25);
    Pool().ReleaseSource(measured);
    Pool().ReleaseSource(given);
}

TEST_F(AlSourceTest, ASoundShorterThanOneBufferPlaysFromOneBufferAndFinishes)
{
    // 0.05 s is about 2205 frames at 44100 Hz, so the whole sound fits one buffer and the 4096
    // frames streamed below run past its end.
    const std::vector<uint8_t> data = EncodeVorbis({.seconds = 0.05});
    CAlSource* source = Acquire(data);
    ASSERT_NE(source, nullptr);
    // A source that has not been started also counts as finished, so IsFinished alone does not
    // tell that a sound has played.
    EXPECT_TRUE(source->IsFinished());
    source->Play();
    EXPECT_EQ(source->GetState(), CAlSource::kPlaying);
    EXPECT_EQ(SourceInt(*source, AL_BUFFERS_QUEUED), 1);
    EXPECT_EQ(SourceInt(*source, AL_DIRECT_CHANNELS_SOFT), 1);
    Stream(4096);
    source->Update();
    EXPECT_EQ(SourceInt(*source, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(source->GetState(), CAlSource::kStopped);
    // Playing out does not give the source back: it stays active, and takes one of the pool's
    // places, until ReleaseSource.
    EXPECT_EQ(Pool().GetActiveSourceCount(), 1);
    Pool().ReleaseSource(source);
    EXPECT_EQ(Pool().GetActiveSourceCount(), 0);
}

TEST_F(AlSourceTest, TheManagerErasesASoundOnceItsSourcePlayedOut)
{
    CFakeSoundTable table;
    table.SetStream(EncodeVorbis({.seconds = 0.05}));
    table.Add("click");
    CInstalledManager installed([] { return uint64_t{0}; });
    CAudioManager& manager = installed.manager;
    const int32_t handle = manager.Play(Key("click"), -2, -2, -2, -2, -2);
    ASSERT_NE(handle, 0);
    ASSERT_EQ(Pool().GetActiveSourceCount(), 1);
    time.Step(10);
    manager.Update();
    EXPECT_TRUE(manager.IsPlaying(handle));
    Stream(4096);
    // Between the source running dry and the handle going, more than one update may pass. The loop
    // allows three, and the check after it fails if the sound is still there.
    for (int frame = 0; frame < 3 && manager.IsPlaying(handle); ++frame) {
        time.Step(10);
        manager.Update();
    }
    EXPECT_FALSE(manager.IsPlaying(handle));
    EXPECT_EQ(Pool().GetActiveSourceCount(), 0);
}

TEST_F(AlSourceTest, ALoopingSoundPlaysAcrossItsEndWithoutStarving)
{
    const std::vector<uint8_t> data = EncodeVorbis({.seconds = 0.3});
    CAlSource* source = Acquire(data);
    ASSERT_NE(source, nullptr);
    source->SetLooping(true);
    source->Play();
    // 40960 frames are about 0.93 s, so the 0.3 s sound goes round three times.
    for (int step = 0; step < 40; ++step) { // 40 * 1024 frames, over 0.9 s
        Stream(1024);
        // Looked at before Update refills the queue: what was queued must have lasted the whole
        // step, or OpenAL would have stopped the source by itself.
        ASSERT_EQ(SourceInt(*source, AL_SOURCE_STATE), AL_PLAYING) << step;
        source->Update();
        ASSERT_FALSE(source->IsFinished());
    }
    // The played time runs on across the loop point instead of wrapping: 0.93 s against a length
    // of 0.3 s.
    EXPECT_GT(source->GetPlayedTime(), 2 * source->GetLength());
    EXPECT_NEAR(source->GetPlayedTime(), 40 * 1024 / 44100.0, 0.01);
}

TEST_F(AlSourceTest, StereoBuffersCarryTwoChannelsAtTheStreamsRate)
{
    // A rate other than the 44100 Hz of the other tests, so that a fixed rate in the buffers would
    // show.
    const std::vector<uint8_t> data = EncodeVorbis({.channels = 2, .rate = 22050});
    CAlSource* source = Acquire(data);
    ASSERT_NE(source, nullptr);
    source->Play();
    EXPECT_EQ(SourceInt(*source, AL_BUFFERS_QUEUED), 4);
    for (int i = 0; i < CAlSource::kBufferCount; ++i) {
        ALint channels = 0, frequency = 0, bits = 0;
        alGetBufferi(source->GetAlBuffers()[i], AL_CHANNELS, &channels);
        alGetBufferi(source->GetAlBuffers()[i], AL_FREQUENCY, &frequency);
        alGetBufferi(source->GetAlBuffers()[i], AL_BITS, &bits);
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(frequency, 22050);
        EXPECT_EQ(bits, 16);
    }
}

TEST_F(AlSourceTest, SetPositionSeeksAndRestartsFromTheStartWhenTheSeekFails)
{
    const std::vector<uint8_t> data = EncodeVorbis({});
    CAlSource* source = Acquire(data);
    ASSERT_NE(source, nullptr);
    source->Play();
    Stream(20000);
    source->SetPosition(0.5);
    EXPECT_EQ(source->GetState(), CAlSource::kPlaying);
    EXPECT_NEAR(source->GetPlayedTime(), 0.5, 1e-6);
    // None of these positions can be sought to, and each must end in a restart at 0 that keeps
    // playing. The 20000 frames streamed first, about 0.45 s, move the position away from 0, so a
    // call that did nothing would be noticed.
    for (const double seconds : {0.0005, 1.5, -3.0}) {
        Stream(20000);
        source->SetPosition(seconds);
        EXPECT_EQ(source->GetState(), CAlSource::kPlaying) << seconds;
        EXPECT_NEAR(source->GetPlayedTime(), 0.0, 1e-6) << seconds;
        // The restarted sound really advances: 4096 frames later the played time is about 0.093 s.
        Stream(4096);
        EXPECT_NEAR(source->GetPlayedTime(), 4096 / 44100.0, 0.005) << seconds;
    }
}

TEST_F(AlSourceTest, PauseAndResume)
{
    const std::vector<uint8_t> data = EncodeVorbis({});
    CAlSource* source = Acquire(data);
    ASSERT_NE(source, nullptr);
    source->Resume(); // not paused: nothing
    EXPECT_EQ(source->GetState(), CAlSource::kStopped);
    source->Play();
    Stream(4096);
    source->Pause();
    EXPECT_EQ(source->GetState(), CAlSource::kPaused);
    EXPECT_EQ(SourceInt(*source, AL_SOURCE_STATE), AL_PAUSED);
    const double played = source->GetPlayedTime();
    // Frames that pass while the source is paused must not add to its played time.
    Stream(8192);
    EXPECT_DOUBLE_EQ(source->GetPlayedTime(), played);
    EXPECT_FALSE(source->IsFinished());
    source->Resume();
    EXPECT_EQ(source->GetState(), CAlSource::kPlaying);
    EXPECT_EQ(SourceInt(*source, AL_SOURCE_STATE), AL_PLAYING);
    Stream(4096);
    EXPECT_GT(source->GetPlayedTime(), played);
}

TEST_F(AlSourceTest, TheSixtyFifthSoundIsRefusedUntilOneIsReleased)
{
    const std::vector<uint8_t> data = EncodeVorbis({.seconds = 0.1});
    std::vector<CAlSource*> sources;
    for (int i = 0; i < COpenAlPool::kSourceCount; ++i) {
        sources.push_back(Acquire(data));
        ASSERT_NE(sources.back(), nullptr) << i;
        sources.back()->Play();
    }
    EXPECT_EQ(Pool().GetActiveSourceCount(), 64);
    CLogWatch log;
    EXPECT_EQ(Acquire(data), nullptr);
    EXPECT_EQ(log.Count(LogLine(
                  "OpenAL", 2, "Total number of concurrently playing sounds exceeded allowed maximum (64).")),
              1);
    EXPECT_EQ(log.Count("exceeded"), 1);
    Pool().ReleaseSource(sources[17]);
    // Only the place just given back is free, so the pool has to hand out the same source object
    // again.
    EXPECT_EQ(Acquire(data), sources[17]);
}

TEST_F(AlSourceTest, DataThatDoesNotOpenLeavesTheSourceFree)
{
    // Data with three channels is refused. The attempt must not keep its place in the pool, so the
    // active count stays 0.
    const std::vector<uint8_t> three = EncodeVorbis({.channels = 3});
    EXPECT_EQ(Acquire(three), nullptr);
    EXPECT_EQ(Pool().GetActiveSourceCount(), 0);
}

TEST_F(AlSourceTest, AnOpenAlErrorIsLoggedWithItsPlaceAndTheCallerGoesOn)
{
    CLogWatch log;
    // No source has this name, so OpenAL records an error for the next check to find.
    alSourcePlay(0xdeadbeef);
    // The expected line is that of the check, which must directly follow this statement: anything
    // put between the two breaks the comparison of the log text.
    const int line = __LINE__ + 1;
    EXPECT_FALSE(ZJ_AL_CHECK());
    EXPECT_EQ(log.Count("OpenAL error: "), 1);
    EXPECT_EQ(log.Count(std::string("\nFile ") + __FILE__ + ", line " + std::to_string(line) + "."), 1);
    // The first check also cleared the error, so a second one succeeds and logs nothing more.
    EXPECT_TRUE(ZJ_AL_CHECK());
    EXPECT_EQ(log.Count("OpenAL error"), 1);
}

} // namespace
} // namespace zj::sound::test
