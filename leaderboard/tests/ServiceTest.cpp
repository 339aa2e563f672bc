#include "leaderboard/Service.h"
#include "leaderboard/tests/StandIn.h"

#include "gemkplatform/testing/ScopedGemk.h"
#include "gemkplatform/tests/support/LogCapture.h"
#include "netlib/testing/TestCertificates.h"
#include "netlib/testing/TrustTestCa.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace leaderboard::test {
namespace {

// This id and the next are also written out in the expected queries and signature values below, so
// they must be changed together.
const char kAppId[] = "app7";
const char kUserId[] = "u42";
const char kSecret[] = "s3cr3t!";

// With an empty indentation the writer puts the object on one line without spaces, as in
// {"level":3}.
std::string Compact(const netlib::converters::JsonObject& object)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, object.GetJsonValue());
}

// Each reward becomes id/product/amount/source after the name, for example "rewards
// 3/coins/50/{"t":"w"}". An empty list leaves the name alone.
std::string RewardsText(const char* name, const std::list<Reward>& rewards)
{
    std::string text = name;
    for (const Reward& reward : rewards)
        text += " " + std::to_string(reward.id) + "/" + reward.product + "/" + std::to_string(reward.amount) + "/"
                + Compact(reward.source);
    return text;
}

// Writes every call down as one line of text.
class CRecordingListener : public ILeaderboardListener {
public:
    void OnRequestDone(int code) override { m_calls.push_back("done " + std::to_string(code)); }
    void OnUserScore(double score, uint64_t position) override
    {
        // A stream prints 1500.5 as "1500.5" and 0.0 as "0", where std::to_string would add six
        // decimals.
        std::ostringstream text;
        text << "score " << score << " " << position;
        m_calls.push_back(text.str());
    }
    void OnLeaderboard(const std::list<LeaderboardEntry>& entries) override
    {
        std::ostringstream text;
        text << "leaderboard";
        for (const LeaderboardEntry& entry : entries) {
            const UserInfo& user = entry.user;
            // Missing texts leave nothing between the slashes, so a user "b" with only a gender
            // reads "b/////2/{}/0/0".
            text << " " << user.id << "/" << user.name << "/" << user.photo << "/" << user.birthDate << "/"
                 << user.location << "/" << user.gender << "/" << Compact(user.progressFields) << "/" << entry.score
                 << "/" << entry.position;
        }
        // The entries are turned to text during the call, because the list belongs to the client
        // and is gone afterwards.
        m_calls.push_back(text.str());
    }
    void OnPlayingFriends(const std::list<std::string>& userIds) override
    {
        std::string text = "friends";
        for (const std::string& id : userIds)
            text += " " + id;
        m_calls.push_back(text);
    }
    void OnUserRewards(const std::list<Reward>& rewards) override { m_calls.push_back(RewardsText("rewards", rewards)); }
    void OnRewardsInfo(const std::list<Reward>& rewards) override { m_calls.push_back(RewardsText("info", rewards)); }
    void OnLeaderboardId(const std::string& leaderboardId) override { m_calls.push_back("id " + leaderboardId); }
    void OnError(int kind, const std::string& message) override
    {
        m_calls.push_back("error " + std::to_string(kind) + " " + message);
    }

    const std::vector<std::string>& Calls() const { return m_calls; }

private:
    std::vector<std::string> m_calls;
};

class LeaderboardClient : public ::testing::Test {
protected:
    void SetUp() override { StartService({kSecret, "", ""}); }

    void StartService(const StandInOptions& options)
    {
        m_service = std::make_unique<CLeaderboardServiceProcess>();
        // A failed assertion leaves only this helper, so the listener is then not set.
        ASSERT_TRUE(m_service->Start(m_tree, options));
        m_client->SetListener(m_listener);
    }

    void Init(const std::string& secret = kSecret) { m_client->Init(kAppId, secret, kUserId, m_service->Address()); }

    // Calls Update until the listener has heard `count` calls; false when that never came.
    bool PumpUntil(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_listener->Calls().size() < count && std::chrono::steady_clock::now() < deadline) {
            m_client->Update();
            // Sleeps only while calls are still missing, so the last one is not followed by a
            // pause.
            if (m_listener->Calls().size() < count)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Equal, not at least: more calls recorded than asked for also fail the test.
        return m_listener->Calls().size() == count;
    }

    // Waits until the stand-in has logged `count` requests.
    bool RequestsReached(size_t count) const
    {
        // Does not call Update, so the listener hears nothing while a test waits for the requests
        // to arrive.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_service->Requests().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return m_service->Requests().size() >= count;
    }

    // Declared first and so destroyed last, after the client, whose Init takes the network library
    // from gemk::GetGemk.
    gemk::testing::CScopedGemk m_entry;
    gemk::testing::CTempTree m_tree;
    std::unique_ptr<CLeaderboardServiceProcess> m_service;
    std::shared_ptr<CRecordingListener> m_listener = std::make_shared<CRecordingListener>();
    std::shared_ptr<Service> m_client = std::make_shared<Service>();
};

// ---- The signed query of each request ----

struct WireCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // Makes exactly one request, as the test waits for one call and compares the whole list of
    // requests.
    std::function<void(Service&)> request;
    std::string query;            // as sent, before "&hash="
    std::vector<std::string> fed; // the values in the order the signature takes them
};

// Lets a failing test print the row's name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const WireCase& wire) { return out << wire.name; }

class LeaderboardWire : public LeaderboardClient, public ::testing::WithParamInterface<WireCase> {};

// The hash is computed here from the row's own list of values, not from the query, so a client
// that signs in the wrong order fails even if the query itself is right.
TEST_P(LeaderboardWire, SendsTheGoldenQuerySignedLast)
{
    const WireCase& wire = GetParam();
    Init();
    wire.request(*m_client);
    ASSERT_TRUE(PumpUntil(1));
    std::string signedText;
    for (const std::string& value : wire.fed)
        signedText += value;
    const std::string hash = Md5Hex(signedText + kSecret);
    // Compares the whole list, which also shows that no second request was sent.
    ASSERT_EQ(m_service->Requests(), std::vector<std::string>{"GET /?" + wire.query + "&hash=" + hash});
    // The hash must be 32 lowercase hexadecimal digits at the very end.
    EXPECT_TRUE(std::regex_search(m_service->Requests()[0], std::regex("&hash=[0-9a-f]{32}$")));
    // The stand-in checked the signature too: a wrong one would be status 1.
    EXPECT_EQ(m_listener->Calls()[0].rfind("error", 0), std::string::npos) << m_listener->Calls()[0];
}

const char kFixed[] = "action=";

// Each row gives the query in the order the client sets its keys and the values in byte order of
// the keys. In the first row the sorted keys are action, appid, event_id, limit, offset,
// progressFields, tournamentTimestamp, tournamentType and uid, so "ev9" comes third in the
// signature though it is sent last. The signature values are unescaped: "level,stars" against
// "level%2Cstars". Other rows hold the cases where a zero timestamp is left out or sent.
INSTANTIATE_TEST_SUITE_P(Requests, LeaderboardWire,
    ::testing::Values(
        WireCase{"LeaderboardWithEveryParameter",
            [](Service& s) { s.GetLeaderboard("weekly", 1700000000, false, 20, 5, {"level", "stars"}, "ev9"); },
            std::string(kFixed) + "get-leaderboard&appid=app7&uid=u42&tournamentType=weekly&limit=20&offset=5"
                "&progressFields=level%2Cstars&tournamentTimestamp=1700000000&event_id=ev9",
            {"get-leaderboard", "app7", "ev9", "20", "5", "level,stars", "1700000000", "weekly", "u42"}},
        WireCase{"LeaderboardWithoutTheConditionalOnes",
            [](Service& s) { s.GetLeaderboard("daily", 0, false, 10, 0, {}, ""); },
            "action=get-leaderboard&appid=app7&uid=u42&tournamentType=daily&limit=10&offset=0",
            {"get-leaderboard", "app7", "10", "0", "daily", "u42"}},
        WireCase{"FriendsLeaderboard", [](Service& s) { s.GetLeaderboard("daily", 0, true, -1, 0, {}, ""); },
            "action=get-friends-leaderboard&appid=app7&uid=u42&tournamentType=daily&limit=-1&offset=0",
            {"get-friends-leaderboard", "app7", "-1", "0", "daily", "u42"}},
        WireCase{"LeaderboardIdAlwaysHasTheTimestamp", [](Service& s) { s.GetLeaderboardId("weekly", 0); },
            "action=get-leaderboard-id&appid=app7&uid=u42&tournamentType=weekly&tournamentTimestamp=0",
            {"get-leaderboard-id", "app7", "0", "weekly", "u42"}},
        WireCase{"GlobalUserScore", [](Service& s) { s.GetUserScore("weekly", 0, false, ""); },
            "action=get-user-score&appid=app7&uid=u42&tournamentType=weekly&userType=global",
            {"get-user-score", "app7", "weekly", "u42", "global"}},
        WireCase{"FriendsUserScore", [](Service& s) { s.GetUserScore("weekly", 99, true, "e1"); },
            "action=get-user-score&appid=app7&uid=u42&tournamentType=weekly&userType=friends"
            "&tournamentTimestamp=99&event_id=e1",
            {"get-user-score", "app7", "e1", "99", "weekly", "u42", "friends"}},
        WireCase{"RewardsInfoExtraReplacesInPlaceAndEmptyIsLeftOut",
            [](Service& s) { s.GetLeaderboardsRewardsInfo("weekly", 5, {{"uid", "other"}, {"empty", ""}, {"zone", "eu"}}); },
            "action=get-leaderboards-rewards-info&appid=app7&uid=other&tournamentType=weekly&tournamentTimestamp=5"
            "&zone=eu",
            {"get-leaderboards-rewards-info", "app7", "5", "weekly", "other", "eu"}},
        WireCase{"MarkNoRewardsSendsTheBareKey", [](Service& s) { s.MarkRewardsReceived({}); },
            "action=mark-rewards-received&appid=app7&uid=u42&rewards", {"mark-rewards-received", "app7", "u42"}},
        WireCase{"MarkRewards", [](Service& s) { s.MarkRewardsReceived({3, 18446744073709551615u}); },
            "action=mark-rewards-received&appid=app7&uid=u42&rewards=3%2C18446744073709551615",
            {"mark-rewards-received", "app7", "3,18446744073709551615", "u42"}},
        WireCase{"UpdateUserMale",
            [](Service& s) {
                // The id must not show up in the query; the uid stays the "u42" given to Init. All
                // other text fields are filled, so every optional key of the request is sent once.
                UserInfo user{"not-sent", "Ann", "p.png", "1990-01-02", "Riga", {}, 1};
                s.UpdateUser(user, {"f1", "f2"}, {"f3"});
            },
            "action=update-user&appid=app7&uid=u42&name=Ann&gender=male&location=Riga&birthDate=1990-01-02"
            "&photo=p.png&addFriends=f1%2Cf2&deleteFriends=f3",
            {"update-user", "f1,f2", "app7", "1990-01-02", "f3", "male", "Riga", "Ann", "p.png", "u42"}},
        WireCase{"UpdateUserFemale",
            [](Service& s) { s.UpdateUser(UserInfo{"", "Bo", "", "", "", {}, 2}, {}, {}); },
            "action=update-user&appid=app7&uid=u42&name=Bo&gender=female", {"update-user", "app7", "female", "Bo", "u42"}},
        WireCase{"UpdateUserOtherGenderIsLeftOut",
            [](Service& s) { s.UpdateUser(UserInfo{"", "Bo", "", "", "", {}, 5}, {}, {}); },
            "action=update-user&appid=app7&uid=u42&name=Bo", {"update-user", "app7", "Bo", "u42"}},
        WireCase{"ScoreWithFraction", [](Service& s) { s.UpdateUserScore("stars", 1500.5, ""); },
            "action=update-user-score&appid=app7&uid=u42&scoreType=stars&score=1500.5",
            {"update-user-score", "app7", "1500.5", "stars", "u42"}},
        WireCase{"LargeScoreKeepsSixDigits", [](Service& s) { s.UpdateUserScore("stars", 1234567, "e2"); },
            "action=update-user-score&appid=app7&uid=u42&scoreType=stars&score=1.23457e%2B06&event_id=e2",
            {"update-user-score", "app7", "e2", "1.23457e+06", "stars", "u42"}},
        WireCase{"UserRewards", [](Service& s) { s.GetUserRewards(); },
            "action=get-user-rewards&appid=app7&uid=u42", {"get-user-rewards", "app7", "u42"}},
        WireCase{"PlayingFriends", [](Service& s) { s.GetUserPlayingFriends(); },
            "action=get-user-playing-friends&appid=app7&uid=u42", {"get-user-playing-friends", "app7", "u42"}}),
    [](const ::testing::TestParamInfo<WireCase>& info) { return std::string(info.param.name); });

TEST_F(LeaderboardClient, WrongSecretIsRefusedByTheServiceAndNeverSent)
{
    Init("not-the-secret");
    m_client->GetUserRewards();
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(m_listener->Calls()[0], "error 6 JSON Response.status: 1. Response.message: Wrong hash");
    ASSERT_EQ(m_service->Requests().size(), 1u);
    EXPECT_EQ(m_service->Requests()[0].find("not-the-secret"), std::string::npos);
}

// ---- Replies ----

struct ReplyCase {
    // Used as the end of the test's name, under the same rules as in WireCase.
    const char* name;
    // The key of the script; it must be the action that the request below sends, or the script
    // does not apply to it.
    const char* action;
    std::function<void(Service&)> request;
    std::string script; // the action's answer in the stand-in's script
    // The one line the recording listener is to write.
    std::string expected;
};

// As for WireCase, a failure prints the name.
std::ostream& operator<<(std::ostream& out, const ReplyCase& reply) { return out << reply.name; }

class LeaderboardReply : public LeaderboardClient, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(LeaderboardReply, ReachesTheListener)
{
    const ReplyCase& reply = GetParam();
    // Wraps the row's answer under its action, giving for example {"get-user-rewards": {"close":
    // true}}.
    m_service->SetScript(std::string("{\"") + reply.action + "\": " + reply.script + "}");
    Init();
    reply.request(*m_client);
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(m_listener->Calls()[0], reply.expected);
}

// Requests shared by several rows, where only the reply matters.
const auto kLeaderboard = [](Service& s) { s.GetLeaderboard("weekly", 0, false, 10, 0, {}, ""); };
const auto kRewards = [](Service& s) { s.GetUserRewards(); };

// In the first row the user with the numeric id 5 is skipped, "Male" reads as gender 0 because of
// its capital, and the score "high" reads as 0. The id 18446744073709551615 is the largest 64-bit
// value and must come through unchanged. The rows near the end cover the error texts: no
// "Response", a body that is not JSON, a status other than 0 and a connection closed without an
// answer.
INSTANTIATE_TEST_SUITE_P(Readers, LeaderboardReply,
    ::testing::Values(
        ReplyCase{"UsersWithNumericIdAreSkipped", "get-leaderboard", kLeaderboard,
            R"({"reply": {"Response": {"status": 0, "users": [
                {"id": 5, "name": "skipped"},
                {"id": "a", "name": "A", "photo": "p", "birthDate": "b", "location": "l", "gender": "male",
                 "progressFields": {"level": 3}, "score": 12.5, "position": 2},
                {"id": "b", "gender": "female", "source": 1},
                {"id": "c", "gender": "Male", "score": "high"}]}}})",
            "leaderboard a/A/p/b/l/1/{\"level\":3}/12.5/2 b/////2/{}/0/0 c/////0/{}/0/0"},
        ReplyCase{"NoUsersGiveAnEmptyList", "get-leaderboard", kLeaderboard,
            R"({"reply": {"Response": {"status": 0}}})", "leaderboard"},
        ReplyCase{"UserScore", "get-user-score", [](Service& s) { s.GetUserScore("weekly", 0, false, ""); },
            R"({"reply": {"Response": {"status": 0, "score": 1500.5, "position": 7}}})", "score 1500.5 7"},
        ReplyCase{"PlayingFriends", "get-user-playing-friends", [](Service& s) { s.GetUserPlayingFriends(); },
            R"({"reply": {"Response": {"status": 0, "friends": ["x", "y"]}}})", "friends x y"},
        ReplyCase{"UserRewardsWithSource", "get-user-rewards", kRewards,
            R"({"reply": {"Response": {"status": 0, "rewards": [
                {"id": 3, "product": "coins", "amount": 50, "source": {"t": "w"}},
                {"id": 18446744073709551615, "product": "lives", "amount": 1}]}}})",
            "rewards 3/coins/50/{\"t\":\"w\"} 18446744073709551615/lives/1/{}"},
        ReplyCase{"RewardsInfoLeavesTheIdZero", "get-leaderboards-rewards-info",
            [](Service& s) { s.GetLeaderboardsRewardsInfo("weekly", 1, {}); },
            R"({"reply": {"Response": {"status": 0, "rewards": [{"id": 3, "product": "gold", "amount": 9,
                "source": {"place": 1}}]}}})",
            "info 0/gold/9/{\"place\":1}"},
        ReplyCase{"LeaderboardId", "get-leaderboard-id", [](Service& s) { s.GetLeaderboardId("weekly", 0); },
            R"({"reply": {"Response": {"status": 0, "leaderboardId": "lb-1"}}})", "id lb-1"},
        ReplyCase{"UpdateUserIsDone", "update-user", [](Service& s) { s.UpdateUser({}, {}, {}); },
            R"({"reply": {"Response": {"status": 0}}})", "done 0"},
        ReplyCase{"UpdateScoreIsDone", "update-user-score", [](Service& s) { s.UpdateUserScore("t", 1, ""); },
            R"({"reply": {"Response": {"status": 0}}})", "done 1"},
        ReplyCase{"MarkRewardsIsDone", "mark-rewards-received", [](Service& s) { s.MarkRewardsReceived({1}); },
            R"({"reply": {"Response": {"status": 0}}})", "done 3"},
        ReplyCase{"ResponseWithoutStatusReadsAsStatusZero", "get-user-playing-friends",
            [](Service& s) { s.GetUserPlayingFriends(); }, R"({"reply": {"Response": {"friends": ["q"]}}})",
            "friends q"},
        ReplyCase{"BodyWithoutResponse", "get-user-rewards", kRewards, R"({"body": "{\"status\": 0}"})",
            "error 6 Incorrect JSON. http body: {\"status\": 0}"},
        ReplyCase{"BodyThatIsNotJson", "get-leaderboard", kLeaderboard, R"({"body": "<html>"})",
            "error 4 Incorrect JSON. http body: <html>"},
        ReplyCase{"StatusAndMessage", "get-user-rewards", kRewards,
            R"({"reply": {"Response": {"status": 3, "message": "x"}}})",
            "error 6 JSON Response.status: 3. Response.message: x"},
        ReplyCase{"ClosedConnection", "get-user-rewards", kRewards, R"({"close": true})",
            "error 10 Can not connect to the server."}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// ---- Order and failures ----

TEST_F(LeaderboardClient, RepliesComeInRequestOrderOnePerUpdate)
{
    // The first request is answered 700 ms late and the second at once. The leaderboard reply has
    // no "users", so it is recorded as the bare word "leaderboard".
    m_service->SetScript(R"({"get-leaderboard": {"delayMs": 700, "reply": {"Response": {"leaderboardId": "x"}}},
                             "get-user-rewards": {"reply": {"Response": {"rewards": []}}}})");
    Init();
    m_client->GetLeaderboard("weekly", 0, false, 10, 0, {}, "");
    // A second session, so the second request runs beside the first and ends first.
    Init();
    m_client->GetUserRewards();
    ASSERT_TRUE(RequestsReached(2));
    ASSERT_TRUE(PumpUntil(1));
    // The rewards reply is not reported yet, though it had no delay: it waits behind the
    // leaderboard.
    EXPECT_EQ(m_listener->Calls(), std::vector<std::string>{"leaderboard"});
    // A single call must bring the second reply, without further pumping.
    m_client->Update();
    EXPECT_EQ(m_listener->Calls(), (std::vector<std::string>{"leaderboard", "rewards"}));
}

// Replies that come in while nobody listens are kept and go to the next listener in request order.
TEST_F(LeaderboardClient, ExpiredListenerKeepsEveryReply)
{
    Init();
    m_client->GetUserRewards();
    m_client->GetUserPlayingFriends();
    auto gone = std::make_shared<CRecordingListener>();
    m_client->SetListener(gone);
    // The client holds only a weak pointer, so this ends the listener.
    gone.reset();
    ASSERT_TRUE(RequestsReached(2));
    // About 100 ms of updates, in which a client that dropped replies without a listener would
    // lose them.
    for (int i = 0; i < 50; ++i) {
        m_client->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_client->SetListener(m_listener);
    ASSERT_TRUE(PumpUntil(2));
    EXPECT_EQ(m_listener->Calls(), (std::vector<std::string>{"rewards", "friends"}));
}

TEST_F(LeaderboardClient, ClosedPortIsAConnectionFailure)
{
    m_client->Init(kAppId, kSecret, kUserId,
        "http://127.0.0.1:" + std::to_string(services::testing::FreePort()) + "/");
    m_client->GetUserRewards();
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(m_listener->Calls()[0], "error 10 Can not connect to the server.");
}

TEST_F(LeaderboardClient, TimeoutEndsAStalledReply)
{
    // The 30 s delay is longer than the 20 s PumpUntil allows, so the test passes only if the 300
    // ms timeout ends the transfer.
    m_service->SetScript(R"({"get-user-rewards": {"delayMs": 30000}})");
    Init();
    // Set before the request, since the client reads the timeout when it sends.
    m_client->SetTimeout(std::chrono::milliseconds(300));
    m_client->GetUserRewards();
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(m_listener->Calls()[0], "error 10 Can not connect to the server.");
}

// A request without a session takes a place in the list like any other. Its error comes from
// Update, not from the call itself, and comes before the reply to the later request.
TEST_F(LeaderboardClient, RequestBeforeInitIsReportedInItsTurn)
{
    m_client->GetUserRewards();
    Init();
    m_client->GetUserPlayingFriends();
    ASSERT_TRUE(PumpUntil(2));
    EXPECT_EQ(m_listener->Calls(), (std::vector<std::string>{"error 10 Can not connect to the server.", "friends"}));
    // The early request is not sent afterwards when Init supplies a session.
    EXPECT_EQ(m_service->Requests().size(), 1u);
}

// Takes three ways to fail, a closed connection, a body that is not JSON and a status of 4, and
// searches everything they leave behind for the secret.
TEST_F(LeaderboardClient, FailuresAreLoggedWithoutTheSecret)
{
    m_service->SetScript(R"({"get-user-rewards": {"close": true}, "get-leaderboard-id": {"body": "no"},
                             "get-user-playing-friends": {"reply": {"Response": {"status": 4, "message": "m"}}}})");
    // The mask has every bit set. Capturing starts before Init, so the log lines of the setup are
    // searched too.
    gemk::testing::CLogCapture capture(0xFFFFFFFFu);
    Init();
    m_client->GetUserRewards();
    m_client->GetLeaderboardId("weekly", 0);
    m_client->GetUserPlayingFriends();
    ASSERT_TRUE(PumpUntil(3));
    size_t errors = 0;
    for (const gemk::testing::SCapturedRecord& record : capture.Records()) {
        errors += record.level == gemk::log::Error ? 1 : 0;
        EXPECT_EQ(record.text.find(kSecret), std::string::npos) << record.text;
        // The parameters are kept apart from the text and need their own search.
        for (const auto& [name, value] : record.params)
            EXPECT_EQ(value.find(kSecret), std::string::npos) << name;
    }
    // One error from each failure at least; other code may log more.
    EXPECT_GE(errors, 3u);
    for (const std::string& call : m_listener->Calls())
        EXPECT_EQ(call.find(kSecret), std::string::npos) << call;
    // Searched without the final "!", which could appear escaped in a URL and hide a match.
    for (const std::string& request : m_service->Requests())
        EXPECT_EQ(request.find("s3cr3t"), std::string::npos) << request;
}

// ---- HTTPS ----

class LeaderboardClientTls : public LeaderboardClient {
protected:
    void SetUp() override
    {
        const netlib::testing::TlsIdentity& server = netlib::testing::CTestCertificates::Get().Server();
        ASSERT_TRUE(netlib::testing::WritePemFiles(server, m_tree / "server.pem", m_tree / "server.key"));
        StartService({kSecret, m_tree / "server.pem", m_tree / "server.key"});
    }

    netlib::testing::CTrustTestCa m_trust;
};

TEST_F(LeaderboardClientTls, RequestGoesOverHttps)
{
    m_service->SetScript(R"({"get-leaderboard-id": {"reply": {"Response": {"leaderboardId": "secure"}}}})");
    Init();
    ASSERT_EQ(m_service->Address().rfind("https://", 0), 0u);
    m_client->GetLeaderboardId("weekly", 3);
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(m_listener->Calls()[0], "id secure");
}

} // namespace
} // namespace leaderboard::test
