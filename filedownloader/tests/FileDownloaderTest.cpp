#include "filedownloader/src/FileDownloader.h"

#include "filedownloader/src/DownloadingFile.h"
#include "gemkplatform/src/filesystem/detail/FileManagerWin32.h"
#include "gemkplatform/testing/TestEntry.h"
#include "gemkplatform/tests/support/LogCapture.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "netlib/src/Hash.h"
#include "netlib/src/PoolNumber.h"
#include "netlib/testing/LocalHttpServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace filedownloader {
namespace {

using gemk::filesystem::Path;
using netlib::testing::FileRoute;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

const netlib::Duration kLongWait = std::chrono::duration_cast<netlib::Duration>(20s);
constexpr uint32_t kAllLevels = 0xffffffffu;

std::string Payload(size_t size, uint32_t seed = 7)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

std::string Sha1(const std::string& bytes)
{
    const netlib::NetworkData digest = netlib::hash::Sha1::Compute(bytes.data(), bytes.size());
    return std::string(reinterpret_cast<const char*>(digest.data.get()), digest.size);
}

// A file manager that reports the free space it is given and may refuse to size files.
class CLimitedFileManager : public gemk::filesystem::FileManager<1> {
public:
    uint64_t freeSpace = ~uint64_t{0};
    bool failAllocate = false;
    uint64_t GetDiskFreeSpace(const Path&) override { return freeSpace; }
    bool AllocateFile(const Path& path, uint64_t size) override
    {
        return !failAllocate && gemk::filesystem::FileManager<1>::AllocateFile(path, size);
    }
};

class CFileDownloaderTest : public ::testing::Test {
protected:
    CFileDownloaderTest() : m_Files(std::make_shared<CLimitedFileManager>()), m_Entry(std::make_shared<gemk::testing::CTestEntry>(m_Files)) {}

    std::shared_ptr<DownloadingFile> MakeFile(const std::string& path, bool confirm = false)
    {
        auto file = std::make_shared<DownloadingFile>();
        DownloadRequest request;
        request.url = m_Server.Url(path);
        request.parameters.confirmCompletion = confirm;
        file->SetRequest(request);
        file->SetTargetPath(Path(m_Tree / "target"));
        return file;
    }

    std::shared_ptr<FileDownloader> Start(const std::shared_ptr<DownloadingFile>& file, unsigned int blocks, bool confirm = false)
    {
        auto downloader = std::make_shared<FileDownloader>(netlib::PoolNumberOf(this));
        downloader->SetMaxBlocks(blocks);
        downloader->SetConfirmCompletion(confirm);
        file->SetFileDownloader(downloader);
        downloader->StartDownload(file);
        return downloader;
    }

    // Downloads `path` in `blocks` and waits for the end.
    std::shared_ptr<DownloadingFile> Download(const std::string& path, unsigned int blocks, bool confirm = false)
    {
        auto file = MakeFile(path);
        m_Downloader = Start(file, blocks, confirm);
        EXPECT_TRUE(file->Wait(kLongWait));
        return file;
    }

    std::set<std::string> RangesSeen(const std::string& path) const
    {
        std::set<std::string> ranges;
        for (const auto& request : m_Server.RequestsTo(path))
            ranges.insert(request.Header("Range"));
        return ranges;
    }

    bool Exists(const std::string& name) const { return m_Files->Exists(Path(m_Tree / name)); }
    std::string Target() const { return m_Tree.Read("target"); }

    // What the downloader logged, shown when a test fails.
    void TearDown() override
    {
        if (HasFailure())
            for (const std::string& text : m_Log.Texts())
                std::printf("log: %s\n", text.c_str());
    }

    const gemk::testing::CLogCapture m_Log{kAllLevels};
    std::shared_ptr<CLimitedFileManager> m_Files;
    gemk::testing::CScopedTestEntry m_Entry;
    gemk::testing::CTempTree m_Tree;
    netlib::testing::CLocalHttpServer m_Server;
    std::shared_ptr<FileDownloader> m_Downloader;
};

struct SBlocksCase {
    const char* name;
    size_t size;
    unsigned int blocks;
    std::set<std::string> ranges; // "" stands for the unranged main request
    size_t requests;
};

class CBlockDivision : public CFileDownloaderTest, public ::testing::WithParamInterface<SBlocksCase> {};

TEST_P(CBlockDivision, AsksTheRangesAndWritesTheServedFile)
{
    const SBlocksCase& param = GetParam();
    const std::string body = Payload(param.size);
    m_Server.ServeFile("/f", FileRoute{body});
    const auto file = Download("/f", param.blocks);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    EXPECT_EQ(m_Server.RequestsTo("/f").size(), param.requests);
    if (!param.ranges.empty()) {
        EXPECT_EQ(RangesSeen("/f"), param.ranges);
    }
    EXPECT_EQ(file->GetProgress().downloaded, param.size);
    EXPECT_EQ(file->GetProgress().total, param.size);
    EXPECT_FALSE(Exists("target.fdstate"));
}

INSTANTIATE_TEST_SUITE_P(Table, CBlockDivision,
    ::testing::Values(
        SBlocksCase{"Four", 100000, 4, {"", "bytes=25000-49999", "bytes=50000-74999", "bytes=75000-99999"}, 4},
        SBlocksCase{"Remainder", 100003, 4, {"", "bytes=25000-49999", "bytes=50000-74999", "bytes=75000-100002"}, 4},
        SBlocksCase{"TooSmall", 20000, 4, {""}, 1},
        SBlocksCase{"Sixtyone", 1000000, 100, {}, 61}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CFileDownloaderTest, StreamWithoutRangesTakesTheBytesReceivedAsLength)
{
    const std::string body = Payload(70000);
    m_Tree.File("target", std::string(200000, 'x'));
    FileRoute route{body};
    route.acceptRanges = false;
    route.honourRanges = false;
    m_Server.ServeFile("/f", route);
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState);
    EXPECT_EQ(Target(), body);
    EXPECT_EQ(m_Server.RequestsTo("/f").size(), 1u);
    EXPECT_EQ(file->GetProgress().downloaded, body.size());
}

struct SStatusCase {
    const char* name;
    int status;
    int error;
    uint32_t level;
    const char* message;
};

class CRefusedStatus : public CFileDownloaderTest, public ::testing::WithParamInterface<SStatusCase> {};

TEST_P(CRefusedStatus, StopsWithItsCode)
{
    netlib::testing::RouteScript script;
    script.status = GetParam().status;
    m_Server.Script("/f", script);
    const gemk::testing::CLogCapture capture(kAllLevels);
    const auto file = Download("/f", 4);
    EXPECT_EQ(file->GetState(), kFailedDownloadState);
    EXPECT_EQ(file->GetError(), GetParam().error);
    bool found = false;
    for (const auto& record : capture.Records())
        found = found || (record.level == GetParam().level && record.text.find(GetParam().message) != std::string::npos);
    EXPECT_TRUE(found);
    EXPECT_TRUE(m_Downloader->IsFinished());
}

INSTANTIATE_TEST_SUITE_P(Table, CRefusedStatus,
    ::testing::Values(SStatusCase{"NotFound", 404, kNotFoundDownloadError, gemk::log::Info, "File not found on server"},
        SStatusCase{"ServerError", 500, kServerDownloadError, gemk::log::Warning, "Server error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CFileDownloaderTest, FreeSpaceWithTheExistingFileMustHoldTheLength)
{
    const std::string body = Payload(50000);
    m_Server.ServeFile("/f", FileRoute{body});
    m_Tree.File("target", std::string(1000, 'x'));
    m_Files->freeSpace = body.size() - 1000;
    auto file = Download("/f", 1);
    EXPECT_EQ(file->GetState(), kCompletedDownloadState);
    EXPECT_EQ(Target(), body);

    m_Tree.File("target", std::string(1000, 'x'));
    m_Files->freeSpace = body.size() - 1001;
    const gemk::testing::CLogCapture capture(kAllLevels);
    file = Download("/f", 1);
    EXPECT_EQ(file->GetError(), kDiskSpaceDownloadError);
    EXPECT_THAT(capture.Texts(), ::testing::Contains(HasSubstr("Not enough disk free space")));
    EXPECT_THAT(capture.Texts(), ::testing::Contains(HasSubstr("Not enough free space. Canceling download")));
}

TEST_F(CFileDownloaderTest, FailedPresizeStopsWithAFileError)
{
    m_Server.ServeFile("/f", FileRoute{Payload(50000)});
    m_Files->failAllocate = true;
    const gemk::testing::CLogCapture capture(kAllLevels);
    const auto file = Download("/f", 4);
    EXPECT_EQ(file->GetError(), kFileDownloadError);
    EXPECT_THAT(capture.Texts(), ::testing::Contains(HasSubstr("Can't allocate file. Cancelling download")));
    EXPECT_THAT(capture.Texts(), ::testing::Contains(HasSubstr("Can't open file. Canceling download")));
}

TEST_F(CFileDownloaderTest, CutConnectionsResumeFromTheirPositions)
{
    const std::string body = Payload(400000);
    FileRoute route{body};
    route.cutAfter = 30000;
    route.cutRequests = 4;
    m_Server.ServeFile("/f", route);
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    EXPECT_GT(m_Server.RequestsTo("/f").size(), 4u);
}

TEST_F(CFileDownloaderTest, BlocksAnsweredWithTheWholeFileAreNeverWritten)
{
    const std::string body = Payload(100000);
    FileRoute route{body};
    route.honourRanges = false;
    m_Server.ServeFile("/f", route);
    const auto file = Download("/f", 4);
    EXPECT_EQ(file->GetState(), kFailedDownloadState);
    EXPECT_EQ(file->GetError(), kTooManyErrorsDownloadError);
}

TEST_F(CFileDownloaderTest, ConfirmationAsksTheUrlWithOk)
{
    const std::string body = Payload(100000);
    m_Server.ServeFile("/f", FileRoute{body});
    auto file = MakeFile("/f");
    m_Downloader = Start(file, 4, true);
    ASSERT_TRUE(file->Wait(kLongWait));
    ASSERT_EQ(file->GetState(), kCompletedDownloadState);
    std::vector<std::string> heads;
    for (const auto& request : m_Server.RequestsTo("/f"))
        if (request.method == "HEAD")
            heads.push_back(request.target);
    EXPECT_EQ(heads, std::vector<std::string>{"/f?ok"});
    EXPECT_EQ(Target(), body);
}

TEST_F(CFileDownloaderTest, NoConfirmationForOneBlock)
{
    m_Server.ServeFile("/f", FileRoute{Payload(20000)});
    const auto file = Download("/f", 4, true);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState);
    for (const auto& request : m_Server.RequestsTo("/f"))
        EXPECT_EQ(request.method, "GET");
}

TEST_F(CFileDownloaderTest, CancelledDownloadContinuesFromItsState)
{
    const std::string body = Payload(600000);
    FileRoute route{body};
    route.bytesPerSecond = 100000;
    m_Server.ServeFile("/f", route);
    auto file = MakeFile("/f");
    m_Downloader = Start(file, 2);
    // Wait for a state that holds progress.
    for (int i = 0; i < 300 && !(Exists("target.fdstate") && file->GetProgress().downloaded > 100000); ++i)
        std::this_thread::sleep_for(20ms);
    m_Downloader->Cancel(false);
    EXPECT_EQ(file->GetState(), kCancelledDownloadState);
    ASSERT_TRUE(Exists("target.fdstate"));
    const std::string state = m_Tree.Read("target.fdstate");
    const size_t at = state.find("\"cur_pos\":");
    ASSERT_NE(at, std::string::npos) << state;
    const uint64_t savedPos = std::stoull(state.substr(at + 10));
    EXPECT_GT(savedPos, 0u);
    const size_t before = m_Server.RequestsTo("/f").size();

    m_Server.ServeFile("/f", FileRoute{body});
    file = MakeFile("/f");
    m_Downloader = Start(file, 2);
    ASSERT_TRUE(file->Wait(kLongWait));
    ASSERT_EQ(file->GetState(), kCompletedDownloadState);
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    const auto requests = m_Server.RequestsTo("/f");
    ASSERT_GT(requests.size(), before);
    EXPECT_EQ(requests[before].Header("Range"), "bytes=" + std::to_string(savedPos) + "-" + std::to_string(body.size() / 2 - 1));
}

TEST_F(CFileDownloaderTest, CancelWithFilesDeletesTargetAndStates)
{
    FileRoute route{Payload(600000)};
    route.bytesPerSecond = 200000;
    m_Server.ServeFile("/f", route);
    auto file = MakeFile("/f");
    m_Downloader = Start(file, 2);
    for (int i = 0; i < 200 && !Exists("target.fdstate"); ++i)
        std::this_thread::sleep_for(20ms);
    m_Downloader->Cancel(true);
    EXPECT_EQ(file->GetState(), kCancelledDownloadState);
    EXPECT_FALSE(Exists("target"));
    EXPECT_FALSE(Exists("target.fdstate"));
    EXPECT_FALSE(Exists("target.fdstate_tmp"));
}

TEST_F(CFileDownloaderTest, ReleasedDownloaderGetsNoLaterCallback)
{
    FileRoute route{Payload(600000)};
    route.bytesPerSecond = 300000;
    m_Server.ServeFile("/f", route);
    auto file = MakeFile("/f");
    std::weak_ptr<FileDownloader> weak;
    {
        auto downloader = Start(file, 2);
        weak = downloader;
        ASSERT_TRUE(m_Server.WaitForArrivals(1, 5000ms));
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_TRUE(weak.expired());
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(file->IsFinished());
}

struct SRangeModeCase {
    const char* name;
    const char* headerName;
    const char* headerValue;
    size_t requests; // 4: blocks, 1: one stream
};

class CRangeMode : public CFileDownloaderTest, public ::testing::WithParamInterface<SRangeModeCase> {};

TEST_P(CRangeMode, FollowsTheAcceptRangesHeader)
{
    const std::string body = Payload(100000);
    FileRoute route{body};
    route.acceptRangesName = GetParam().headerName;
    route.acceptRangesValue = GetParam().headerValue;
    m_Server.ServeFile("/f", route);
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    EXPECT_EQ(m_Server.RequestsTo("/f").size(), GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(Table, CRangeMode,
    ::testing::Values(SRangeModeCase{"Exact", "Accept-Ranges", "bytes", 4},
        SRangeModeCase{"LowerCaseName", "accept-ranges", "bytes", 4},
        SRangeModeCase{"OtherValueCase", "Accept-Ranges", "Bytes", 1},
        SRangeModeCase{"Absent", "X-Other", "bytes", 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct SContentRangeCase {
    const char* name;
    const char* contentRange;
};

class CContentRange : public CFileDownloaderTest, public ::testing::WithParamInterface<SContentRangeCase> {};

TEST_P(CContentRange, GivesTheLength)
{
    const std::string body = Payload(1000);
    netlib::testing::RouteScript script;
    script.body = body;
    script.headers = {{"Content-Range", GetParam().contentRange}};
    m_Server.Script("/f", script);
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(file->GetProgress().total, 1000u);
    EXPECT_EQ(Target(), body);
}

INSTANTIATE_TEST_SUITE_P(Table, CContentRange,
    ::testing::Values(SContentRangeCase{"Total", "bytes 0-999/1000"}, SContentRangeCase{"Unknown", "bytes 0-999/*"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SErrorCountCase {
    const char* name;
    size_t cuts;
    int state;
};

class CErrorLimit : public CFileDownloaderTest, public ::testing::WithParamInterface<SErrorCountCase> {};

TEST_P(CErrorLimit, StopsAtTheTenthErrorInARow)
{
    const std::string body = Payload(20000);
    FileRoute route{body};
    route.cutAfter = 0;
    route.cutRequests = GetParam().cuts;
    m_Server.ServeFile("/f", route);
    const auto file = Download("/f", 1);
    EXPECT_EQ(file->GetState(), GetParam().state);
    if (GetParam().state == kCompletedDownloadState) {
        EXPECT_EQ(Target(), body);
    } else {
        EXPECT_EQ(file->GetError(), kTooManyErrorsDownloadError);
        EXPECT_THAT(m_Log.Texts(), ::testing::Contains(HasSubstr("FileDownloader reached max errors count. Stopping download")));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CErrorLimit,
    ::testing::Values(SErrorCountCase{"Nine", 9, kCompletedDownloadState}, SErrorCountCase{"Ten", 10, kFailedDownloadState}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CFileDownloaderTest, StreamCutIsTakenAgainFromItsFirstByte)
{
    const std::string body = Payload(200000);
    FileRoute route{body};
    route.acceptRanges = false;
    route.honourRanges = false;
    route.cutAfter = 70000;
    route.cutRequests = 1;
    m_Server.ServeFile("/f", route);
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    const auto requests = m_Server.RequestsTo("/f");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[1].HasHeader("Range"));
}

// The low-speed limit ends a stalled request after 3 s; it is asked again without a record.
TEST_F(CFileDownloaderTest, StalledRequestRestartsQuietly)
{
    const std::string body = Payload(20000);
    auto calls = std::make_shared<std::atomic<int>>(0);
    m_Server.Handle("/f", [this, body, calls](const httplib::Request&, httplib::Response& response) {
        if (calls->fetch_add(1) == 0 && !m_Server.Pause(6000ms))
            return;
        response.set_header("Accept-Ranges", "bytes");
        response.set_content(body, "application/octet-stream");
    });
    const auto file = Download("/f", 1);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Target(), body);
    EXPECT_EQ(m_Server.RequestsTo("/f").size(), 2u);
    EXPECT_THAT(m_Log.Texts(), ::testing::Not(::testing::Contains(HasSubstr("Block error. Restarting"))));
}

TEST_F(CFileDownloaderTest, BlocksFollowARelativeRedirect)
{
    const std::string body = Payload(100000);
    netlib::testing::RouteScript redirect;
    redirect.redirectTo = "/g";
    m_Server.Script("/f", redirect);
    m_Server.ServeFile("/g", FileRoute{body});
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    EXPECT_EQ(m_Server.RequestsTo("/f").size(), 1u);
    EXPECT_EQ(m_Server.RequestsTo("/g").size(), 4u);
}

// A state whose saved range no longer fits the server's shorter file starts again.
TEST_F(CFileDownloaderTest, ContinuationRefusedWith416StartsAgain)
{
    const std::string old = Payload(600000, 1);
    m_Tree.File("target", std::string(old.size(), '\0'));
    m_Tree.File("target.fdstate", "{\"version\":1,\"length\":600000,\"written\":0,\"url\":\"" + m_Server.Url("/f")
        + "\",\"blocks\":[{\"cur_pos\":500000,\"end_pos\":600000}]}");
    const std::string body = Payload(100000, 2);
    m_Server.ServeFile("/f", FileRoute{body});
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    EXPECT_EQ(m_Server.RequestsTo("/f").front().Header("Range"), "bytes=500000-599999");
}

// A continued range answered with the whole file is written from its first byte.
TEST_F(CFileDownloaderTest, ContinuationAnsweredWholeIsWrittenFromTheStart)
{
    const std::string body = Payload(100000);
    m_Tree.File("target", std::string(body.size(), '\0'));
    m_Tree.File("target.fdstate", "{\"version\":1,\"length\":100000,\"written\":50000,\"url\":\"" + m_Server.Url("/f")
        + "\",\"blocks\":[{\"cur_pos\":50000,\"end_pos\":100000}]}");
    FileRoute route{body};
    route.honourRanges = false;
    m_Server.ServeFile("/f", route);
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    EXPECT_FALSE(Exists("target.fdstate"));
}

TEST_F(CFileDownloaderTest, StateOfAnotherLengthStartsFromNothing)
{
    m_Tree.File("target", std::string(200000, '\0'));
    m_Tree.File("target.fdstate", "{\"version\":1,\"length\":200000,\"written\":1000,\"url\":\"" + m_Server.Url("/f")
        + "\",\"blocks\":[{\"cur_pos\":1000,\"end_pos\":200000}]}");
    const std::string body = Payload(100000);
    m_Server.ServeFile("/f", FileRoute{body});
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    const auto requests = m_Server.RequestsTo("/f");
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("Range"), "bytes=1000-199999");
    EXPECT_FALSE(requests[1].HasHeader("Range"));
}

struct SWholeTargetCase {
    const char* name;
    size_t targetSize;
    bool kept; // one first-byte request, the file unchanged
};

class CTargetWithoutState : public CFileDownloaderTest, public ::testing::WithParamInterface<SWholeTargetCase> {};

TEST_P(CTargetWithoutState, IsCheckedByItsSize)
{
    const std::string body = Payload(100000);
    m_Tree.File("target", body.substr(0, GetParam().targetSize));
    m_Server.ServeFile("/f", FileRoute{body});
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    const auto requests = m_Server.RequestsTo("/f");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].Header("Range"), "bytes=0-0");
    if (GetParam().kept) {
        EXPECT_EQ(requests.size(), 1u);
    } else {
        EXPECT_GT(requests.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CTargetWithoutState,
    ::testing::Values(SWholeTargetCase{"ServerSize", 100000, true}, SWholeTargetCase{"OtherSize", 60000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CFileDownloaderTest, CancelRightAfterTheAnswerLeavesAStateBesideTheSizedTarget)
{
    FileRoute route{Payload(600000)};
    route.bytesPerSecond = 50000;
    m_Server.ServeFile("/f", route);
    auto file = MakeFile("/f");
    m_Downloader = Start(file, 4);
    for (int i = 0; i < 500 && file->GetState() != kDownloadingDownloadState; ++i)
        std::this_thread::sleep_for(5ms);
    m_Downloader->Cancel(false);
    EXPECT_EQ(m_Files->GetFileSize(Path(m_Tree / "target")), 600000u);
    EXPECT_TRUE(Exists("target.fdstate"));
}

TEST_F(CFileDownloaderTest, CancelAndRestartFromAnotherThreadWhileDataFlows)
{
    const std::string body = Payload(2000000);
    FileRoute route{body};
    route.bytesPerSecond = 2000000;
    m_Server.ServeFile("/f", route);
    auto file = MakeFile("/f");
    m_Downloader = Start(file, 8);
    ASSERT_TRUE(m_Server.WaitForArrivals(2, 5000ms));
    std::thread other([&] {
        m_Downloader->Cancel(false);
        file->Restart();
    });
    other.join();
    m_Server.ServeFile("/f", FileRoute{body});
    ASSERT_TRUE(file->Wait(kLongWait));
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
}

struct SSplitCase {
    const char* name;
    uint64_t remaining;
    float ownSpeed;
    std::vector<float> speeds;
    std::vector<uint64_t> latencies;
    bool split;
};

class CSplitDecision : public ::testing::TestWithParam<SSplitCase> {};

TEST_P(CSplitDecision, ComparesTheTimes)
{
    const SSplitCase& param = GetParam();
    EXPECT_EQ(ShouldSplit(param.remaining, param.ownSpeed, param.speeds, param.latencies), param.split);
}

// 100,000 bytes at 1000 B/s alone: 1,000,000,000 ticks; split: 50,000 bytes at the
// average 1000 B/s is 500,000,000 ticks plus the latency.
INSTANTIATE_TEST_SUITE_P(Table, CSplitDecision,
    ::testing::Values(SSplitCase{"BelowLeastRemaining", 32767, 1000.0f, {1000.0f}, {1}, false},
        SSplitCase{"AtLeastRemaining", 32768, 1000.0f, {1000.0f}, {1}, true},
        SSplitCase{"NoSpeed", 100000, 0.0f, {0.0f, 0.0f}, {10}, false},
        SSplitCase{"NoLatency", 100000, 1000.0f, {1000.0f}, {0}, false},
        SSplitCase{"SpeedBelowOne", 100000, 0.5f, {0.5f}, {10}, false},
        SSplitCase{"LatencyJustBelow", 100000, 1000.0f, {1000.0f}, {499999999}, true},
        SSplitCase{"LatencyAtBoundary", 100000, 1000.0f, {1000.0f}, {500000000}, false},
        SSplitCase{"OwnSpeedZeroTakesAverage", 100000, 0.0f, {0.0f, 1000.0f}, {10}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitRange, LastRangeTakesTheRemainder)
{
    const RangeTable ranges = SplitRange(100003, 4);
    ASSERT_EQ(ranges.size(), 4u);
    const uint64_t expected[4][2] = {{0, 25000}, {25000, 50000}, {50000, 75000}, {75000, 100003}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ranges[i].start, expected[i][0]);
        EXPECT_EQ(ranges[i].end, expected[i][1]);
    }
    const RangeTable halves = SplitRange(7, 2);
    EXPECT_EQ(halves[1].start, 3u);
    EXPECT_EQ(halves[1].end, 7u);
}

struct SUrlPathCase {
    const char* url;
    const char* path;
};

class CUrlPath : public ::testing::TestWithParam<SUrlPathCase> {};

TEST_P(CUrlPath, IsThePathWithoutQuery)
{
    EXPECT_EQ(GetUrlPath(GetParam().url), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Table, CUrlPath,
    ::testing::Values(SUrlPathCase{"http://h/d/f.txt?x=1", "d/f.txt"}, SUrlPathCase{"http://h/", ""},
        SUrlPathCase{"http://h", ""}, SUrlPathCase{"h/d/f", ""}, SUrlPathCase{"https://h/a%20b#frag", "a%20b"}));

} // namespace
} // namespace filedownloader
