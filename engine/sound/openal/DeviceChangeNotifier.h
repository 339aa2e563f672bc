#pragma once

#include "engine/core/KeyString.h"
#include "platform/com/MMDevice.h"

#include <atomic>
#include <mutex>

namespace zj::sound {

// Hears of changes of the default output device and calls its callback once per new
// render device. One per process, never freed: its counting goes to a module count.
class DeviceChangeNotifier final : public platform::IMMNotificationClient {
public:
    using Callback = void (*)();

    DeviceChangeNotifier() = default;
    DeviceChangeNotifier(const DeviceChangeNotifier&) = delete;
    DeviceChangeNotifier& operator=(const DeviceChangeNotifier&) = delete;

    platform::HRESULT QueryInterface(platform::REFIID riid, void** object) override;
    platform::ULONG AddRef() override;
    platform::ULONG Release() override;
    platform::HRESULT OnDeviceStateChanged(platform::LPCWSTR, platform::DWORD) override { return platform::S_OK; }
    platform::HRESULT OnDeviceAdded(platform::LPCWSTR) override { return platform::S_OK; }
    platform::HRESULT OnDeviceRemoved(platform::LPCWSTR) override { return platform::S_OK; }
    // Acts for the render flow and an id unlike the last one, whatever the role.
    platform::HRESULT OnDefaultDeviceChanged(platform::EDataFlow flow, platform::ERole role,
                                             platform::LPCWSTR id) override;
    platform::HRESULT OnPropertyValueChanged(platform::LPCWSTR, const platform::PROPERTYKEY) override
    {
        return platform::S_OK;
    }

    void SetCallback(Callback callback) { m_callback.store(callback); }
    // Creates the enumerator and registers with it; false when there is none.
    bool Register();
    // Unregisters (ending the enumerator's watch) and releases the enumerator.
    void Unregister();
    bool IsRegistered() const { return m_enumerator != nullptr; }

private:
    platform::IMMDeviceEnumerator* m_enumerator = nullptr;
    std::atomic<Callback> m_callback{nullptr};
    std::mutex m_lastMutex; // notifications may come from more than one thread
    zj::core::CKeyStringStorage<124> m_lastDefaultDevice;
};

// The process's notifier, made on the first call.
DeviceChangeNotifier& GetDeviceChangeNotifier();
// References the process holds on its notifiers, for its module count.
long GetSoundModuleLockCount();

} // namespace zj::sound
