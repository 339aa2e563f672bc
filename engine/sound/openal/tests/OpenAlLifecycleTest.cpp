#include "engine/mt/StartThread.h"
#include "engine/sound/openal/tests/OpenAlTestSupport.h"
#include "engine/sound/openal/tests/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zj::sound::test {
namespace {

// Calls step (game time, the manager) until done answers true, waiting a little real
// time between tries; false when 30 s of real time pass first. The null output plays in
// real time, so only the bound is wall-clock: a loaded machine takes longer, never fails.
template <typename Step, typename Done>
bool WaitFor(Step step, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        step();
        if (done())
            return true;
        zj::mt::SleepMs(5);
    }
    return false;
}

// The real streaming thread on OpenAL Soft's null output.
class OpenAlThreadTest : public ::testing::Test {
protected:
    zj::test::CScopedTimeManager time;
    CScopedOpenAlSetup setup{{}, true};
};

TEST_F(OpenAlThreadTest, AShortSoundPlaysToItsEndAndIsRemoved)
{
    ASSERT_TRUE(InitOpenAl(true));
    ASSERT_TRUE(GetOpenAlPool()->HasStreamingThread());
    CFakeSoundTable table;
    table.SetStream(EncodeVorbis({.seconds = 0.2}));
    table.Add("blip");
    CInstalledManager installed([] { return uint64_t{0}; });
    CAudioManager& manager = installed.manager;
    EXPECT_TRUE(manager.IsAvailable());
    const int32_t handle = manager.Play(Key("blip"), -2, -2, -2, -2, -2);
    ASSERT_NE(handle, 0);
    EXPECT_TRUE(WaitFor([&] { time.Step(10), manager.Update(); }, [&] { return !manager.IsPlaying(handle); }));
    EXPECT_EQ(GetOpenAlPool()->GetActiveSourceCount(), 0);
}

TEST_F(OpenAlThreadTest, DestroyingThePoolWhileSoundsPlayJoinsTheThreadFirst)
{
    ASSERT_TRUE(InitOpenAl(true));
    const std::vector<uint8_t> data = EncodeVorbis({.seconds = 3.0});
    COpenAlPool& pool = *GetOpenAlPool();
    std::vector<CAlSource*> sources;
    for (int i = 0; i < 10; ++i) {
        sources.push_back(static_cast<CAlSource*>(pool.AcquireSource(data.data(), static_cast<uint32_t>(data.size()), ISoundSourcePool::kUnknownLength)));
        ASSERT_NE(sources.back(), nullptr);
        sources.back()->Play();
    }
    // The thread has refilled a buffer of every source at least once.
    EXPECT_TRUE(WaitFor([] {}, [&] {
        return std::all_of(sources.begin(), sources.end(), [](CAlSource* s) { return s->GetPlayedTime() > 0.1; });
    }));
    ShutdownOpenAl(true);
    EXPECT_EQ(GetOpenAlPool(), nullptr);
    EXPECT_EQ(GetSoundSourcePool(), nullptr);
    EXPECT_EQ(GetOpenAlDevice(), nullptr);
    EXPECT_EQ(GetOpenAlContext(), nullptr);
}

TEST_F(OpenAlThreadTest, ASecondCycleInTheSameProcessWorks)
{
    // Long enough that no pause of the test's thread lets it end before it is looked at.
    const std::vector<uint8_t> data = EncodeVorbis({.seconds = 3.0});
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(InitOpenAl(true)) << cycle;
        ISoundSource* source = GetOpenAlPool()->AcquireSource(data.data(), static_cast<uint32_t>(data.size()), ISoundSourcePool::kUnknownLength);
        ASSERT_NE(source, nullptr) << cycle;
        source->Play();
        EXPECT_FALSE(source->IsFinished());
        ShutdownOpenAl(true);
        EXPECT_EQ(GetOpenAlPool(), nullptr);
    }
}

TEST(OpenAlNoDeviceTest, StartUpWithoutADeviceWarnsOnceAndNothingPlaysUntilADeviceComes)
{
    zj::test::CScopedTimeManager time;
    bool deviceThere = false;
    CScopedOpenAlSetup setup(
        [&](std::vector<ALCint>& attributes) { return deviceThere ? OpenLoopback(attributes) : nullptr; }, false);
    CRecordingMessageBoxes boxes;
    CFakeSoundTable table;
    table.SetStream(EncodeVorbis({.seconds = 1.0}));
    table.Add("tune");

    EXPECT_FALSE(InitOpenAl(true));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Warning");
    EXPECT_EQ(boxes.shown[0].text, "Cannot initialize audio subsystem.");
    ASSERT_NE(GetOpenAlPool(), nullptr);
    EXPECT_EQ(GetSoundSourcePool(), GetOpenAlPool());
    {
        CInstalledManager installed([] { return uint64_t{0}; });
        CAudioManager& manager = installed.manager;
        EXPECT_EQ(manager.Play(Key("tune"), -2, -2, -2, -2, -2), 0);

        deviceThere = true;
        OnAudioDeviceChanged();
        const int32_t handle = manager.Play(Key("tune"), -2, -2, -2, -2, -2);
        EXPECT_NE(handle, 0);
        EXPECT_EQ(GetOpenAlPool()->GetActiveSourceCount(), 1);
        EXPECT_EQ(boxes.shown.size(), 1u);
    } // the manager's end shuts OpenAL down
    EXPECT_EQ(GetOpenAlPool(), nullptr);
    EXPECT_EQ(GetOpenAlDevice(), nullptr);
}

} // namespace
} // namespace zj::sound::test
