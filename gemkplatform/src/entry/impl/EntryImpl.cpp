/*
 * Makes each service of the entry on its first request and lets them all go in Shutdown. Shared
 * getters go through GetShared, which publishes one object per member under the entry mutex;
 * private requests go through GetPrivate, which makes a new object each call and keeps only a weak
 * reference for Shutdown to check. GetNetLib adds a step, so that the libcurl global context
 * exists before the session manager. A getter called after Shutdown finds its member empty and
 * makes a fresh service.
 */
#include "gemkplatform/src/entry/impl/EntryImpl.h"

#include "downloadmgr/src/DownloadManager.h"
#include "filedownloader/src/DownloadManager.h"
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/entry/EnvInfo.h"
#include "gemkplatform/src/entry/detail/GemkEntryHolder.h"
#include "gemkplatform/src/filesystem/detail/FileManagerWin32.h"
#include "leaderboard/Service.h"
#include "netlib/src/CurlGlobalContext.h"
#include "netlib/src/SessionManager.h"
#include "profilelib/src/SyncServerClient.h"

#include <atomic>
#include <utility>
#include <vector>

namespace gemk {

namespace {

// Made on first use and shared by every entry in the process. No lock guards it, so it has to be
// set while no Shutdown is running.
EntryImpl::ReleaseObserver& ReleaseObserverForTest()
{
    static EntryImpl::ReleaseObserver observer;
    return observer;
}

} // namespace

namespace detail {

void CreateGemk()
{
    GemkEntryHolder& holder = GemkEntryHolder::Instance();
    // Only the step from 0 to 1 goes on: a second call brings the count to 2 and returns, leaving
    // the first entry in place.
    if (++holder.CreationCounter() != 1)
        return;
    // The holder can be filled without this counter, as a test's own entry does. The count stays
    // at 1 although nothing was made here.
    if (holder.Get()) {
        GEMK_LOG(log::Level::Error).Message("Creating Gemk while holding pointer on it. Returning");
        return;
    }
    holder.Exchange(std::make_shared<EntryImpl>());
}

} // namespace detail

EntryImpl::EntryImpl() = default;

EntryImpl::~EntryImpl() = default;

template <class Made, class T>
std::shared_ptr<T> EntryImpl::GetShared(std::shared_ptr<T>& member)
{
    if (std::shared_ptr<T> service = std::atomic_load(&member))
        return service;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Two threads can both find the member empty above; the one that waited for the mutex has to
    // take the object the other stored, not make a second.
    if (std::shared_ptr<T> service = std::atomic_load(&member))
        return service;
    std::shared_ptr<T> service = std::make_shared<Made>();
    // Stored only once the constructor has finished, so the lock-free load above sees either
    // nothing or a complete service.
    std::atomic_store(&member, service);
    return service;
}

template <class T>
std::shared_ptr<T> EntryImpl::GetPrivate(std::deque<std::weak_ptr<T>>& instances)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    std::shared_ptr<T> instance = std::make_shared<T>();
    // The queue gets a weak reference, so the caller alone decides how long the instance lives.
    instances.push_back(instance);
    return instance;
}

std::shared_ptr<EnvInfoGeneric> EntryImpl::GetEnvInfo()
{
    return GetShared<EnvInfo<1>>(m_EnvInfoSingletone);
}

std::shared_ptr<filesystem::FileManagerGeneric> EntryImpl::GetFileManager()
{
    return GetShared<filesystem::FileManager<1>>(m_FileManagerSingletone);
}

void EntryImpl::EnsureNetlibGlobalContext()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (!std::atomic_load(&m_NetlibGlobalContext))
        std::atomic_store(&m_NetlibGlobalContext, std::make_shared<netlib::CurlGlobalContext>());
}

std::shared_ptr<netlib::ISessionManager> EntryImpl::GetNetLib()
{
    // A session manager that is already there was made after its global context, so this path
    // needs no check of the context.
    if (std::shared_ptr<netlib::SessionManager> manager = std::atomic_load(&m_NetLibSingletone))
        return manager;
    // Held over both steps, so Shutdown cannot empty the context between them; the two calls below
    // lock the same mutex again.
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    EnsureNetlibGlobalContext();
    return GetShared<netlib::SessionManager>(m_NetLibSingletone);
}

std::shared_ptr<filedownloader::IDownloadManager> EntryImpl::GetFileDownloader(bool shared)
{
    if (shared)
        return GetShared<filedownloader::DownloadManager>(m_FileDownloaderSingletone);
    return GetPrivate(m_FileDownloaderInstances);
}

std::shared_ptr<downloadmgr::IDownloadManager> EntryImpl::GetDownloadManager(bool shared)
{
    if (shared)
        return GetShared<downloadmgr::DownloadManager>(m_DownloadMgrSingletone);
    return GetPrivate(m_DownloadMgrInstances);
}

std::shared_ptr<leaderboard::ILeaderboardClient> EntryImpl::GetLeaderboard(bool shared)
{
    if (shared)
        return GetShared<leaderboard::Service>(m_LeaderboardSingletone);
    return GetPrivate(m_LeaderboardInstances);
}

std::shared_ptr<profilelib::ISyncServerClient> EntryImpl::GetProfileLib(bool shared)
{
    if (shared)
        return GetShared<profilelib::SyncServerClient>(m_ProfilelLibSingletone);
    return GetPrivate(m_ProfileLibInstances);
}

// The check names the member itself, so its record reads "m_<member>.use_count()".
#define GEMK_ENTRY_RELEASE_(member, message)                                                         \
    GEMK_CHECK_LE(member.use_count(), 1, message);                                                  \
    released.emplace_back(#member, std::atomic_exchange(&member, decltype(member)()))

// The record quotes the condition as written, so the loop variable's name is part of the reported
// text.
#define GEMK_ENTRY_CHECK_INSTANCES_(queue, message)                                                  \
    for (auto itemIter = queue.begin(); itemIter != queue.end(); ++itemIter)                         \
    GEMK_CHECK(itemIter->expired(), message)

void EntryImpl::Shutdown()
{
    std::vector<std::pair<const char*, std::shared_ptr<void>>> released;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // Every write happens under the mutex, so the checks read the members directly.
        GEMK_ENTRY_RELEASE_(m_ProfilelLibSingletone, "Profilelib singletone is not released");
        GEMK_ENTRY_RELEASE_(m_LeaderboardSingletone, "Leaderboard singletone is not released");
        GEMK_ENTRY_RELEASE_(m_DownloadMgrSingletone, "DownloadManager singletone is not released");
        GEMK_ENTRY_RELEASE_(m_FileDownloaderSingletone, "FileDownloader singletone is not released");
        // Listed before the global context because the loop below lets go in this order, and the
        // session manager must be gone before libcurl's global state is.
        GEMK_ENTRY_RELEASE_(m_NetLibSingletone, "NetLib singletone is not released");
        GEMK_ENTRY_RELEASE_(m_NetlibGlobalContext, "NetLib global context is not released");
        GEMK_ENTRY_RELEASE_(m_FileManagerSingletone, "FileManager singletone is not released");
        GEMK_ENTRY_RELEASE_(m_EnvInfoSingletone, "EnvInfo singletone is not released");
        GEMK_ENTRY_CHECK_INSTANCES_(m_ProfileLibInstances, "ProfileLib instance is not released");
        GEMK_ENTRY_CHECK_INSTANCES_(m_LeaderboardInstances, "Leaderboard instance is not released");
        GEMK_ENTRY_CHECK_INSTANCES_(m_DownloadMgrInstances, "DownloadManager instance is not released");
        GEMK_ENTRY_CHECK_INSTANCES_(m_FileDownloaderInstances, "FileDownloader instance is not released");
    }
    const ReleaseObserver& observer = ReleaseObserverForTest();
    // Destroys a service only if nobody else holds it. Members that were empty pass through here
    // too, so the observer hears all eight names.
    for (auto& [member, service] : released) {
        service.reset();
        if (observer)
            observer(member);
    }
}

#undef GEMK_ENTRY_RELEASE_
#undef GEMK_ENTRY_CHECK_INSTANCES_

void EntryImpl::SetReleaseObserverForTest(ReleaseObserver observer)
{
    ReleaseObserverForTest() = std::move(observer);
}

std::shared_ptr<netlib::CurlGlobalContext> EntryImpl::GetNetlibGlobalContextForTest() const
{
    return std::atomic_load(&m_NetlibGlobalContext);
}

} // namespace gemk
