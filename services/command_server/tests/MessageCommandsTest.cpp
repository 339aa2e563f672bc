/*
 * Checks what an accepted message grants, first by handing single messages to
 * ApplyAcceptedMessage, then through social command 117, which removes stored messages and applies
 * them on the way out. Each table case starts from a fresh copy of the same profile, so its
 * expected totals count from 5 lives and 10 diamonds. The blocker and removal tests instead apply
 * several steps to one profile, where the order matters.
 */
#include "services/command_server/MessageCommands.h"

#include "services/command_server/SocialCommands.h"
#include "services/command_server/tests/JsonText.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

namespace {

using services::testing::Parse;

const char kMessageDictionaries[] = R"({"constants": [{"key": "life_time", "value": 600}]})";
// Lives are full; blocker 1 has one empty slot, blocker 2 none.
const char kMessageProfile[] = R"({
  "cash": {"life": 5, "max_life": 5, "time_last_life_create": 1000, "real_game": 10, "real_money": 50},
  "blockers": [[], [{"user_id": 5, "locked": false}, {"user_id": 0, "locked": true}, {"user_id": 6, "locked": false}],
               [{"user_id": 5, "locked": false}, {"user_id": 6, "locked": false}, {"user_id": 7, "locked": false}], []]
})";

// One message with the totals expected after it, not the amounts added. The name becomes part of
// the test's name, so it must be unique and hold only letters, digits or underscores.
struct AcceptCase {
    const char* name;
    const char* message;
    bool changed;
    int64_t lives;
    int64_t diamonds;
};

class AcceptedMessages : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptedMessages, GrantWhatTheClientGranted)
{
    const AcceptCase& c = GetParam();
    Json::Value profile = Parse(kMessageProfile);
    // The time is long after time_last_life_create, but lives are already full, so the elapsed
    // time must add none and the totals show the message's grant alone.
    EXPECT_EQ(services::ApplyAcceptedMessage(Parse(kMessageDictionaries), 864100, Parse(c.message), profile), c.changed);
    EXPECT_EQ(profile["cash"]["life"].asInt64(), c.lives);
    EXPECT_EQ(profile["cash"]["real_game"].asInt64(), c.diamonds);
    EXPECT_EQ(profile["cash"]["real_money"].asInt64(), 50);
}

// The content_type numbers depend on the type: for type 3, 0 is lives and 2 is diamonds, while for
// type 13, 1 is diamonds and 2 is lives. Gifts may pass max_life, as 5 + 2 = 7 shows. An amount of
// 10000 is still granted and 10001 is refused whole, not cut down to the limit.
INSTANTIATE_TEST_SUITE_P(
    MessageCommands, AcceptedMessages,
    ::testing::Values(
        AcceptCase{"GiftOfLives", R"({"type": 3, "content_type": 0, "data": 2})", true, 7, 10},
        AcceptCase{"GiftOfDiamonds", R"({"type": 3, "content_type": 2, "data": 4})", true, 5, 14},
        AcceptCase{"GiftOfAnotherContent", R"({"type": 3, "content_type": 1, "data": 4})", false, 5, 10},
        AcceptCase{"GiftOfNothing", R"({"type": 3, "content_type": 0, "data": 0})", false, 5, 10},
        AcceptCase{"NegativeGift", R"({"type": 3, "content_type": 2, "data": -50})", false, 5, 10},
        AcceptCase{"HugeGift", R"({"type": 3, "content_type": 2, "data": 10001})", false, 5, 10},
        AcceptCase{"LargestGift", R"({"type": 3, "content_type": 2, "data": 10000})", true, 5, 10010},
        AcceptCase{"ALife", R"({"type": 9})", true, 6, 10},
        AcceptCase{"APresent", R"({"type": 12})", true, 6, 10},
        AcceptCase{"RewardOfDiamonds", R"({"type": 13, "content_type": 1, "text": "3", "data": 5})", true, 5, 15},
        AcceptCase{"RewardOfLives", R"({"type": 13, "content_type": 2, "data": 2})", true, 7, 10},
        AcceptCase{"RewardOfTheShop", R"({"type": 13, "content_type": 3, "text": "3", "data": 5})", false, 5, 10},
        AcceptCase{"HugeReward", R"({"type": 13, "content_type": 1, "data": 20000})", false, 5, 10},
        AcceptCase{"ARequest", R"({"type": 8, "data": 3})", false, 5, 10}),
    [](const ::testing::TestParamInfo<AcceptCase>& info) { return std::string(info.param.name); });

TEST(MessageCommands, BlockerHelpFillsTheFirstEmptySlotOfAKnownBlocker)
{
    Json::Value profile = Parse(kMessageProfile);
    const Json::Value dictionaries = Parse(kMessageDictionaries);
    EXPECT_TRUE(services::ApplyAcceptedMessage(dictionaries, 0, Parse(R"({"type": 11, "data": 1, "from_fid": 12})"),
                                               profile));
    // The message's data is the index into blockers, counted from 0. The slot with user_id 0 takes
    // the sender's from_fid and is unlocked.
    EXPECT_EQ(profile["blockers"][1][1], Parse(R"({"user_id": 12, "locked": false})"));
    EXPECT_EQ(profile["blockers"][1][0]["user_id"].asInt64(), 5);
    // Taken after the successful help, so the comparison at the end covers just the refused
    // messages.
    const Json::Value before = profile;
    EXPECT_FALSE(services::ApplyAcceptedMessage(dictionaries, 0, Parse(R"({"type": 11, "data": 2, "from_fid": 13})"),
                                                profile))
        << "no empty slot";
    // The profile has four blockers, so index 4 is the first one past the end.
    for (const char* unknown : {R"({"type": 11, "data": 4})", R"({"type": 11, "data": -1})"})
        EXPECT_FALSE(services::ApplyAcceptedMessage(dictionaries, 0, Parse(unknown), profile)) << unknown;
    EXPECT_EQ(profile, before);
}

TEST(MessageCommands, RemovingMessagesAppliesEachRemovedOneOnly)
{
    Json::Value profile = Parse(kMessageProfile);
    // The first id is 4294967296 + 4, so an id cut to 32 bits would be mistaken for 4. That
    // message would then vanish and grant a sixth life of its own.
    profile["messages"] = Parse(R"([{"id": 4294967300, "type": 9}, {"id": 4, "type": 3, "content_type": 0, "data": 2},
                                    {"id": 7, "type": 3, "content_type": 2, "data": -50}])");
    const Json::Value dictionaries = Parse(kMessageDictionaries);
    ASSERT_TRUE(services::ApplySocialCommand(
        dictionaries, Parse(R"({"cmd": 117, "data": {"ids": [4, 7], "all": 0}, "created": 864100})"), profile));
    // Message 4 gives 5 + 2 = 7 lives. Message 7 is removed as well, but its -50 must not touch
    // the diamonds.
    EXPECT_EQ(profile["cash"]["life"].asInt64(), 7);
    EXPECT_EQ(profile["cash"]["real_game"].asInt64(), 10);
    EXPECT_EQ(profile["messages"], Parse(R"([{"id": 4294967300, "type": 9}])"));
    EXPECT_FALSE(services::ApplySocialCommand(
        dictionaries, Parse(R"({"cmd": 117, "data": {"ids": [4], "all": 0}, "created": 864100})"), profile))
        << "removed once, granted once";
    EXPECT_EQ(profile["cash"]["life"].asInt64(), 7);
}

} // namespace
