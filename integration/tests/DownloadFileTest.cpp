/*
 * Tests the download plug-in on a downloader that records requests and changes a file's state when
 * the test says so, which makes the order of events exact. The fixture's entry hands the recording
 * downloader to the plug-in. StartDownload reaches QueueDownload, which keeps a CRecordingFile
 * with the plug-in's handler. Change on that file calls the handler, which updates the status at
 * once, and the user's callback waits for the plug-in's next Update. The callbacks write into
 * called, so its contents show which ones ran and in what order.
 */
#include "integration/DownloadFileExtFileDownloader.h"

#include "engine/core/TextConversion.h"
#include "engine/core/tests/SteppedTime.h"
#include "filedownloader/src/IDownloadManager.h"
#include "filedownloader/src/IDownloadingFile.h"
#include "game/app/testing/TestGameApplication.h"
#include "gemkplatform/testing/TestEntry.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "platform/window/ScriptedWindowBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::api::IDownloadFile;
using game::api::extended::CDownloadFileExtFileDownloader;
using Status = IDownloadFile::Status;

// One download whose state, progress and error the test sets; finishing calls the
// downloader's handler, as the downloader does after each change of state.
class CRecordingFile : public filedownloader::IDownloadingFile {
public:
    CRecordingFile(filedownloader::DownloadRequest request, filedownloader::IDownloadManager::Callback callback)
        : request(std::move(request)), callback(std::move(callback))
    {
    }
    bool IsFinished() const override { return filedownloader::IsFinishedDownloadState(state); }
    bool IsStateSucceeded() const override { return state == filedownloader::kCompletedDownloadState; }
    // A finished state other than completed counts as failed.
    bool IsStateFailed() const override { return IsFinished() && !IsStateSucceeded(); }
    const filedownloader::DownloadRequest& GetRequest() const override { return request; }
    int GetState() const override { return state; }
    filedownloader::DownloadProgress GetProgress() const override { return progress; }
    int GetError() const override { return error; }
    gemk::filesystem::Path GetTargetPath() const override { return target; }
    gemk::filesystem::Path GetSecondPath() const override { return {}; }
    // Returns at once whatever the duration, since nothing but the test can move the state on.
    bool Wait(const netlib::Duration&) override { return IsFinished(); }
    void Restart() override {}
    void Cancel(bool) override {}

    // Sets state and error before calling the handler, so the handler reads the new values from
    // the file. It runs on the caller's thread, and its effects are there when Change returns. An
    // error left out resets the stored one to 0.
    void Change(int newState, int newError = 0)
    {
        state = newState;
        error = newError;
        callback(self.lock());
    }

    const filedownloader::DownloadRequest request;
    const filedownloader::IDownloadManager::Callback callback;
    // Weak, because a shared pointer to itself would keep the file alive for ever. QueueDownload
    // sets it; before that, Change would pass the handler a null pointer.
    std::weak_ptr<CRecordingFile> self;
    int state = filedownloader::kQueuedDownloadState;
    int error = 0;
    filedownloader::DownloadProgress progress;
    gemk::filesystem::Path target;
};

// Records the limit and every download; refuses an empty URL or a folder named "refused".
class CRecordingDownloader : public filedownloader::IDownloadManager {
public:
    void SetMaxActiveDownloads(unsigned int value) override { limits.push_back(value); }
    void SetTempDirectory(const filedownloader::DownloadParameters&) override {}
    std::shared_ptr<filedownloader::IDownloadingFile> QueueDownload(filedownloader::DownloadRequest request,
                                                                    const Callback& callback) override
    {
        // Recorded before the refusal, so requests also counts refused downloads, while files
        // holds just the accepted ones.
        requests.push_back(request);
        if (request.url.empty() || request.parameters.tempDirectory.GetFileName().GetUtf8String() == "refused")
            return nullptr;
        auto file = std::make_shared<CRecordingFile>(request, callback);
        // The constructor cannot do this, because the shared pointer does not exist until
        // make_shared has returned.
        file->self = file;
        // For the URL "A" and the folder "into" the target is "into/name-of-A". No file is written
        // there.
        file->target = request.parameters.tempDirectory / ("name-of-" + request.url);
        files.push_back(file);
        return file;
    }
    gemk::common::ThreadPriority GetThreadPriority() override { return {}; }
    void SetThreadPriority(const gemk::common::ThreadPriority&) override {}
    gemk::filesystem::Path GetFileNameForUrl(const std::string& url) override { return url; }
    void SetBoolOption(bool) override {}

    std::vector<unsigned int> limits;
    std::vector<filedownloader::DownloadRequest> requests;
    std::vector<std::shared_ptr<CRecordingFile>> files;
};

// The test application and an entry whose shared downloader records.
class DownloadFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::window::SetWindowBackend(&backend);
        app = std::make_unique<game::test::CTestGameApplication>();
        app->settingsPath = zj::core::Utf8ToWide(m_tree / "settings");
        // The maker reads the member when it is called, so a test can still set downloader to null
        // before it builds its plug-in. The expectation checks that the plug-in asks for the
        // shared downloader and not for one of its own.
        entry->SetFileDownloaderMaker([this](bool shared) {
            EXPECT_TRUE(shared);
            return downloader;
        });
        m_tree.Folder("into");
        m_tree.Folder("refused");
        // An existing path that is not a folder, for the test of bad targets.
        m_tree.File("file.txt", "x");
    }
    void TearDown() override
    {
        app.reset();
        platform::window::SetWindowBackend(nullptr);
    }

    zj::fs::CPath Folder(const std::string& name) const { return zj::fs::CPath(zj::core::Utf8ToWide(m_tree / name)); }
    // Starts a download of url into "into" whose callback appends name to the record.
    std::shared_ptr<Status> Start(CDownloadFileExtFileDownloader& plugin, const std::string& url, const std::string& name)
    {
        return plugin.StartDownload(url, Folder("into"), "", [this, name](const std::shared_ptr<Status>& status) {
            // Records the name and the state's number: "B 0" is a success of B, "A 1" a failure of
            // A.
            called.push_back(name + " " + std::to_string(status->GetState()));
        });
    }
    size_t DebugLinesStarting(const std::string& prefix) const
    {
        // rfind with position 0 matches at the very start of the line or not at all, so this
        // counts lines that begin with the prefix.
        return static_cast<size_t>(std::count_if(app->debugLines.begin(), app->debugLines.end(),
            [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    gemk::testing::CTempTree m_tree;
    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    std::unique_ptr<game::test::CTestGameApplication> app;
    // Declared before entry and therefore destroyed after it.
    std::shared_ptr<CRecordingDownloader> downloader = std::make_shared<CRecordingDownloader>();
    gemk::testing::CScopedTestEntry entry;
    std::vector<std::string> called;
};

TEST_F(DownloadFileTest, TakesTheSharedDownloaderAndSetsItsLimit)
{
    CDownloadFileExtFileDownloader plugin(16);
    // The constructor's argument reaches the downloader unchanged, and it is set a single time.
    EXPECT_EQ(downloader->limits, std::vector<unsigned int>{16});
}

TEST_F(DownloadFileTest, AMissingFolderOrAFileStartsNothing)
{
    CDownloadFileExtFileDownloader plugin(16);
    for (const char* name : {"missing", "file.txt"}) {
        // The folder is checked before anything is queued or logged. The null result means that
        // the callback will not come at all, unlike a download refused by the downloader, which
        // yields a failed status and a callback.
        EXPECT_EQ(plugin.StartDownload("http://a/b", Folder(name), "", [this](const std::shared_ptr<Status>&) {
            called.push_back("called");
        }), nullptr) << name;
    }
    plugin.Update();
    EXPECT_TRUE(downloader->requests.empty());
    EXPECT_TRUE(called.empty());
    EXPECT_EQ(DebugLinesStarting("Start downloading"), 0u);
}

TEST_F(DownloadFileTest, TheRequestNamesTheFolderAndTheTimeOut)
{
    CDownloadFileExtFileDownloader plugin(16);
    const std::shared_ptr<Status> status = Start(plugin, "http://host/a.png", "A");
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(downloader->requests.size(), 1u);
    const filedownloader::DownloadRequest& request = downloader->requests[0];
    EXPECT_EQ(request.url, "http://host/a.png");
    EXPECT_EQ(request.parameters.tempDirectory, gemk::filesystem::Path(m_tree / "into"));
    EXPECT_EQ(request.parameters.connectTimeout, 300000000u);
    EXPECT_EQ(request.parameters.blocksCount, 1);
    EXPECT_FALSE(request.parameters.confirmCompletion);
    EXPECT_EQ(app->debugLines, std::vector<std::string>{"Start downloading file \"http://host/a.png\" to \"" + (m_tree / "into") + "\""});
    EXPECT_EQ(status->GetState(), Status::StateRunning);
    EXPECT_EQ(status->GetUrl(), "http://host/a.png");
    EXPECT_EQ(status->GetStoredValue(), "");

    CRecordingFile& file = *downloader->files[0];
    // Progress is changed without calling the handler, and the status shows it all the same, so
    // its getters read the file at the time of the call. The speed 12.9 loses its fraction and
    // becomes 12.
    file.progress = {300, 1000, 12.9f};
    EXPECT_EQ(status->GetProgressFirst(), 300u);
    EXPECT_EQ(status->GetProgressSecond(), 1000u);
    EXPECT_EQ(status->GetProgressThird(), 12u);
    // Converting a negative, NaN or infinite float straight to an unsigned integer is undefined in
    // C++. The status therefore has to treat these values separately: the first two give 0,
    // infinity gives the largest uint64_t.
    for (const float speed : {-3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        file.progress.speed = speed;
        EXPECT_EQ(status->GetProgressThird(), 0u) << speed;
    }
    file.progress.speed = std::numeric_limits<float>::infinity();
    EXPECT_EQ(status->GetProgressThird(), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(zj::core::ToUtf8(status->GetFilePath().GetText()), file.target.GetUtf8String());
    EXPECT_EQ(status->GetFilePath().GetKind(), 0);
    // The handler is called for this change too, but the state is not a finished one, so the
    // status keeps running and Update has nothing to report.
    file.Change(filedownloader::kDownloadingDownloadState);
    EXPECT_EQ(status->GetState(), Status::StateRunning) << "not finished yet";
    plugin.Update();
    EXPECT_TRUE(called.empty());
}

TEST_F(DownloadFileTest, FinishedDownloadsCallBackInStartOrderOnTheNextUpdate)
{
    CDownloadFileExtFileDownloader plugin(16);
    std::vector<std::shared_ptr<Status>> statuses = {
        Start(plugin, "A", "A"), Start(plugin, "B", "B"), Start(plugin, "C", "C"), Start(plugin, "D", "D")};
    ASSERT_EQ(downloader->files.size(), 4u);
    // They finish in the order C, A, B, while the callbacks below come as A, B, C, the order of
    // their starts. D stays unfinished.
    downloader->files[2]->Change(filedownloader::kCompletedDownloadState);
    downloader->files[0]->Change(filedownloader::kFailedDownloadState, filedownloader::kServerDownloadError);
    downloader->files[1]->Change(filedownloader::kCompletedDownloadState);
    EXPECT_EQ(statuses[0]->GetState(), Status::StateFailed) << "known before the callback";
    EXPECT_EQ(statuses[1]->GetState(), Status::StateSucceeded);
    EXPECT_TRUE(called.empty());
    // B and C succeeded and A failed. The lines are there before Update, so the handler writes
    // them.
    EXPECT_EQ(DebugLinesStarting("Download complete successful, \""), 2u);
    EXPECT_EQ(DebugLinesStarting("Download complete fail, \"" + downloader->files[0]->target.GetAnsiString() + "\""), 1u);

    plugin.Update();
    EXPECT_EQ(called, (std::vector<std::string>{"A 1", "B 0", "C 0"}));
    // The one owner left is the vector. The downloader's files still hold their handlers at this
    // point, so a handler must not own its status, or the count would be higher.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(statuses[i].use_count(), 1) << "the plug-in let go of " << i;
    // The vector and the plug-in's list of downloads.
    EXPECT_EQ(statuses[3].use_count(), 2) << "still running";
    downloader->files[1]->Change(filedownloader::kFailedDownloadState); // a finished download ignores it
    plugin.Update();
    EXPECT_EQ(called.size(), 3u);
}

TEST_F(DownloadFileTest, ACallbackMayStartTheNextDownload)
{
    CDownloadFileExtFileDownloader plugin(16);
    const std::shared_ptr<Status> first =
        plugin.StartDownload("A", Folder("into"), "", [&](const std::shared_ptr<Status>&) {
            // The callback adds a download to the plug-in in the middle of Update, so Update must
            // cope with its list growing while callbacks run.
            called.push_back("A");
            Start(plugin, "B", "B");
        });
    downloader->files[0]->Change(filedownloader::kCompletedDownloadState);
    plugin.Update();
    // B was started by the first Update but had not finished, so its callback needs the second
    // one.
    ASSERT_EQ(downloader->files.size(), 2u);
    downloader->files[1]->Change(filedownloader::kCompletedDownloadState);
    plugin.Update();
    EXPECT_EQ(called, (std::vector<std::string>{"A", "B 0"}));
}

// A failure code as the downloader reports it, and the code the status must give for it.
struct ErrorCase {
    int downloaderError;
    int32_t expected;
};

// GoogleTest finds this function by its name and argument type, and prints a failing case as "3 ->
// 1" rather than as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* out)
{
    *out << c.downloaderError << " -> " << c.expected;
}

// DownloadFileTest is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DownloadErrorTest : public DownloadFileTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DownloadErrorTest, TheDownloadersErrorIsTranslated)
{
    CDownloadFileExtFileDownloader plugin(16);
    const std::shared_ptr<Status> status = Start(plugin, "http://host/e", "E");
    downloader->files[0]->Change(filedownloader::kFailedDownloadState, GetParam().downloaderError);
    EXPECT_EQ(status->GetState(), Status::StateFailed);
    EXPECT_EQ(status->GetError(), GetParam().expected);
}

// Codes 1 and 3 change places; 0, 2, 4 and 5 stay as they are. The codes 7 and -1 stand for values
// outside the table and become 4. With code 0 the state is still failed, so the error alone does
// not tell whether a download succeeded.
INSTANTIATE_TEST_SUITE_P(Table, DownloadErrorTest,
    ::testing::Values(ErrorCase{0, 0}, ErrorCase{3, 1}, ErrorCase{2, 2}, ErrorCase{1, 3}, ErrorCase{4, 4},
                      ErrorCase{5, 5}, ErrorCase{7, 4}, ErrorCase{-1, 4}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) {
        const int error = info.param.downloaderError;
        // GoogleTest allows no minus sign in a test's name, so -1 becomes "Minus1".
        return std::string(error < 0 ? "Minus" : "") + std::to_string(error < 0 ? -error : error);
    });

TEST_F(DownloadFileTest, ARefusedDownloadFailsOnTheNextUpdateWithTheDefaults)
{
    CDownloadFileExtFileDownloader plugin(16);
    // QueueDownload returns null for both downloads, yet the caller gets a status that has already
    // failed. Its callback still waits for Update, so it cannot run inside StartDownload.
    const std::shared_ptr<Status> empty = Start(plugin, "", "empty");
    const std::shared_ptr<Status> refused =
        plugin.StartDownload("http://host/r", Folder("refused"), "", [this](const std::shared_ptr<Status>& status) {
            called.push_back("refused " + std::to_string(status->GetState()));
        });
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(refused, nullptr);
    // Both reached the downloader, so it was the downloader that refused them and not the
    // plug-in's check of the folder.
    EXPECT_EQ(downloader->requests.size(), 2u);
    for (const std::shared_ptr<Status>& status : {empty, refused}) {
        EXPECT_EQ(status->GetState(), Status::StateFailed);
        EXPECT_EQ(status->GetError(), Status::ErrorServer);
        // No file stands behind such a status, so even the URL is empty, although the second
        // download was given one.
        EXPECT_EQ(status->GetUrl(), "");
        EXPECT_TRUE(status->GetFilePath().GetText().empty());
        EXPECT_EQ(status->GetProgressFirst(), 0u);
        EXPECT_EQ(status->GetProgressSecond(), 0u);
        EXPECT_EQ(status->GetProgressThird(), 0u);
    }
    EXPECT_TRUE(called.empty());
    plugin.Update();
    EXPECT_EQ(called, (std::vector<std::string>{"empty 1", "refused 1"}));
    // The copies made for the loop's list are gone by now, so a count of 1 shows that the plug-in
    // has dropped the status.
    EXPECT_EQ(empty.use_count(), 1);
}

TEST_F(DownloadFileTest, AnEmptyCallbackIsSkipped)
{
    CDownloadFileExtFileDownloader plugin(16);
    // Calling an empty std::function throws std::bad_function_call, so Update has to test the
    // callback before the call.
    std::shared_ptr<Status> status = plugin.StartDownload("A", Folder("into"), "", IDownloadFile::Callback());
    ASSERT_NE(status, nullptr);
    downloader->files[0]->Change(filedownloader::kCompletedDownloadState);
    plugin.Update();
    EXPECT_EQ(status.use_count(), 1) << "it left the list all the same";
}

TEST_F(DownloadFileTest, WithoutADownloaderNothingStarts)
{
    // Must come before the plug-in is built, since that is when it gets its downloader.
    downloader = nullptr;
    CDownloadFileExtFileDownloader plugin(16);
    EXPECT_EQ(Start(plugin, "http://host/a", "A"), nullptr);
    EXPECT_EQ(DebugLinesStarting("Start downloading"), 0u);
}

TEST_F(DownloadFileTest, DestroyedWithDownloadsRunningNoCallbackRuns)
{
    std::shared_ptr<Status> kept;
    {
        CDownloadFileExtFileDownloader plugin(16);
        kept = Start(plugin, "A", "A");
        Start(plugin, "B", "B");
        // A has finished, but no Update follows before the plug-in is destroyed, so its callback
        // is dropped with the plug-in.
        downloader->files[0]->Change(filedownloader::kCompletedDownloadState);
    }
    // The fixture's own pointer is the one that remains.
    EXPECT_EQ(downloader.use_count(), 1) << "the plug-in let go of the downloader";
    // The recording file still holds the handler and calls it after the plug-in and B's status
    // have gone, so the handler must not rely on either being alive.
    downloader->files[1]->Change(filedownloader::kCompletedDownloadState); // nobody holds B's status
    EXPECT_EQ(kept->GetState(), Status::StateSucceeded);
    EXPECT_TRUE(called.empty());
}

} // namespace
