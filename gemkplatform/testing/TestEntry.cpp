/*
 * Gives tests the platform's services, either handed in by the test, built on first request or
 * produced by a registered maker. The getters, the setters and Shutdown share one recursive mutex
 * and the m_Shut flag, which, once set, stops both the building and the makers. The environment,
 * file and network objects are kept and shared between callers, while the maker-based getters run
 * their maker again on each call. The scoped class swaps an entry into the process-wide holder
 * and, when it ends, puts the former one back before shutting its own down.
 */
#include "gemkplatform/testing/TestEntry.h"

#include "gemkplatform/src/entry/EnvInfo.h"
#include "gemkplatform/src/entry/detail/GemkEntryHolder.h"
#include "gemkplatform/src/filesystem/detail/FileManagerWin32.h"
#include "netlib/src/CurlGlobalContext.h"
#include "netlib/src/SessionManager.h"

#include <utility>

namespace gemk::testing {

CTestEntry::CTestEntry(std::shared_ptr<filesystem::FileManagerGeneric> fileManager, std::shared_ptr<EnvInfoGeneric> envInfo)
    : m_FileManager(std::move(fileManager)), m_EnvInfo(std::move(envInfo))
{
}

CTestEntry::~CTestEntry()
{
    Shutdown();
}

std::shared_ptr<EnvInfoGeneric> CTestEntry::GetEnvInfo()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Shutdown empties the member, and m_Shut keeps a late call from building it anew, so that
    // call gets an empty pointer.
    if (!m_EnvInfo && !m_Shut)
        m_EnvInfo = std::make_shared<EnvInfo<1>>();
    return m_EnvInfo;
}

std::shared_ptr<filesystem::FileManagerGeneric> CTestEntry::GetFileManager()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (!m_FileManager && !m_Shut)
        m_FileManager = std::make_shared<filesystem::FileManager<1>>();
    return m_FileManager;
}

std::shared_ptr<netlib::ISessionManager> CTestEntry::GetNetLib()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (!m_NetLib && !m_Shut) {
        // libcurl's global state must exist before the first pool is made.
        m_CurlContext = std::make_shared<netlib::CurlGlobalContext>();
        m_NetLib = std::make_shared<netlib::SessionManager>();
    }
    return m_NetLib;
}

template <class T>
std::shared_ptr<T> CTestEntry::Make(const Maker<T>& maker, bool shared)
{
    // The reference names a member that a setter or Shutdown may change from another thread, so it
    // is read under the lock and the copy is what runs.
    Maker<T> copy;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (m_Shut || !maker)
            return nullptr;
        copy = maker;
    }
    // A maker may call back into the entry; it runs without the lock.
    return copy(shared);
}

std::shared_ptr<filedownloader::IDownloadManager> CTestEntry::GetFileDownloader(bool shared)
{
    return Make(m_FileDownloaderMaker, shared);
}

std::shared_ptr<downloadmgr::IDownloadManager> CTestEntry::GetDownloadManager(bool shared)
{
    return Make(m_DownloadManagerMaker, shared);
}

std::shared_ptr<leaderboard::ILeaderboardClient> CTestEntry::GetLeaderboard(bool shared)
{
    return Make(m_LeaderboardMaker, shared);
}

std::shared_ptr<profilelib::ISyncServerClient> CTestEntry::GetProfileLib(bool shared)
{
    return Make(m_ProfileLibMaker, shared);
}

void CTestEntry::SetFileDownloaderMaker(Maker<filedownloader::IDownloadManager> maker)
{
    // An empty maker takes the service away again, because Make then answers with an empty
    // pointer.
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_FileDownloaderMaker = std::move(maker);
}

void CTestEntry::SetDownloadManagerMaker(Maker<downloadmgr::IDownloadManager> maker)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_DownloadManagerMaker = std::move(maker);
}

void CTestEntry::SetLeaderboardMaker(Maker<leaderboard::ILeaderboardClient> maker)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_LeaderboardMaker = std::move(maker);
}

void CTestEntry::SetProfileLibMaker(Maker<profilelib::ISyncServerClient> maker)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_ProfileLibMaker = std::move(maker);
}

void CTestEntry::Shutdown()
{
    // These locals take over the entry's references, so what dies with them is destroyed after the
    // mutex is released. A caller that still holds a pointer keeps its object alive.
    std::shared_ptr<netlib::SessionManager> netLib;
    std::shared_ptr<netlib::CurlGlobalContext> curlContext;
    std::shared_ptr<filesystem::FileManagerGeneric> fileManager;
    std::shared_ptr<EnvInfoGeneric> envInfo;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // A second call, such as the destructor's after an explicit Shutdown, finds the members
        // empty and changes nothing.
        m_Shut = true;
        netLib = std::move(m_NetLib);
        curlContext = std::move(m_CurlContext);
        fileManager = std::move(m_FileManager);
        envInfo = std::move(m_EnvInfo);
        m_FileDownloaderMaker = nullptr;
        m_DownloadManagerMaker = nullptr;
        m_LeaderboardMaker = nullptr;
        m_ProfileLibMaker = nullptr;
    }
    // The pools' threads are joined outside the lock, before libcurl's global clean-up.
    netLib.reset();
    curlContext.reset();
}

// m_Entry is declared before m_Previous and so is already set when it is passed to Exchange;
// swapping the two members would install an empty entry.
CScopedTestEntry::CScopedTestEntry(std::shared_ptr<CTestEntry> entry)
    : m_Entry(std::move(entry)), m_Previous(detail::GemkEntryHolder::Instance().Exchange(m_Entry))
{
}

CScopedTestEntry::~CScopedTestEntry()
{
    // Putting the former entry back first means that code asking the holder from here on does not
    // get one that is shut.
    detail::GemkEntryHolder::Instance().Exchange(std::move(m_Previous));
    m_Entry->Shutdown();
}

} // namespace gemk::testing
