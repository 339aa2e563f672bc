#pragma once

// A platform entry for tests: the real environment information, file manager and
// network library, or the ones a test hands in, and whatever the test registers for the
// download and client services. Installed as the process's entry for a scope.

#include "gemkplatform/src/entry/Entry.h"

#include <functional>
#include <memory>
#include <mutex>

namespace netlib {
class CurlGlobalContext;
class SessionManager;
} // namespace netlib

namespace gemk::testing {

class CTestEntry : public detail::EntryBase {
public:
    template <class T>
    using Maker = std::function<std::shared_ptr<T>(bool shared)>;

    // Empty pointers stand for the real FileManager<1> and EnvInfo<1>, made on first use.
    explicit CTestEntry(std::shared_ptr<filesystem::FileManagerGeneric> fileManager = {},
        std::shared_ptr<EnvInfoGeneric> envInfo = {});
    ~CTestEntry() override;

    std::shared_ptr<EnvInfoGeneric> GetEnvInfo() override;
    std::shared_ptr<filesystem::FileManagerGeneric> GetFileManager() override;
    std::shared_ptr<netlib::ISessionManager> GetNetLib() override;
    std::shared_ptr<filedownloader::IDownloadManager> GetFileDownloader(bool shared) override;
    std::shared_ptr<downloadmgr::IDownloadManager> GetDownloadManager(bool shared) override;
    std::shared_ptr<leaderboard::ILeaderboardClient> GetLeaderboard(bool shared) override;
    std::shared_ptr<profilelib::ISyncServerClient> GetProfileLib(bool shared) override;
    // Lets every service go; the getters give empty pointers afterwards.
    void Shutdown() override;

    void SetFileDownloaderMaker(Maker<filedownloader::IDownloadManager> maker);
    void SetDownloadManagerMaker(Maker<downloadmgr::IDownloadManager> maker);
    void SetLeaderboardMaker(Maker<leaderboard::ILeaderboardClient> maker);
    void SetProfileLibMaker(Maker<profilelib::ISyncServerClient> maker);

private:
    template <class T>
    std::shared_ptr<T> Make(const Maker<T>& maker, bool shared);

    std::recursive_mutex m_Mutex;
    bool m_Shut = false;
    std::shared_ptr<filesystem::FileManagerGeneric> m_FileManager;
    std::shared_ptr<EnvInfoGeneric> m_EnvInfo;
    std::shared_ptr<netlib::CurlGlobalContext> m_CurlContext;
    std::shared_ptr<netlib::SessionManager> m_NetLib;
    Maker<filedownloader::IDownloadManager> m_FileDownloaderMaker;
    Maker<downloadmgr::IDownloadManager> m_DownloadManagerMaker;
    Maker<leaderboard::ILeaderboardClient> m_LeaderboardMaker;
    Maker<profilelib::ISyncServerClient> m_ProfileLibMaker;
};

// Installs the entry as the process's one for its lifetime, then puts back the one that
// was there and shuts the test entry down.
class CScopedTestEntry {
public:
    explicit CScopedTestEntry(std::shared_ptr<CTestEntry> entry = std::make_shared<CTestEntry>());
    ~CScopedTestEntry();
    CScopedTestEntry(const CScopedTestEntry&) = delete;
    CScopedTestEntry& operator=(const CScopedTestEntry&) = delete;

    CTestEntry& operator*() const { return *m_Entry; }
    CTestEntry* operator->() const { return m_Entry.get(); }

private:
    std::shared_ptr<CTestEntry> m_Entry;
    std::shared_ptr<detail::EntryBase> m_Previous;
};

} // namespace gemk::testing
