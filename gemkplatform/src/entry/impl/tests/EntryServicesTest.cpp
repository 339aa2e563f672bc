// The services the real entry makes: quiet until their own initialisation, a download of
// the shared queue end to end, and the entry destroyed while a download is in flight.
#include "gemkplatform/src/entry/impl/EntryImpl.h"

#include "downloadmgr/src/IDownloadManager.h"
#include "filedownloader/src/DownloadManager.h"
#include "filedownloader/src/IDownloadingFile.h"
#include "gemkplatform/src/entry/detail/GemkEntryHolder.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "leaderboard/ILeaderboardClient.h"
#include "netlib/src/ISessionManager.h"
#include "netlib/testing/LocalHttpServer.h"
#include "profilelib/src/ISyncServerClient.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace {

using gemk::detail::GemkEntryHolder;
using namespace std::chrono_literals;

const netlib::Duration kLongWait = std::chrono::duration_cast<netlib::Duration>(20s);

// The entries of a folder other than "." and "..", -1 when it cannot be read.
int CountEntries(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        count += std::string(entry->d_name) != "." && std::string(entry->d_name) != ".." ? 1 : 0;
    closedir(dir);
    return count;
}

int ThreadCount() { return CountEntries("/proc/self/task"); }

std::set<std::string> ThreadIds()
{
    std::set<std::string> ids;
    DIR* dir = opendir("/proc/self/task");
    while (const dirent* entry = dir ? readdir(dir) : nullptr) {
        if (entry->d_name[0] != '.')
            ids.insert(entry->d_name);
    }
    if (dir)
        closedir(dir);
    return ids;
}

// Waits until no thread is left but those of `before` and `also`, since a thread that
// was joined may still be listed for a moment; the threads left over.
std::set<std::string> ThreadsLeftBeyond(const std::set<std::string>& before, const std::string& also)
{
    std::set<std::string> left;
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < giveUp) {
        left.clear();
        for (const std::string& id : ThreadIds()) {
            if (before.count(id) == 0 && id != also)
                left.insert(id);
        }
        if (left.empty())
            break;
        std::this_thread::sleep_for(1ms);
    }
    return left;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets an environment variable for its lifetime.
class CScopedVariable {
public:
    CScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~CScopedVariable()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Works in a folder for its lifetime.
class CScopedFolder {
public:
    explicit CScopedFolder(const std::string& folder) : m_old(getcwd(nullptr, 0))
    {
        EXPECT_EQ(chdir(folder.c_str()), 0);
    }
    ~CScopedFolder()
    {
        EXPECT_EQ(chdir(m_old), 0);
        std::free(m_old);
    }
    CScopedFolder(const CScopedFolder&) = delete;
    CScopedFolder& operator=(const CScopedFolder&) = delete;

private:
    char* m_old;
};

class EntryServicesTest : public ::testing::Test {
protected:
    void SetUp() override { gemk::detail::CreateGemk(); }
    void TearDown() override
    {
        gemk::DestroyGemk();
        GemkEntryHolder::Instance().CreationCounter() = 0;
    }

    // A download of the shared queue into the tree's "dl" folder.
    std::shared_ptr<filedownloader::IDownloadingFile> Queue(
        const std::string& path, const filedownloader::IDownloadManager::Callback& callback = {})
    {
        filedownloader::DownloadRequest request;
        request.url = m_Server.Url(path);
        request.parameters.tempDirectory = gemk::filesystem::Path(m_Tree / "dl");
        return gemk::GetGemk()->GetFileDownloader(true)->QueueDownload(request, callback);
    }

    // An answer held until the gate opens (or the server stops).
    std::shared_ptr<std::atomic<bool>> ServeGated(const std::string& path, const std::string& body)
    {
        auto gate = std::make_shared<std::atomic<bool>>(false);
        m_Server.Handle(path, [this, gate, body](const httplib::Request&, httplib::Response& response) {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_HandlerThread = std::to_string(syscall(SYS_gettid));
            }
            while (!*gate) {
                if (!m_Server.Pause(2ms))
                    return;
            }
            response.set_content(body, "application/octet-stream");
        });
        return gate;
    }

    // The server's thread that holds a gated answer.
    std::string HandlerThread()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_HandlerThread;
    }

    netlib::testing::CLocalHttpServer m_Server;
    gemk::testing::CTempTree m_Tree;

private:
    std::mutex m_Mutex;
    std::string m_HandlerThread;
};

TEST_F(EntryServicesTest, TheFourServicesDoNothingBeforeTheirOwnInitialisation)
{
    m_Tree.Folder("work");
    m_Tree.Folder("home");
    const CScopedFolder inWork(m_Tree / "work");
    const CScopedVariable home("XDG_DATA_HOME", m_Tree / "home");
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();

    const int threads = ThreadCount();
    const std::shared_ptr<filedownloader::IDownloadManager> files = entry->GetFileDownloader(true);
    const std::shared_ptr<filedownloader::IDownloadManager> privateFiles = entry->GetFileDownloader(false);
    EXPECT_EQ(ThreadCount(), threads);

    const auto content = entry->GetDownloadManager(true);
    const auto board = entry->GetLeaderboard(true);
    const auto profiles = entry->GetProfileLib(true);
    const auto privateContent = entry->GetDownloadManager(false);
    EXPECT_NE(content, nullptr);
    EXPECT_NE(board, nullptr);
    EXPECT_NE(profiles, nullptr);
    EXPECT_EQ(CountEntries(m_Tree / "work"), 0);
    EXPECT_EQ(CountEntries(m_Tree / "home"), 0);
    EXPECT_TRUE(m_Server.Requests().empty());
}

TEST_F(EntryServicesTest, TheSharedQueueDownloadsAFileByteForByte)
{
    std::string body(300000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 131) ^ (i >> 7));
    m_Server.ServeFile("/file", netlib::testing::FileRoute{body});
    const auto file = Queue("/file");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Wait(kLongWait));
    EXPECT_TRUE(file->IsStateSucceeded());
    EXPECT_EQ(ReadFile(m_Tree / ("dl/" + filedownloader::FileNameForUrl(m_Server.Url("/file")).GetUtf8String())), body);
}

TEST_F(EntryServicesTest, DestroyingTheEntryWithADownloadInFlightLeavesNoThread)
{
    const std::set<std::string> before = ThreadIds();
    const auto gate = ServeGated("/slow", "late");
    std::weak_ptr<filedownloader::IDownloadingFile> download = Queue("/slow");
    ASSERT_TRUE(m_Server.WaitForArrivals(1, 20s));
    gemk::DestroyGemk();
    EXPECT_EQ(gemk::GetGemk(), nullptr);
    // The queue and its pools went with the entry: their threads are joined. Only the
    // server's thread still holds the answer.
    EXPECT_EQ(ThreadsLeftBeyond(before, HandlerThread()), std::set<std::string>{});
    EXPECT_TRUE(download.expired());
    *gate = true;
    gemk::detail::CreateGemk();
}

TEST_F(EntryServicesTest, AWorkerThreadDroppingTheLastSessionManagerEndsItCleanly)
{
    const std::set<std::string> before = ThreadIds();
    const auto gate = ServeGated("/slow", "late");
    // The download's callback holds the session manager and lets it go on the worker
    // thread once the download has ended, after the entry is gone.
    auto manager = std::make_shared<std::shared_ptr<netlib::ISessionManager>>(gemk::GetGemk()->GetNetLib());
    std::atomic<bool> released{false};
    std::shared_ptr<filedownloader::IDownloadManager> queue = gemk::GetGemk()->GetFileDownloader(true);
    const auto file = Queue("/slow", [manager, &released](const std::shared_ptr<filedownloader::IDownloadingFile>& f) {
        if (f->IsFinished() && *manager) {
            manager->reset();
            released = true;
        }
    });
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(m_Server.WaitForArrivals(1, 20s));
    gemk::DestroyGemk();
    *gate = true;
    EXPECT_TRUE(file->Wait(kLongWait));
    EXPECT_TRUE(released);
    queue.reset();
    EXPECT_EQ(ThreadsLeftBeyond(before, HandlerThread()), std::set<std::string>{});
    gemk::detail::CreateGemk();
}

} // namespace
