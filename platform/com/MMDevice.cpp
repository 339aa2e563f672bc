/*
 * Keeps one process-wide list of notification clients and tells them when the default output
 * device changes. Enumerator objects hold no clients themselves; they all work on that list, and
 * the first registration starts the current watch while the last unregistration stops it. The
 * built-in watch runs a thread that rereads the device name after each period and, on a
 * difference, calls NotifyDefaultDeviceChanged. That function copies the list under the registry's
 * mutex and calls the clients after unlocking it. Starting and stopping the watch also happen
 * outside the mutex, because the watch's thread needs it to notify.
 */
#include "platform/com/MMDevice.h"

#include "platform/com/ComIds.h"

#include <AL/alc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

constexpr auto kPollPeriod = std::chrono::milliseconds(1000);

// UTF-8 to UTF-16; a broken sequence becomes U+FFFD.
std::u16string Utf16Of(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the number of continuation bytes: 0xE2 >> 4 is 14, so two
        // follow. A stray continuation byte such as 0x82 matches no case and gives -1.
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        char32_t code = extra == 0 ? lead : extra == 1 ? (lead & 0x1f) : extra == 2 ? (lead & 0x0f) : (lead & 0x07);
        bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            valid = (next & 0xc0) == 0x80;
            code = (code << 6) | (next & 0x3f);
        }
        // A rejected sequence skips one byte, not its claimed length, so the bytes after it are
        // examined again. A text ending in E2 82 therefore yields two U+FFFD.
        if (!valid || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            out.push_back(u'\xfffd');
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if (code >= 0x10000) {
            // U+1F600 becomes 0xF600 here, which splits into the surrogates 0xD83D and 0xDE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xd800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

// Reads the default output device's name every period on a thread of its own.
class CDefaultDevicePoller final : public IEndpointWatch {
public:
    CDefaultDevicePoller(std::function<std::string()> readName, std::chrono::milliseconds period)
        : m_readName(std::move(readName)), m_period(period)
    {
    }
    ~CDefaultDevicePoller() override { Stop(); }

    void Start() override
    {
        {
            // Clearing the flag lets the watch start again after a Stop. Stop must come between
            // two Starts, since assigning to a std::thread that is still joinable terminates the
            // program.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = false;
        }
        // The device at registration is the one later changes are measured against.
        std::string first = m_readName();
        m_thread = std::thread([this, first = std::move(first)]() mutable { Run(std::move(first)); });
    }
    void Stop() override
    {
        {
            // Set under the mutex so that the change cannot fall between Run's test of the flag
            // and its wait, where the wake-up would be lost for a whole period.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        // False when the watch never started or was already stopped, so the destructor can call
        // Stop again.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void Run(std::string last)
    {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // Returns true on a stop and false when the period has passed; the predicate
                // absorbs spurious wake-ups. The lock ends with this block, so a slow name read
                // does not hold up Stop's setting of the flag.
                if (m_wake.wait_for(lock, m_period, [this] { return m_stop; }))
                    return;
            }
            const std::string name = m_readName();
            if (name == last)
                continue;
            // Remembered before the clients are told, so one change is reported once. A name that
            // changes and changes back within one period goes unnoticed.
            last = name;
            const std::u16string id = Utf16Of(name);
            for (const ERole role : {eConsole, eMultimedia, eCommunications})
                NotifyDefaultDeviceChanged(eRender, role, id.c_str());
        }
    }

    const std::function<std::string()> m_readName;
    const std::chrono::milliseconds m_period;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

struct CRegistry {
    std::mutex mutex;
    // Raw pointers, each carrying the reference taken at registration; a client appears at most
    // once.
    std::vector<IMMNotificationClient*> clients;
    IEndpointWatch* watch = nullptr; // null: the poller
};

CRegistry& Registry()
{
    static CRegistry registry;
    return registry;
}

IEndpointWatch& CurrentWatch()
{
    // Both callers use Registry() first, so the registry is built before the poller. At exit the
    // poller is therefore destroyed, and its thread joined, while the registry still exists.
    static CDefaultDevicePoller poller(ReadOpenAlDefaultOutputName, kPollPeriod);
    // Looked up afresh for Start and for Stop, so a watch swapped in between would be stopped in
    // place of the one that was started.
    IEndpointWatch* watch = Registry().watch;
    return watch != nullptr ? *watch : poller;
}

class CDeviceEnumerator final : public IMMDeviceEnumerator {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMMDeviceEnumerator) {
            *object = static_cast<IMMDeviceEnumerator*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT RegisterEndpointNotificationCallback(IMMNotificationClient* client) override
    {
        if (client == nullptr)
            return E_POINTER;
        bool first = false;
        {
            CRegistry& registry = Registry();
            std::lock_guard<std::mutex> lock(registry.mutex);
            if (std::find(registry.clients.begin(), registry.clients.end(), client) != registry.clients.end())
                return E_INVALIDARG;
            client->AddRef();
            registry.clients.push_back(client);
            first = registry.clients.size() == 1;
        }
        // Called after the lock is released, since a watch that notifies from within Start would
        // lock the same mutex again.
        if (first)
            CurrentWatch().Start();
        return S_OK;
    }
    HRESULT UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override
    {
        if (client == nullptr)
            return E_POINTER;
        bool last = false;
        {
            CRegistry& registry = Registry();
            std::lock_guard<std::mutex> lock(registry.mutex);
            const auto found = std::find(registry.clients.begin(), registry.clients.end(), client);
            if (found == registry.clients.end())
                return E_INVALIDARG;
            registry.clients.erase(found);
            last = registry.clients.empty();
        }
        // Joined without a lock held: the watch's thread may be inside a notification.
        if (last)
            CurrentWatch().Stop();
        // If other clients remain, a notification under way may still reach this one; the
        // reference taken there keeps it alive until that call returns.
        client->Release();
        return S_OK;
    }

private:
    ~CDeviceEnumerator() = default;

    // Starts at one, the creator's reference, which CreateDeviceEnumerator gives up.
    std::atomic<ULONG> m_references{1};
};

} // namespace

std::string ReadOpenAlDefaultOutputName()
{
    const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    const ALCchar* name = alcGetString(nullptr, all ? ALC_DEFAULT_ALL_DEVICES_SPECIFIER : ALC_DEFAULT_DEVICE_SPECIFIER);
    return name != nullptr ? std::string(name) : std::string();
}

std::unique_ptr<IEndpointWatch> CreateDefaultDevicePoller(std::function<std::string()> readName,
                                                          std::chrono::milliseconds period)
{
    return std::make_unique<CDefaultDevicePoller>(std::move(readName), period);
}

IEndpointWatch* SetEndpointWatch(IEndpointWatch* watch)
{
    CRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    IEndpointWatch* previous = registry.watch;
    registry.watch = watch;
    return previous;
}

void NotifyDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR id)
{
    std::vector<IMMNotificationClient*> clients;
    {
        CRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        // The copy and its references are taken under the lock, so a client unregistered meanwhile
        // stays alive. The calls run unlocked because a callback that used GetEndpointClientCount
        // would otherwise lock the mutex twice.
        clients = registry.clients;
        for (IMMNotificationClient* client : clients)
            client->AddRef();
    }
    for (IMMNotificationClient* client : clients) {
        client->OnDefaultDeviceChanged(flow, role, id);
        client->Release();
    }
}

int GetEndpointClientCount()
{
    CRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return static_cast<int>(registry.clients.size());
}

HRESULT CreateDeviceEnumerator(REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    auto* enumerator = new CDeviceEnumerator;
    // Success raises the count to two and the Release below leaves the caller's one. A refused
    // riid leaves none, so that Release deletes the object.
    const HRESULT result = enumerator->QueryInterface(riid, object);
    enumerator->Release();
    return result;
}

} // namespace platform
