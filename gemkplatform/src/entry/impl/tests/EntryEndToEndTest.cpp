// The real entry's client services against their stand-ins on 127.0.0.1: a content list,
// a leaderboard and a synchronised profile package, each from a private instance, and
// nothing left of them once the entry is destroyed.
#include "gemkplatform/src/entry/impl/EntryImpl.h"

#include "downloadmgr/src/IDownloadManager.h"
#include "downloadmgr/tests/ContentServerFixture.h"
#include "gemkplatform/src/entry/detail/GemkEntryHolder.h"
#include "leaderboard/ILeaderboardClient.h"
#include "leaderboard/tests/StandIn.h"
#include "profilelib/tests/ClientFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The names of the leaderboards' users, as they arrive.
class CBoardListener : public leaderboard::ILeaderboardListener {
public:
    void OnRequestDone(int code) override { calls.push_back("done " + std::to_string(code)); }
    void OnUserScore(double, uint64_t) override { calls.push_back("score"); }
    // Joins each user as id/name after a fixed word: a/Ann and b/Bo give "leaderboard a/Ann b/Bo",
    // and an empty list gives the bare word.
    void OnLeaderboard(const std::list<leaderboard::LeaderboardEntry>& entries) override
    {
        std::string text = "leaderboard";
        for (const leaderboard::LeaderboardEntry& entry : entries)
            text += " " + entry.user.id + "/" + entry.user.name;
        calls.push_back(text);
    }
    void OnPlayingFriends(const std::list<std::string>&) override { calls.push_back("friends"); }
    void OnUserRewards(const std::list<leaderboard::Reward>&) override { calls.push_back("rewards"); }
    void OnRewardsInfo(const std::list<leaderboard::Reward>&) override { calls.push_back("info"); }
    void OnLeaderboardId(const std::string&) override { calls.push_back("id"); }
    // Keeps the kind and the message in the text, so that a failed request shows its cause when
    // the calls are compared.
    void OnError(int kind, const std::string& message) override
    {
        calls.push_back("error " + std::to_string(kind) + " " + message);
    }

    // One text per callback, in order of arrival. The leaderboard test stops waiting as soon as
    // there is one, whichever callback it came from.
    std::vector<std::string> calls;
};

class EntryEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override { gemk::detail::CreateGemk(); }
    void TearDown() override
    {
        gemk::DestroyGemk();
        // The next SetUp has to start from 0 whatever a test left behind; from 1, its CreateGemk
        // would reach 2 and make no entry.
        gemk::detail::GemkEntryHolder::Instance().CreationCounter() = 0;
    }

    // Destroyed with the fixture, after TearDown, so the folders still exist while the entry shuts
    // down.
    gemk::testing::CTempTree m_tree;
};

// Notes the codes of the events it gets.
class CContentEvents : public downloadmgr::EventHandler {
public:
    void OnEvent(std::shared_ptr<downloadmgr::IDownloadManager>, int32_t code, const std::string&,
        const std::string&, const std::string&) override
    {
        codes.push_back(code);
    }
    std::vector<int32_t> codes;
};

TEST_F(EntryEndToEndTest, APrivateContentManagerListsTheStandInsItems)
{
    const netlib::testing::CTrustTestCa trust;
    downloadmgr::test::CContentServerProcess server;
    ASSERT_TRUE(server.Start(m_tree));
    // The served file and the list's hash and size all come from this one text, so they cannot
    // disagree; its size is 10.
    const std::string bytes = "first item";
    m_tree.Folder("root/XML");
    m_tree.Folder("root/files");
    m_tree.File("root/files/one.txt", bytes);
    // The a_b_c in both file names matches the three names passed to Init below, and version 1 in
    // both is what GetContentVersion has to give back.
    m_tree.File("root/XML/MaxContentVersion_a_b_c.xml", "<version value=\"1\"/>");
    // Item alpha has one file and beta has none; both have to appear among the available items.
    m_tree.File("root/XML/ContentUpdate_a_b_c.xml",
        "<downloadable_content version=\"1\" min_client=\"\" user_data=\"\">"
        "<item id=\"alpha\"><file rel_path=\"\" url=\"" + server.Url("/files/one.txt") + "\" hash=\"" +
            downloadmgr::test::Sha1Hex(bytes) + "\" size=\"" + std::to_string(bytes.size()) +
            "\" attr=\"\"/></item><item id=\"beta\"/></downloadable_content>");
    // Watches the manager without holding it. The block below ends the test's own strong reference
    // before the entry is destroyed, otherwise the manager could not be gone afterwards.
    std::weak_ptr<downloadmgr::IDownloadManager> gone;
    {
        const std::shared_ptr<downloadmgr::IDownloadManager> content = gemk::GetGemk()->GetDownloadManager(false);
        gone = content;
        const auto events = std::make_shared<CContentEvents>();
        content->SetEventHandler(events);
        const downloadmgr::Folders folders{gemk::filesystem::Path(m_tree / "dl"),
            gemk::filesystem::Path(m_tree / "install"), gemk::filesystem::Path(m_tree / "state")};
        content->Init(server.Url(""), {"a", "b", "c"}, folders, 1, true);
        // The manager is driven by the Update calls in this loop. The 20 second limit turns a
        // stalled exchange into a failed assertion instead of a hanging test.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!content->IsInitialized() && std::chrono::steady_clock::now() < deadline) {
            content->Update();
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_TRUE(content->IsInitialized());
        EXPECT_EQ(content->GetAvailableItems(false), (std::list<std::string>{"alpha", "beta"}));
        EXPECT_EQ(content->GetContentVersion(), "1");
    }
    // Destroyed here, not left to TearDown, so that the test can look at what remains afterwards.
    gemk::DestroyGemk();
    EXPECT_TRUE(gone.expired());
    // Gives TearDown's DestroyGemk a creation to match; without it the count would go from 0 to
    // -1.
    gemk::detail::CreateGemk();
}

TEST_F(EntryEndToEndTest, APrivateLeaderboardClientGetsALeaderboard)
{
    leaderboard::test::CLeaderboardServiceProcess service;
    ASSERT_TRUE(service.Start(m_tree, {"s3cr3t", "", ""}));
    // Scores and positions are part of the reply, but the listener notes only ids and names, so
    // those alone are checked.
    service.SetScript(R"({"get-leaderboard": {"reply": {"Response": {"status": 0, "users": [
        {"id": "a", "name": "Ann", "score": 30, "position": 1}, {"id": "b", "name": "Bo", "score": 20, "position": 2}]}}}})");
    std::weak_ptr<leaderboard::ILeaderboardClient> gone;
    {
        const std::shared_ptr<leaderboard::ILeaderboardClient> board = gemk::GetGemk()->GetLeaderboard(false);
        gone = board;
        const auto listener = std::make_shared<CBoardListener>();
        board->SetListener(listener);
        board->Init("app7", "s3cr3t", "u42", service.Address());
        board->GetLeaderboard("weekly", 0, false, 10, 0, {}, "");
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // Ends at the first callback, so an error does not use up the whole limit; it then fails
        // the comparison with its own text.
        while (listener->calls.empty() && std::chrono::steady_clock::now() < deadline) {
            board->Update();
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_EQ(listener->calls, std::vector<std::string>{"leaderboard a/Ann b/Bo"});
    }
    gemk::DestroyGemk();
    // The one creation has been matched, so the count is back at 0 and the holder is empty.
    EXPECT_EQ(gemk::GetGemk(), nullptr);
    EXPECT_TRUE(gone.expired());
    gemk::detail::CreateGemk();
}

TEST_F(EntryEndToEndTest, APrivateProfileClientSynchronisesAPackage)
{
    profilelib::test::CProfileServiceProcess service;
    ASSERT_TRUE(service.Start(m_tree, {}));
    std::weak_ptr<profilelib::ISyncServerClient> gone;
    {
        const std::shared_ptr<profilelib::ISyncServerClient> client = gemk::GetGemk()->GetProfileLib(false);
        gone = client;
        ASSERT_TRUE(client->Init(service.Address(), gemk::filesystem::Path(m_tree / "state.json")));
        client->SetSignatureKey(profilelib::test::kKey);
        client->SetAppId(profilelib::test::kAppId);
        client->SetUserId(profilelib::test::kUserId);
        // Passed to Synchronize as a plain pointer, so it has to stay alive until the command is
        // over; the wait below comes before anything is read from it.
        profilelib::test::CRecordingListener listener(R"({"coins":10})");
        client->Synchronize({"farm", "", ""}, &listener, profilelib::test::kLongLimit);
        EXPECT_FALSE(client->WaitForFrontCommand(profilelib::test::kLongLimit));
        // The whole sequence is compared, so a missing, repeated or extra callback fails the test
        // as well as one out of order.
        EXPECT_EQ(listener.Calls(), (std::vector<std::string>{"started farm 0", "data farm 1", "succeeded farm 0 1"}));
        // The package's data reached the stand-in.
        const std::vector<Json::Value> requests = service.Requests();
        // An assertion that ends the test, because the next line reads the first element and an
        // empty vector has none.
        ASSERT_EQ(requests.size(), 1u);
        // Looks for the name of the local data's one field in the request body; the request is
        // printed when it is not found.
        EXPECT_NE(requests[0]["body"].asString().find("coins"), std::string::npos) << requests[0];
    }
    gemk::DestroyGemk();
    EXPECT_EQ(gemk::GetGemk(), nullptr);
    EXPECT_TRUE(gone.expired());
    gemk::detail::CreateGemk();
}

} // namespace
