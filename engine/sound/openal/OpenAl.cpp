/*
 * Opens and closes the process's one OpenAL device and context, and owns the source pool that
 * plays through them. Start-up opens the context before it creates the pool, because the pool's
 * constructor gives its sources OpenAL objects only when a context exists. A device change runs
 * the same close and open steps without the pool, between the pool's save and recreate calls.
 * Shutdown goes backwards: notifier, pool, then context and device.
 */
#include "engine/sound/openal/OpenAl.h"

#include "engine/core/Log.h"
#include "engine/core/TimeManager.h"
#include "engine/diag/MessageBox.h"
#include "engine/sound/openal/DeviceChangeNotifier.h"
#include "engine/sound/openal/OpenAlCheck.h"
#include "engine/sound/openal/OpenAlPool.h"

#include <AL/al.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace zj::sound {

namespace {

// The device and context change on the notification thread while the main thread reads them.
std::atomic<ALCdevice*> g_device{nullptr};
std::atomic<ALCcontext*> g_context{nullptr};
// Set when reopening finds no device, and cleared by the TakeAudioDeviceWarning call that reports
// it.
std::atomic<bool> g_deviceWarning{false};
std::atomic<bool> g_streamingThread{true};
std::unique_ptr<COpenAlPool> g_pool;

OpenAlDeviceOpener& Opener()
{
    // A local static is built on first use, so the opener can be set before this file's globals
    // are initialised.
    static OpenAlDeviceOpener opener;
    return opener;
}

ALCdevice* OpenDevice(std::vector<ALCint>& attributes)
{
    if (Opener())
        return Opener()(attributes);
    return alcOpenDevice(nullptr);
}

void DestroyContext()
{
    // Taking the handle out first makes readers see null before the object goes, and makes a
    // second call do nothing. The context stops being current before it is destroyed, and the
    // device closes last because the context belongs to it.
    if (ALCcontext* context = g_context.exchange(nullptr)) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (ALCdevice* device = g_device.exchange(nullptr))
        alcCloseDevice(device);
}

} // namespace

OpenAlDeviceOpener SetOpenAlDeviceOpener(OpenAlDeviceOpener opener)
{
    OpenAlDeviceOpener previous = std::move(Opener());
    Opener() = std::move(opener);
    return previous;
}

bool SetOpenAlStreamingThread(bool enabled)
{
    return g_streamingThread.exchange(enabled);
}

bool InitOpenAl(bool withPool)
{
    bool result = false;
    std::vector<ALCint> attributes;
    ALCdevice* device = OpenDevice(attributes);
    if (device == nullptr) {
        if (withPool) {
            zj::core::ShowMessageBox(2, "Warning", "Cannot initialize audio subsystem.");
        } else {
            // Under every sound lock: the main thread shows the box at its next update.
            zj::core::GetLog().Write("OpenAL", 2, "Cannot initialize audio subsystem.");
            g_deviceWarning.store(true);
        }
    } else {
        g_device.store(device);
        if (!attributes.empty() && attributes.back() != 0)
            attributes.push_back(0);
        ALCcontext* context = alcCreateContext(device, attributes.empty() ? nullptr : attributes.data());
        if (ZJ_ALC_CHECK(device) && context != nullptr) {
            g_context.store(context);
            alcMakeContextCurrent(context);
            ZJ_ALC_CHECK(device);
            const ALfloat zero[3] = {0.0f, 0.0f, 0.0f};
            // The first three values are the direction faced (down negative z), the last three the
            // up direction (y).
            const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
            alListenerfv(AL_POSITION, zero);
            ZJ_AL_CHECK();
            alListenerfv(AL_VELOCITY, zero);
            ZJ_AL_CHECK();
            alListenerfv(AL_ORIENTATION, orientation);
            ZJ_AL_CHECK();
            result = true;
        }
    }
    // Runs after a failed open too, so that a later device change finds a pool to bring to life.
    // The callback is registered last, since it returns at once when there is no pool.
    if (withPool) {
        CreateOpenAlPool();
        DeviceChangeNotifier& notifier = GetDeviceChangeNotifier();
        notifier.SetCallback(OnAudioDeviceChanged);
        notifier.Register();
    }
    return result;
}

void ShutdownOpenAl(bool withPool)
{
    // First, so that no notification runs into a pool that is going away.
    if (withPool)
        GetDeviceChangeNotifier().Unregister();
    if (withPool && g_pool) {
        // Withdrawn before the pool is destroyed, so that GetSoundSourcePool does not hand out a
        // dead pointer.
        SetSoundSourcePool(nullptr);
        g_pool.reset();
    }
    DestroyContext();
}

void CreateOpenAlPool()
{
    if (!g_pool) {
        // The thread setting is read once here; changing it later leaves an existing pool as it
        // is.
        g_pool = std::make_unique<COpenAlPool>(g_streamingThread.load());
        SetSoundSourcePool(g_pool.get());
    }
}

COpenAlPool* GetOpenAlPool()
{
    return g_pool.get();
}

ALCdevice* GetOpenAlDevice()
{
    return g_device.load();
}

ALCcontext* GetOpenAlContext()
{
    return g_context.load();
}

void OnAudioDeviceChanged()
{
    if (!g_pool)
        return;
    const uint32_t now = zj::core::GetTimeManager().GetSharedCurrentTime();
    // Returns with the pool's lock and every source's lock held, which keeps the streaming thread
    // out while the device is swapped. No path may leave between here and RecreateSources, which
    // unlocks them.
    g_pool->SaveAndReleaseSources(now);
    DestroyContext();
    // The result is not needed: RecreateSources looks for a context itself and unlocks either way.
    InitOpenAl(false);
    // The clock is read again because reopening the device takes time.
    g_pool->RecreateSources(zj::core::GetTimeManager().GetSharedCurrentTime());
}

bool TakeAudioDeviceWarning()
{
    return g_deviceWarning.exchange(false);
}

} // namespace zj::sound
