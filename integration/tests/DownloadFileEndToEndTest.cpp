// The file download plug-in on the real platform entry and its shared downloader, against
// a local HTTP server.
#include "integration/DownloadFileExtFileDownloader.h"
#include "integration/tests/DownloadPump.h"
#include "integration/tests/ThreadSafeDebugApplication.h"

#include "engine/core/TextConversion.h"
#include "engine/core/tests/SteppedTime.h"
#include "filedownloader/tests/DownloadTestSupport.h"
#include "game/app/testing/TestGameApplication.h"
#include "gemkplatform/testing/ScopedGemk.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "netlib/src/Hash.h"
#include "netlib/src/NetworkData.h"
#include "netlib/testing/LocalHttpServer.h"
#include "platform/window/ScriptedWindowBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using game::api::IDownloadFile;
using game::api::extended::CDownloadFileExtFileDownloader;
using Status = IDownloadFile::Status;
using namespace std::chrono_literals;
using filedownloader::test::Payload;
using integration::test::CThreadSafeDebugApplication;

// Works out the name the plug-in is expected to give a file: the SHA-1 of the URL's text in
// hexadecimal digits. The tests use it to find the file in the avatars folder.
std::string Sha1Name(const std::string& url)
{
    return netlib::ToHexString(netlib::hash::Sha1::ComputeTextData(url.data(), url.size()));
}

class DownloadFileEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::window::SetWindowBackend(&backend);
        app = std::make_unique<CThreadSafeDebugApplication>();
        app->settingsPath = zj::core::Utf8ToWide(m_tree / "settings");
        // The target folder has to exist beforehand, since StartDownload returns null for a
        // missing one.
        m_tree.Folder("avatars");
    }
    void TearDown() override
    {
        // The application goes while the backend is still installed. The pointer is cleared after
        // that because the backend is a member and dies with the fixture.
        app.reset();
        platform::window::SetWindowBackend(nullptr);
    }

    zj::fs::CPath Folder() const { return zj::fs::CPath(zj::core::Utf8ToWide(m_tree / "avatars")); }
    // Frames until `count` callbacks ran; false when no download ends for a generous bound.
    bool Frames(CDownloadFileExtFileDownloader& plugin, size_t count)
    {
        // One Update may run several callbacks, so the count can pass the number waited for; hence
        // >= and not ==.
        return integration::test::UpdateUntil(plugin, [&] { return done.size() >= count; });
    }
    // Makes a callback that appends the finished status to done. It also checks that it runs on
    // the thread that calls Update, which is why done needs no lock. It captures the fixture, so
    // it must not run after the test has ended.
    IDownloadFile::Callback Record()
    {
        return [this](const std::shared_ptr<Status>& status) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            done.push_back(status);
        };
    }

    gemk::testing::CTempTree m_tree;
    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    std::unique_ptr<CThreadSafeDebugApplication> app;
    gemk::testing::CScopedGemk gemk;
    netlib::testing::CLocalHttpServer server;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::shared_ptr<Status>> done;
};

TEST_F(DownloadFileEndToEndTest, TheFileLandsUnderTheHashOfItsAddress)
{
    // 300 * 1024 + 17 is 307217 bytes, a size that is no multiple of 1024, so a body cut to whole
    // kilobytes would show up in the comparison.
    const std::string body = Payload(300 * 1024 + 17, 3);
    server.ServeFile("/pictures/a.png", netlib::testing::FileRoute{body});
    const std::string url = server.Url("/pictures/a.png");
    CDownloadFileExtFileDownloader plugin(16);
    const std::shared_ptr<Status> status = plugin.StartDownload(url, Folder(), "", Record());
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(Frames(plugin, 1));
    // The callback gets the very object that StartDownload returned, not a second status with
    // equal contents.
    ASSERT_EQ(done[0], status);
    EXPECT_EQ(status->GetState(), Status::StateSucceeded);
    EXPECT_EQ(status->GetError(), Status::ErrorNone);
    EXPECT_EQ(status->GetUrl(), url);

    const std::string name = Sha1Name(url);
    EXPECT_TRUE(std::regex_match(name, std::regex("[0-9a-f]{40}"))) << name;
    EXPECT_EQ(m_tree.Read("avatars/" + name), body);
    std::string path = zj::core::ToUtf8(status->GetFilePath().GetText());
    // The path may come back with backslashes, while the tree's own paths are compared with
    // forward slashes.
    std::replace(path.begin(), path.end(), '\\', '/');
    EXPECT_EQ(path, m_tree / ("avatars/" + name));
    EXPECT_EQ(status->GetProgressFirst(), body.size());
    EXPECT_EQ(status->GetProgressSecond(), body.size());
    // One line comes from the start and one from the end of the download; progress in between
    // writes none.
    const std::vector<std::string> lines = app->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Start downloading file \"" + url + "\" to \"" + (m_tree / "avatars") + "\"");
    EXPECT_EQ(lines[1].rfind("Download complete successful, \"", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(name), std::string::npos) << lines[1];
}

TEST_F(DownloadFileEndToEndTest, AMissingFileFailsWithNotFound)
{
    netlib::testing::RouteScript missing;
    missing.status = 404;
    server.Script("/none.png", missing);
    CDownloadFileExtFileDownloader plugin(16);
    const std::shared_ptr<Status> status = plugin.StartDownload(server.Url("/none.png"), Folder(), "", Record());
    ASSERT_TRUE(Frames(plugin, 1));
    EXPECT_EQ(status->GetState(), Status::StateFailed);
    EXPECT_EQ(status->GetError(), Status::ErrorNotFound);
}

TEST_F(DownloadFileEndToEndTest, ADownloadOutlivingThePluginStillEndsHarmlessly)
{
    server.Handle("/slow", [this](const httplib::Request&, httplib::Response& response) {
        // The pause keeps both answers open while the test leaves the block below, so the
        // downloads end after the plug-in's destruction.
        server.Pause(300ms);
        response.set_content("late body", "application/octet-stream");
    });
    std::shared_ptr<Status> kept;
    {
        CDownloadFileExtFileDownloader plugin(16);
        kept = plugin.StartDownload(server.Url("/slow"), Folder(), "", Record());
        ASSERT_NE(kept, nullptr);
        // The returned status is dropped here, so once the plug-in has gone the test holds nothing
        // for this download. The first one covers the other case, where the caller still keeps its
        // status.
        plugin.StartDownload(server.Url("/slow?unkept"), Folder(), "", Record());
        // Both requests must have reached the server before the plug-in is destroyed; otherwise
        // the test could pass without a transfer being under way.
        ASSERT_TRUE(server.WaitForArrivals(2, 10s));
    }
    // No plug-in is left to call Update, so the test waits on the status itself. The state still
    // changes because the downloader's handler sets it, while done stays empty because callbacks
    // are run by Update.
    ASSERT_TRUE(std::static_pointer_cast<CDownloadFileExtFileDownloader::CStatus>(kept)->WaitUntilFinished(30s));
    EXPECT_EQ(kept->GetState(), Status::StateSucceeded) << "the handler ran after the plug-in had gone";
    EXPECT_EQ(m_tree.Read("avatars/" + Sha1Name(server.Url("/slow"))), "late body");
    EXPECT_TRUE(done.empty());
}

TEST_F(DownloadFileEndToEndTest, SeventeenDownloadsRunAtMostSixteenAtOnce)
{
    constexpr int kFiles = 17;
    // The handlers share ownership of the flag because the server is a fixture member and outlives
    // this function's locals.
    const auto released = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::string> bodies;
    std::vector<std::string> urls;
    for (int i = 0; i < kFiles; ++i) {
        // Each body has its own length, from 49152 to 49168 bytes, and its own seed, so a body
        // saved under another file's name would be noticed.
        bodies.push_back(Payload(48 * 1024 + static_cast<size_t>(i), static_cast<uint32_t>(i)));
        // No path is the start of another's, since requests are looked up by prefix.
        const std::string path = "/f" + std::to_string(i) + ".bin";
        // Every answer waits until sixteen requests have come, so that the log shows sixteen
        // side by side on any machine; the seventeenth can only come once one has ended.
        server.Handle(path, [this, released, body = bodies.back()](const httplib::Request&, httplib::Response& response) {
            // Once the flag is set, later requests are answered without waiting. The seventeenth
            // is normally such a request, as it comes after an answer has been given.
            if (!released->load()) {
                server.WaitForArrivals(16, 20s);
                released->store(true);
            }
            response.set_content(body, "application/octet-stream");
        });
        urls.push_back(server.Url(path));
    }
    CDownloadFileExtFileDownloader plugin(16);
    for (const std::string& url : urls)
        ASSERT_NE(plugin.StartDownload(url, Folder(), "", Record()), nullptr);
    ASSERT_TRUE(Frames(plugin, kFiles));

    using Clock = netlib::testing::Clock;
    // The peak is found by a sweep: the begins and ends are sorted by time and their steps added
    // up, and the largest running sum is the number of downloads that overlapped.
    std::vector<std::pair<Clock::time_point, int>> edges; // +1 a download begins, -1 it ends
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(m_tree.Read("avatars/" + Sha1Name(urls[i])), bodies[i]) << i;
        const auto requests = server.RequestsTo("/f" + std::to_string(i) + ".bin");
        ASSERT_FALSE(requests.empty()) << i;
        // If a file was asked for more than once, its span runs from the first arrival to the last
        // answer.
        edges.emplace_back(requests.front().arrived, 1);
        edges.emplace_back(requests.back().answered, -1);
    }
    for (const std::shared_ptr<Status>& status : done)
        EXPECT_EQ(status->GetState(), Status::StateSucceeded) << status->GetUrl();
    std::sort(edges.begin(), edges.end(), [](const auto& a, const auto& b) {
        // With sixteen running, an end and a begin at the same instant count 15 and then 16. The
        // other order would count 17 and fail the test for a mere handover.
        return a.first != b.first ? a.first < b.first : a.second < b.second; // an end before a begin
    });
    int running = 0;
    int most = 0;
    for (const auto& [time, step] : edges) {
        running += step;
        most = std::max(most, running);
    }
    // Equality checks both sides: a smaller peak would mean the limit was not used, a larger one
    // that it was exceeded.
    EXPECT_EQ(most, 16) << "sixteen side by side, never seventeen";
}

} // namespace
