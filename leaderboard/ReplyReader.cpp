/*
 * Turns the body of a leaderboard reply into exactly one kind of listener call. ReadReply first
 * deals with a missing "Response" and a status other than 0, both of which end in OnError, and
 * then picks the reader by the kind stored with the request. The readers build temporary lists
 * that live only until the listener's call returns. The JSON itself names no kind, so a wrong one
 * would read the wrong members and find them empty.
 */
#include "leaderboard/ReplyReader.h"

#include "gemkplatform/src/common/Log.h"
#include "netlib/src/converters/JsonObject.h"

#include <string>
#include <utility>

namespace leaderboard {

using gemk::log::Level;
using netlib::converters::JsonArray;
using netlib::converters::JsonObject;

namespace {

// The match is exact and case-sensitive: "Male" gives 0, the same as a missing or unknown text.
int GenderFromText(const std::string& text)
{
    if (text == "male")
        return 1;
    if (text == "female")
        return 2;
    return 0;
}

UserInfo ReadUser(const JsonObject& row)
{
    UserInfo user;
    user.id = row.GetValue<std::string>("id");
    user.name = row.GetValue<std::string>("name");
    user.photo = row.GetValue<std::string>("photo");
    user.birthDate = row.GetValue<std::string>("birthDate");
    user.location = row.GetValue<std::string>("location");
    // Without the member the field keeps its default, an empty object.
    if (row.HasValue("progressFields"))
        user.progressFields = row.GetValue<JsonObject>("progressFields");
    user.gender = GenderFromText(row.GetValue<std::string>("gender"));
    return user;
}

std::list<LeaderboardEntry> ReadEntries(const JsonObject& response)
{
    std::list<LeaderboardEntry> entries;
    // A reply without "users" gives an empty list, which is still reported as a leaderboard.
    const JsonArray users = response.GetValue<JsonArray>("users");
    while (users.HasNext()) {
        JsonObject row;
        users >> row;
        // A row counts only when its id is a string: {"id": 5} is dropped along with its score and
        // position, and the rows after it are still read.
        if (row.GetValueType("id") != JsonObject::kStringValue)
            continue;
        LeaderboardEntry entry;
        entry.user = ReadUser(row);
        entry.score = row.GetValue<double>("score");
        entry.position = row.GetValue<uint64_t>("position");
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Values are taken in the order of the array, with duplicates kept.
std::list<std::string> ReadTexts(const JsonObject& response, const char* key)
{
    std::list<std::string> texts;
    const JsonArray values = response.GetValue<JsonArray>(key);
    while (values.HasNext()) {
        std::string text;
        values >> text;
        texts.push_back(std::move(text));
    }
    return texts;
}

// Shared by two replies. With withId false the id stays 0 even if the row has one, so rewards from
// the rewards info cannot be told apart by id.
std::list<Reward> ReadRewards(const JsonObject& response, bool withId)
{
    std::list<Reward> rewards;
    const JsonArray rows = response.GetValue<JsonArray>("rewards");
    while (rows.HasNext()) {
        JsonObject row;
        rows >> row;
        Reward reward;
        if (withId)
            reward.id = row.GetValue<uint64_t>("id");
        reward.product = row.GetValue<std::string>("product");
        reward.amount = row.GetValue<uint64_t>("amount");
        reward.source = row.GetValue<JsonObject>("source");
        rewards.push_back(std::move(reward));
    }
    return rewards;
}

} // namespace

void ReadReply(int kind, const netlib::NetworkData& body, ILeaderboardListener& listener)
{
    const JsonObject reply(body);
    // A body that is not JSON, such as "<html>", ends here too, and its text is passed on whole in
    // the message.
    if (!reply.HasValue("Response")) {
        GEMK_LOG(Level::Error).Message("Leaderboard reply without Response").AddParam(gemk::log::Param("kind", kind));
        listener.OnError(kind, "Incorrect JSON. http body: " + netlib::NetworkData::ToString(body));
        return;
    }
    const JsonObject response = reply.GetValue<JsonObject>("Response");
    // A "Response" without a status reads as 0 and so counts as success.
    const int status = response.GetValue<int>("status");
    if (status != 0) {
        GEMK_LOG(Level::Error).Message("Leaderboard request refused").AddParam(gemk::log::Param("status", status));
        listener.OnError(kind, "JSON Response.status: " + std::to_string(status) + ". Response.message: "
                                   + response.GetValue<std::string>("message"));
        return;
    }
    switch (kind) {
    case kUpdateUserRequest:
        listener.OnRequestDone(0);
        break;
    case kUpdateUserScoreRequest:
        listener.OnRequestDone(1);
        break;
    case kMarkRewardsReceivedRequest:
        // The done codes are not the request kinds: this kind is 7 but its code is 3.
        listener.OnRequestDone(3);
        break;
    case kGetUserScoreRequest:
        listener.OnUserScore(response.GetValue<double>("score"), response.GetValue<uint64_t>("position"));
        break;
    case kGetLeaderboardRequest:
        listener.OnLeaderboard(ReadEntries(response));
        break;
    case kGetUserPlayingFriendsRequest:
        listener.OnPlayingFriends(ReadTexts(response, "friends"));
        break;
    case kGetUserRewardsRequest:
        listener.OnUserRewards(ReadRewards(response, true));
        break;
    case kGetLeaderboardsRewardsInfoRequest:
        listener.OnRewardsInfo(ReadRewards(response, false));
        break;
    case kGetLeaderboardIdRequest:
        listener.OnLeaderboardId(response.GetValue<std::string>("leaderboardId"));
        break;
    // A kind without a case, such as the unused 2, is dropped with no call to the listener.
    default:
        break;
    }
}

} // namespace leaderboard
