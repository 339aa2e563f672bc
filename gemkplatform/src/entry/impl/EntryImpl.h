#pragma once

// The real platform entry: every service made on its first request and kept until
// Shutdown, which releases them in a fixed order and reports those still held elsewhere.

#include "gemkplatform/src/entry/Entry.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace netlib {
class CurlGlobalContext;
class SessionManager;
} // namespace netlib
namespace filedownloader {
class DownloadManager;
}
namespace downloadmgr {
class DownloadManager;
}
namespace leaderboard {
class Service;
}
namespace profilelib {
class SyncServerClient;
}

namespace gemk {

namespace detail {
// Counted creation: the call that brings the count from 0 to 1 makes the entry.
// Called from the main thread only.
void CreateGemk();
} // namespace detail

class EntryImpl : public detail::EntryBase {
public:
    EntryImpl();
    ~EntryImpl() override;
    EntryImpl(const EntryImpl&) = delete;
    EntryImpl& operator=(const EntryImpl&) = delete;

    std::shared_ptr<EnvInfoGeneric> GetEnvInfo() override;
    std::shared_ptr<filesystem::FileManagerGeneric> GetFileManager() override;
    // The libcurl global context is made before the first session manager.
    std::shared_ptr<netlib::ISessionManager> GetNetLib() override;
    std::shared_ptr<filedownloader::IDownloadManager> GetFileDownloader(bool shared) override;
    std::shared_ptr<downloadmgr::IDownloadManager> GetDownloadManager(bool shared) override;
    std::shared_ptr<leaderboard::ILeaderboardClient> GetLeaderboard(bool shared) override;
    std::shared_ptr<profilelib::ISyncServerClient> GetProfileLib(bool shared) override;

    // Empties every service reference, checking first that nobody else holds one; the
    // services are let go after the entry mutex is released, in the same order, since
    // destroying the session manager joins threads that may be waiting for that mutex.
    void Shutdown() override;

    // For tests: called with a member's name right after Shutdown let go of it.
    using ReleaseObserver = std::function<void(const char* member)>;
    static void SetReleaseObserverForTest(ReleaseObserver observer);
    // For tests: the libcurl global context, empty until the first GetNetLib.
    std::shared_ptr<netlib::CurlGlobalContext> GetNetlibGlobalContextForTest() const;

private:
    void EnsureNetlibGlobalContext();
    // Double-checked: a copy without the mutex once the service exists.
    template <class Made, class T>
    std::shared_ptr<T> GetShared(std::shared_ptr<T>& member);
    template <class T>
    std::shared_ptr<T> GetPrivate(std::deque<std::weak_ptr<T>>& instances);

    // Recursive: GetNetLib makes the global context under it, and the content item
    // manager asks the entry for the session manager while it is being made.
    std::recursive_mutex m_Mutex;
    // Each one read and written with the atomic shared-pointer functions: getters run on
    // any thread while another makes or releases the service.
    std::shared_ptr<EnvInfoGeneric> m_EnvInfoSingletone;
    std::shared_ptr<filesystem::FileManagerGeneric> m_FileManagerSingletone;
    std::shared_ptr<netlib::CurlGlobalContext> m_NetlibGlobalContext;
    std::shared_ptr<netlib::SessionManager> m_NetLibSingletone;
    std::shared_ptr<filedownloader::DownloadManager> m_FileDownloaderSingletone;
    std::shared_ptr<downloadmgr::DownloadManager> m_DownloadMgrSingletone;
    std::shared_ptr<leaderboard::Service> m_LeaderboardSingletone;
    std::shared_ptr<profilelib::SyncServerClient> m_ProfilelLibSingletone;
    // The private instances handed out, never pruned.
    std::deque<std::weak_ptr<filedownloader::DownloadManager>> m_FileDownloaderInstances;
    std::deque<std::weak_ptr<downloadmgr::DownloadManager>> m_DownloadMgrInstances;
    std::deque<std::weak_ptr<leaderboard::Service>> m_LeaderboardInstances;
    std::deque<std::weak_ptr<profilelib::SyncServerClient>> m_ProfileLibInstances;
};

} // namespace gemk
