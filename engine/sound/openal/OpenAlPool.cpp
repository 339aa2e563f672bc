/*
 * Hands out a fixed array of sources to sounds and refills them from one background thread. The
 * main thread acquires and releases sources, while the streaming thread loops over ServicePass
 * under the pool's lock. A device change takes that lock and all the source locks in
 * SaveAndReleaseSources and gives them back in RecreateSources, so no pass runs in between.
 */
#include "engine/sound/openal/OpenAlPool.h"

#include "engine/core/Log.h"
#include "engine/mt/StartThread.h"
#include "engine/sound/openal/OpenAl.h"

namespace zj::sound {

using zj::mt::CMutexHold;

COpenAlPool::COpenAlPool(bool startThread)
{
    const bool withDevice = GetOpenAlContext() != nullptr;
    for (auto& source : m_sources) {
        source = std::make_unique<CAlSource>();
        if (withDevice)
            source->CreateAl();
    }
    m_stop.store(false);
    // Also without a device: a later device change gives the sources OpenAL objects.
    if (startThread)
        m_thread = zj::mt::StartThread(StreamingThread, this);
}

COpenAlPool::~COpenAlPool()
{
    // Set before the join, or the thread would never leave its loop. The wait is at most the pass
    // under way and one 20 ms sleep.
    m_stop.store(true);
    if (m_thread)
        m_thread->Join();
    m_thread.reset();
    for (auto& source : m_sources)
        source->Stop();
    for (auto& source : m_sources)
        source.reset();
}

void COpenAlPool::StreamingThread(void* argument)
{
    auto* pool = static_cast<COpenAlPool*>(argument);
    while (!pool->m_stop.load()) {
        pool->ServicePass();
        zj::mt::SleepMs(kStreamingPeriodMs);
    }
}

void COpenAlPool::ServicePass()
{
    // Held for the whole pass, so a device change waits for the pass to end.
    CMutexHold hold(m_lock);
    for (auto& source : m_sources)
        source->Service(); // tests for a stream under the source's own lock
}

ISoundSource* COpenAlPool::AcquireSource(const uint8_t* bytes, uint32_t size, double lengthSeconds)
{
    if (GetOpenAlContext() == nullptr)
        return nullptr;
    // Streams open and close on this thread only, so reading the test unlocked is safe.
    for (auto& source : m_sources) {
        if (source->HasStream())
            continue;
        // The scan reads the whole tail of hostile data: never under the source's lock.
        if (lengthSeconds < 0.0)
            lengthSeconds = COggStream::MeasureLength(bytes, size);
        // A failed open ends the search, since another source would be given the same bytes.
        return source->Open(bytes, size, lengthSeconds) ? source.get() : nullptr;
    }
    zj::core::GetLog().Write("OpenAL", 2,
                             "Total number of concurrently playing sounds exceeded allowed maximum (%i).",
                             static_cast<int>(kSourceCount));
    return nullptr;
}

void COpenAlPool::ReleaseSource(ISoundSource* released)
{
    // A pointer that is null or not from this pool matches nothing and is ignored.
    for (auto& source : m_sources) {
        if (source.get() == released) {
            source->Release();
            return;
        }
    }
}

int32_t COpenAlPool::GetActiveSourceCount()
{
    int32_t count = 0;
    for (const auto& source : m_sources)
        count += source->HasStream() ? 1 : 0;
    return count;
}

void COpenAlPool::SaveAndReleaseSources(uint32_t nowMs)
{
    // Locked by hand because the locks outlive this method. ServicePass also takes the pool's lock
    // before a source's, so the two cannot deadlock.
    m_lock.Lock();
    const bool withDevice = GetOpenAlDevice() != nullptr;
    for (auto& source : m_sources) {
        source->GetLock().Lock();
        if (withDevice)
            source->SaveForDeviceChange(nowMs);
    }
}

void COpenAlPool::RecreateSources(uint32_t nowMs)
{
    // Without a context the sources stay without OpenAL objects, but every lock is still released.
    const bool withDevice = GetOpenAlContext() != nullptr;
    for (auto& source : m_sources) {
        if (withDevice) {
            source->CreateAl();
            source->ResumeAfterDeviceChange(nowMs);
        }
        source->GetLock().Unlock();
    }
    m_lock.Unlock();
}

} // namespace zj::sound
