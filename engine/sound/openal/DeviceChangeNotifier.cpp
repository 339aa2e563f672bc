/*
 * Passes a switch of the default output device on to one plain callback. Register creates the
 * system's device enumerator and hooks the notifier into it; from then on the system calls
 * OnDefaultDeviceChanged, which drops repeats and invokes the callback on the calling thread.
 * Unregister undoes both steps. Reference counts go to one module-wide counter, so reaching zero
 * deletes nothing.
 */
#include "engine/sound/openal/DeviceChangeNotifier.h"

#include "platform/com/Com.h"
#include "platform/com/ComIds.h"

namespace zj::sound {

namespace {

std::atomic<long> g_moduleLocks{0};

} // namespace

platform::HRESULT DeviceChangeNotifier::QueryInterface(platform::REFIID riid, void** object)
{
    if (object == nullptr)
        return platform::E_POINTER;
    if (riid == platform::IID_IUnknown || riid == platform::IID_IMMNotificationClient) {
        *object = static_cast<platform::IMMNotificationClient*>(this);
        // COM hands the caller a reference that the caller must release.
        AddRef();
        return platform::S_OK;
    }
    *object = nullptr;
    return platform::E_NOINTERFACE;
}

platform::ULONG DeviceChangeNotifier::AddRef()
{
    return static_cast<platform::ULONG>(++g_moduleLocks);
}

platform::ULONG DeviceChangeNotifier::Release()
{
    return static_cast<platform::ULONG>(--g_moduleLocks);
}

platform::HRESULT DeviceChangeNotifier::OnDefaultDeviceChanged(platform::EDataFlow flow, platform::ERole,
                                                               platform::LPCWSTR id)
{
    zj::core::CKeyStringStorage<124> device;
    device.Assign(zj::core::CKeyString::kWide, id != nullptr ? id : u"");
    if (flow != platform::eRender)
        return platform::S_OK;
    {
        std::lock_guard<std::mutex> lock(m_lastMutex);
        // Windows reports a change once for each role, so the same id can arrive several times in
        // a row.
        if (device.Equals(zj::core::CKeyString::kWide, m_lastDefaultDevice))
            return platform::S_OK;
        m_lastDefaultDevice.Assign(zj::core::CKeyString::kWide, device.GetData());
    }
    // The lock is already released, so a slow callback does not hold up other notifications. One
    // load serves both test and call, so a concurrent SetCallback cannot slip a null in between.
    if (const Callback callback = m_callback.load())
        callback();
    return platform::S_OK;
}

bool DeviceChangeNotifier::Register()
{
    if (m_enumerator != nullptr)
        return true;
    void* enumerator = nullptr;
    if (platform::FAILED(platform::CoCreateInstance(platform::CLSID_MMDeviceEnumerator, nullptr, platform::CLSCTX_ALL,
                                          platform::IID_IMMDeviceEnumerator, &enumerator)))
        return false;
    m_enumerator = static_cast<platform::IMMDeviceEnumerator*>(enumerator);
    if (platform::FAILED(m_enumerator->RegisterEndpointNotificationCallback(this))) {
        // Leaves IsRegistered false, so a later Register starts afresh.
        m_enumerator->Release();
        m_enumerator = nullptr;
        return false;
    }
    return true;
}

void DeviceChangeNotifier::Unregister()
{
    if (m_enumerator == nullptr)
        return;
    // Needs the enumerator alive, so it comes before the release.
    m_enumerator->UnregisterEndpointNotificationCallback(this);
    m_enumerator->Release();
    m_enumerator = nullptr;
}

DeviceChangeNotifier& GetDeviceChangeNotifier()
{
    // Never destroyed: the system may still hold references at exit.
    static DeviceChangeNotifier* const notifier = new DeviceChangeNotifier;
    return *notifier;
}

long GetSoundModuleLockCount()
{
    return g_moduleLocks.load();
}

} // namespace zj::sound
