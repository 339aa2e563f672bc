/*
 * Runs the downloader against a local HTTP server and compares what it wrote to disk, what it
 * asked for, which states it reported and what it logged with what each case expects. The fixture
 * installs a file manager that can refuse or limit operations; a test then sets up a route, starts
 * a download to the file "target" and waits for its end. A resume state is kept beside the target
 * in "target.fdstate", and several tests write that file by hand before starting. Routes must be
 * in place before the start, and the downloader must be kept by the test, since the download does
 * not own it. Where timing matters, server threads are stopped at a known point by a hold instead
 * of relying on speed. The remaining tests call the helpers for ranges, splitting, names and
 * redirects directly.
 */
#include "filedownloader/src/FileDownloader.h"

#include "filedownloader/src/DownloadingFile.h"
#include "filedownloader/tests/DownloadTestSupport.h"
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
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace filedownloader {
namespace {

using gemk::filesystem::Path;
using test::kAllLevels;
using test::kLongWait;
using test::Payload;
using netlib::testing::FileRoute;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// How long a test waits for an event of the download before it fails.
constexpr auto kEventWait = 20s;

// Gives the raw digest as a string. Comparing digests keeps the output of a failed check short,
// where the bodies would print up to two million bytes.
std::string Sha1(const std::string& bytes)
{
    const netlib::NetworkData digest = netlib::hash::Sha1::Compute(bytes.data(), bytes.size());
    // Built with an explicit size, as a digest may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(digest.data.get()), digest.size);
}

// A file manager that reports the free space it is given, counts the files it sizes,
// may refuse to size or open the one named target, or open it for reading only, and
// keeps the resume states written so that a test may wait for one.
class CLimitedFileManager : public gemk::filesystem::FileManager<1> {
public:
    // The largest 64-bit value, so a length fits unless a test lowers this.
    uint64_t freeSpace = ~uint64_t{0};
    // Plain flags, not atomics: tests set them before a download starts and leave them alone while
    // it runs.
    bool failAllocate = false;
    bool failOpen = false;
    bool readOnly = false;
    // Atomic, because the downloader may allocate on another thread than the one on which the test
    // reads the count.
    std::atomic<int> allocations{0};
    std::atomic<uint64_t> allocatedSize{0};

    uint64_t GetDiskFreeSpace(const Path&) override { return freeSpace; }
    bool AllocateFile(const Path& path, uint64_t size) override
    {
        // Counted before the refusal is decided, so a refused attempt counts as well.
        ++allocations;
        allocatedSize = size;
        return !failAllocate && gemk::filesystem::FileManager<1>::AllocateFile(path, size);
    }
    std::shared_ptr<gemk::filesystem::File> Open(const Path& path, int mode) override
    {
        // Limited to the target's file name, so that the resume state beside it can still be
        // opened.
        if (path.GetFileName().GetUtf8String() == "target") {
            if (failOpen)
                return nullptr;
            // The open succeeds and the failure shows only at the first write, a different path
            // from a refused open.
            if (readOnly)
                mode = gemk::filesystem::READ;
        }
        return gemk::filesystem::FileManager<1>::Open(path, mode);
    }
    bool WriteFileDurably(const Path& path, const void* data, size_t size) override
    {
        // The real write comes first and only a successful one is recorded, so a test woken by a
        // save finds the state file on disk.
        const bool written = gemk::filesystem::FileManager<1>::WriteFileDurably(path, data, size);
        if (written && path.GetFileName().GetUtf8String() == "target.fdstate") {
            {
                // The lock covers just the list; the notification comes after its release, so a
                // woken waiter need not block on the mutex again.
                const std::lock_guard<std::mutex> lock(m_SavesMutex);
                m_Saves.emplace_back(static_cast<const char*>(data), size);
            }
            m_Saved.notify_all();
        }
        return written;
    }

    // Waits until a saved resume state satisfies `accept`, 20 s at most.
    template <class Accept>
    bool WaitForSave(Accept accept)
    {
        std::unique_lock<std::mutex> lock(m_SavesMutex);
        // Looks through the saves made so far as well as new ones, so a save that came before the
        // wait began also counts. The predicate runs with the mutex held and must not call back
        // into this class.
        return m_Saved.wait_for(lock, kEventWait, [&] { return std::any_of(m_Saves.begin(), m_Saves.end(), accept); });
    }

private:
    std::mutex m_SavesMutex;
    std::condition_variable m_Saved;
    std::vector<std::string> m_Saves;
};

// The states a file's state callback reports, in order, with waits for them. The record
// is shared with the callback, which the file may call after the watch is gone.
class CStateWatch {
public:
    // Installs itself as the file's state callback. Make the watch before the download is started,
    // or the first report can be missed.
    explicit CStateWatch(DownloadingFile& file) : m_Record(std::make_shared<SRecord>())
    {
        file.SetStateCallback([record = m_Record](const std::shared_ptr<DownloadingFile>& download) {
            // Read before the record's mutex is taken, so the test's lock is not held during a
            // call into the download.
            const int state = download->GetState();
            {
                const std::lock_guard<std::mutex> lock(record->mutex);
                record->states.push_back(state);
            }
            record->changed.notify_all();
        });
    }

    std::vector<int> States() const
    {
        const std::lock_guard<std::mutex> lock(m_Record->mutex);
        return m_Record->states;
    }
    // Waits until `state` has been reported, 20 s at most.
    bool WaitFor(int state) const
    {
        std::unique_lock<std::mutex> lock(m_Record->mutex);
        return m_Record->changed.wait_for(lock, kEventWait, [&] {
            // Searches the whole history, so this succeeds even when the download has already
            // moved on from the state.
            return std::find(m_Record->states.begin(), m_Record->states.end(), state) != m_Record->states.end();
        });
    }
    // Waits for a report after the first `count`; false when none comes within `limit`.
    bool WaitForMore(size_t count, std::chrono::milliseconds limit) const
    {
        std::unique_lock<std::mutex> lock(m_Record->mutex);
        // Counts reports and not states: pass the size of an earlier States() result, and one
        // further report of any state ends the wait.
        return m_Record->changed.wait_for(lock, limit, [&] { return m_Record->states.size() > count; });
    }

private:
    struct SRecord {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<int> states;
    };
    std::shared_ptr<SRecord> m_Record;
};

// The first block's position in a saved resume state; 0 when it lists none.
uint64_t FirstSavedPosition(const std::string& state)
{
    const size_t at = state.find("\"cur_pos\":");
    // The key with its quotes and colon is 10 characters long, so the number starts at at + 10 and
    // strtoull stops at the comma after it. For "cur_pos":50000,"end_pos":100000 the result is
    // 50000.
    return at == std::string::npos ? 0 : std::strtoull(state.c_str() + at + 10, nullptr, 10);
}

class CFileDownloaderTest : public test::CLoggedTest {
protected:
    // The test entry is built from the file manager, so m_Files must be declared before m_Entry.
    CFileDownloaderTest() : m_Files(std::make_shared<CLimitedFileManager>()), m_Entry(std::make_shared<gemk::testing::CTestEntry>(m_Files)) {}

    std::shared_ptr<DownloadingFile> MakeFile(const std::string& path, bool confirm = false)
    {
        auto file = std::make_shared<DownloadingFile>();
        DownloadRequest request;
        request.url = m_Server.Url(path);
        request.parameters.confirmCompletion = confirm;
        file->SetRequest(request);
        // Each download of a test writes to the same path, so a second one finds the target and
        // the state that the first left behind.
        file->SetTargetPath(Path(m_Tree / "target"));
        return file;
    }

    // Starts the download with `downloader`, or a new one.
    std::shared_ptr<FileDownloader> Start(const std::shared_ptr<DownloadingFile>& file, unsigned int blocks, bool confirm = false,
        std::shared_ptr<FileDownloader> downloader = nullptr)
    {
        if (!downloader)
            downloader = std::make_shared<FileDownloader>(netlib::PoolNumberOf(this));
        downloader->SetMaxBlocks(blocks);
        downloader->SetConfirmCompletion(confirm);
        // Attached before the start, so that Cancel and Restart on the file can be forwarded from
        // the first moment. The file does not own the downloader: whoever calls Start must keep
        // the returned pointer while the download runs.
        file->SetFileDownloader(downloader);
        downloader->StartDownload(file);
        return downloader;
    }

    // Downloads `path` in `blocks` and waits for the end.
    std::shared_ptr<DownloadingFile> Download(const std::string& path, unsigned int blocks, bool confirm = false)
    {
        auto file = MakeFile(path);
        m_Downloader = Start(file, blocks, confirm);
        // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
        // The caller checks the state afterwards.
        EXPECT_TRUE(file->Wait(kLongWait));
        return file;
    }

    std::set<std::string> RangesSeen(const std::string& path) const
    {
        // A set, since blocks ask in no fixed order. Repeated ranges fall together, so tests that
        // care about repeats count the requests as well.
        std::set<std::string> ranges;
        for (const auto& request : m_Server.RequestsTo(path))
            ranges.insert(request.Header("Range"));
        return ranges;
    }

    bool Exists(const std::string& name) const { return m_Files->Exists(Path(m_Tree / name)); }
    std::string Target() const { return m_Tree.Read("target"); }

    // The order of these members matters. They are destroyed from last to first, so the downloader
    // goes while the server, the folder and the installed file manager still exist.
    std::shared_ptr<CLimitedFileManager> m_Files;
    gemk::testing::CScopedTestEntry m_Entry;
    gemk::testing::CTempTree m_Tree;
    netlib::testing::CLocalHttpServer m_Server;
    std::shared_ptr<FileDownloader> m_Downloader;
};

// Holds the server's threads that wait on it until the test opens it, 20 s at most. The
// routes keep it for as long as the server lives; the test opens it through a guard, so
// that it is open whatever way the test ends.
class CHold {
public:
    class COpenAtExit {
    public:
        // Keeps a reference, so the hold must be made before the guard. As a local of the test,
        // the guard opens the hold before the fixture's server is destroyed, and no server thread
        // is left waiting in it.
        explicit COpenAtExit(CHold& hold) : m_Hold(hold) {}
        ~COpenAtExit() { m_Hold.Open(); }
        COpenAtExit(const COpenAtExit&) = delete;
        COpenAtExit& operator=(const COpenAtExit&) = delete;

    private:
        CHold& m_Hold;
    };

    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // Set under the mutex and announced before this thread sleeps, so WaitForArrival returns
        // once a thread has really come here.
        m_Arrived = true;
        m_Changed.notify_all();
        // The result is dropped on purpose: after 20 s the server thread goes on even if nobody
        // opened the hold.
        m_Changed.wait_for(lock, kEventWait, [this] { return m_Open; });
    }
    // Waits until a thread has come to the hold, 20 s at most.
    bool WaitForArrival()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, kEventWait, [this] { return m_Arrived; });
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Not reset again: threads that come later pass at once, and a second Open, such as
            // the guard's after the test's own, changes nothing.
            m_Open = true;
        }
        // One condition variable serves both events, so all waiters are woken and each checks its
        // own condition.
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Open = false;
    bool m_Arrived = false;
};

// Holds every answer of the route after its first piece: the download has started and
// cannot end before the test opens the hold.
void HoldAfterFirstPiece(FileRoute& route, const std::shared_ptr<CHold>& hold)
{
    route.beforePiece = [hold](size_t, size_t offset, size_t) {
        // The offset counts from the start of the answer, not of the file. The piece at offset 0
        // goes out and the next one waits, so an answer that fits one piece is not held at all.
        if (offset > 0)
            hold->Wait();
    };
}

struct SBlocksCase {
    const char* name;
    size_t size;
    unsigned int blocks;
    std::set<std::string> ranges; // "" stands for the unranged main request
    // Counted apart from the ranges, because a range asked twice would not show in the set.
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
    // An empty set means that the ranges are not compared, which spares the 61-block case a long
    // list.
    if (!param.ranges.empty()) {
        EXPECT_EQ(RangesSeen("/f"), param.ranges);
    }
    EXPECT_EQ(file->GetProgress().downloaded, param.size);
    EXPECT_EQ(file->GetProgress().total, param.size);
    // The resume state must be gone after a completed download, or a later start would take it up.
    EXPECT_FALSE(Exists("target.fdstate"));
}

// Range ends in requests are inclusive. With 100003 bytes in four blocks, each takes 25000 and the
// last gets the 3 left over, up to byte 100002. The counts of TooSmall and Sixtyone equal the
// length divided by 16384, rounded down: 20000 gives 1 and 1000000 gives 61, whatever larger
// number is allowed.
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
    // Longer than the served file: if the target were not cut to the bytes received, a tail of "x"
    // would remain after byte 70000.
    m_Tree.File("target", std::string(200000, 'x'));
    FileRoute route{body};
    route.acceptRanges = false;
    route.honourRanges = false;
    m_Server.ServeFile("/f", route);
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState);
    EXPECT_EQ(Target(), body);
    // Four blocks are allowed, yet without range support the whole file comes in one request.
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
    for (const auto& record : capture.Records()) {
        // Level and message must both match, so the same text logged at another level does not
        // count.
        if (record.level != GetParam().level || record.text.find(GetParam().message) == std::string::npos)
            continue;
        found = true;
        // The 404 record is checked by its level and text alone; for the other status the code
        // must also be among the record's parameters.
        if (GetParam().status != 404) {
            EXPECT_THAT(record.params, ::testing::Contains(std::make_pair(std::string("httpCode"), std::to_string(GetParam().status))));
        }
    }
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
    // The file to be replaced counts as space: 49000 free and 1000 in the old target make exactly
    // the 50000 needed. With one byte less, below, the sum is 49999 and the download is refused.
    m_Files->freeSpace = body.size() - 1000;
    auto file = Download("/f", 1);
    EXPECT_EQ(file->GetState(), kCompletedDownloadState);
    EXPECT_EQ(Target(), body);

    // Written anew, because the first download left a target of the full size, and a target of the
    // served size is kept as it is.
    m_Tree.File("target", std::string(1000, 'x'));
    m_Files->freeSpace = body.size() - 1001;
    const gemk::testing::CLogCapture capture(kAllLevels);
    file = Download("/f", 1);
    EXPECT_EQ(file->GetError(), kDiskSpaceDownloadError);
    std::vector<std::string> refusals;
    for (const auto& record : capture.Records()) {
        if (record.text.find("Not enough") == 0) {
            EXPECT_EQ(record.level, gemk::log::Error) << record.text;
            // Cut before the URL, whose text differs from run to run. Each refusal leaves two
            // records, and their order is checked as well.
            refusals.push_back(record.text.substr(0, record.text.find(" url:")));
        }
    }
    EXPECT_EQ(refusals, (std::vector<std::string>{"Not enough disk free space", "Not enough free space. Canceling download"}));
}

TEST_F(CFileDownloaderTest, FailedPresizeStopsWithAFileError)
{
    m_Server.ServeFile("/f", FileRoute{Payload(50000)});
    m_Files->failAllocate = true;
    const gemk::testing::CLogCapture capture(kAllLevels);
    const auto file = Download("/f", 4);
    EXPECT_EQ(file->GetError(), kFileDownloadError);
    // The refused allocation is logged first and then leads to the general record of a target that
    // could not be opened. Both must be there.
    EXPECT_THAT(capture.Texts(), ::testing::Contains(HasSubstr("Can't allocate file. Cancelling download")));
    EXPECT_THAT(capture.Texts(), ::testing::Contains(HasSubstr("Can't open file. Canceling download")));
}

TEST_F(CFileDownloaderTest, CutConnectionsResumeFromTheirPositions)
{
    const std::string body = Payload(400000);
    FileRoute route{body};
    route.cutAfter = 30000;
    // The first four answers are cut after 30000 bytes, while a block of this file is 100000 bytes
    // long, so the cut blocks have to ask again for their rest.
    route.cutRequests = 4;
    m_Server.ServeFile("/f", route);
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    // Four requests would do without cuts. How many more are needed is left open, as it depends on
    // which answers the cuts hit.
    EXPECT_GT(m_Server.RequestsTo("/f").size(), 4u);
}

TEST_F(CFileDownloaderTest, BlocksAnsweredWithTheWholeFileAreNeverWritten)
{
    const std::string body = Payload(100000);
    FileRoute route{body};
    // The server still announces ranges but answers a ranged request with the whole file from byte
    // 0. Written at a block's own position, those bytes would corrupt the target, so such answers
    // count as errors until the limit is reached.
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
    // Exactly one HEAD, made to the file's own URL with "?ok" added.
    EXPECT_EQ(heads, std::vector<std::string>{"/f?ok"});
    EXPECT_EQ(Target(), body);
}

struct SConfirmationCase {
    const char* name;
    const char* url;   // asked; "/r" redirects to "/g", where the file is
    int headStatus;    // 0: as a GET's
    bool ranges;
    const char* head;  // the HEAD's path and query; "": none is made
    bool headServed;   // the local server takes one "?" only and answers 400 otherwise
};

class CConfirmation : public CFileDownloaderTest, public ::testing::WithParamInterface<SConfirmationCase> {};

TEST_P(CConfirmation, AsksItsUrlWithOkAppended)
{
    const SConfirmationCase& param = GetParam();
    const std::string body = Payload(100000);
    FileRoute route{body};
    route.headStatus = param.headStatus;
    route.acceptRanges = param.ranges;
    route.honourRanges = param.ranges;
    netlib::testing::RouteScript redirect;
    redirect.redirectTo = "/g";
    m_Server.Script("/r", redirect);
    m_Server.ServeFile("/f", route);
    // Both paths serve the same bytes, so the content check is the same with and without the
    // redirect.
    m_Server.ServeFile("/g", route);
    const auto file = Download(param.url, 4, true);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    std::vector<std::string> heads;
    for (const auto& request : m_Server.Requests())
        if (request.method == "HEAD")
            heads.push_back(request.target);
    // The main block's last request is the confirmation when one was made.
    const netlib::HttpRequest& last = m_Downloader->GetBlocks().at(FileDownloader::kMainBlockN).m_Operation->GetRequest();
    // An empty text in the table means that no confirmation is made; the main block's last request
    // is then still its GET.
    if (*param.head == 0) {
        EXPECT_TRUE(heads.empty());
        EXPECT_EQ(last.method, netlib::kGetHttpMethod);
    } else {
        EXPECT_EQ(last.method, netlib::kHeadHttpMethod);
        EXPECT_EQ(last.url, m_Server.Url(param.head));
        // A HEAD that the server answers with 400 does not appear in its list of requests. That is
        // why the address is checked on the downloader's own request above.
        EXPECT_EQ(heads, param.headServed ? std::vector<std::string>{param.head} : std::vector<std::string>{});
    }
}

// The suffix is appended as it is, even after an existing query: "/f?a=1" becomes "/f?a=1?ok".
// After a redirect the final address is asked. A status of 500 to the HEAD does not fail the
// download, and a stream without ranges is not confirmed at all.
INSTANTIATE_TEST_SUITE_P(Table, CConfirmation,
    ::testing::Values(SConfirmationCase{"AfterAQuery", "/f?a=1", 0, true, "/f?a=1?ok", false},
        SConfirmationCase{"AfterARedirect", "/r", 0, true, "/g?ok", true},
        SConfirmationCase{"WhateverItsStatus", "/f", 500, true, "/f?ok", true},
        SConfirmationCase{"NotForAStream", "/f", 0, false, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CFileDownloaderTest, NoConfirmationForOneBlock)
{
    // 20000 bytes make a single block even with four allowed, as the TooSmall case shows, so the
    // confirmation is skipped although it was asked for.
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
    // Paced, and held two thirds into each block of 300,000 bytes (two seconds), so that
    // it cannot end before it is cancelled, not even when a stalled request is asked again.
    route.bytesPerSecond = 100000;
    const auto hold = std::make_shared<CHold>();
    const CHold::COpenAtExit release(*hold);
    route.beforePiece = [hold](size_t first, size_t offset, size_t) {
        // Each of the two blocks is 300000 bytes long, so the remainder is the position within its
        // block. In the second block, first 300000 and offset 200000 give 500000, whose remainder
        // 200000 is held.
        if ((first + offset) % 300000 >= 200000)
            hold->Wait();
    };
    m_Server.ServeFile("/f", route);
    auto file = MakeFile("/f");
    m_Downloader = Start(file, 2);
    // Not just any save will do: a state that lists no block, or whose first block is still at 0,
    // gives the resumed download nothing to show.
    ASSERT_TRUE(m_Files->WaitForSave([](const std::string& saved) { return FirstSavedPosition(saved) > 0; }))
        << "no state with progress";
    // Keeps the files. The cancelled state is set by the time the call returns, so no wait is
    // needed before the check.
    m_Downloader->Cancel(false);
    EXPECT_EQ(file->GetState(), kCancelledDownloadState);
    ASSERT_TRUE(Exists("target.fdstate"));
    // Read from disk after the cancel instead of reusing the save waited for, as a later save may
    // have moved the position on.
    const std::string state = m_Tree.Read("target.fdstate");
    const uint64_t savedPos = FirstSavedPosition(state);
    EXPECT_GT(savedPos, 0u) << state;
    // The number of requests so far is also the index of the first request the resumed download
    // makes.
    const size_t before = m_Server.RequestsTo("/f").size();

    m_Server.ServeFile("/f", FileRoute{body});
    // A new download with a new downloader: nothing but the files on disk connects it with the
    // cancelled one.
    file = MakeFile("/f");
    m_Downloader = Start(file, 2);
    ASSERT_TRUE(file->Wait(kLongWait));
    ASSERT_EQ(file->GetState(), kCompletedDownloadState);
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    const auto requests = m_Server.RequestsTo("/f");
    ASSERT_GT(requests.size(), before);
    // The request goes on where the first block stopped and ends at that block's last byte,
    // 299999. A saved position of 100000 would ask for "bytes=100000-299999".
    EXPECT_EQ(requests[before].Header("Range"), "bytes=" + std::to_string(savedPos) + "-" + std::to_string(body.size() / 2 - 1));
}

TEST_F(CFileDownloaderTest, CancelWithFilesDeletesTargetAndStates)
{
    FileRoute route{Payload(600000)};
    const auto hold = std::make_shared<CHold>();
    const CHold::COpenAtExit release(*hold);
    HoldAfterFirstPiece(route, hold);
    m_Server.ServeFile("/f", route);
    auto file = MakeFile("/f");
    m_Downloader = Start(file, 2);
    // Any save is enough. A state file must have existed, or the check that it was deleted would
    // prove nothing.
    ASSERT_TRUE(m_Files->WaitForSave([](const std::string&) { return true; })) << "no state saved";
    m_Downloader->Cancel(true);
    EXPECT_EQ(file->GetState(), kCancelledDownloadState);
    EXPECT_FALSE(Exists("target"));
    EXPECT_FALSE(Exists("target.fdstate"));
    // The temporary file used when saving the state has to go as well.
    EXPECT_FALSE(Exists("target.fdstate_tmp"));
}

TEST_F(CFileDownloaderTest, ReleasedDownloaderGetsNoLaterCallback)
{
    // Held after its first piece until the downloader is gone, then served at full speed:
    // a transfer the release left running would end the file within the window below.
    FileRoute route{Payload(600000)};
    const auto hold = std::make_shared<CHold>();
    const CHold::COpenAtExit release(*hold);
    HoldAfterFirstPiece(route, hold);
    m_Server.ServeFile("/f", route);
    auto file = MakeFile("/f");
    const CStateWatch watch(*file);
    // The answer that reported the state may still hold the downloader on the network
    // thread for a moment after the release: its deleter tells when it is gone.
    const auto gone = std::make_shared<std::promise<void>>();
    std::future<void> destroyed = gone->get_future();
    {
        // The deleter destroys the downloader first and then fulfils the promise, so the test goes
        // on only after the destructor has finished.
        const std::shared_ptr<FileDownloader> downloader = Start(file, 2, false,
            std::shared_ptr<FileDownloader>(new FileDownloader(netlib::PoolNumberOf(this)), [gone](FileDownloader* released) {
                delete released;
                gone->set_value();
            }));
        // Both waits make sure that the release below happens in the middle of a transfer and not
        // before the first answer.
        ASSERT_TRUE(m_Server.WaitForArrivals(1, 20000ms));
        ASSERT_TRUE(watch.WaitFor(kDownloadingDownloadState)) << "no answer taken";
    }
    ASSERT_EQ(destroyed.wait_for(kEventWait), std::future_status::ready) << "the released downloader stays";
    // Counted once the downloader is gone and before the held answers go on, so reports made up to
    // the release are not mistaken for late ones.
    const size_t reports = watch.States().size();
    hold->Open();
    // A window for a wrong callback: a loaded machine may miss one, never invent one.
    EXPECT_FALSE(watch.WaitForMore(reports, 300ms));
    // Releasing the downloader is not a cancel: the download stays unfinished.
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

// The header's name is matched whatever its case, its value exactly: "Bytes" is not accepted and
// gives one stream, just as a missing header does.
INSTANTIATE_TEST_SUITE_P(Table, CRangeMode,
    ::testing::Values(SRangeModeCase{"Exact", "Accept-Ranges", "bytes", 4},
        SRangeModeCase{"LowerCaseName", "accept-ranges", "bytes", 4},
        SRangeModeCase{"OtherValueCase", "Accept-Ranges", "Bytes", 1},
        SRangeModeCase{"Absent", "X-Other", "bytes", 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct SContentRangeCase {
    const char* name;
    const char* contentRange;
    size_t length; // of the download; the body, and so "Content-Length", is 1000 bytes
};

class CContentRange : public CFileDownloaderTest, public ::testing::WithParamInterface<SContentRangeCase> {};

TEST_P(CContentRange, GivesTheLength)
{
    const std::string body = Payload(1000);
    netlib::testing::RouteScript script;
    script.body = body;
    // Content-Range is sent with a body of 1000 bytes, so its total can disagree with
    // Content-Length.
    script.headers = {{"Content-Range", GetParam().contentRange}};
    m_Server.Script("/f", script);
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    // The total after the slash decides when there is one: "0-599/600" makes a file of 600 bytes
    // out of a body of 1000. With "*" for the total, the length falls back to 1000.
    EXPECT_EQ(file->GetProgress().total, GetParam().length);
    EXPECT_EQ(Target(), body.substr(0, GetParam().length));
}

// A total below "Content-Length" ends the file there: the bytes past it are dropped.
INSTANTIATE_TEST_SUITE_P(Table, CContentRange,
    ::testing::Values(SContentRangeCase{"Total", "bytes 0-999/1000", 1000},
        SContentRangeCase{"TotalBelowContentLength", "bytes 0-599/600", 600},
        SContentRangeCase{"Unknown", "bytes 0-999/*", 1000}),
    [](const auto& info) { return std::string(info.param.name); });

struct SErrorCountCase {
    const char* name;
    size_t size;
    // With 0, the connection is cut before any byte of the body.
    size_t cutAfter;
    size_t cuts;
    int state;
};

class CErrorLimit : public CFileDownloaderTest, public ::testing::WithParamInterface<SErrorCountCase> {};

// Nine failures leave room for the next request to succeed, and the tenth ends the download.
// Twelve cuts still complete when data is written in between: 12 times 60000 is 720000, below the
// file's 1000000, so the cuts all happen before its end.
TEST_P(CErrorLimit, StopsAtTheTenthErrorInARow)
{
    const std::string body = Payload(GetParam().size);
    FileRoute route{body};
    route.cutAfter = GetParam().cutAfter;
    route.cutRequests = GetParam().cuts;
    m_Server.ServeFile("/f", route);
    // One block, so the failures come one after the other in the same block and are not mixed with
    // the successes of others.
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
    // 60,000 bytes a request fill and write a buffer before each cut: the count starts again.
    ::testing::Values(SErrorCountCase{"Nine", 20000, 0, 9, kCompletedDownloadState},
        SErrorCountCase{"Ten", 20000, 0, 10, kFailedDownloadState},
        SErrorCountCase{"TwelveWithWritesBetween", 1000000, 60000, 12, kCompletedDownloadState}),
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
    // Without ranges there is no way to ask for the rest, so after the cut at 70000 the whole file
    // is asked for again. The digest would differ if the new bytes were added after the first
    // 70000.
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    const auto requests = m_Server.RequestsTo("/f");
    ASSERT_EQ(requests.size(), 2u);
    // The repeated request must ask for the whole file, since this server would ignore a range
    // anyway.
    EXPECT_FALSE(requests[1].HasHeader("Range"));
}

// The low-speed limit ends a stalled request after 3 s; it is asked again without a record.
TEST_F(CFileDownloaderTest, StalledRequestRestartsQuietly)
{
    const std::string body = Payload(20000);
    // Shared and atomic: the handler keeps it for as long as the route exists, and requests may be
    // handled on different server threads.
    auto calls = std::make_shared<std::atomic<int>>(0);
    m_Server.Handle("/f", [this, body, calls](const httplib::Request&, httplib::Response& response) {
        // The first request gets no byte for 6 s, twice the limit. Pause returns false when the
        // server is being stopped, and the handler then leaves without an answer.
        if (calls->fetch_add(1) == 0 && !m_Server.Pause(6000ms))
            return;
        response.set_header("Accept-Ranges", "bytes");
        response.set_content(body, "application/octet-stream");
    });
    const auto file = Download("/f", 1);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Target(), body);
    EXPECT_EQ(m_Server.RequestsTo("/f").size(), 2u);
    // A stall is asked again without the record that other block errors leave.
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
    // Only the main request passes through the redirect. The three other blocks ask the resolved
    // address directly, so "/g" sees four requests and "/f" one.
    EXPECT_EQ(m_Server.RequestsTo("/f").size(), 1u);
    EXPECT_EQ(m_Server.RequestsTo("/g").size(), 4u);
}

// A state whose saved range no longer fits the server's shorter file starts again.
TEST_F(CFileDownloaderTest, ContinuationRefusedWith416StartsAgain)
{
    const std::string old = Payload(600000, 1);
    // The target has the full length named in the state, so the two agree and the saved range is
    // really tried.
    m_Tree.File("target", std::string(old.size(), '\0'));
    m_Tree.File("target.fdstate", "{\"version\":1,\"length\":600000,\"written\":0,\"url\":\"" + m_Server.Url("/f")
        + "\",\"blocks\":[{\"cur_pos\":500000,\"end_pos\":600000}]}");
    const std::string body = Payload(100000, 2);
    m_Server.ServeFile("/f", FileRoute{body});
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    // The state's end_pos is exclusive and the request's end inclusive, so 600000 becomes 599999.
    // The new file has only 100000 bytes, which makes the range impossible to serve.
    EXPECT_EQ(m_Server.RequestsTo("/f").front().Header("Range"), "bytes=500000-599999");
}

// A continued range answered with the whole file is written from its first byte.
TEST_F(CFileDownloaderTest, ContinuationAnsweredWholeIsWrittenFromTheStart)
{
    const std::string body = Payload(100000);
    // The target holds zeros although the state claims 50000 bytes written. The digest can match
    // only if the first half is written too, and not just the half still listed as open.
    m_Tree.File("target", std::string(body.size(), '\0'));
    m_Tree.File("target.fdstate", "{\"version\":1,\"length\":100000,\"written\":50000,\"url\":\"" + m_Server.Url("/f")
        + "\",\"blocks\":[{\"cur_pos\":50000,\"end_pos\":100000}]}");
    FileRoute route{body};
    // The server answers the request for the second half with the whole file.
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
    // Position 1000 exists in the shorter file, so this request is answered, unlike the refused
    // one above. The differing length shows in the answer, and the next request starts from
    // nothing, without a range.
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
    // The same leading bytes in both cases, so size alone separates a complete target from a
    // partial one.
    m_Tree.File("target", body.substr(0, GetParam().targetSize));
    m_Server.ServeFile("/f", FileRoute{body});
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    const auto requests = m_Server.RequestsTo("/f");
    ASSERT_FALSE(requests.empty());
    // A target without a state is checked by asking for a single byte: the answer names the full
    // length at almost no cost. If the size agrees, this stays the only request.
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
    const auto hold = std::make_shared<CHold>();
    const CHold::COpenAtExit release(*hold);
    HoldAfterFirstPiece(route, hold);
    m_Server.ServeFile("/f", route);
    auto file = MakeFile("/f");
    const CStateWatch watch(*file);
    m_Downloader = Start(file, 4);
    // This state is reported once an answer is taken, while the held server has sent no more than
    // the first piece of an answer.
    ASSERT_TRUE(watch.WaitFor(kDownloadingDownloadState)) << "no answer taken";
    m_Downloader->Cancel(false);
    // The target already has its full size although most of its bytes are missing. A later start
    // takes a target of the right size without a state for complete, so the state file must be
    // there from the moment the target is sized.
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
        // Cancel finishes the download before Restart is called; on a running one, Restart would
        // only log.
        m_Downloader->Cancel(false);
        file->Restart();
    });
    other.join();
    // Requests made from here on get the file without pacing, which keeps the rest of the test
    // short.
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
    // In ticks of 100 ns: the 100 seconds in the sum below are 1,000,000,000 ticks.
    std::vector<uint64_t> latencies;
    bool split;
};

class CSplitDecision : public ::testing::TestWithParam<SSplitCase> {};

TEST_P(CSplitDecision, ComparesTheTimes)
{
    const SSplitCase& param = GetParam();
    // The split must be strictly faster. A latency of 499,999,999 makes 999,999,999 ticks and wins
    // by one; 500,000,000 gives the same time as going on alone, and there is no split.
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
    // Pairs of start and exclusive end. Each start equals the end before it, so the ranges have
    // neither gap nor overlap, and the last one takes the 3 bytes left over.
    const uint64_t expected[4][2] = {{0, 25000}, {25000, 50000}, {50000, 75000}, {75000, 100003}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ranges[i].start, expected[i][0]);
        EXPECT_EQ(ranges[i].end, expected[i][1]);
    }
    // 7 divided by 2 is 3, so the halves are 0 to 3 and 3 to 7.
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

// The slash after the host is dropped, query and fragment are cut off and escapes stay as they
// are. An address without a scheme gives an empty path, not its folder part.
INSTANTIATE_TEST_SUITE_P(Table, CUrlPath,
    ::testing::Values(SUrlPathCase{"http://h/d/f.txt?x=1", "d/f.txt"}, SUrlPathCase{"http://h/", ""},
        SUrlPathCase{"http://h", ""}, SUrlPathCase{"h/d/f", ""}, SUrlPathCase{"https://h/a%20b#frag", "a%20b"}));

struct SSecondPathCase {
    const char* name;
    const char* url;   // path and query asked
    const char* route; // the path the server sees, unescaped
    const char* contentType; // null: none sent
    const char* name2; // the second path
};

class CServerFileName : public CFileDownloaderTest, public ::testing::WithParamInterface<SSecondPathCase> {};

TEST_P(CServerFileName, ComesFromThePathAndTheMediaType)
{
    const SSecondPathCase& param = GetParam();
    const std::string body = Payload(100);
    const std::string type = param.contentType ? param.contentType : "";
    m_Server.Handle(param.route, [body, type](const httplib::Request&, httplib::Response& response) {
        if (!type.empty())
            response.set_header("Content-Type", type);
        // Assigned directly and not through set_content, which would set a media type of its own.
        response.body = body;
    });
    const auto file = Download(param.url, 1);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(file->GetSecondPath().GetUtf8String(), param.name2);
    EXPECT_EQ(Target(), body);
}

// An extension in the path wins over the media type: "f.txt" stays although "image/png" was sent.
// A type with parameters is not recognised and gives ".bin". Slashes become backslashes, and "%20"
// stays escaped even though the server sees a space.
INSTANTIATE_TEST_SUITE_P(Table, CServerFileName,
    ::testing::Values(SSecondPathCase{"FolderAndQuery", "/d/f.txt?x=1", "/d/f.txt", "image/png", "d\\f.txt"},
        SSecondPathCase{"HostOnly", "/", "/", "text/plain", "index.html"},
        SSecondPathCase{"PlainText", "/d/f", "/d/f", "text/plain", "d\\f.txt"},
        SSecondPathCase{"TypeWithParameters", "/f", "/f", "text/plain; charset=x", "f.bin"},
        SSecondPathCase{"NotUnescaped", "/a%20b", "/a b", "application/zip", "a%20b.zip"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SFileNameCase {
    const char* url;
    const char* contentType; // null: no such header
    const char* name;
};

class CServerFileNameOf : public ::testing::TestWithParam<SFileNameCase> {};

// The local server always sends a media type; the name without one is shown here.
TEST_P(CServerFileNameOf, TakesTheExtensionOfTheWholeType)
{
    netlib::HttpHeaders headers;
    // For null the header is left out altogether, which is a different case from the empty value
    // also listed below.
    if (GetParam().contentType)
        headers["content-type"] = GetParam().contentType;
    EXPECT_EQ(GetServerFileName(GetParam().url, headers).GetUtf8String(), GetParam().name);
}

// The type is compared with its case, so "Text/Plain" gives ".bin". A slash at the end is dropped
// before the extension is added, and the dot in the folder "d.x" is not taken for the file's
// extension.
INSTANTIATE_TEST_SUITE_P(Table, CServerFileNameOf,
    ::testing::Values(SFileNameCase{"http://h/f", nullptr, "f.bin"}, SFileNameCase{"http://h/f", "image/png", "f.png"},
        SFileNameCase{"http://h/f", "Text/Plain", "f.bin"}, SFileNameCase{"http://h/f", "", "f.bin"},
        SFileNameCase{"http://h/a/b/", "text/html", "a\\b.html"}, SFileNameCase{"http://h", "text/html", "index.html"},
        SFileNameCase{"http://h/f.tar.gz", "text/plain", "f.tar.gz"}, SFileNameCase{"http://h/d.x/f", "text/plain", "d.x\\f.txt"}));

// How a download runs in the state table below.
enum class EFlow {
    kStream,          // no ranges, throttled
    kBlocks,          // ranges, throttled
    kConfirmed,       // ranges, confirmation set, its HEAD answered late
    kNotFound,        // 404
    kStaleState,      // a resume state of another length
    kCompleteState,   // a resume state of the whole file
    kTenErrors,       // every request cut at once
    kWriteFailure,    // the target opens for reading only
    kCancel,          // cancelled while data flows
    kRestart,         // restarted once complete
};

struct STransitionCase {
    const char* name;
    EFlow flow;
    std::vector<int> downloadStates; // as the download's state callback saw them
    int whileRunning;                // the downloader's state once the answer is taken; -1: not looked at
    int last;                        // the downloader's final state
};

class CStateTransitions : public CFileDownloaderTest, public ::testing::WithParamInterface<STransitionCase> {};

TEST_P(CStateTransitions, FollowTheTable)
{
    const STransitionCase& param = GetParam();
    const std::string body = Payload(200000);
    FileRoute route{body};
    bool whole = true; // the target ends as the served file
    // The flows looked at while running are held after their first pieces until then, and
    // a confirmation's HEAD until the confirming state is seen.
    const auto pieces = std::make_shared<CHold>();
    const auto head = std::make_shared<CHold>();
    // The guards are made before anything can end the test early, so no server thread stays in a
    // hold when an assertion fails.
    const CHold::COpenAtExit releasePieces(*pieces);
    const CHold::COpenAtExit releaseHead(*head);
    // Only the flows that are looked at while running are held; the others must run to their end
    // with nobody to open the hold.
    if (param.whileRunning >= 0)
        HoldAfterFirstPiece(route, pieces);
    switch (param.flow) {
    case EFlow::kStream:
        route.acceptRanges = false;
        route.honourRanges = false;
        break;
    case EFlow::kConfirmed:
        route.beforeHead = [head] { head->Wait(); };
        break;
    case EFlow::kStaleState:
        m_Tree.File("target", std::string(300000, '\0'));
        // Written for 300000 bytes while the server has 200000. The downloader finds out from the
        // first answer and has to start a second time.
        m_Tree.File("target.fdstate", "{\"version\":1,\"length\":300000,\"written\":1000,\"url\":\"" + m_Server.Url("/f")
            + "\",\"blocks\":[{\"cur_pos\":1000,\"end_pos\":300000}]}");
        break;
    case EFlow::kCompleteState:
        m_Tree.File("target", body);
        // As many bytes written as the length and no block left open: there is nothing to ask for.
        m_Tree.File("target.fdstate", "{\"version\":1,\"length\":200000,\"written\":200000,\"url\":\"" + m_Server.Url("/f")
            + "\",\"blocks\":[]}");
        break;
    case EFlow::kTenErrors:
        // Ten cuts without a byte in between reach the error limit before anything is stored.
        route.cutAfter = 0;
        route.cutRequests = 10;
        whole = false;
        break;
    case EFlow::kWriteFailure:
        // The open is granted for reading only, so the download gets as far as downloading and
        // fails at the first write.
        m_Files->readOnly = true;
        whole = false;
        break;
    case EFlow::kCancel:
        whole = false;
        break;
    // Blocks, not found and restart need no change to the route here. The 404 is set up below with
    // a script in place of the file.
    default:
        break;
    }
    if (param.flow == EFlow::kNotFound) {
        netlib::testing::RouteScript script;
        script.status = 404;
        m_Server.Script("/f", script);
        whole = false;
    } else {
        m_Server.ServeFile("/f", route);
    }

    auto file = MakeFile("/f");
    // In place before the start, since the whole list of states is compared at the end and a
    // missed first report would fail it.
    const CStateWatch watch(*file);
    m_Downloader = Start(file, 4, param.flow == EFlow::kConfirmed);
    if (param.whileRunning >= 0) {
        ASSERT_TRUE(watch.WaitFor(kDownloadingDownloadState)) << "no answer taken";
        // The answers are still held after their first pieces, so the downloader cannot have moved
        // on to its next state.
        EXPECT_EQ(m_Downloader->GetState(), param.whileRunning);
        // Cancelled before the pieces are let go; otherwise the download might complete first.
        if (param.flow == EFlow::kCancel)
            m_Downloader->Cancel(false);
        pieces->Open();
    }
    if (param.flow == EFlow::kConfirmed) {
        // The confirmation is asked only once everything is written, and it ends the download.
        ASSERT_TRUE(head->WaitForArrival()) << "no confirmation asked";
        EXPECT_EQ(m_Downloader->GetState(), FileDownloader::kConfirmingState);
        // Confirming is known to the downloader alone: the download's own state stays at
        // downloading until the confirmation is answered.
        EXPECT_EQ(file->GetState(), kDownloadingDownloadState);
        head->Open();
    }
    EXPECT_TRUE(file->Wait(kLongWait));
    if (param.flow == EFlow::kRestart) {
        // Comes after the first end, because Restart refuses a running download. The same
        // downloader and the same watch go on, so both runs appear in one list.
        file->Restart();
        EXPECT_TRUE(file->Wait(kLongWait));
    }
    EXPECT_EQ(m_Downloader->GetState(), param.last);
    EXPECT_EQ(watch.States(), param.downloadStates);
    if (whole) {
        EXPECT_EQ(Sha1(Target()), Sha1(body));
    }
    if (param.flow == EFlow::kCompleteState) {
        // A state that is already complete is accepted without asking the server anything.
        EXPECT_TRUE(m_Server.Requests().empty());
    }
}

constexpr int kS = kStartedDownloadState;
constexpr int kD = kDownloadingDownloadState;
constexpr int kC = kCompletedDownloadState;
constexpr int kF = kFailedDownloadState;
constexpr int kX = kCancelledDownloadState;

// The lists hold every report in order. A stale state reports started twice, once for the
// continued range and once for the new start. A complete state reports only the completion, with
// no started before it.
INSTANTIATE_TEST_SUITE_P(Table, CStateTransitions,
    ::testing::Values(STransitionCase{"StreamEnds", EFlow::kStream, {kS, kD, kC}, FileDownloader::kStreamState, FileDownloader::kCompletedState},
        STransitionCase{"BlocksEnd", EFlow::kBlocks, {kS, kD, kC}, FileDownloader::kBlocksState, FileDownloader::kCompletedState},
        STransitionCase{"ConfirmedBlocksEnd", EFlow::kConfirmed, {kS, kD, kC}, FileDownloader::kBlocksState, FileDownloader::kCompletedState},
        STransitionCase{"AnswerRefused", EFlow::kNotFound, {kS, kF}, -1, FileDownloader::kStoppedState},
        STransitionCase{"StaleStateStartsAgain", EFlow::kStaleState, {kS, kS, kD, kC}, -1, FileDownloader::kCompletedState},
        STransitionCase{"CompleteStateCompletes", EFlow::kCompleteState, {kC}, -1, FileDownloader::kCompletedState},
        STransitionCase{"TenthErrorStops", EFlow::kTenErrors, {kS, kF}, -1, FileDownloader::kStoppedState},
        STransitionCase{"WriteFailureStops", EFlow::kWriteFailure, {kS, kD, kF}, -1, FileDownloader::kStoppedState},
        STransitionCase{"CancelStops", EFlow::kCancel, {kS, kD, kX}, FileDownloader::kBlocksState, FileDownloader::kStoppedState},
        STransitionCase{"RestartStartsAgain", EFlow::kRestart, {kS, kD, kC, kS, kD, kC}, -1, FileDownloader::kCompletedState}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CFileDownloaderTest, ProgressNeverPassesTheLengthAndEndsAtIt)
{
    const std::string body = Payload(600000);
    FileRoute route{body};
    route.bytesPerSecond = 1500000;
    route.cutAfter = 40000;
    route.cutRequests = 6;
    auto file = MakeFile("/f");
    // The progress is looked at while the data flows: before each piece the server sends.
    struct SSamples {
        // Counted on the server's threads and read on the test's, hence atomics held through a
        // shared pointer.
        std::atomic<size_t> taken{0};
        std::atomic<size_t> over{0};
    };
    const auto samples = std::make_shared<SSamples>();
    // Weak, since the route keeps this callback for as long as the server lives; a strong pointer
    // would keep the download alive with it.
    route.beforePiece = [samples, watched = std::weak_ptr<DownloadingFile>(file)](size_t, size_t, size_t) {
        const auto download = watched.lock();
        if (!download)
            return;
        const DownloadProgress progress = download->GetProgress();
        ++samples->taken;
        // A total of 0 means that the length is not known yet, and there is nothing to compare
        // with.
        if (progress.total != 0 && progress.downloaded > progress.total)
            ++samples->over;
    };
    m_Server.ServeFile("/f", route);
    m_Downloader = Start(file, 4);
    ASSERT_TRUE(file->Wait(kLongWait));
    // Makes sure that samples were taken at all; without any, finding none over the length would
    // prove nothing.
    EXPECT_GT(samples->taken.load(), 0u);
    EXPECT_EQ(samples->over.load(), 0u);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    // Six answers are cut and parts of the file asked for again, yet no byte may be counted twice:
    // the sum ends at exactly the length.
    EXPECT_EQ(file->GetProgress().downloaded, body.size());
    EXPECT_EQ(file->GetProgress().total, body.size());
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    EXPECT_THAT(m_Log.Texts(), ::testing::Not(::testing::Contains(HasSubstr("Written more than actual length"))));
}

struct SChunkCase {
    const char* name;
    std::vector<uint32_t> sizes; // handed to the main block one after the other
    bool accepted;               // every chunk taken
};

class CLargeChunk : public CFileDownloaderTest, public ::testing::WithParamInterface<SChunkCase> {};

// Chunks larger than the HTTP layer's own are handed to the running stream's data
// callback directly, while the server holds back the rest of its body.
TEST_P(CLargeChunk, IsStoredAfterTheBufferIsWrittenOrFailsTheDownload)
{
    m_Server.Handle("/f", [this](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
            // One byte is enough for the answer to start. The body is sent in chunks and so
            // without a length, which makes the download a stream.
            if (offset == 0)
                return sink.write("x", 1);
            // Ended early when the server stops: the rest never comes while the test runs.
            if (!m_Server.Pause(60000ms))
                return false;
            sink.done();
            return true;
        });
    });
    auto file = MakeFile("/f");
    const CStateWatch watch(*file);
    m_Downloader = Start(file, 1);
    ASSERT_TRUE(watch.WaitFor(kDownloadingDownloadState)) << "no answer taken";
    ASSERT_EQ(m_Downloader->GetState(), FileDownloader::kStreamState);
    // A copy of the shared pointer keeps the operation alive, and with it the request whose
    // callback is called below.
    const std::shared_ptr<netlib::IHttpOperation> operation = m_Downloader->GetBlocks().at(FileDownloader::kMainBlockN).m_Operation;
    ASSERT_TRUE(operation);
    const netlib::HttpRequest& request = operation->GetRequest();
    // The server's "x" comes on the HTTP thread once the answer is taken, so it may land
    // between any two of the test's chunks, or not before the cancel, after which nothing is
    // taken: the target is the chunks in order, with the "x" at one of their ends or none.
    std::string sent;
    // The positions where the "x" may have landed: before the first chunk and after each one. For
    // 10000 and 75000 bytes these are 0, 10000 and 85000.
    std::vector<size_t> ends{0};
    bool accepted = true;
    for (const uint32_t size : GetParam().sizes) {
        // The seed grows with the bytes sent, 1 and then 10001, so the chunks differ and a swapped
        // order would show.
        const std::string chunk = Payload(size, static_cast<uint32_t>(sent.size() + 1));
        // The callback stands first so that it is called for every chunk, even after one was
        // refused.
        accepted = request.dataCallback(chunk.data(), size) && accepted;
        sent += chunk;
        ends.push_back(sent.size());
    }
    EXPECT_EQ(accepted, GetParam().accepted);
    const Block& block = m_Downloader->GetBlocks().at(FileDownloader::kMainBlockN);
    // Whether the chunks were taken or refused, the fill must stay within the buffer.
    EXPECT_LE(block.m_BufferFill, block.m_Buffer.size());
    if (GetParam().accepted) {
        // Cancelling also writes out what is still in the buffer; only then can the target be
        // compared with everything sent.
        m_Downloader->Cancel(false);
        const std::string target = Target();
        EXPECT_TRUE(target == sent || std::any_of(ends.begin(), ends.end(), [&](size_t end) {
            return target == sent.substr(0, end) + "x" + sent.substr(end);
        }))
            << "the target is not the chunks in order: " << target.size() << " of " << sent.size() << " bytes";
    } else {
        EXPECT_EQ(file->GetState(), kFailedDownloadState);
        EXPECT_EQ(file->GetError(), kFileDownloadError);
        EXPECT_THAT(m_Log.Texts(), ::testing::Contains(HasSubstr("Chunk does not fit the block's buffer. Canceling download")));
    }
}

// In the first case both chunks must be taken, with the buffer written out to make room for the
// second. The other case is one chunk larger than the whole buffer, so writing out first would not
// help, and the download has to fail.
INSTANTIATE_TEST_SUITE_P(Table, CLargeChunk,
    ::testing::Values(SChunkCase{"FitsOnceWritten", {10000, 75000}, true},
        SChunkCase{"LargerThanTheBuffer", {Block::kBufferSize + Block::kMaxChunkSize + 1}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitChoice, TakesTheLargestRemainingAndTheLowerNumberOnEqualOnes)
{
    using Candidates = std::vector<SSplitCandidate>;
    const struct {
        Candidates candidates;
        // Blocks are named by their number and not by their place in the list. In the last case 5
        // and 2 are equal at 90000 and 2 is chosen, although 5 comes first.
        int chosen; // -1: none
    } cases[] = {
        {{}, -1},
        {{{3, 40000}}, 3},
        {{{1, 40000}, {2, 90000}, {3, 50000}}, 2},
        {{{1, 90000}, {2, 90000}}, 1},
        {{{5, 90000}, {2, 90000}, {4, 10000}}, 2},
    };
    for (const auto& test : cases) {
        const SSplitCandidate* chosen = ChooseBlockToSplit(test.candidates);
        // An empty list gives a null pointer, which a caller has to check before using the result.
        if (test.chosen < 0) {
            EXPECT_EQ(chosen, nullptr);
        } else {
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen->number, static_cast<uint32_t>(test.chosen));
        }
    }
}

// The split ranges of a download of 400,000 bytes in four blocks: the ranges asked to the
// end that do not start at the last quarter.
std::vector<uint64_t> SplitStarts(const std::set<std::string>& ranges)
{
    std::vector<uint64_t> starts;
    for (const std::string& range : ranges) {
        uint64_t start = 0;
        uint64_t end = 0;
        // Both numbers must be read, so the empty text of an unranged request is passed over. The
        // quarter's own request, "bytes=300000-399999", is left out by its start;
        // "bytes=350000-399999" gives 350000.
        if (std::sscanf(range.c_str(), "bytes=%" SCNu64 "-%" SCNu64, &start, &end) == 2 && end == 399999 && start != 300000)
            starts.push_back(start);
    }
    return starts;
}

// Half of at least 32,768 bytes left past a position of at least 300,000.
void ExpectUpperHalfOfTheLastQuarter(const std::vector<uint64_t>& splitStarts)
{
    for (const uint64_t start : splitStarts) {
        // A block at position p is split at p plus half of 400000 - p. The earliest position,
        // 300000, gives 350000. The latest still leaves 32768 bytes, of which the upper half
        // starts 16384 before the end, at 383616.
        EXPECT_GE(start, 350000u);
        EXPECT_LE(start, 400000u - 16384u);
    }
}

// Measures the block of the last quarter (from 300,000, before any split of it) at
// 40,000 B/s and every other at 1,000,000, each with half a second to its first byte:
// the last quarter is worth splitting while 32,768 bytes of it are left, a fast block
// never is.
class CSteadyReadingsDownloader final : public FileDownloader {
public:
    using FileDownloader::FileDownloader;

protected:
    SBlockReading ReadBlock(uint32_t, const Block& block) const override
    {
        // The split-off part starts at 350000 or later, so it reads as fast and just what is left
        // of the original quarter as slow.
        const bool slow = block.m_StartPos >= 300000 && block.m_StartPos < 350000;
        // Speed in bytes per second, then the latency in ticks of 100 ns: 5,000,000 is half a
        // second. A fast block needs at most 0.1 s for its 100000 bytes, less than that latency
        // alone, so splitting it cannot pay.
        return {slow ? 40000.0f : 1000000.0f, 5000000};
    }
};

// A block that ends takes over the upper half of what the slow one still lacks. The
// speeds are set, not measured, and the slow block is held by the server, so the verdict
// is the same on any machine.
TEST_F(CFileDownloaderTest, SlowBlockIsSplitAtHalfOfItsRest)
{
    const std::string body = Payload(400000);
    // The last quarter is held after its first piece, its rest unwritten, until the split's
    // request is answered: it is still running when a fast block ends.
    const auto hold = std::make_shared<CHold>();
    const CHold::COpenAtExit release(*hold);
    FileRoute route{body};
    route.beforePiece = [hold](size_t first, size_t offset, size_t) {
        // A request that starts at 350000 or later can only come from the split, and its first
        // piece opens the hold for the slow quarter. Until then that quarter waits after its first
        // piece, so enough of it is left to be worth splitting.
        if (first >= 350000)
            hold->Open();
        else if (first >= 300000 && offset > 0)
            hold->Wait();
    };
    m_Server.ServeFile("/f", route);
    auto file = MakeFile("/f");
    m_Downloader = Start(file, 4, false, std::make_shared<CSteadyReadingsDownloader>(netlib::PoolNumberOf(this)));
    ASSERT_TRUE(file->Wait(kLongWait));
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    const std::vector<uint64_t> splitStarts = SplitStarts(RangesSeen("/f"));
    // Exactly one split is expected. Here the set readings make it certain, unlike in the test
    // below.
    ASSERT_EQ(splitStarts.size(), 1u);
    ExpectUpperHalfOfTheLastQuarter(splitStarts);
}

// The same with the real readings of blocks paced by the server at 250,000 and
// 40,000 B/s: whether a split comes depends on the machine's speed, where it starts does not.
TEST_F(CFileDownloaderTest, MeasuredSpeedsSplitOnlyTheUpperHalfOfARest)
{
    const std::string body = Payload(400000);
    FileRoute route{body};
    route.bytesPerSecond = 250000;
    // From byte 300000 on, the server sends at 40000 bytes per second; this is the range of the
    // fourth block.
    route.bytesPerSecondFrom = {{300000, 40000}};
    m_Server.ServeFile("/f", route);
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    // Passes with an empty list too: a run without a split is no failure here, only a split at a
    // wrong position is.
    ExpectUpperHalfOfTheLastQuarter(SplitStarts(RangesSeen("/f")));
}

struct SFileRefusalCase {
    const char* name;
    bool ranges;
    bool failAllocate;
    const char* first; // the level-4 record before "Can't open file. Canceling download" (2)
};

class CTargetNotOpened : public CFileDownloaderTest, public ::testing::WithParamInterface<SFileRefusalCase> {};

TEST_P(CTargetNotOpened, StopsWithAFileErrorAndItsTwoRecords)
{
    FileRoute route{Payload(50000)};
    route.acceptRanges = GetParam().ranges;
    route.honourRanges = GetParam().ranges;
    m_Server.ServeFile("/f", route);
    m_Files->failAllocate = GetParam().failAllocate;
    // Exactly one of the two refusals is active, so each case reaches its own first record.
    m_Files->failOpen = !GetParam().failAllocate;
    const gemk::testing::CLogCapture capture(kAllLevels);
    const auto file = Download("/f", 4);
    EXPECT_EQ(file->GetState(), kFailedDownloadState);
    EXPECT_EQ(file->GetError(), kFileDownloadError);
    std::vector<std::pair<uint32_t, std::string>> records;
    for (const auto& record : capture.Records()) {
        // Keeps the records that begin with "Can't " and cuts them before the URL, so that level,
        // text and order can be compared as a whole.
        if (record.text.find("Can't ") == 0)
            records.emplace_back(record.level, record.text.substr(0, record.text.find(" url:")));
    }
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {gemk::log::Warning, GetParam().first}, {gemk::log::Error, "Can't open file. Canceling download"}};
    EXPECT_EQ(records, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CTargetNotOpened,
    ::testing::Values(SFileRefusalCase{"OpenForStream", false, false, "Can't open file for writing. Cancelling download"},
        SFileRefusalCase{"OpenForBlocks", true, false, "Can't open file for writing. Cancelling download"},
        SFileRefusalCase{"Presize", true, true, "Can't allocate file. Cancelling download"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SExistingTargetCase {
    const char* name;
    bool rightSize;
};

class CExistingTarget : public CFileDownloaderTest, public ::testing::WithParamInterface<SExistingTargetCase> {};

// A target of the served size is trusted as it is (only its first byte is asked); one of
// another size is sized to the length before blocks write into it.
TEST_P(CExistingTarget, IsKeptAtTheRightSizeAndResizedOtherwise)
{
    const std::string body = Payload(100000);
    // The right-sized target begins with the served file's first byte and is "x" otherwise. If it
    // is unchanged at the end, the rest was neither compared nor fetched, and size alone decided.
    const std::string old = GetParam().rightSize ? body.substr(0, 1) + std::string(body.size() - 1, 'x') : std::string(200000, 'x');
    m_Tree.File("target", old);
    m_Server.ServeFile("/f", FileRoute{body});
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    if (GetParam().rightSize) {
        // Nothing is allocated for a target that is kept, so its content cannot be lost that way.
        EXPECT_EQ(m_Files->allocations.load(), 0);
        EXPECT_EQ(Target(), old);
    } else {
        // One allocation sets the length for all four blocks; it is not repeated for each of them.
        EXPECT_EQ(m_Files->allocations.load(), 1);
        EXPECT_EQ(m_Files->allocatedSize.load(), body.size());
        EXPECT_EQ(Sha1(Target()), Sha1(body));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CExistingTarget,
    ::testing::Values(SExistingTargetCase{"RightSize", true}, SExistingTargetCase{"OtherSize", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SUnknownLengthCase {
    const char* name;
    uint64_t freeSpace;
    bool completes;
};

class CUnknownLengthStream : public CFileDownloaderTest, public ::testing::WithParamInterface<SUnknownLengthCase> {};

// 13 chunks of 16,384 bytes without a length: at most the free space seen at the first
// answer is written.
TEST_P(CUnknownLengthStream, IsBoundByTheFreeSpace)
{
    netlib::testing::RouteScript script;
    // The body is sent piece by piece without a length, so the space cannot be checked against a
    // length beforehand and has to be watched while writing.
    script.dripChunks = 13;
    script.dripChunk = Payload(16384);
    script.dripInterval = 1ms;
    m_Server.Script("/f", script);
    m_Files->freeSpace = GetParam().freeSpace;
    const auto file = Download("/f", 1);
    if (GetParam().completes) {
        ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
        std::string whole;
        for (int i = 0; i < 13; ++i)
            whole += script.dripChunk;
        EXPECT_EQ(Target(), whole);
    } else {
        EXPECT_EQ(file->GetState(), kFailedDownloadState);
        EXPECT_EQ(file->GetError(), kDiskSpaceDownloadError);
        // An upper bound and not an exact size. Three chunks make 49152 bytes and fit into 50000,
        // the fourth would make 65536.
        EXPECT_LE(Target().size(), GetParam().freeSpace);
        EXPECT_THAT(m_Log.Texts(), ::testing::Contains(HasSubstr("Not enough free space. Canceling download")));
    }
}

// 13 times 16384 is 212992, exactly the length of the stream: using up the space to its last byte
// still completes.
INSTANTIATE_TEST_SUITE_P(Table, CUnknownLengthStream,
    ::testing::Values(SUnknownLengthCase{"WithinTheSpace", 13 * 16384, true}, SUnknownLengthCase{"PastTheSpace", 50000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileDownloaderBlocks, CountIsBounded)
{
    const auto downloader = std::make_shared<FileDownloader>(1);
    // Values outside the range are moved to its nearest end and not refused: 0 becomes 1, and
    // 100000 becomes kMaxBlocksCount.
    downloader->SetMaxBlocks(0);
    EXPECT_EQ(downloader->GetMaxBlocks(), 1u);
    downloader->SetMaxBlocks(kMaxBlocksCount);
    EXPECT_EQ(downloader->GetMaxBlocks(), kMaxBlocksCount);
    downloader->SetMaxBlocks(100000);
    EXPECT_EQ(downloader->GetMaxBlocks(), kMaxBlocksCount);
}

// Ranged answers that end cleanly before their range's end: each block asks for the rest.
TEST_F(CFileDownloaderTest, BlocksEndingShortAreAskedForTheRest)
{
    const std::string body = Payload(100000);
    FileRoute route{body};
    // Three answers end after 5000 bytes without a broken connection, so the downloader can only
    // tell from the missing bytes that a block is not done.
    route.shortAfter = 5000;
    route.shortRequests = 3;
    m_Server.ServeFile("/f", route);
    const auto file = Download("/f", 4);
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    // Four requests for the blocks and at least one more for each of the three short answers.
    EXPECT_GE(m_Server.RequestsTo("/f").size(), 7u);
}

// A download handed back for a fresh start never resumes: target and state are deleted.
TEST_F(CFileDownloaderTest, FreshStartIgnoresTheSavedState)
{
    const std::string body = Payload(100000);
    // Zeros of the right size: the digest can match only if the first half, which the state calls
    // written, is fetched again.
    m_Tree.File("target", std::string(body.size(), '\0'));
    m_Tree.File("target.fdstate", "{\"version\":1,\"length\":100000,\"written\":50000,\"url\":\"" + m_Server.Url("/f")
        + "\",\"blocks\":[{\"cur_pos\":50000,\"end_pos\":100000}]}");
    m_Server.ServeFile("/f", FileRoute{body});
    auto file = MakeFile("/f");
    // Set up by hand because Start() would call StartDownload, which takes up the saved state.
    m_Downloader = std::make_shared<FileDownloader>(netlib::PoolNumberOf(this));
    m_Downloader->SetMaxBlocks(4);
    file->SetFileDownloader(m_Downloader);
    m_Downloader->StartFreshDownload(file);
    ASSERT_TRUE(file->Wait(kLongWait));
    ASSERT_EQ(file->GetState(), kCompletedDownloadState) << file->GetError();
    EXPECT_EQ(Sha1(Target()), Sha1(body));
    const auto requests = m_Server.RequestsTo("/f");
    ASSERT_FALSE(requests.empty());
    // Without a range at all: neither the state's rest, 50000 to 99999, nor the one-byte check of
    // an existing target is asked.
    EXPECT_FALSE(requests[0].HasHeader("Range"));
}

struct SRedirectCase {
    const char* base;
    const char* location;
    const char* resolved; // "": refused
};

class CRedirectTarget : public ::testing::TestWithParam<SRedirectCase> {};

TEST_P(CRedirectTarget, IsResolvedAndLimitedToHttp)
{
    EXPECT_EQ(ResolveRedirect(GetParam().base, GetParam().location), GetParam().resolved);
}

// A location is resolved against the address that sent it: "../c" climbs one folder, "?r" replaces
// just the query, "c" keeps host and port, and "//x/y" takes over the scheme. A target that is
// neither http nor https gives an empty text, which stands for a refusal.
INSTANTIATE_TEST_SUITE_P(Table, CRedirectTarget,
    ::testing::Values(SRedirectCase{"http://h/a/b", "../c", "http://h/c"}, SRedirectCase{"http://h/a/b", "/g?x=1", "http://h/g?x=1"},
        SRedirectCase{"http://h/a/b?q", "?r", "http://h/a/b?r"}, SRedirectCase{"https://h:8443/a", "c", "https://h:8443/c"},
        SRedirectCase{"http://h/a", "https://x/y", "https://x/y"}, SRedirectCase{"http://h/a", "//x/y", "http://x/y"},
        SRedirectCase{"http://h/a", "ftp://x/y", ""}, SRedirectCase{"http://h/a", "file:///etc/passwd", ""},
        SRedirectCase{"https://h/a", "javascript:alert(1)", ""}));

} // namespace
} // namespace filedownloader
