/*
 * Reports the event parts of a stored profile and applies two deferred commands to it: news shown
 * and events confirmed. ApplyEventCommand works on a copy and hands it back only when the command
 * applied. A confirmed event is marked received and its rewards go through GrantReward, which adds
 * to cash, lives or purchased items. Ids are both reported and compared as text made by EventId,
 * so an id sent out matches when it comes back.
 */
#include "services/command_server/EventCommands.h"

#include "services/command_server/CommandHelpers.h"

#include <string>
#include <unordered_set>

namespace services {
namespace {

// The answer key of the bonus actions list, as the client reads it.
constexpr const char* kActionsListKey = "mossa";

// An event id as text: the client confirms numeric ids by their decimal text.
std::string EventId(const Json::Value& id)
{
    // 7 and "7" both give "7". An id that is neither text nor a 64-bit integer becomes "", the
    // same as no id.
    if (id.isString())
        return id.asString();
    if (id.isInt64())
        return std::to_string(id.asInt64());
    return std::string();
}

Json::Value LastMessageId(const Json::Value& profile)
{
    const Json::Value& events = Member(profile, "server_events");
    if (!events.isArray() || events.empty())
        return "";
    // The last array element counts, whatever the values of the ids.
    return EventId(Member(events[events.size() - 1], "id"));
}

Json::Value ArrayOrEmpty(const Json::Value& value)
{
    return value.isArray() ? value : Json::Value(Json::arrayValue);
}

Json::Value ActionsMember(const Json::Value& profile)
{
    Json::Value actions(Json::objectValue);
    actions[kActionsListKey] = ArrayOrEmpty(Member(profile, "bonus_actions"));
    return actions;
}

// The count of one purchased item in "purchased_items", made when missing.
void AddPurchasedCount(Json::Value& profile, const char* kind, int64_t id, int64_t amount)
{
    // The list is made when missing. With a count of 2 held, an amount of 3 gives 5; an id not in
    // the list is appended with the amount as its count.
    Json::Value& items = ArrayMember(ObjectMember(profile, "purchased_items"), kind);
    for (Json::Value& item : items) {
        if (item.isObject() && Int(Member(item, "dict_id")) == id) {
            Add(item, "count", amount);
            return;
        }
    }
    Json::Value item(Json::objectValue);
    item["dict_id"] = Stored(id);
    item["count"] = Stored(amount);
    items.append(item);
}

void GrantReward(const Json::Value& dictionaries, const Json::Value& reward, int64_t created, Json::Value& profile)
{
    const Json::Value& type = Member(reward, "type");
    const std::string kind = type.isString() ? type.asString() : std::string();
    const int64_t id = Int(Member(reward, "id"));
    const int64_t amount = Int(Member(reward, "amount"));
    // A kind not listed here grants nothing, as does an animal with an id other than 1 or 2. For
    // crystals, stars and lives the id plays no part.
    if (kind == "crystals")
        Add(ObjectMember(profile, "cash"), "real_game", amount);
    else if (kind == "star")
        Add(ObjectMember(profile, "cash"), "stars", amount);
    else if (kind == "life")
        ApplyGrantLives(dictionaries, amount, created, profile);
    else if (kind == "accelerator")
        AddPurchasedCount(profile, "accelerators", id, amount);
    else if (kind == "animal" && (id == 1 || id == 2))
        AddPurchasedCount(profile, "animals", id, amount);
}

// 158: the listed events are received, and each grants its rewards once.
bool ApplyConfirmEvents(const Json::Value& dictionaries, const Json::Value& data, int64_t created,
                        Json::Value& profile)
{
    std::unordered_set<std::string> ids;
    for (const Json::Value& id : Member(data, "ids")) {
        // Empty ids are left out because EventId gives "" for an event without a usable id, which
        // would otherwise match and be paid.
        if (id.isString() && !id.asString().empty())
            ids.insert(id.asString());
    }
    Json::Value& events = ArrayMember(profile, "server_events");
    bool changed = false;
    for (Json::Value& event : events) {
        // The received mark is what stops a second payment: confirming "7" twice pays event 7
        // once, and the second command returns false.
        if (!event.isObject() || Bool(Member(event, "received")) || ids.count(EventId(Member(event, "id"))) == 0)
            continue;
        event["received"] = true;
        for (const Json::Value& reward : Member(Member(event, "additional"), "reward"))
            GrantReward(dictionaries, reward, created, profile);
        changed = true;
    }
    return changed;
}

// 152: the item's stored state is seen.
bool ApplyNewsShown(const Json::Value& data, Json::Value& profile)
{
    const int64_t id = Int(Member(data, "id"));
    Json::Value& news = ArrayMember(profile, "news");
    for (Json::Value& state : news) {
        // A state already there is updated in place, so an item shown twice gets no second entry.
        if (state.isObject() && Int(Member(state, "id")) == id) {
            state["showed"] = true;
            return true;
        }
    }
    Json::Value state(Json::objectValue);
    state["id"] = Stored(id);
    state["showed"] = true;
    news.append(state);
    return true;
}

} // namespace

Json::Value AnswerEventPart(const Json::Value& profile, const std::string& part)
{
    Json::Value answer(Json::objectValue);
    answer["error"] = false;
    if (part == "last_message")
        answer["last_message_id"] = LastMessageId(profile);
    else if (part == "messages")
        answer["messages"] = ArrayOrEmpty(Member(profile, "server_events"));
    else if (part == "actions")
        answer["actions"] = ActionsMember(profile);
    else
        return Json::Value();
    return answer;
}

void AddEventMembers(const Json::Value& profile, Json::Value& answer)
{
    // The answer may be the profile itself, as each value is built in full before it is stored.
    answer["last_message_id"] = LastMessageId(profile);
    answer["actions"] = ActionsMember(profile);
}

bool ApplyEventCommand(const Json::Value& dictionaries, const Json::Value& command, Json::Value& profile)
{
    const Json::Value& data = Member(command, "data");
    // Worked on a copy, so that a command refused halfway leaves the profile as it was.
    Json::Value changed = profile.isObject() ? profile : Json::Value(Json::objectValue);
    bool applied = false;
    switch (Int(Member(command, "cmd"))) {
    case kNewsShown: applied = ApplyNewsShown(data, changed); break;
    case kConfirmEvents:
        // The command's own creation time is passed on, because a life reward first brings lives
        // up to that moment.
        applied = ApplyConfirmEvents(dictionaries, data, Int(Member(command, "created")), changed);
        break;
    default: break;
    }
    // A false result drops the copy, along with any empty list that ArrayMember made in it.
    if (applied)
        profile = std::move(changed);
    return applied;
}

} // namespace services
