// The stickers, purchase and tournament leaderboard requests through the real command
// server plug-in against the command server stand-in on 127.0.0.1.
#include "game/profile/endtoend/tests/StandInProfileTest.h"

#include "game/app/EventReceiver.h"
#include "game/profile/ClientPurchase.h"
#include "game/profile/ClientStickers.h"
#include "game/profile/TournamentLeaderboards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;

// Runs three requests through a logged-in game and checks what each leaves behind: an event with
// filled sticker lists, a stored leaderboard record, or a called completion. Every test logs in,
// sends its request, then steps frames until the result shows, since answers are taken in while
// the application updates.
class SectionsEndToEndTest : public test::CStandInProfileTest {
protected:
    void SetUp() override
    {
        // The base goes first because it creates the scratch data folder that the next two steps
        // write into.
        CStandInProfileTest::SetUp();
        std::filesystem::copy_file(
            std::filesystem::path(ZJ_COMMAND_SERVER_DATA) / "profile.json", Data() / "profile.json");
        WriteDictionaries(Value::FromJson(test::kDictionaries));
        StartStandIn(1000000);
        // Must follow StartStandIn, whose address the new game's server is given.
        MakeApplication();
        // The leaderboards are reached without the application, so a record left by another test
        // could satisfy IsReceived at once. They are cleared before and after each test.
        GetTournamentLeaderboards().Clear();
    }

    void TearDown() override
    {
        GetTournamentLeaderboards().Clear();
        CStandInProfileTest::TearDown();
    }

    // This name hides the base's LogIn, hence the qualified call.
    void LogIn() { CStandInProfileTest::LogIn("token"); }
};

TEST_F(SectionsEndToEndTest, BothStickerRequestsLeadToTheUpdate)
{
    // Declared before the receiver so that it outlives it, as the handler keeps a reference.
    Strings updates;
    CEventReceiver receiver;
    receiver.AddEventHandler(
        "stickers_leaderboard_updated", [&updates](const Value& event) { updates.push_back(event.ToString()); },
        false);
    LogIn();
    profile::CClientStickers& stickers = *Profile().GetStickersClient();
    ASSERT_TRUE(stickers.RequestFriendsLeaderboard(10));
    ASSERT_TRUE(stickers.RequestGlobalLeaderboard(-1));
    ASSERT_TRUE(Frames([&updates] { return !updates.empty(); }));
    // Two requests, yet one event by the time the wait ends, with both lists already filled.
    EXPECT_EQ(updates, Strings{R"({"id":"stickers_leaderboard_updated","success":true})"});
    ASSERT_EQ(stickers.GetGlobalLeaderboard().size(), 2u);
    EXPECT_EQ(stickers.GetGlobalLeaderboard().front()->nick, "Ann");
    EXPECT_EQ(stickers.GetFriendsLeaderboard().size(), 2u);
}

TEST_F(SectionsEndToEndTest, AStoreRequestLeadsToAStoredRecord)
{
    LogIn();
    ASSERT_TRUE(GetTournamentLeaderboards().Request(12, 3));
    ASSERT_TRUE(Frames([] { return GetTournamentLeaderboards().IsReceived(12, 3); }));
    const CTournamentLeaderboards::LeaderboardRecord* record = GetTournamentLeaderboards().Find(12, 3);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->playerPosition, 2);
    EXPECT_EQ(record->playerScore, 40);
    EXPECT_EQ(record->entries.size(), 3u);
    // Position 2 among 3 entries leaves 3 - 2 = 1 player behind.
    EXPECT_EQ(record->CountPlayersBehind(), 1);
    // An answered request must no longer count as pending.
    EXPECT_TRUE(GetTournamentLeaderboards().GetPending(3).empty());
}

TEST_F(SectionsEndToEndTest, AValidationRoundTripCallsItsCompletion)
{
    LogIn();
    Strings completions;
    const Value data = Value::FromJson(R"({"key": "receipt-key", "transaction_id": 4})");
    ASSERT_TRUE(Profile().GetPurchaseClient()->SendValidation(
        data, [&completions](const Value& request, const Value& answer) {
            completions.push_back(request.ToString() + " " + answer["success"].ToString());
        }));
    ASSERT_TRUE(Frames([&completions] { return !completions.empty(); }));
    // The completion gets the request back along with the answer. Its text is the compact JSON,
    // without the spaces of the literal above, then a space and the answer's success.
    EXPECT_EQ(completions, Strings{R"({"key":"receipt-key","transaction_id":4} 1)"});
}

} // namespace
} // namespace game
