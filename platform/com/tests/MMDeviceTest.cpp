/*
 * Tests the device enumerator and the default-device notifications that it passes to registered
 * clients. A client registers with an enumerator, the first registration starts the installed
 * endpoint watch, and removing the last client stops it. Changes enter through
 * NotifyDefaultDeviceChanged, called by the test itself or by a poller that compares device names.
 * The client list and the installed watch are shared by the process, so each test must unregister
 * its clients and put the earlier watch back. A recording client keeps what it heard for checks
 * made after the notifying thread has been joined.
 */
#include "platform/com/Com.h"
#include "platform/com/ComIds.h"
#include "platform/com/MMDevice.h"
#include "platform/com/testing/ScriptedEndpointWatch.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Before OpenAL is first asked about devices: its null output only, whatever the machine has.
class CNullOutputEnvironment final : public ::testing::Environment {
public:
    // GoogleTest calls this before the first test and TearDown after the last, and it deletes the
    // registered environment itself.
    void SetUp() override
    {
        m_environment =
            std::make_unique<os::test::CScopedEnvironment>(std::initializer_list<const char*>{"ALSOFT_DRIVERS"});
        os::test::CScopedEnvironment::Set("ALSOFT_DRIVERS", "null");
    }
    void TearDown() override { m_environment.reset(); }

private:
    std::unique_ptr<os::test::CScopedEnvironment> m_environment;
};
::testing::Environment* const kNullOutput = ::testing::AddGlobalTestEnvironment(new CNullOutputEnvironment);

TEST(MMDeviceIds, HaveTheirDocumentedValues)
{
    EXPECT_EQ(GuidToString(CLSID_MMDeviceEnumerator), "{BCDE0395-E52F-467C-8E3D-C4579291692E}");
    EXPECT_EQ(GuidToString(IID_IMMDeviceEnumerator), "{A95664D2-9614-4F35-A746-DE8DB63617E6}");
    EXPECT_EQ(GuidToString(IID_IMMNotificationClient), "{7991EEC9-7E89-4D85-8390-6C703CEC60C0}");
}

// Records what it is told; counted on the stack.
class CRecordingClient final : public IMMNotificationClient {
public:
    // Clears the output before refusing, as COM asks, so a caller is not left with a stale
    // pointer.
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++references); }
    // Release never deletes, because the object lives on the stack; a final count of 0 shows that
    // the enumerator gave back what it took.
    ULONG Release() override { return static_cast<ULONG>(--references); }
    HRESULT OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR id) override
    {
        // A null id is stored as a visible marker, so that it can be told from an empty string.
        seen.push_back({flow, role, id != nullptr ? std::u16string(id) : u"<null>"});
        // Raised after the entry is stored, so a thread that reads 3 here knows that three entries
        // were completed.
        ++count;
        return S_OK;
    }
    HRESULT OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

    struct CSeen {
        EDataFlow flow;
        ERole role;
        std::u16string id;
    };
    std::vector<CSeen> seen; // read once the notifying thread is done
    std::atomic<int> count{0};
    int references = 0;
};

IMMDeviceEnumerator* CreateEnumerator()
{
    void* object = nullptr;
    // EXPECT is used because ASSERT cannot return from a function with a result; callers assert on
    // the pointer instead.
    EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator, &object), S_OK);
    return static_cast<IMMDeviceEnumerator*>(object);
}

TEST(MMDeviceEnumerator, IsCreatedForItsInterfacesOnly)
{
    IMMDeviceEnumerator* enumerator = CreateEnumerator();
    ASSERT_NE(enumerator, nullptr);
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(enumerator->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // Asking for IUnknown yields the same address and a second reference, hence the two Release
    // calls below, the latter returning 0.
    EXPECT_EQ(enumerator->QueryInterface(IID_IUnknown, &other), S_OK);
    EXPECT_EQ(other, enumerator);
    enumerator->Release();
    EXPECT_EQ(enumerator->Release(), 0u);

    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IDispatch, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    CRecordingClient outer;
    // A non-null outer object asks for aggregation, which the class refuses even for an interface
    // that it has.
    EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, &outer, CLSCTX_ALL, IID_IMMDeviceEnumerator, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
}

TEST(MMDeviceEnumerator, RegisteredClientsHearEveryChangeAndTheWatchRunsWhileAnyIsRegistered)
{
    // Installed before the first registration, because that is the moment when the watch is
    // started.
    comtest::CScriptedEndpointWatch watch;
    IMMDeviceEnumerator* enumerator = CreateEnumerator();
    ASSERT_NE(enumerator, nullptr);
    CRecordingClient first, second;
    EXPECT_EQ(enumerator->RegisterEndpointNotificationCallback(&first), S_OK);
    EXPECT_EQ(enumerator->RegisterEndpointNotificationCallback(&second), S_OK);
    // A repeated registration is refused and not counted: the total below stays at 2 and the watch
    // has started once.
    EXPECT_EQ(enumerator->RegisterEndpointNotificationCallback(&second), E_INVALIDARG);
    EXPECT_EQ(watch.starts.load(), 1);
    EXPECT_EQ(GetEndpointClientCount(), 2);
    EXPECT_EQ(first.references, 1);

    // The changes come from another thread, as they do from the system; the join makes it sound to
    // read the recorded entries.
    std::thread system([] {
        NotifyDefaultDeviceChanged(eRender, eMultimedia, u"speakers");
        NotifyDefaultDeviceChanged(eCapture, eConsole, nullptr);
    });
    system.join();
    ASSERT_EQ(first.seen.size(), 2u);
    EXPECT_EQ(first.seen[0].flow, eRender);
    EXPECT_EQ(first.seen[0].role, eMultimedia);
    EXPECT_EQ(first.seen[0].id, u"speakers");
    EXPECT_EQ(first.seen[1].id, u"<null>");
    EXPECT_EQ(second.seen.size(), 2u);

    EXPECT_EQ(enumerator->UnregisterEndpointNotificationCallback(&first), S_OK);
    EXPECT_EQ(watch.stops.load(), 0);
    // Sent from the test's own thread and checked at once, so clients must have been told by the
    // time the call returns.
    NotifyDefaultDeviceChanged(eRender, eConsole, u"headphones");
    EXPECT_EQ(first.seen.size(), 2u);
    EXPECT_EQ(second.seen.size(), 3u);
    EXPECT_EQ(enumerator->UnregisterEndpointNotificationCallback(&second), S_OK);
    EXPECT_EQ(enumerator->UnregisterEndpointNotificationCallback(&second), E_INVALIDARG);
    EXPECT_EQ(watch.stops.load(), 1);
    EXPECT_EQ(first.references, 0);
    EXPECT_EQ(second.references, 0);
    EXPECT_EQ(GetEndpointClientCount(), 0);
    enumerator->Release();
}

TEST(MMDeviceEnumerator, TheOpenAlPollerStartsWithTheFirstClientAndIsJoinedAfterTheLast)
{
    IMMDeviceEnumerator* enumerator = CreateEnumerator();
    ASSERT_NE(enumerator, nullptr);
    CRecordingClient client;
    // The second round shows that the poller can be started again after its thread has been
    // joined.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(enumerator->RegisterEndpointNotificationCallback(&client), S_OK);
        // Unregistering wakes the poller and joins its thread.
        EXPECT_EQ(enumerator->UnregisterEndpointNotificationCallback(&client), S_OK);
    }
    EXPECT_EQ(client.references, 0);
    enumerator->Release();
}

TEST(MMDeviceEnumerator, ThePollerTellsOfANewDefaultDeviceNameForEveryRole)
{
    std::mutex mutex;
    std::string name = "Speakers";
    // The poller holds a function that refers to mutex and name, so it is declared after them and
    // destroyed before them.
    const std::unique_ptr<IEndpointWatch> poller = CreateDefaultDevicePoller(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return name;
        },
        std::chrono::milliseconds(5));
    IEndpointWatch* const previous = SetEndpointWatch(poller.get());
    IMMDeviceEnumerator* enumerator = CreateEnumerator();
    ASSERT_NE(enumerator, nullptr);
    CRecordingClient client;
    ASSERT_EQ(enumerator->RegisterEndpointNotificationCallback(&client), S_OK);
    {
        std::lock_guard<std::mutex> lock(mutex);
        name = "Kopfh\xc3\xb6rer"; // UTF-8 on the OpenAL side
    }
    // The loop reads the atomic count, not the vector that the poller may still be filling, and
    // the deadline keeps a silent poller from hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client.count.load() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(enumerator->UnregisterEndpointNotificationCallback(&client), S_OK); // joins the poller
    enumerator->Release();
    // The earlier watch goes back before poller is destroyed at the end of the test, or the
    // installed pointer would dangle.
    SetEndpointWatch(previous);

    ASSERT_EQ(client.seen.size(), 3u); // once per role, and no more for an unchanged name
    const ERole roles[] = {eConsole, eMultimedia, eCommunications};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(client.seen[i].flow, eRender);
        EXPECT_EQ(client.seen[i].role, roles[i]);
        // The UTF-8 bytes C3 B6 must arrive as the single unit 00F6: 3 shifted left by 6 is C0,
        // plus 36 gives F6.
        EXPECT_EQ(client.seen[i].id, u"Kopfh\u00f6rer");
    }
}

TEST(CoInitializeEx, SharesCoInitializesCount)
{
    // The test thread must start at a count of 0. Both functions raise one count to 3, and three
    // CoUninitialize calls bring it back, so the next CoInitialize gives S_OK.
    EXPECT_EQ(CoInitializeEx(nullptr, 0), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, 2), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

} // namespace
} // namespace platform
