/*
 * Runs event and news commands against one stored profile and compares the whole profile with an
 * expected copy, so a stray change fails as surely as a missing one. ExpectCommandChanges builds
 * that copy from each case's path changes. A refused command must leave the profile as it was. The
 * second test reads the same profile through AnswerEventPart and AddEventMembers, which build what
 * a client is told about stored events.
 */
#include "services/command_server/EventCommands.h"
#include "services/command_server/tests/JsonText.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

namespace {

using services::testing::CommandCase;
using services::testing::ExpectCommandChanges;
using services::testing::Parse;

const char kEventDictionaries[] = R"({"constants": [{"key": "life_time", "value": 600}]})";

// The three events cover one not yet received, one already received, and one whose id is a number
// and which has no received member at all.
const char kEventProfile[] = R"({
  "cash": {"life": 2, "max_life": 5, "time_last_life_create": 1000, "real_game": 10, "stars": 3},
  "purchased_items": {"accelerators": [{"dict_id": 2, "count": 1}]},
  "server_events": [
    {"id": "e1", "message": "Hi", "additional": {"reward": [{"type": "crystals", "amount": 5},
      {"type": "star", "amount": 2}, {"type": "life", "amount": 1}, {"type": "accelerator", "id": 2, "amount": 3},
      {"type": "animal", "id": 1, "amount": 1}, {"type": "animal", "id": 7, "amount": 1}]}},
    {"id": "e2", "received": true, "additional": {"reward": [{"type": "crystals", "amount": 50}]}},
    {"id": 42, "additional": {"reward": [{"type": "star", "amount": 1}]}}],
  "bonus_actions": [{"id": 1, "goal": 3}],
  "news": [{"id": 4, "showed": false}]
})";

class EventCommandsTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(EventCommandsTest, ChangesTheStoredProfileAsTheClientDid)
{
    ExpectCommandChanges(services::ApplyEventCommand, kEventDictionaries, kEventProfile, GetParam());
}

// In the first case the rewards add to what is stored: 10 + 5 crystals in real_game, 3 + 2 stars,
// 2 + 1 lives, 1 + 3 accelerators. Animal 1 gets a new entry, while animal 7 must leave no trace.
INSTANTIATE_TEST_SUITE_P(Commands, EventCommandsTest, ::testing::Values(
    CommandCase{"AReceivedEventGrantsItsRewards", "{}", R"({"cmd": 158, "data": {"ids": ["e1"]}, "created": 1100})",
                true,
                R"({"server_events/0/received": true, "cash/real_game": 15, "cash/stars": 5, "cash/life": 3,
                    "purchased_items/accelerators/0/count": 4,
                    "purchased_items/animals": [{"dict_id": 1, "count": 1}]})"},
    CommandCase{"AnEventAlreadyReceivedGrantsNothing", "{}",
                R"({"cmd": 158, "data": {"ids": ["e2"]}, "created": 1100})", false, "{}"},
    CommandCase{"ANumericIdIsConfirmedByItsText", "{}", R"({"cmd": 158, "data": {"ids": ["42"]}, "created": 1100})",
                true, R"({"server_events/2/received": true, "cash/stars": 4})"},
    CommandCase{"AnUnknownEvent", "{}", R"({"cmd": 158, "data": {"ids": ["x", ""]}, "created": 1100})", false, "{}"},
    CommandCase{"ASeenNewsItem", "{}", R"({"cmd": 152, "data": {"id": 4}, "created": 1100})", true,
                R"({"news/0/showed": true})"},
    CommandCase{"ASeenNewsItemWithoutAState", "{}", R"({"cmd": 152, "data": {"id": 9}, "created": 1100})", true,
                R"({"news/1": {"id": 9, "showed": true}})"},
    CommandCase{"AnotherCommand", "{}", R"({"cmd": 151, "data": {"friendid": "a"}, "created": 1100})", false, "{}"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(EventAnswers, ThePartsListTheStoredEventsAndActions)
{
    const Json::Value profile = Parse(kEventProfile);
    // The last stored event has the number 42 as its id, yet the answer must be text.
    EXPECT_EQ(services::AnswerEventPart(profile, "last_message")["last_message_id"], "42");
    EXPECT_EQ(services::AnswerEventPart(profile, "messages")["messages"].size(), 3u);
    EXPECT_EQ(services::AnswerEventPart(profile, "actions")["actions"]["mossa"], Parse(R"([{"id": 1, "goal": 3}])"));
    EXPECT_TRUE(services::AnswerEventPart(profile, "other").isNull());
    // Nothing stored.
    const Json::Value empty(Json::objectValue);
    EXPECT_EQ(services::AnswerEventPart(empty, "last_message")["last_message_id"], "");
    // The list must be an empty array, since a null value does not equal one.
    EXPECT_EQ(services::AnswerEventPart(empty, "actions")["actions"]["mossa"], Json::Value(Json::arrayValue));

    Json::Value answer = profile;
    services::AddEventMembers(profile, answer);
    EXPECT_EQ(answer["last_message_id"], "42");
    EXPECT_EQ(answer["actions"]["mossa"].size(), 1u);
}

} // namespace
