/*
 * Runs ApplySocialCommand over a table of requests, each against the same dictionaries and stored
 * profile, and compares the returned flag and the profile changes with the expected ones. The
 * table goes from daily counts through rewards paid by dictionary row and messages removed by id
 * to commands that must leave the profile alone. Two separate tests then check AnswerFriends and
 * AnswerMessages on that profile. The expected numbers follow from the two JSON texts, so a
 * changed value there means working out again the cases that use it.
 */
#include "services/command_server/SocialCommands.h"
#include "services/command_server/tests/JsonText.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

namespace {

using services::testing::Parse;
using services::testing::CommandCase;
using services::testing::ExpectCommandChanges;

// The columns a case depends on hold different numbers, so that a mix-up shows. Friends row 2 has
// amount 3 and reward 7: command 162 must store accepted_reward 3, not the id 2, and raise
// real_game from 10 to 17. In social_presents, present_id 1 pays diamonds and 2 pays lives, while
// the row with 3 changes no balance.
const char kSocialDictionaries[] = R"({
  "constants": [{"key": "life_time", "value": 600}],
  "friends": [{"id": 1, "amount": 1, "reward": 5}, {"id": 2, "amount": 3, "reward": 7}],
  "social_presents": [{"id": 4, "amount_for": 2, "present_id": 1, "present_subid": 0, "amount": 6},
                      {"id": 5, "amount_for": 3, "present_id": 2, "present_subid": 0, "amount": 2},
                      {"id": 6, "amount_for": 4, "present_id": 3, "present_subid": 2, "amount": 1}],
  "social_awards": [{"id": 11, "type": 0, "real": 30}, {"id": 12, "type": 2, "real": 4}, {"id": 13, "type": 9, "real": 1}]
})";

// Day 10 of the server: 864000 .. 950399.
const char kSocialProfile[] = R"({
  "cash": {"life": 5, "max_life": 5, "time_last_life_create": 1000, "real_game": 10, "real_money": 50},
  "social": {"accepted_invites": 2, "accepted_reward": 1, "random_presents_accepted_reward": 0,
             "random_presents_day": 1, "accepted_invites_day": 1, "life_requests_day": 2,
             "blocker_requests_day": 0, "day": 10},
  "blocker_helpers": [7],
  "messages": [{"id": 4294967300, "type": 1}, {"id": 4, "type": 13, "text": "2"}, {"id": 9}]
})";

// TEST_P needs a fixture class that carries the parameter type. It holds no state, because a case
// starts from the JSON texts.
class SocialCommandsTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(SocialCommandsTest, ChangesTheStoredProfileAsTheClientDid)
{
    // The expected changes are keyed by slash-separated paths into the profile, such as
    // "cash/life".
    ExpectCommandChanges(services::ApplySocialCommand, kSocialDictionaries, kSocialProfile, GetParam());
}

// A true result does not mean that something changed: a key request naming nobody returns true
// with no changes, while the gifts return false. Two ids in a list take life_requests_day from 2
// to 4; a bare id adds one. At 950400 (950400 / 86400 = 11) the stored day 10 is over, so the
// daily counts drop to 0 before the command adds its 1. Present row 5 gives 2 lives, ending at 7
// although max_life is 5. Message id 4294967300 is 2^32 + 4, so a 32-bit comparison would take it
// for 4.
INSTANTIATE_TEST_SUITE_P(Commands, SocialCommandsTest, ::testing::Values(
    // Today's counts.
    CommandCase{"AskLivesCountsEachFriend", "{}", R"({"cmd": 148, "data": {"fid": [3, 4]}, "created": 864100})", true,
                R"({"social/life_requests_day": 4})"},
    CommandCase{"AskLivesOfOneFriend", "{}", R"({"cmd": 148, "data": {"fid": 3}, "created": 864100})", true,
                R"({"social/life_requests_day": 3})"},
    CommandCase{"ANewDayRestartsTheCounts", "{}", R"({"cmd": 148, "data": {"fid": 3}, "created": 950400})", true,
                R"({"social/life_requests_day": 1, "social/random_presents_day": 0, "social/accepted_invites_day": 0,
                    "social/blocker_requests_day": 0, "social/day": 11})"},
    CommandCase{"AnInvitationCounts", "{}", R"({"cmd": 151, "data": {"friendid": "a"}, "created": 864100})", true,
                R"({"social/accepted_invites": 3, "social/accepted_invites_day": 2})"},
    CommandCase{"PresentsCountEachFriend", "{}",
                R"({"cmd": 165, "data": {"user_ids": ["a", "b", "c"]}, "created": 864100})", true,
                R"({"social/random_presents_day": 4})"},
    CommandCase{"AskedFriendsBecomeHelpers", "{}",
                R"({"cmd": 157, "data": {"blocker_id": 2, "user_id": [8, 9]}, "created": 864100})", true,
                R"({"blocker_helpers": [7, 8, 9], "social/blocker_requests_day": 2})"},
    CommandCase{"KeysAskedOfNobody", "{}", R"({"cmd": 157, "data": {"blocker_id": 2}, "created": 864100})", true,
                "{}"},
    // Rewards by dictionary row.
    CommandCase{"AnInvitationReward", "{}", R"({"cmd": 162, "data": {"dict_id": 2}, "created": 864100})", true,
                R"({"social/accepted_reward": 3, "cash/real_game": 17})"},
    CommandCase{"AnUnknownInvitationReward", "{}", R"({"cmd": 162, "data": {"dict_id": 8}, "created": 864100})",
                false, "{}"},
    CommandCase{"APresentRewardOfDiamonds", "{}", R"({"cmd": 167, "data": {"dict_id": 4}, "created": 864100})", true,
                R"({"social/random_presents_accepted_reward": 2, "cash/real_game": 16})"},
    CommandCase{"APresentRewardOfLives", "{}", R"({"cmd": 167, "data": {"dict_id": 5}, "created": 864100})", true,
                R"({"social/random_presents_accepted_reward": 3, "cash/life": 7})"},
    CommandCase{"APresentRewardOfAnItemIsTheShops", "{}",
                R"({"cmd": 167, "data": {"dict_id": 6}, "created": 864100})", true,
                R"({"social/random_presents_accepted_reward": 4})"},
    CommandCase{"AnAwardSetsItsFlag", "{}", R"({"cmd": 122, "data": {"id": 12}, "created": 864100})", true,
                R"({"flags/social_award_like_group_vk": true, "cash/real_game": 14})"},
    CommandCase{"AnAwardOfAnotherTypePaysOnly", "{}", R"({"cmd": 122, "data": {"id": 13}, "created": 864100})", true,
                R"({"cash/real_game": 11})"},
    CommandCase{"AnUnknownAward", "{}", R"({"cmd": 122, "data": {"id": 99}, "created": 864100})", false, "{}"},
    // Messages go by their 64-bit id.
    CommandCase{"RemovedMessages", "{}", R"({"cmd": 117, "data": {"ids": [4, 9], "all": 0}, "created": 864100})",
                true, R"({"messages": [{"id": 4294967300, "type": 1}]})"},
    CommandCase{"ALargeIdIsNotItsLowBits", "{}",
                R"({"cmd": 117, "data": {"ids": [4294967300], "all": 0}, "created": 864100})", true,
                R"({"messages": [{"id": 4, "type": 13, "text": "2"}, {"id": 9}]})"},
    CommandCase{"NoMessageOfThatId", "{}", R"({"cmd": 117, "data": {"ids": [5], "all": 0}, "created": 864100})",
                false, "{}"},
    // Sends to other players change nothing here.
    CommandCase{"AGiftOfALife", "{}", R"({"cmd": 149, "data": {"fid": 3}, "created": 864100})", false, "{}"},
    CommandCase{"GiftsOfLives", "{}", R"({"cmd": 150, "data": {"fid": 3}, "created": 864100})", false, "{}"},
    CommandCase{"AGiftOfAKey", "{}", R"({"cmd": 155, "data": {"user_id": 3, "blocker_id": 1}, "created": 864100})",
                false, "{}"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(SocialAnswers, TheFriendsAnswerEchoesTheRequestWithTodaysCounts)
{
    const Json::Value profile = Parse(kSocialProfile);
    const Json::Value request = Parse(R"({"user_id": 1, "network": "vk", "uids": ["a", "b"]})");
    // The whole answer is compared, so a surplus member fails as well: network and uids come back,
    // user_id and the stored day do not.
    EXPECT_EQ(services::AnswerFriends(profile, request, 864100),
              Parse(R"({"error": false, "accepted_invites": 2, "accepted_reward": 1,
                        "random_presents_accepted_reward": 0, "random_presents_day": 1,
                        "accepted_invites_day": 1, "life_requests_day": 2, "blocker_requests_day": 0,
                        "network": "vk", "uids": ["a", "b"]})"));
    // Counts kept on another day are not today's.
    const Json::Value nextDay = services::AnswerFriends(profile, request, 950400);
    // JsonCpp equality compares the type along with the number, so a missing count, which reads as
    // null, would not pass for 0.
    EXPECT_EQ(nextDay["life_requests_day"], 0);
    // This total belongs to no day, so it stays at 2 while the daily counts read 0.
    EXPECT_EQ(nextDay["accepted_invites"], 2);
    // Nothing stored yet.
    EXPECT_EQ(services::AnswerFriends(Json::Value(), Parse("{}"), 0)["uids"], Json::Value(Json::arrayValue));
}

TEST(SocialAnswers, TheMessageListIsTheStoredOne)
{
    EXPECT_EQ(services::AnswerMessages(Parse(kSocialProfile))["list"].size(), 3u);
    // An object where the array belongs gives an empty list, neither null nor the object itself.
    EXPECT_EQ(services::AnswerMessages(Parse(R"({"messages": {"id": 1}})"))["list"], Json::Value(Json::arrayValue));
}

} // namespace
