// A download that was interrupted, or whose resume state was damaged, is fetched again
// into the same bytes as the server's: never reported complete with bytes it lacks.
#include "filedownloader/src/FileDownloader.h"

#include "filedownloader/src/DownloadingFile.h"
#include "filedownloader/tests/DownloadTestSupport.h"
#include "gemkplatform/testing/TestEntry.h"
#include "gemkplatform/tests/support/LogCapture.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "netlib/src/PoolNumber.h"
#include "netlib/testing/LocalHttpServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace filedownloader {
namespace {

using gemk::filesystem::Path;
using netlib::testing::FileRoute;
using test::kAllLevels;
using test::kLongWait;
using test::Payload;
using ::testing::HasSubstr;


class CResumeSafetyTest : public test::CLoggedTest {
protected:
    // Downloads `path` into the tree's "target" in `blocks` and waits for the end.
    std::shared_ptr<DownloadingFile> Download(const std::string& path, unsigned int blocks)
    {
        auto file = std::make_shared<DownloadingFile>();
        DownloadRequest request;
        request.url = m_Server.Url(path);
        file->SetRequest(request);
        file->SetTargetPath(Path(m_Tree / "target"));
        m_Downloader = std::make_shared<FileDownloader>(netlib::PoolNumberOf(this));
        m_Downloader->SetMaxBlocks(blocks);
        file->SetFileDownloader(m_Downloader);
        m_Downloader->StartDownload(file);
        EXPECT_TRUE(file->Wait(kLongWait));
        return file;
    }

    bool Stands(const std::string& name) const
    {
        struct stat info {};
        return ::lstat((m_Tree / name).c_str(), &info) == 0;
    }

    gemk::testing::CScopedTestEntry m_Entry;
    gemk::testing::CTempTree m_Tree;
    netlib::testing::CLocalHttpServer m_Server;
    std::shared_ptr<FileDownloader> m_Downloader;
};

constexpr size_t kSize = 600000;

struct SDamageCase {
    const char* name;
    const char* file;
    std::string state;
};

class CDamagedResume : public CResumeSafetyTest, public ::testing::WithParamInterface<SDamageCase> {};

// The target stands at full size, all zeros, as a killed download leaves it.
TEST_P(CDamagedResume, EndsInTheServedBytes)
{
    const std::string body = Payload(kSize);
    m_Server.ServeFile("/f", FileRoute{body});
    m_Tree.File("target", std::string(kSize, '\0'));
    m_Tree.File(GetParam().file, GetParam().state);
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_TRUE(m_Tree.Read("target") == body);
    EXPECT_FALSE(Stands("target.fdstate"));
    EXPECT_FALSE(Stands("target.fdstate_tmp"));
}

std::string CutState()
{
    return R"({"blocks":[{"cur_pos":150000,"end_pos":300000}],"length":600000,"u)";
}

INSTANTIATE_TEST_SUITE_P(Cases, CDamagedResume,
    ::testing::Values(SDamageCase{"Empty", "target.fdstate", ""},
        SDamageCase{"CutShort", "target.fdstate", CutState()},
        SDamageCase{"NotJson", "target.fdstate", std::string(100, '\0')},
        SDamageCase{"NotAnObject", "target.fdstate", "[600000]"},
        SDamageCase{"Oversized", "target.fdstate", std::string(2 * 1024 * 1024, ' ')},
        SDamageCase{"EmptyTemporary", "target.fdstate_tmp", ""},
        SDamageCase{"CutTemporary", "target.fdstate_tmp", CutState()},
        SDamageCase{"OversizedTemporary", "target.fdstate_tmp", std::string(2 * 1024 * 1024, '{')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CResumeSafetyTest, AFirstStateThatCannotBeSavedLeavesNoSizedTarget)
{
    m_Server.ServeFile("/f", FileRoute{Payload(kSize)});
    m_Tree.Folder("target.fdstate");
    const gemk::testing::CLogCapture capture(gemk::log::Level::Error);
    const auto file = Download("/f", 4);
    EXPECT_EQ(file->GetState(), kFailedDownloadState);
    EXPECT_EQ(file->GetError(), kFileDownloadError);
    EXPECT_FALSE(Stands("target"));
    bool named = false;
    for (const auto& record : capture.Records())
        for (const auto& [name, value] : record.params)
            named = named || (name == "fdstatePath" && value == Path(m_Tree / "target.fdstate").GetAnsiString());
    EXPECT_TRUE(named);
}

// Starts the download program and stops it with SIGKILL once the server has sent a chosen
// number of body bytes; the server calls Served from its threads.
class CKilledChild {
public:
    // Runs the program to its end; true when SIGKILL ended it, false when it exited, with
    // its exit status in `exitCode`. `killAfter` 0 lets it run to its end.
    bool Run(const std::vector<std::string>& arguments, size_t killAfter, int* exitCode)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        m_Served = 0;
        m_KillAfter = killAfter;
        pid_t pid = 0;
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
                return false;
            m_Pid = pid;
        }
        // Left unreaped until no kill can reach its pid any more.
        siginfo_t info {};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_Pid = 0;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    void Served(size_t piece)
    {
        const size_t before = m_Served.fetch_add(piece);
        const size_t killAfter = m_KillAfter;
        // Only the piece that crosses the count kills.
        if (killAfter != 0 && before <= killAfter && before + piece > killAfter) {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Pid != 0)
                ::kill(m_Pid, SIGKILL);
        }
    }

private:
    std::atomic<size_t> m_Served{0};
    std::atomic<size_t> m_KillAfter{0};
    std::mutex m_Mutex;
    pid_t m_Pid = 0;
};

class CKilledDownload : public CResumeSafetyTest, public ::testing::WithParamInterface<unsigned int> {};

// Each run kills the program one to three times at seeded byte counts, then lets it finish.
TEST_P(CKilledDownload, EndsByteIdenticalAfterEveryKill)
{
    const unsigned int blocks = GetParam();
    const std::string body = Payload(kSize, blocks);
    CKilledChild child;
    FileRoute route{body};
    route.beforePiece = [&child](size_t, size_t, size_t piece) { child.Served(piece); };
    m_Server.ServeFile("/f", route);
    const std::vector<std::string> arguments{ZJ_DOWNLOAD_CHILD, m_Server.Url("/f"), m_Tree / "target", std::to_string(blocks)};
    std::mt19937 random(blocks);
    int kills = 0;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        for (const char* name : {"target", "target.fdstate"})
            ::unlink((m_Tree / name).c_str());
        int exitCode = -1;
        bool finished = false;
        const int planned = 1 + static_cast<int>(random() % 3);
        for (int kill = 0; kill < planned && !finished; ++kill) {
            const size_t at = 1 + random() % (kSize - 1);
            // A run that needs fewer bytes than that finishes before it.
            finished = !child.Run(arguments, at, &exitCode);
            kills += finished ? 0 : 1;
        }
        if (!finished) {
            ASSERT_FALSE(child.Run(arguments, 0, &exitCode));
        }
        ASSERT_EQ(exitCode, 0);
        ASSERT_TRUE(m_Tree.Read("target") == body);
        EXPECT_FALSE(Stands("target.fdstate"));
    }
    // The kills landed: the runs did not all finish before their first one.
    EXPECT_GT(kills, 20);
}

INSTANTIATE_TEST_SUITE_P(Blocks, CKilledDownload, ::testing::Values(1u, 4u, 8u),
    [](const auto& info) { return std::to_string(info.param) + "Blocks"; });

} // namespace
} // namespace filedownloader
