/*
 * Checks that a new default render device makes OpenAL open a device again, once for each change,
 * and that playing sounds live through it. A scripted watch takes the system's place:
 * notifications sent from another thread reach the process's single notifier, and the recovery
 * runs on that same thread. The callback that opens devices counts its calls, so the first opening
 * gives 1 and each recovery adds one. The watch, the time manager and the setup have to exist
 * before InitOpenAl and outlast ShutdownOpenAl.
 */
#include "engine/mt/StartThread.h"
#include "engine/sound/openal/DeviceChangeNotifier.h"
#include "engine/sound/openal/tests/OpenAlTestSupport.h"
#include "platform/com/ComIds.h"
#include "platform/com/testing/ScriptedEndpointWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace zj::sound::test {
namespace {

// The notifier is the process's one and remembers the last device: every test uses ids
// of its own.
std::u16string NewDeviceId()
{
    static int counter = 0;
    const std::string text = "loopback device " + std::to_string(++counter);
    // Widening character by character is enough because the text is plain ASCII.
    return std::u16string(text.begin(), text.end());
}

// The system's notifications come from a test thread; OpenAL runs on loopback devices.
class DeviceChangeNotifierTest : public ::testing::Test {
protected:
    // Runs after the members are built, and the destructor's body runs before they are destroyed,
    // so OpenAL lives wholly within the life of the watch, the clock and the setup. The result is
    // kept for SetUp because a fatal assertion cannot be used in a constructor.
    DeviceChangeNotifierTest() { m_initialised = InitOpenAl(true); }
    ~DeviceChangeNotifierTest() override { ShutdownOpenAl(true); }
    void SetUp() override { ASSERT_TRUE(m_initialised); }

    // Delivers the notifications from a thread of their own, as the system would.
    static void Deliver(std::initializer_list<std::tuple<platform::EDataFlow, platform::ERole, std::u16string>> list)
    {
        std::vector<std::tuple<platform::EDataFlow, platform::ERole, std::u16string>> copy(list);
        std::thread system([&copy] {
            for (const auto& [flow, role, id] : copy)
                platform::NotifyDefaultDeviceChanged(flow, role, id.c_str());
        });
        // Joining keeps the copy alive as long as the thread reads it. It also means that a
        // recovery has ended when Deliver returns, so the tests can read the plain counter without
        // a lock.
        system.join();
    }

    platform::comtest::CScriptedEndpointWatch watch;
    zj::test::CScopedTimeManager time;
    int opened = 0;
    CScopedOpenAlSetup setup{[this](std::vector<ALCint>& attributes) {
                                 ++opened;
                                 return OpenLoopback(attributes);
                             },
                             false};
    bool m_initialised = false;
};

TEST_F(DeviceChangeNotifierTest, OneChangeOfTheRenderDeviceRecoversOnceAndCaptureChangesNothing)
{
    EXPECT_EQ(watch.starts.load(), 1);
    EXPECT_TRUE(GetDeviceChangeNotifier().IsRegistered());
    const std::u16string id = NewDeviceId();
    // The system reports one change once per role. The three calls carry the same id, so only the
    // first recovers: one opening at the start plus one makes 2.
    Deliver({{platform::eRender, platform::eConsole, id},
             {platform::eRender, platform::eMultimedia, id},
             {platform::eRender, platform::eCommunications, id}});
    EXPECT_EQ(opened, 2);
    // These ids are new as well, so it is the data flow alone that keeps them from causing a
    // recovery.
    Deliver({{platform::eCapture, platform::eConsole, NewDeviceId()},
             {platform::eAll, platform::eConsole, NewDeviceId()}});
    EXPECT_EQ(opened, 2);
    // The role does not matter: a new render id recovers even when it comes for communications
    // only.
    Deliver({{platform::eRender, platform::eCommunications, NewDeviceId()}});
    EXPECT_EQ(opened, 3);
    EXPECT_NE(GetOpenAlContext(), nullptr);
}

TEST_F(DeviceChangeNotifierTest, ShutdownUnregistersAndJoinsTheWatchBeforeThePoolGoes)
{
    // The fixture's destructor shuts down once more after this, so a repeated shutdown has to do
    // no harm.
    ShutdownOpenAl(true);
    EXPECT_EQ(watch.stops.load(), 1);
    EXPECT_EQ(platform::GetEndpointClientCount(), 0);
    EXPECT_FALSE(GetDeviceChangeNotifier().IsRegistered());
    EXPECT_EQ(GetOpenAlPool(), nullptr);
    EXPECT_EQ(GetOpenAlContext(), nullptr);
    Deliver({{platform::eRender, platform::eConsole, NewDeviceId()}});
    EXPECT_EQ(opened, 1); // nobody listens any more
}

// The streaming thread, the main thread's source calls and recoveries on the
// notification thread all at once, on OpenAL Soft's null output.
TEST(DeviceChangeWithStreaming, RecoveriesWhileTheThreadStreamsAndTheMainThreadPlaysLeaveEverySoundPlaying)
{
    platform::comtest::CScriptedEndpointWatch watch;
    zj::test::CScopedTimeManager time;
    // Atomic because the callback runs on this thread at the start and on the notification thread
    // during recoveries.
    std::atomic<int> opened{0};
    CScopedOpenAlSetup setup(
        [&opened](std::vector<ALCint>&) {
            ++opened;
            return alcOpenDevice(nullptr);
        },
        true);
    ASSERT_TRUE(InitOpenAl(true));
    const std::vector<uint8_t> data = EncodeVorbis({.seconds = 0.3});
    std::vector<ISoundSource*> sources;
    for (int i = 0; i < 5; ++i) {
        sources.push_back(GetOpenAlPool()->AcquireSource(data.data(), static_cast<uint32_t>(data.size()), ISoundSourcePool::kUnknownLength));
        ASSERT_NE(sources.back(), nullptr);
        sources.back()->SetLooping(true);
        sources.back()->Play();
    }
    std::atomic<bool> done{false};
    std::thread system([&done] {
        for (int change = 0; change < 5; ++change) {
            platform::NotifyDefaultDeviceChanged(platform::eRender, platform::eConsole, NewDeviceId().c_str());
            zj::mt::SleepMs(10);
        }
        done.store(true);
    });
    while (!done.load()) {
        for (ISoundSource* source : sources) {
            source->SetGain(0.5f);
            source->Update();
            // A looping sound must not look finished at any moment, not even in the middle of a
            // recovery, or its owner would drop it.
            EXPECT_FALSE(source->IsFinished());
            EXPECT_GE(source->GetPlayedTime(), 0.0);
        }
        time.Step(5);
    }
    system.join();
    // One opening by InitOpenAl and one for each of the five changes.
    EXPECT_EQ(opened.load(), 6);
    for (ISoundSource* source : sources)
        EXPECT_EQ(static_cast<CAlSource*>(source)->GetState(), CAlSource::kPlaying);
    // The sources were not released one by one. The pool goes here, while the data they stream
    // from is still in scope.
    ShutdownOpenAl(true);
}

TEST(DeviceChangeNotifier, AnswersItsInterfacesAndIsNeverFreedByReleases)
{
    DeviceChangeNotifier& notifier = GetDeviceChangeNotifier();
    EXPECT_EQ(&notifier, &GetDeviceChangeNotifier());
    const long before = GetSoundModuleLockCount();
    void* object = nullptr;
    EXPECT_EQ(notifier.QueryInterface(platform::IID_IMMNotificationClient, &object), platform::S_OK);
    EXPECT_EQ(object, static_cast<platform::IMMNotificationClient*>(&notifier));
    EXPECT_EQ(notifier.QueryInterface(platform::IID_IUnknown, &object), platform::S_OK);
    // Each successful query takes a reference, and the notifier's references are counted in the
    // module's lock count.
    EXPECT_EQ(GetSoundModuleLockCount(), before + 2);
    // Set to something other than null, so that the refused query can be seen to clear it.
    object = &notifier;
    EXPECT_EQ(notifier.QueryInterface(platform::IID_IDispatch, &object), platform::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // These two releases balance the two successful queries; the refused one took no reference.
    // The notifier itself goes on living, as the calls below show.
    notifier.Release();
    notifier.Release();
    EXPECT_EQ(GetSoundModuleLockCount(), before);
    EXPECT_EQ(notifier.OnDeviceAdded(u"x"), platform::S_OK);
    EXPECT_EQ(notifier.OnDeviceRemoved(u"x"), platform::S_OK);
    EXPECT_EQ(notifier.OnDeviceStateChanged(u"x", 1), platform::S_OK);
    EXPECT_EQ(notifier.OnPropertyValueChanged(u"x", platform::PROPERTYKEY{}), platform::S_OK);
}

} // namespace
} // namespace zj::sound::test
