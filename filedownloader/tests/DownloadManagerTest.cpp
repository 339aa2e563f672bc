/*
 * Runs DownloadManager against a local HTTP server and checks what a caller can see: states,
 * callbacks, log records, files on disk and the requests that reached the server. The fixture
 * joins the server, a temporary folder tree and a recorder that keeps the callback history of each
 * file. Gated routes hold an answer back, so that a download stays running while a test looks at
 * the ones waiting behind it. Most tests therefore queue, wait for a request to arrive, check the
 * standstill, open the gate and then wait for the end. Tables of cases cover refusals, defaults,
 * endings, failures and restarts, and the last tests run several downloads together.
 */
#include "filedownloader/src/DownloadManager.h"

#include "filedownloader/src/DownloadingFile.h"
#include "filedownloader/tests/DownloadTestSupport.h"
#include "gemkplatform/testing/ScopedGemk.h"
#include "gemkplatform/tests/support/LogCapture.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "netlib/testing/LocalHttpServer.h"
#include "platform/os/ThreadPriority.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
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
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Bounds waits that would otherwise hang a broken run. They return as soon as their condition
// holds, so the length costs a passing run nothing.
constexpr std::chrono::milliseconds kHangGuard = 20s;

// One call of a caller's callback.
struct SCall {
    int state = -1;
    int error = -1;
    std::thread::id thread;
    bool insideQueue = false; // made while the test thread was inside QueueDownload
};

// Records the calls of the callbacks it hands out, and waits for them; safe from any thread.
class CRecorder {
public:
    // The returned function keeps a bare pointer to the recorder, so the recorder must outlive the
    // calls. The tests hold their queue in a local variable, which goes before the fixture's
    // members do.
    IDownloadManager::Callback Callback()
    {
        return [this](const std::shared_ptr<IDownloadingFile>& file) {
            {
                const std::lock_guard<std::mutex> lock(m_Mutex);
                // State and error are read at the moment of the call, so the history stays true
                // after the file has moved on. The values follow the order of SCall's fields.
                m_Calls[file.get()].push_back(SCall{file->GetState(), file->GetError(), std::this_thread::get_id(), m_Inside});
            }
            m_Called.notify_all();
        };
    }

    // Waits until the file's callback has been called with `state`, 20 s at most.
    bool WaitForState(const std::shared_ptr<IDownloadingFile>& file, int state) const
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The condition looks through the whole history and not just at the last call, so a state
        // that the file has already passed through also ends the wait.
        return m_Called.wait_for(lock, kHangGuard, [&] {
            const auto found = m_Calls.find(file.get());
            return found != m_Calls.end()
                && std::any_of(found->second.begin(), found->second.end(), [state](const SCall& call) { return call.state == state; });
        });
    }

    // Queues with the flag for calls made inside it.
    std::shared_ptr<IDownloadingFile> Queue(IDownloadManager& queue, const DownloadRequest& request)
    {
        // The flag covers a span of time, not a thread: a call that a worker makes meanwhile is
        // marked as inside too. The recorded thread id is what tells the two apart.
        m_Inside = true;
        auto file = queue.QueueDownload(request, Callback());
        m_Inside = false;
        return file;
    }

    // Gives a copy, so the caller can go through it while a worker adds more calls. A file without
    // calls gives an empty list.
    std::vector<SCall> Calls(const std::shared_ptr<IDownloadingFile>& file) const
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        const auto found = m_Calls.find(file.get());
        return found == m_Calls.end() ? std::vector<SCall>() : found->second;
    }

    // Takes no lock itself, because Calls takes it and a std::mutex must not be locked twice by
    // one thread.
    std::vector<int> States(const std::shared_ptr<IDownloadingFile>& file) const
    {
        std::vector<int> states;
        for (const SCall& call : Calls(file))
            states.push_back(call.state);
        return states;
    }

    // Counts over all files, for the case where a refusal leaves no file to ask about.
    size_t CallCount() const
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        size_t count = 0;
        for (const auto& entry : m_Calls)
            count += entry.second.size();
        return count;
    }

private:
    // Mutable, because the const readers have to lock it and wait on the condition.
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Called;
    // The key is only an address and does not keep the file alive. A test must hold its file as
    // long as it asks for its calls, or a later file could turn up at the same address.
    std::map<const IDownloadingFile*, std::vector<SCall>> m_Calls;
    // Atomic, because the test thread writes it without the lock while callbacks on workers may
    // read it.
    std::atomic<bool> m_Inside{false};
};

// A route whose answers are held until the gate opens (or the server stops).
using Gate = std::shared_ptr<std::atomic<bool>>;

class CDownloadManagerTest : public test::CLoggedTest {
protected:
    // A queue whose default folder is "dl" in the tree.
    std::shared_ptr<DownloadManager> MakeQueue(unsigned int limit = 0)
    {
        // A limit of 0 is not passed on; the queue then keeps the limit it was made with.
        auto queue = std::make_shared<DownloadManager>();
        if (limit != 0)
            queue->SetMaxActiveDownloads(limit);
        // SetTempDirectory takes a whole parameter set, so this also sets the other defaults, to
        // the values of a newly made DownloadParameters.
        DownloadParameters defaults;
        defaults.tempDirectory = Folder();
        queue->SetTempDirectory(defaults);
        return queue;
    }

    // Only names the folder. A test that needs files in it before the first download makes it with
    // m_Tree.Folder.
    Path Folder() const { return Path(m_Tree / "dl"); }

    // Leaves the request's own parameters untouched, so the target folder has to come from the
    // queue's defaults unless the test fills it in.
    DownloadRequest Request(const std::string& path) const
    {
        DownloadRequest request;
        request.url = m_Server.Url(path);
        return request;
    }

    // What was downloaded to the target of `file`.
    std::string Downloaded(const std::shared_ptr<IDownloadingFile>& file) const
    {
        // The path is relative to the tree and fixed to "dl", so this suits only downloads that
        // went to the default folder.
        return m_Tree.Read("dl/" + FileNameForUrl(file->GetRequest().url).GetUtf8String());
    }

    // The gate starts closed and, once opened, lets later requests to the same path straight
    // through. A status other than 200 is answered without a body.
    Gate ServeGated(const std::string& path, const std::string& body, int status = 200)
    {
        auto gate = std::make_shared<std::atomic<bool>>(false);
        // The gate is captured as a shared pointer, so the handler can still read it after the
        // test's own variable has gone.
        m_Server.Handle(path, [this, gate, body, status](const httplib::Request&, httplib::Response& response) {
            while (!*gate) {
                // The pause keeps the poll from spinning and also ends it when the server stops;
                // without that, a test that fails before opening its gate would leave the handler
                // waiting forever.
                if (!m_Server.Pause(2ms))
                    return;
            }
            response.status = status;
            if (status == 200)
                response.set_content(body, "application/octet-stream");
        });
        return gate;
    }

    // The count covers requests to all routes together, not to one path. The assertion ends only
    // this helper when it fails; the test body goes on after it.
    void WaitForArrivals(size_t count) { ASSERT_TRUE(m_Server.WaitForArrivals(count, kHangGuard)); }

    // Members are destroyed in reverse order: the recorder first, then the tree and the entry, and
    // the server last.
    netlib::testing::CLocalHttpServer m_Server;
    gemk::testing::CScopedGemk m_Entry;
    gemk::testing::CTempTree m_Tree;
    CRecorder m_Recorder;
};

// Refusals.

enum class Refusal { EmptyUrl, NoFolder, FolderBlocked };

// One way to make QueueDownload refuse, with the log record it must leave.
struct SRequestRefusalCase {
    const char* name;
    Refusal refusal;
    uint32_t level;
    const char* message;
    const char* param; // "" for none
};

class CRefusedRequest : public CDownloadManagerTest, public ::testing::WithParamInterface<SRequestRefusalCase> {};

// A refusal has to show in four ways: no file returned, a log record with the right level and
// parameter, no callback and no request to the server.
TEST_P(CRefusedRequest, GivesNothingAndLogsWhy)
{
    const SRequestRefusalCase& param = GetParam();
    m_Server.ServeFile("/f", FileRoute{"body"});
    // Not made with MakeQueue, which would set a default folder and so take away the reason for
    // the NoFolder refusal.
    auto queue = std::make_shared<DownloadManager>();
    DownloadRequest request = Request("/f");
    std::string expectedValue;
    switch (param.refusal) {
    case Refusal::EmptyUrl:
        request.url.clear();
        // The folder is given here so that the empty URL is the only thing wrong with the request.
        request.parameters.tempDirectory = Folder();
        break;
    case Refusal::NoFolder:
        expectedValue = request.url;
        break;
    case Refusal::FolderBlocked:
        // An ordinary file stands where a parent folder would be needed, so "file/sub" can't be
        // created whatever the rights of the user.
        m_Tree.File("file", "in the way");
        request.parameters.tempDirectory = Path(m_Tree / "file/sub");
        expectedValue = request.parameters.tempDirectory.GetAnsiString();
        break;
    }
    const gemk::testing::CLogCapture capture(kAllLevels);
    EXPECT_EQ(m_Recorder.Queue(*queue, request), nullptr);
    const auto records = capture.Records();
    // Looks for the message among the records instead of expecting it alone, since other code may
    // log in the same span.
    const auto found = std::find_if(records.begin(), records.end(),
        [&](const auto& record) { return record.text.find(param.message) != std::string::npos; });
    ASSERT_NE(found, records.end());
    EXPECT_EQ(found->level, param.level);
    // An empty parameter name skips this check; otherwise the record must carry exactly one
    // parameter, with this name and value.
    if (param.param[0] != '\0') {
        EXPECT_THAT(found->params, ElementsAre(std::make_pair(std::string(param.param), expectedValue)));
    }
    EXPECT_EQ(m_Recorder.CallCount(), 0u);
    EXPECT_TRUE(m_Server.Requests().empty());
}

// The name field becomes the end of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, CRefusedRequest,
    ::testing::Values(
        SRequestRefusalCase{"EmptyUrl", Refusal::EmptyUrl, 2, "Url is empty. Can't start download", ""},
        SRequestRefusalCase{"NoFolder", Refusal::NoFolder, 64, "Temp directory is not set. Can't start download", "request.url"},
        SRequestRefusalCase{"FolderBlocked", Refusal::FolderBlocked, 2, "Can't create temp directory for downloads",
            "request.parameters.tempDirectory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CDownloadManagerTest, MissingFolderIsMadeWithItsParentsBeforeTheDownloadIsQueued)
{
    m_Server.ServeFile("/f", FileRoute{"body"});
    auto queue = std::make_shared<DownloadManager>();
    DownloadRequest request = Request("/f");
    request.parameters.tempDirectory = Path(m_Tree / "a/b/c");
    const auto file = m_Recorder.Queue(*queue, request);
    ASSERT_NE(file, nullptr);
    // Checked before the wait, so the folders must already be there when QueueDownload returns.
    EXPECT_TRUE(m_Tree.IsFolder("a/b/c"));
    struct stat info {};
    // Looks at the topmost new folder, to show that the parents also get access for the owner
    // only. The mask drops the file type bits that st_mode holds besides the rights.
    ASSERT_EQ(::stat((m_Tree / "a").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_TRUE(file->Wait(kLongWait));
    EXPECT_EQ(m_Tree.Read("a/b/c/" + FileNameForUrl(request.url).GetUtf8String()), "body");
}

// Defaults.

struct SDefaultsCase {
    const char* name;
    DownloadParameters asked;    // the request's; its folder is always the default one
    DownloadParameters defaults; // the queue's; its folder is always "dl"
    DownloadParameters expected;
};

// Leaves the folder empty; the tests fill it in where they need one.
DownloadParameters Parameters(uint64_t timeout, int blocks, bool confirm)
{
    DownloadParameters parameters;
    parameters.connectTimeout = timeout;
    parameters.blocksCount = blocks;
    parameters.confirmCompletion = confirm;
    return parameters;
}

class CRequestDefaults : public CDownloadManagerTest, public ::testing::WithParamInterface<SDefaultsCase> {};

// A field counts as left out when it has its default value: timeout 0, one block, no confirmation.
// A request therefore can't insist on a single block when the queue's default is four.
TEST_P(CRequestDefaults, FillWhatTheRequestLeavesAtItsDefault)
{
    const SDefaultsCase& param = GetParam();
    m_Server.ServeFile("/f", FileRoute{Payload(1000)});
    auto queue = std::make_shared<DownloadManager>();
    DownloadParameters defaults = param.defaults;
    defaults.tempDirectory = Folder();
    queue->SetTempDirectory(defaults);
    DownloadRequest request = Request("/f");
    // Replaces the whole set, the folder included, so the folder checked below can only have come
    // from the queue's defaults.
    request.parameters = param.asked;
    const auto file = queue->QueueDownload(request, {});
    ASSERT_NE(file, nullptr);
    const DownloadParameters& got = file->GetRequest().parameters;
    EXPECT_EQ(got.tempDirectory, Folder());
    EXPECT_EQ(got.connectTimeout, param.expected.connectTimeout);
    EXPECT_EQ(got.blocksCount, param.expected.blocksCount);
    EXPECT_EQ(got.confirmCompletion, param.expected.confirmCompletion);
    ASSERT_TRUE(file->Wait(kLongWait));
    EXPECT_EQ(file->GetState(), kCompletedDownloadState);
}

// Each field is decided by itself. In TimeoutGiven the request's 7 stays, while its 1 block
// becomes 3 and its false becomes true. In ConfirmationGiven the queue's false does not switch off
// the request's true.
INSTANTIATE_TEST_SUITE_P(Table, CRequestDefaults,
    ::testing::Values(
        SDefaultsCase{"AllDefault", Parameters(0, 1, false), Parameters(50000000, 3, true), Parameters(50000000, 3, true)},
        SDefaultsCase{"TimeoutGiven", Parameters(7, 1, false), Parameters(50000000, 3, true), Parameters(7, 3, true)},
        SDefaultsCase{"OneBlockTakesFour", Parameters(0, 1, false), Parameters(0, 4, false), Parameters(0, 4, false)},
        SDefaultsCase{"BlocksGiven", Parameters(0, 2, false), Parameters(0, 4, false), Parameters(0, 2, false)},
        SDefaultsCase{"ConfirmationGiven", Parameters(0, 1, true), Parameters(0, 1, false), Parameters(0, 1, true)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CDownloadManagerTest, SetTempDirectoryReplacesAllFourDefaults)
{
    m_Server.ServeFile("/f", FileRoute{"body"});
    auto queue = std::make_shared<DownloadManager>();
    DownloadParameters first = Parameters(50000000, 4, true);
    first.tempDirectory = Path(m_Tree / "first");
    queue->SetTempDirectory(first);
    // These are the very values that count as left out in a request. Here they must still
    // overwrite 50000000, 4 and true, because setting defaults replaces them and does not merge.
    DownloadParameters second = Parameters(0, 1, false);
    second.tempDirectory = Folder();
    queue->SetTempDirectory(second);
    const auto file = queue->QueueDownload(Request("/f"), {});
    ASSERT_NE(file, nullptr);
    const DownloadParameters& got = file->GetRequest().parameters;
    EXPECT_EQ(got.tempDirectory, Folder());
    EXPECT_EQ(got.connectTimeout, 0u);
    EXPECT_EQ(got.blocksCount, 1);
    EXPECT_FALSE(got.confirmCompletion);
    // Setting a default folder does not create it; that waits until a download is queued for it.
    EXPECT_FALSE(m_Tree.Has("first"));
    ASSERT_TRUE(file->Wait(kLongWait));
}

// Names.

TEST_F(CDownloadManagerTest, FileNameIsTheLowerCaseSha1OfTheUrlText)
{
    auto queue = std::make_shared<DownloadManager>();
    // The text is hashed as it stands, so it needn't be a URL at all.
    const Path name = queue->GetFileNameForUrl("abc");
    // The published SHA-1 test vector of "abc".
    EXPECT_EQ(name.GetUtf8String(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_TRUE(name.GetExtension().IsEmpty());
    EXPECT_EQ(name.GetSlash(), '\\');
    EXPECT_EQ(FileNameForUrl("abc"), name);

    const std::string url = "http://127.0.0.1:8080/files/a.png";
    // SHA-1 gives 20 bytes, which makes 40 hexadecimal digits.
    const std::regex digits("[0-9a-f]{40}");
    const std::string named = queue->GetFileNameForUrl(url).GetUtf8String();
    EXPECT_TRUE(std::regex_match(named, digits)) << named;
    EXPECT_EQ(queue->GetFileNameForUrl(url).GetUtf8String(), named);
    // A query, a fragment, another letter case, another scheme or a trailing space must each
    // change the name: nothing in the URL is normalized before hashing.
    for (const std::string& other : {url + "?v=2", url + "#x", std::string("http://127.0.0.1:8080/files/A.png"),
             std::string("https://127.0.0.1:8080/files/a.png"), url + " "}) {
        EXPECT_NE(queue->GetFileNameForUrl(other).GetUtf8String(), named) << other;
    }
}

TEST_F(CDownloadManagerTest, TargetIsTheFolderJoinedWithTheName)
{
    m_Server.ServeFile("/f", FileRoute{"body"});
    auto queue = MakeQueue();
    // The server finds the route by its path alone, but the query is part of the text that names
    // the target.
    DownloadRequest request = Request("/f?query=1");
    const auto file = queue->QueueDownload(request, {});
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetTargetPath(), Folder() / FileNameForUrl(request.url).GetUtf8String());
    ASSERT_TRUE(file->Wait(kLongWait));
    EXPECT_EQ(Downloaded(file), "body");
}

// Limits.

enum class Ending { Served, NotFound, Cancelled };

// How the first download ends, and what its callback must have seen by then.
struct SEndingCase {
    const char* name;
    Ending ending;
    int state;
    std::vector<int> calls; // of the first download
};

class CLimitOne : public CDownloadManagerTest, public ::testing::WithParamInterface<SEndingCase> {};

// The queue's own limit, 1, is never set here.
TEST_P(CLimitOne, SecondStartsWhenTheFirstEnds)
{
    const SEndingCase& param = GetParam();
    // The gate holds the first download in the only place, so the second can be watched waiting.
    // The status matters only once the gate opens.
    const Gate gate = ServeGated("/a", "first", param.ending == Ending::NotFound ? 404 : 200);
    const std::string second = Payload(3000);
    m_Server.ServeFile("/b", FileRoute{second});
    auto queue = MakeQueue();
    const auto a = m_Recorder.Queue(*queue, Request("/a"));
    const auto b = m_Recorder.Queue(*queue, Request("/b"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Without this wait, the empty request list of "/b" might only mean that nothing had been sent
    // yet.
    WaitForArrivals(1);
    EXPECT_EQ(b->GetState(), kQueuedDownloadState);
    EXPECT_TRUE(m_Server.RequestsTo("/b").empty());
    // A cancelled download leaves its gate closed, so the second one must start although the
    // server has not answered the first.
    if (param.ending == Ending::Cancelled)
        a->Cancel(false);
    else
        *gate = true;
    ASSERT_TRUE(b->Wait(kLongWait));
    EXPECT_EQ(b->GetState(), kCompletedDownloadState);
    EXPECT_EQ(Downloaded(b), second);
    // Needs no wait of its own: with a limit of one, the second could not have run before the
    // first had ended.
    EXPECT_EQ(a->GetState(), param.state);
    EXPECT_EQ(m_Recorder.States(a), param.calls);
    const auto requests = m_Server.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/a");
    EXPECT_EQ(requests[1].target, "/b");
    // In the cancelled case the first answer is still held back when the second request arrives,
    // so the two times say nothing about order there.
    if (param.ending != Ending::Cancelled) {
        EXPECT_LE(requests[0].answered, requests[1].arrived);
    }
    *gate = true;
}

// 1 is the start, 3 completion and 4 failure. A 404 goes from 1 to 4 without a 2. Cancelling makes
// no call, so that list stops at the start.
INSTANTIATE_TEST_SUITE_P(Table, CLimitOne,
    ::testing::Values(
        SEndingCase{"Served", Ending::Served, kCompletedDownloadState, {1, 2, 3}},
        SEndingCase{"NotFound", Ending::NotFound, kFailedDownloadState, {1, 4}},
        SEndingCase{"Cancelled", Ending::Cancelled, kCancelledDownloadState, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CDownloadManagerTest, SeventeenthWaitsUntilOneOfSixteenFinishesAndStartsOnThatThread)
{
    constexpr size_t kRunning = 16;
    std::vector<Gate> gates;
    std::vector<std::shared_ptr<IDownloadingFile>> files;
    auto queue = MakeQueue(kRunning);
    // Runs to 16 inclusive, which makes 17 downloads for 16 places; the last one, "/g16", has to
    // wait.
    for (size_t i = 0; i <= kRunning; ++i) {
        const std::string path = "/g" + std::to_string(i);
        gates.push_back(ServeGated(path, Payload(500 + i, static_cast<uint32_t>(i))));
        files.push_back(m_Recorder.Queue(*queue, Request(path)));
        ASSERT_NE(files.back(), nullptr);
    }
    WaitForArrivals(kRunning);
    const auto last = files[kRunning];
    EXPECT_EQ(last->GetState(), kQueuedDownloadState);
    EXPECT_TRUE(m_Server.RequestsTo("/g16").empty());
    EXPECT_TRUE(m_Recorder.Calls(last).empty());

    *gates[3] = true;
    // This download must end before the other gates open. Its worker is then the only one that can
    // have freed a place, which is what the thread comparison below rests on.
    ASSERT_TRUE(files[3]->Wait(kLongWait));
    for (const Gate& gate : gates)
        *gate = true;
    for (const auto& file : files) {
        ASSERT_TRUE(file->Wait(kLongWait));
        EXPECT_EQ(file->GetState(), kCompletedDownloadState);
    }
    // Read after all the downloads have ended, so both histories are complete.
    const std::vector<SCall> finished = m_Recorder.Calls(files[3]);
    const std::vector<SCall> started = m_Recorder.Calls(last);
    ASSERT_FALSE(finished.empty());
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(finished.back().state, kCompletedDownloadState);
    EXPECT_EQ(started.front().state, kStartedDownloadState);
    // The worker that reported the end of number 3 goes on to start the waiting download itself;
    // the start is not handed to the test thread.
    EXPECT_EQ(started.front().thread, finished.back().thread);
    EXPECT_NE(started.front().thread, std::this_thread::get_id());
}

TEST_F(CDownloadManagerTest, RaisedLimitTakesEffectAtTheNextQueueDownload)
{
    const Gate gate = ServeGated("/a", "a");
    const Gate gateB = ServeGated("/b", "b");
    const Gate gateC = ServeGated("/c", "c");
    auto queue = MakeQueue(1);
    const auto a = m_Recorder.Queue(*queue, Request("/a"));
    const auto b = m_Recorder.Queue(*queue, Request("/b"));
    queue->SetMaxActiveDownloads(2);
    // Raising the limit starts nothing by itself, so the second download is still waiting here.
    EXPECT_EQ(b->GetState(), kQueuedDownloadState);
    const auto c = m_Recorder.Queue(*queue, Request("/c"));
    // The waiting one goes first; the new one waits for a free place.
    const std::vector<SCall> calls = m_Recorder.Calls(b);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().state, kStartedDownloadState);
    EXPECT_EQ(calls.front().thread, std::this_thread::get_id());
    // The start of the second download is reported inside the call that queues the third, on the
    // caller's thread.
    EXPECT_TRUE(calls.front().insideQueue);
    // The first two now fill both places, so the raised limit leaves none for the third.
    EXPECT_EQ(c->GetState(), kQueuedDownloadState);
    *gate = *gateB = *gateC = true;
    for (const auto& file : {a, b, c}) {
        ASSERT_TRUE(file->Wait(kLongWait));
        EXPECT_EQ(file->GetState(), kCompletedDownloadState);
    }
}

// Callbacks.

TEST_F(CDownloadManagerTest, SuccessCallsWithOneTwoThreeFirstInsideQueueDownloadThenOnTheWorker)
{
    const std::string body = Payload(70000);
    m_Server.ServeFile("/f", FileRoute{body});
    auto queue = MakeQueue();
    const auto file = m_Recorder.Queue(*queue, Request("/f"));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Wait(kLongWait));
    // Cancelling a finished download must change nothing: the checks below still expect three
    // calls and the whole file on disk.
    file->Cancel(true);
    const std::vector<SCall> calls = m_Recorder.Calls(file);
    EXPECT_EQ(m_Recorder.States(file), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(calls.size(), 3u);
    // The start is reported on the caller's thread before QueueDownload returns, so a caller must
    // be ready for its callback before it has the returned file.
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(calls[0].insideQueue);
    EXPECT_NE(calls[1].thread, std::this_thread::get_id());
    // Progress and completion come from one worker, so these two calls can't overlap.
    EXPECT_EQ(calls[2].thread, calls[1].thread);
    EXPECT_EQ(Downloaded(file), body);
}

struct SFailureCase {
    const char* name;
    int status;
    int error;
};

class CFailureCallback : public CDownloadManagerTest, public ::testing::WithParamInterface<SFailureCase> {};

// The error code must be there already when the callback runs, and still be there when the file is
// asked later.
TEST_P(CFailureCallback, GivesFourWithItsCode)
{
    netlib::testing::RouteScript script;
    script.status = GetParam().status;
    m_Server.Script("/f", script);
    auto queue = MakeQueue();
    const auto file = m_Recorder.Queue(*queue, Request("/f"));
    ASSERT_TRUE(file->Wait(kLongWait));
    const std::vector<SCall> calls = m_Recorder.Calls(file);
    // Guards the calls to back() below, which are undefined on an empty vector.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().state, kFailedDownloadState);
    EXPECT_EQ(calls.back().error, GetParam().error);
    EXPECT_EQ(file->GetError(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Table, CFailureCallback,
    ::testing::Values(SFailureCase{"NotFound", 404, kNotFoundDownloadError},
        SFailureCase{"ServerError", 500, kServerDownloadError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CDownloadManagerTest, CompleteResumeStateCallsOnceWithThreeBeforeQueueDownloadReturns)
{
    const DownloadRequest request = Request("/f");
    const std::string name = "dl/" + FileNameForUrl(request.url).GetUtf8String();
    m_Tree.Folder("dl");
    // The target is made 100 bytes long to agree with the state file next to it, which gives 100
    // written of 100 and no open blocks. Nothing is then left to fetch.
    m_Tree.File(name, std::string(100, 't'));
    m_Tree.File(name + ".fdstate",
        R"({"version":1,"url":")" + request.url + R"(","length":100,"written":100,"blocks":[]})");
    auto queue = MakeQueue();
    const auto file = m_Recorder.Queue(*queue, request);
    ASSERT_NE(file, nullptr);
    // Read without a wait: the file must be complete by the time QueueDownload returns, with
    // neither a start call nor a request.
    EXPECT_EQ(file->GetState(), kCompletedDownloadState);
    const std::vector<SCall> calls = m_Recorder.Calls(file);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].state, kCompletedDownloadState);
    EXPECT_TRUE(calls[0].insideQueue);
    EXPECT_TRUE(m_Server.Requests().empty());
}

// The caller's callback runs inside QueueDownload for the first change; queueing from it
// must neither wait for the queue this thread holds nor start more than the limit.
TEST_F(CDownloadManagerTest, CallbackInsideQueueDownloadMayQueueAnother)
{
    m_Server.ServeFile("/a", FileRoute{"a"});
    m_Server.ServeFile("/b", FileRoute{"b"});
    const Gate gate = ServeGated("/c", "c");
    auto queue = MakeQueue(2);
    // Takes one of the two places for the whole test. The outer download then takes the other, and
    // the nested one finds none free.
    const auto held = queue->QueueDownload(Request("/c"), {});
    std::shared_ptr<IDownloadingFile> nested;
    const std::thread::id caller = std::this_thread::get_id();
    const auto outer = queue->QueueDownload(Request("/a"), [&](const std::shared_ptr<IDownloadingFile>& file) {
        // The callback runs again on the worker for later changes. Both conditions together pick
        // out the first call, so that just one nested download is queued.
        if (file->GetState() == kStartedDownloadState && std::this_thread::get_id() == caller)
            nested = queue->QueueDownload(Request("/b"), {});
    });
    ASSERT_NE(outer, nullptr);
    // The callback has run inside the call above, so the nested file must be set already.
    ASSERT_NE(nested, nullptr);
    ASSERT_TRUE(nested->Wait(kLongWait));
    EXPECT_EQ(nested->GetState(), kCompletedDownloadState);
    EXPECT_EQ(Downloaded(nested), "b");
    // Two run already: the nested one waited for the outer one to end.
    EXPECT_LE(m_Server.RequestsTo("/a")[0].answered, m_Server.RequestsTo("/b")[0].arrived);
    // The held download still has its place, so the nested one can only have run in the place of
    // the outer one.
    EXPECT_EQ(held->GetState(), kStartedDownloadState);
    *gate = true;
    ASSERT_TRUE(held->Wait(kLongWait));
}

// Thread priority, and a queue that makes nothing until it is used.

size_t ThreadCount()
{
    // Linux lists one entry per thread in this folder. Names that begin with a dot are the folder
    // itself and its parent and are not counted. If the folder can't be opened the result is 0.
    size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.' ? 1 : 0;
        ::closedir(tasks);
    }
    return count;
}

// Does without the fixture, whose server could run threads of its own and upset the count.
TEST(DownloadManagerPoolTest, ConstructionMakesNothingAndThePriorityCallMakesThePool)
{
    const gemk::testing::CScopedGemk entry;
    // Counted after the entry object exists, so that threads it may start are not blamed on the
    // queue.
    const size_t before = ThreadCount();
    auto queue = std::make_shared<DownloadManager>();
    EXPECT_EQ(ThreadCount(), before);
    queue->SetThreadPriority(gemk::common::ThreadPriority{platform::os::kThreadPriorityHighest});
    // Exactly one more thread: setting a priority needs a worker to carry it, so the call can't
    // wait for the first download.
    EXPECT_EQ(ThreadCount(), before + 1);
    EXPECT_EQ(queue->GetThreadPriority().value, platform::os::kThreadPriorityHighest);
}

TEST_F(CDownloadManagerTest, PriorityIsThatOfTheWorkerThatRunsTheCallbacks)
{
    m_Server.ServeFile("/f", FileRoute{Payload(5000)});
    auto queue = MakeQueue();
    queue->SetThreadPriority(gemk::common::ThreadPriority{platform::os::kThreadPriorityHighest});
    EXPECT_EQ(queue->GetThreadPriority().value, platform::os::kThreadPriorityHighest);
    // The callback shares ownership of the list and the mutex, so a late call on the worker can't
    // reach variables that have gone.
    auto seen = std::make_shared<std::vector<int32_t>>();
    auto mutex = std::make_shared<std::mutex>();
    const auto file = queue->QueueDownload(Request("/f"), [seen, mutex](const std::shared_ptr<IDownloadingFile>& changed) {
        // The start is left out because it is reported on the test thread, whose priority the
        // queue doesn't set.
        if (changed->GetState() != kStartedDownloadState) {
            const std::lock_guard<std::mutex> lock(*mutex);
            // Asks the system about the thread that is running, rather than the queue about the
            // value it has stored.
            seen->push_back(platform::os::GetThreadPriority(pthread_self()));
        }
    });
    ASSERT_TRUE(file->Wait(kLongWait));
    const std::lock_guard<std::mutex> lock(*mutex);
    // Without this check, a run that recorded nothing would pass through the loop below unnoticed.
    ASSERT_FALSE(seen->empty());
    for (const int32_t priority : *seen)
        EXPECT_EQ(priority, platform::os::kThreadPriorityHighest);
}

TEST_F(CDownloadManagerTest, EmptyCallbackIsAllowed)
{
    m_Server.ServeFile("/f", FileRoute{"body"});
    auto queue = MakeQueue();
    // The empty braces stand for a callback with nothing to call. The download must go through its
    // state changes and finish all the same.
    const auto file = queue->QueueDownload(Request("/f"), {});
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Wait(kLongWait));
    EXPECT_EQ(file->GetState(), kCompletedDownloadState);
    EXPECT_EQ(Downloaded(file), "body");
}

// Mends.

// Completions on the worker race the next QueueDownload on this thread: none of them may
// leave the waiting download unstarted. Each round queues a download behind a running
// one after a pause spread around the time a download takes here, so that many running
// ones end while the next QueueDownload holds the queue.
TEST_F(CDownloadManagerTest, QueueingRacingCompletionsLeavesNoDownloadWaiting)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 400;
    m_Server.ServeFile("/s", FileRoute{"short"});
    auto queue = MakeQueue(1);
    // Starts at zero and gathers a fifth of each of five runs, which makes the average time of one
    // download.
    Clock::duration typical{};
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        // A different query gives a different target name, so no run can make use of the file that
        // an earlier one left.
        const auto file = queue->QueueDownload(Request("/s?measure=" + std::to_string(i)), {});
        ASSERT_TRUE(file->Wait(kLongWait));
        typical += (Clock::now() - start) / 5;
    }
    // The fixed seed gives the same random draws on each run with the same library; the lengths
    // still follow the measured time.
    std::mt19937 random(11);
    // From a quarter to one and a half times the average: if a download takes 4 ms, the pauses lie
    // between 1 and 6 ms. Some fall before the end of the running download, some after it and many
    // close to it.
    std::uniform_int_distribution<Clock::rep> spread(typical.count() / 4, typical.count() * 3 / 2);
    for (int round = 0; round < kRounds; ++round) {
        const std::string query = "/s?round=" + std::to_string(round);
        const auto running = queue->QueueDownload(Request(query + "&first"), {});
        const Clock::duration pause(spread(random));
        // Spins on the clock, because a sleep can overrun by more than the differences between the
        // pauses that matter here.
        for (const auto start = Clock::now(); Clock::now() - start < pause;) {
        }
        const auto next = queue->QueueDownload(Request(query + "&next"), {});
        ASSERT_NE(running, nullptr);
        ASSERT_NE(next, nullptr);
        // This wait is the real check: a missed hand-over would leave the download queued, and the
        // message then shows the round and the state.
        ASSERT_TRUE(next->Wait(kLongWait)) << "round " << round << " state " << next->GetState();
        // With one place, the second can't have finished before the first had ended, so the first
        // needs no wait.
        EXPECT_EQ(running->GetState(), kCompletedDownloadState);
        EXPECT_EQ(next->GetState(), kCompletedDownloadState);
    }
    // One request for each download, 5 + 2 * 400 = 805. The queries don't matter here, as the
    // server groups by path.
    EXPECT_EQ(m_Server.RequestsTo("/s").size(), static_cast<size_t>(5 + 2 * kRounds));
}

// The running download ends on the worker while this thread holds the queue, after it
// has counted that download as running: the queue must look again before it lets go.
TEST_F(CDownloadManagerTest, EndOnTheWorkerWhileThisThreadHoldsTheQueueIsNotMissed)
{
    const Gate running = ServeGated("/running", "running");
    const Gate starting = ServeGated("/starting", "starting");
    m_Server.ServeFile("/next", FileRoute{"next"});
    auto queue = MakeQueue(1);
    const auto first = queue->QueueDownload(Request("/running"), {});
    std::atomic<bool> ended{false};
    // Started by the third QueueDownload below, once the limit is 2: its first change runs
    // inside that call, where the first download is made to end.
    const auto second = queue->QueueDownload(Request("/starting"), [&](const std::shared_ptr<IDownloadingFile>& file) {
        // The flag lets this happen once. It is atomic because later calls of this callback come
        // from a worker.
        if (file->GetState() == kStartedDownloadState && !ended) {
            *running = true;
            // Blocks inside QueueDownload until the first download has ended, so its end must
            // reach the queue while this thread is still at work in it.
            ended = first->Wait(kLongWait);
        }
    });
    WaitForArrivals(1);
    // The limit is still 1 and the first download holds the place, so the second can't have
    // started by itself.
    ASSERT_EQ(second->GetState(), kQueuedDownloadState);
    queue->SetMaxActiveDownloads(2);
    // In this one call the second download takes the second place, the first ends meanwhile, and
    // the third must get the place that this frees. If the end were missed, the third would still
    // be queued on return.
    const auto third = m_Recorder.Queue(*queue, Request("/next"));
    ASSERT_TRUE(ended);
    EXPECT_EQ(first->GetState(), kCompletedDownloadState);
    const std::vector<SCall> calls = m_Recorder.Calls(third);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().state, kStartedDownloadState);
    EXPECT_TRUE(calls.front().insideQueue);
    // Its gate is still closed, so it holds one of the two places and the third must have taken
    // the other.
    EXPECT_EQ(second->GetState(), kStartedDownloadState);
    ASSERT_TRUE(third->Wait(kLongWait));
    EXPECT_EQ(third->GetState(), kCompletedDownloadState);
    *starting = true;
    ASSERT_TRUE(second->Wait(kLongWait));
}

// A download that completes as it starts (its resume state says so) reports that change
// while the worker still holds the queue: its place must go to the next one all the same.
TEST_F(CDownloadManagerTest, DownloadCompletedAtItsStartOnTheWorkerHandsItsPlaceOn)
{
    const Gate gate = ServeGated("/first", "first");
    m_Server.ServeFile("/last", FileRoute{"last"});
    const DownloadRequest done = Request("/done");
    const std::string name = "dl/" + FileNameForUrl(done.url).GetUtf8String();
    m_Tree.Folder("dl");
    // Ten bytes on disk and a state of 10 written out of 10 make this download complete before it
    // begins.
    m_Tree.File(name, std::string(10, 't'));
    m_Tree.File(name + ".fdstate", R"({"version":1,"url":")" + done.url + R"(","length":10,"written":10,"blocks":[]})");
    auto queue = MakeQueue(1);
    // The order matters: the finished one stands between the running one and the last, so the
    // single place must pass through it to reach the last.
    const auto first = m_Recorder.Queue(*queue, Request("/first"));
    const auto completed = m_Recorder.Queue(*queue, done);
    const auto last = m_Recorder.Queue(*queue, Request("/last"));
    WaitForArrivals(1);
    // Its resume state is not acted on while it waits; that happens only when its turn comes.
    EXPECT_EQ(completed->GetState(), kQueuedDownloadState);
    *gate = true;
    ASSERT_TRUE(last->Wait(kLongWait)) << last->GetState();
    EXPECT_EQ(last->GetState(), kCompletedDownloadState);
    const std::vector<SCall> calls = m_Recorder.Calls(completed);
    // The single call is the completion; no start is reported for a download that has nothing to
    // fetch.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].state, kCompletedDownloadState);
    // The worker that ended the first download also started this one.
    EXPECT_EQ(calls[0].thread, m_Recorder.Calls(first).back().thread);
}

TEST_F(CDownloadManagerTest, SecondDownloadOfOneTargetWaitsAndCompletesFromTheFirstsFile)
{
    const std::string body = Payload(40000);
    const Gate gate = ServeGated("/same", body);
    // With two places free, the limit can't be what holds the second download back; the shared
    // target is.
    auto queue = MakeQueue(2);
    const auto first = m_Recorder.Queue(*queue, Request("/same"));
    const auto second = m_Recorder.Queue(*queue, Request("/same"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two requests for one URL give two separate files for the caller, each with its own state and
    // callback history.
    EXPECT_NE(first, second);
    WaitForArrivals(1);
    EXPECT_EQ(second->GetState(), kQueuedDownloadState);
    EXPECT_EQ(m_Server.RequestsTo("/same").size(), 1u);
    *gate = true;
    ASSERT_TRUE(first->Wait(kLongWait));
    ASSERT_TRUE(second->Wait(kLongWait));
    EXPECT_EQ(first->GetState(), kCompletedDownloadState);
    EXPECT_EQ(second->GetState(), kCompletedDownloadState);
    EXPECT_EQ(m_Recorder.States(first).back(), kCompletedDownloadState);
    EXPECT_EQ(m_Recorder.States(second).back(), kCompletedDownloadState);
    EXPECT_EQ(Downloaded(first), body);
    // The second took what the first left instead of the whole file again.
    const auto requests = m_Server.RequestsTo("/same");
    ASSERT_EQ(requests.size(), 2u);
    // A Range header asks for part of a file, so the second request built on the bytes already on
    // disk.
    EXPECT_TRUE(requests[1].HasHeader("Range"));
}

struct SRestartCase {
    const char* name;
    bool changed; // the served file changes before the restart
};

class CRestartAfterRelease : public CDownloadManagerTest, public ::testing::WithParamInterface<SRestartCase> {};

TEST_P(CRestartAfterRelease, QueuesAgainAndDownloadsFromNothing)
{
    const std::string before = Payload(60000, 1);
    // The changed body is shorter as well as different, so bytes left over from the old file would
    // show in the comparison.
    const std::string after = GetParam().changed ? Payload(45000, 2) : before;
    m_Server.ServeFile("/a", FileRoute{before});
    m_Server.ServeFile("/b", FileRoute{"b"});
    const Gate gate = ServeGated("/c", "c");
    auto queue = MakeQueue(1);
    const auto a = m_Recorder.Queue(*queue, Request("/a"));
    ASSERT_TRUE(a->Wait(kLongWait));
    ASSERT_EQ(a->GetState(), kCompletedDownloadState);
    // The state changes of the next download, on the worker once it is done with the
    // first, let the finished downloader of the first go.
    const auto b = m_Recorder.Queue(*queue, Request("/b"));
    ASSERT_TRUE(b->Wait(kLongWait));
    const auto c = m_Recorder.Queue(*queue, Request("/c"));
    // Three in all, one for each path. The third is the held one, so the only place is taken
    // before the restart.
    WaitForArrivals(3);
    m_Server.ServeFile("/a", FileRoute{after});

    a->Restart();
    // Back in the queue, behind the running one.
    EXPECT_EQ(a->GetState(), kQueuedDownloadState);
    *gate = true;
    ASSERT_TRUE(c->Wait(kLongWait));
    ASSERT_TRUE(a->Wait(kLongWait));
    EXPECT_EQ(a->GetState(), kCompletedDownloadState);
    EXPECT_EQ(Downloaded(a), after);
    // The restarted download keeps its file object and its callback, so the second run's calls are
    // added to the same history.
    EXPECT_EQ(m_Recorder.States(a), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    const auto requests = m_Server.RequestsTo("/a");
    ASSERT_EQ(requests.size(), 2u);
    // The complete old file is still on disk at the restart; the missing Range shows that it isn't
    // resumed from.
    EXPECT_FALSE(requests[1].HasHeader("Range"));
    // The restart had to wait for the place: its request came only after the held download had
    // been answered.
    EXPECT_LE(m_Server.RequestsTo("/c")[0].answered, requests[1].arrived);
}

INSTANTIATE_TEST_SUITE_P(Table, CRestartAfterRelease,
    ::testing::Values(SRestartCase{"SameFile", false}, SRestartCase{"ChangedFile", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CDownloadManagerTest, DestroyedQueueCancelsItsDownloadsKeepingTheirFiles)
{
    FileRoute slow{Payload(400000)};
    // On one connection the 400000 bytes would take ten seconds, so this download is still under
    // way when the queue is destroyed.
    slow.bytesPerSecond = 40000;
    m_Server.ServeFile("/slow", slow);
    const Gate gate = ServeGated("/held", "held");
    m_Server.ServeFile("/later", FileRoute{"later"});
    // With two places, the three downloads stand at three different stages when the queue goes:
    // receiving, started without an answer, and still queued.
    auto queue = MakeQueue(2);
    DownloadRequest blocks = Request("/slow");
    blocks.parameters.blocksCount = 4;
    const auto running = m_Recorder.Queue(*queue, blocks);
    const auto held = m_Recorder.Queue(*queue, Request("/held"));
    const auto waiting = m_Recorder.Queue(*queue, Request("/later"));
    ASSERT_NE(running, nullptr);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(waiting, nullptr);
    // Until the first answer has sized the target and saved its resume state.
    ASSERT_TRUE(m_Recorder.WaitForState(running, kDownloadingDownloadState));
    ASSERT_EQ(running->GetState(), kDownloadingDownloadState);
    ASSERT_EQ(held->GetState(), kStartedDownloadState);
    ASSERT_EQ(waiting->GetState(), kQueuedDownloadState);
    // Waits without a time limit on a thread of its own, so that only the end of the download can
    // wake it. The lambda holds its own reference to the file.
    auto waiter = std::async(std::launch::async, [held] { return held->Wait(netlib::Duration::zero()); });

    queue.reset();
    // The wait has to be bounded here, since the future of std::async waits for its task when it
    // is destroyed, and a waiter that never woke would hang the test there.
    const bool woken = waiter.wait_for(kHangGuard) == std::future_status::ready;
    if (!woken)
        held->Cancel(false); // so that the waiter ends and the test can report
    ASSERT_TRUE(woken);
    // Wait gives true for a cancelled download too: it tells that the download has ended, not that
    // it succeeded.
    EXPECT_TRUE(waiter.get());
    for (const auto& file : {running, held, waiting}) {
        EXPECT_EQ(file->GetState(), kCancelledDownloadState) << file->GetRequest().url;
        const std::vector<int> states = m_Recorder.States(file);
        // The state changes to cancelled but the callback isn't told, so a caller must not count
        // on a last call when it drops the queue.
        EXPECT_EQ(std::count(states.begin(), states.end(), kCancelledDownloadState), 0);
    }
    const std::string target = "dl/" + FileNameForUrl(running->GetRequest().url).GetUtf8String();
    // Both the partly filled target and its state file stay behind, which are the two things a
    // later download needs to resume.
    EXPECT_TRUE(m_Tree.Has(target));
    EXPECT_TRUE(m_Tree.Has(target + ".fdstate"));
    EXPECT_TRUE(m_Server.RequestsTo("/later").empty());
    *gate = true;
}

// End to end.

TEST_F(CDownloadManagerTest, PluginWayFetchesTwentyFilesByteForByte)
{
    constexpr int kFiles = 20;
    // No defaults are set on this queue; each request brings its own folder and settings.
    auto queue = std::make_shared<DownloadManager>();
    // Sixteen places for twenty files, so the queue may have to hand places on while the loop is
    // still adding.
    queue->SetMaxActiveDownloads(16);
    m_Tree.Folder("plugin");
    std::vector<std::string> bodies;
    std::vector<std::shared_ptr<IDownloadingFile>> files;
    for (int i = 0; i < kFiles; ++i) {
        // Sizes run from 1 byte to 1 + 19 * 7919 = 150462 bytes, and the second argument differs
        // too, so files mixed up with each other would not compare equal.
        bodies.push_back(Payload(1 + static_cast<size_t>(i) * 7919, static_cast<uint32_t>(i)));
        const std::string path = "/p" + std::to_string(i) + ".bin";
        m_Server.ServeFile(path, FileRoute{bodies.back()});
        DownloadRequest request = Request(path);
        request.parameters.tempDirectory = Path(m_Tree / "plugin");
        request.parameters.connectTimeout = 300000000;
        request.parameters.blocksCount = 1;
        request.parameters.confirmCompletion = false;
        files.push_back(m_Recorder.Queue(*queue, request));
        ASSERT_NE(files.back(), nullptr);
    }
    for (int i = 0; i < kFiles; ++i) {
        ASSERT_TRUE(files[i]->Wait(kLongWait));
        EXPECT_EQ(files[i]->GetState(), kCompletedDownloadState) << i;
        EXPECT_EQ(m_Tree.Read("plugin/" + FileNameForUrl(files[i]->GetRequest().url).GetUtf8String()), bodies[i]) << i;
        EXPECT_EQ(m_Recorder.States(files[i]).back(), kCompletedDownloadState);
    }
}

TEST_F(CDownloadManagerTest, ContentItemWayFetchesInFourBlocksConfirmsAndRunsTwoAtOnce)
{
    constexpr int kFiles = 3;
    // One mebibyte, 1048576 bytes, which divides into four blocks of 262144.
    constexpr size_t kSize = 1 << 20;
    auto queue = std::make_shared<DownloadManager>();
    queue->SetMaxActiveDownloads(2);
    DownloadParameters defaults;
    defaults.tempDirectory = Folder();
    // Here the settings come from the queue's defaults; the requests below carry only their URL.
    defaults.blocksCount = 4;
    defaults.confirmCompletion = true;
    queue->SetTempDirectory(defaults);
    queue->SetBoolOption(false);
    std::vector<std::string> bodies;
    std::vector<std::shared_ptr<IDownloadingFile>> files;
    for (int i = 0; i < kFiles; ++i) {
        bodies.push_back(Payload(kSize, static_cast<uint32_t>(i)));
        FileRoute route{bodies.back()};
        // Four mebibytes a second stretch each download to a noticeable part of a second, so that
        // downloads have time to overlap.
        route.bytesPerSecond = 4 << 20;
        const std::string path = "/c" + std::to_string(i);
        m_Server.ServeFile(path, route);
        files.push_back(queue->QueueDownload(Request(path), {}));
        ASSERT_NE(files.back(), nullptr);
    }
    using Clock = netlib::testing::Clock;
    std::vector<std::pair<Clock::time_point, int>> edges; // +1 a download begins, -1 it ends
    for (int i = 0; i < kFiles; ++i) {
        ASSERT_TRUE(files[i]->Wait(kLongWait));
        ASSERT_EQ(files[i]->GetState(), kCompletedDownloadState) << i;
        EXPECT_EQ(Downloaded(files[i]), bodies[i]) << i;
        const auto requests = m_Server.RequestsTo("/c" + std::to_string(i));
        // At least the four block requests and the confirmation.
        ASSERT_GE(requests.size(), 5u);
        // The four blocks are asked; on a loaded machine a block that ends may take over
        // part of a slow one before the last of them arrives, so their order is not looked at.
        std::set<std::string> ranges;
        for (const auto& request : requests)
            ranges.insert(request.Header("Range"));
        // The empty entry is a request without a Range header; the other three are blocks two to
        // four, such as 262144 to 2 * 262144 - 1 = 524287. A superset is enough, because a block
        // taken over adds further ranges.
        EXPECT_THAT(ranges, ::testing::IsSupersetOf({"", "bytes=262144-524287", "bytes=524288-786431", "bytes=786432-1048575"}));
        // The confirmation has to be the last request, made once the data has been fetched: a HEAD
        // to the same URL with "?ok" added.
        EXPECT_EQ(requests.back().method, "HEAD");
        EXPECT_EQ(requests.back().target, "/c" + std::to_string(i) + "?ok");
        // A download counts as running from its first request until its confirmation has been
        // answered.
        edges.emplace_back(requests.front().arrived, 1);
        edges.emplace_back(requests.back().answered, -1);
    }
    // Pairs sort by time and then by step, so at equal times an end (-1) comes before a beginning
    // (+1) and a hand-over in the same instant isn't counted as an overlap.
    std::sort(edges.begin(), edges.end());
    int running = 0;
    int most = 0;
    for (const auto& [time, step] : edges) {
        // The running sum is the number of downloads open at that moment. Steps of +1, +1, -1, +1,
        // -1, -1 give 1, 2, 1, 2, 1, 0, so the most is 2.
        running += step;
        most = std::max(most, running);
    }
    // Only the upper bound is checked, since how far downloads really overlap depends on the
    // machine.
    EXPECT_LE(most, 2);
}

} // namespace
} // namespace filedownloader
