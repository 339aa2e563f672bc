#include "services/command_server/SocialCommands.h"

#include "services/command_server/CommandHelpers.h"
#include "services/command_server/MessageCommands.h"

#include <unordered_set>

namespace services {
namespace {

constexpr int64_t kDaySeconds = 86400;
constexpr const char* kDayCounts[] = {"random_presents_day", "accepted_invites_day", "life_requests_day",
                                      "blocker_requests_day"};
// The stored flag of each social award type the client knows.
constexpr const char* kAwardFlags[] = {"social_award_login", "social_award_like_group",
                                       "social_award_like_group_vk"};
// The reward kinds of a present row that the stored profile keeps.
constexpr int64_t kRewardDiamonds = 1;
constexpr int64_t kRewardLives = 2;

// The profile's social object with its day counts restarted when `created` lies on
// another server day than the one they were kept on.
Json::Value& SocialOfDay(Json::Value& profile, int64_t created)
{
    Json::Value& social = ObjectMember(profile, "social");
    const int64_t day = created / kDaySeconds;
    if (Int(Member(social, "day")) != day) {
        for (const char* count : kDayCounts)
            social[count] = 0;
        social["day"] = Stored(day);
    }
    return social;
}

// How many ids a "fid" or "user_id" member names: one number, or an array of them.
int64_t IdCount(const Json::Value& ids)
{
    return ids.isArray() ? static_cast<int64_t>(ids.size()) : ids.isNumeric() ? 1 : 0;
}

// 117: the stored messages whose 64-bit "id" is listed go, each with what accepting it
// granted in the client.
bool ApplyRemoveMessages(const Json::Value& dictionaries, const Json::Value& data, int64_t created,
                         Json::Value& profile)
{
    std::unordered_set<int64_t> ids;
    for (const Json::Value& id : Member(data, "ids")) {
        if (id.isInt64())
            ids.insert(id.asInt64());
    }
    // A copy: applying a message changes the profile.
    const Json::Value stored = Member(profile, "messages");
    if (!stored.isArray() || ids.empty())
        return false;
    Json::Value kept(Json::arrayValue);
    for (const Json::Value& message : stored) {
        const Json::Value& id = Member(message, "id");
        if (!id.isInt64() || ids.count(id.asInt64()) == 0)
            kept.append(message);
        else
            ApplyAcceptedMessage(dictionaries, created, message, profile);
    }
    if (kept.size() == stored.size())
        return false;
    profile["messages"] = std::move(kept);
    return true;
}

// 157: the friends asked become the blocker's helpers and count as today's key requests.
bool ApplyAskKeys(const Json::Value& data, int64_t created, Json::Value& profile)
{
    const Json::Value& users = Member(data, "user_id");
    Json::Value& helpers = ArrayMember(profile, "blocker_helpers");
    if (users.isArray()) {
        for (const Json::Value& user : users)
            helpers.append(Stored(Int(user)));
    } else if (users.isNumeric()) {
        helpers.append(Stored(Int(users)));
    }
    Add(SocialOfDay(profile, created), "blocker_requests_day", IdCount(users));
    return true;
}

// 162: the invitation reward of that row, once its amount is the last one granted.
bool ApplyFriendsAward(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    const Json::Value* row = FirstWith(Member(dictionaries, "friends"), "id", Int(Member(data, "dict_id")));
    if (!row)
        return false;
    ObjectMember(profile, "social")["accepted_reward"] = Stored(Int(Member(*row, "amount")));
    Add(ObjectMember(profile, "cash"), "real_game", Int(Member(*row, "reward")));
    return true;
}

// 167: the present reward of that row; diamonds and lives are kept, items are the shop's.
bool ApplyPresentsAward(const Json::Value& dictionaries, const Json::Value& data, int64_t created,
                        Json::Value& profile)
{
    const Json::Value* row =
        FirstWith(Member(dictionaries, "social_presents"), "id", Int(Member(data, "dict_id")));
    if (!row)
        return false;
    ObjectMember(profile, "social")["random_presents_accepted_reward"] = Stored(Int(Member(*row, "amount_for")));
    const int64_t amount = Int(Member(*row, "amount"));
    switch (Int(Member(*row, "present_id"))) {
    case kRewardDiamonds: Add(ObjectMember(profile, "cash"), "real_game", amount); break;
    case kRewardLives: ApplyGrantLives(dictionaries, amount, created, profile); break;
    default: break;
    }
    return true;
}

// 122: the award's diamonds, and its type's flag.
bool ApplyClaimAward(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    const Json::Value* row = FirstWith(Member(dictionaries, "social_awards"), "id", Int(Member(data, "id")));
    if (!row)
        return false;
    const int64_t type = Int(Member(*row, "type"));
    if (type >= 0 && type < static_cast<int64_t>(std::size(kAwardFlags)))
        ObjectMember(profile, "flags")[kAwardFlags[type]] = true;
    Add(ObjectMember(profile, "cash"), "real_game", Int(Member(*row, "real")));
    return true;
}

} // namespace

bool ApplySocialCommand(const Json::Value& dictionaries, const Json::Value& command, Json::Value& profile)
{
    const Json::Value& data = Member(command, "data");
    const int64_t created = Int(Member(command, "created"));
    // Worked on a copy, so that a command refused halfway leaves the profile as it was.
    Json::Value changed = profile.isObject() ? profile : Json::Value(Json::objectValue);
    bool applied = false;
    switch (Int(Member(command, "cmd"))) {
    case kRemoveMessages: applied = ApplyRemoveMessages(dictionaries, data, created, changed); break;
    case kAskLives:
        Add(SocialOfDay(changed, created), "life_requests_day", IdCount(Member(data, "fid")));
        applied = true;
        break;
    case kInvite: {
        Json::Value& social = SocialOfDay(changed, created);
        Add(social, "accepted_invites", 1);
        Add(social, "accepted_invites_day", 1);
        applied = true;
        break;
    }
    case kAskKeys: applied = ApplyAskKeys(data, created, changed); break;
    case kPresents:
        Add(SocialOfDay(changed, created), "random_presents_day", IdCount(Member(data, "user_ids")));
        applied = true;
        break;
    case kFriendsAward: applied = ApplyFriendsAward(dictionaries, data, changed); break;
    case kPresentsAward: applied = ApplyPresentsAward(dictionaries, data, created, changed); break;
    case kClaimSocialAward: applied = ApplyClaimAward(dictionaries, data, changed); break;
    default: break; // 149, 150 and 155 go to other players, whom the stand-in does not keep
    }
    if (applied)
        profile = std::move(changed);
    return applied;
}

Json::Value AnswerFriends(const Json::Value& profile, const Json::Value& request, int64_t now)
{
    const Json::Value& social = Member(profile, "social");
    Json::Value answer(Json::objectValue);
    answer["error"] = false;
    for (const char* key : {"accepted_invites", "accepted_reward", "random_presents_accepted_reward"})
        answer[key] = Stored(Int(Member(social, key)));
    const bool today = Int(Member(social, "day")) == now / kDaySeconds;
    for (const char* count : kDayCounts)
        answer[count] = today ? Stored(Int(Member(social, count))) : Json::Value(0);
    answer["network"] = Member(request, "network").isString() ? Member(request, "network") : Json::Value("");
    answer["uids"] = Member(request, "uids").isArray() ? Member(request, "uids") : Json::Value(Json::arrayValue);
    return answer;
}

Json::Value AnswerMessages(const Json::Value& profile)
{
    Json::Value answer(Json::objectValue);
    answer["error"] = false;
    const Json::Value& messages = Member(profile, "messages");
    answer["list"] = messages.isArray() ? messages : Json::Value(Json::arrayValue);
    return answer;
}

} // namespace services
