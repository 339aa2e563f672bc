#pragma once

#include <AL/alc.h>

#include <functional>
#include <vector>

namespace zj::sound {

class COpenAlPool;

// Opens the output device and may fill the context's attributes (zero-terminated, or
// left empty for none); null when there is no device.
using OpenAlDeviceOpener = std::function<ALCdevice*(std::vector<ALCint>& attributes)>;

// Replaces how the device is opened (empty: the default device, no attributes) and
// returns the previous opener.
OpenAlDeviceOpener SetOpenAlDeviceOpener(OpenAlDeviceOpener opener);
// Whether pools made from now on start their streaming thread (the default); returns
// the previous setting.
bool SetOpenAlStreamingThread(bool enabled);

// Opens the device, makes its context current and places the listener. withPool (at
// start-up) also creates the pool, whatever the device gave. False without a device.
bool InitOpenAl(bool withPool);
// withPool also destroys the pool; the context is destroyed and the device closed.
void ShutdownOpenAl(bool withPool);
// Makes the process's pool when there is none and installs it as the source pool.
void CreateOpenAlPool();
COpenAlPool* GetOpenAlPool();
ALCdevice* GetOpenAlDevice();
ALCcontext* GetOpenAlContext();

// The default output device changed: moves every sound over to the new one. Runs on
// the thread that reports the change.
void OnAudioDeviceChanged();
// True once after a device change found no device; the main thread then tells the user.
bool TakeAudioDeviceWarning();

} // namespace zj::sound
