#pragma once

// The audio endpoint notifications: an enumerator of output devices that tells
// registered clients when the default device changes. Here the changes come from a
// replaceable watch; the default one polls OpenAL's default output device.
#include "platform/com/ComInterfaces.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform {

enum EDataFlow { eRender = 0, eCapture = 1, eAll = 2 };
enum ERole { eConsole = 0, eMultimedia = 1, eCommunications = 2 };

using LPCWSTR = const char16_t*;

struct PROPERTYKEY {
    GUID fmtid;
    DWORD pid;
};

constexpr DWORD CLSCTX_ALL = 0x17;

inline constexpr CLSID CLSID_MMDeviceEnumerator = {
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
inline constexpr IID IID_IMMDeviceEnumerator = {
    0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
inline constexpr IID IID_IMMNotificationClient = {
    0x7991EEC9, 0x7E89, 0x4D85, {0x83, 0x90, 0x6C, 0x70, 0x3C, 0xEC, 0x60, 0xC0}};

class IMMNotificationClient : public IComUnknown {
public:
    virtual HRESULT OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState) = 0;
    virtual HRESULT OnDeviceAdded(LPCWSTR deviceId) = 0;
    virtual HRESULT OnDeviceRemoved(LPCWSTR deviceId) = 0;
    virtual HRESULT OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR defaultDeviceId) = 0;
    virtual HRESULT OnPropertyValueChanged(LPCWSTR deviceId, const PROPERTYKEY key) = 0;
};

class IMMDeviceEnumerator : public IComUnknown {
public:
    // The client (counted) hears of every change until it unregisters.
    virtual HRESULT RegisterEndpointNotificationCallback(IMMNotificationClient* client) = 0;
    virtual HRESULT UnregisterEndpointNotificationCallback(IMMNotificationClient* client) = 0;
};

// Where the changes come from. Start when the first client registers, Stop (which
// waits for the watch's thread to end) when the last one unregisters; registration
// and unregistration come from one thread.
class IEndpointWatch {
public:
    virtual ~IEndpointWatch() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

// The default watch: every period it reads the default output device's name and, when
// the name changed, tells the clients so for eRender and each of the three roles, the
// id being the name in UTF-16. Stop wakes and joins its thread.
std::unique_ptr<IEndpointWatch> CreateDefaultDevicePoller(std::function<std::string()> readName,
                                                          std::chrono::milliseconds period);
// OpenAL's default output device (the "all devices" one where OpenAL lists them), empty
// when it has none; the default watch reads it every 1000 ms.
std::string ReadOpenAlDefaultOutputName();

// Makes watch (which must outlive its use) the source of changes; null puts the OpenAL
// poller back. Returns the previous watch (null for the poller). Only while no client
// is registered.
IEndpointWatch* SetEndpointWatch(IEndpointWatch* watch);

// Tells every registered client, on the calling thread, that the default device of flow
// for role is now id. Watches call this.
void NotifyDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR id);

// The number of registered clients.
int GetEndpointClientCount();

// The enumerator object that CoCreateInstance answers for CLSID_MMDeviceEnumerator.
HRESULT CreateDeviceEnumerator(REFIID riid, void** object);

} // namespace platform
