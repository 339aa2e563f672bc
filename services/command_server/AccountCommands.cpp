/*
 * Applies one deferred account command to a player's stored JSON profile. ApplyAccountCommand
 * works on a copy, picks a handler by the command number and moves the copy back when the handler
 * returns true, so a handler may create members or pad arrays before it refuses. Amounts are read
 * through Int and written through Stored, both limited to the int32 range, which leaves room to
 * calculate in int64. Prices and rules come from the dictionaries, which are only read. Purchases
 * go through SpendDiamonds before the bought thing is stored, and lives are brought up to the
 * command's time by RestoreLives before they are changed.
 */
#include "services/command_server/AccountCommands.h"

#include "services/command_server/CommandHelpers.h"
#include "services/command_server/ShopCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace services {
namespace {

// Held as int64_t so that clamping compares in 64 bits, before anything is narrowed.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
// The map's friend-key blockers and the key slots of each, as the client reads them.
constexpr int64_t kBlockers = 4;
constexpr Json::ArrayIndex kSlotsPerBlocker = 3;

// Only lengthens: an array that is already long enough keeps all its entries.
void PadTo(Json::Value& array, Json::ArrayIndex size, const Json::Value& filler)
{
    while (array.size() < size)
        array.append(filler);
}

// Lives come back by whole restore intervals up to `now`, as the client's timer brings
// them, so that both sides agree on when lives were full. Without an interval every
// missing life is back and the timer base stays.
void RestoreLives(const Json::Value& dictionaries, int64_t now, Json::Value& cash)
{
    // For example, 2 of 5 lives, an interval of 100, base 1000 and now 1250: 250 have passed, 2
    // lives return and the base moves to 1200. The remaining 50 count towards the next life.
    int64_t lives = Int(Member(cash, "life"));
    const int64_t maxLives = Int(Member(cash, "max_life"));
    int64_t base = Int(Member(cash, "time_last_life_create"));
    if (base < 0)
        base = now;
    // Lives above the maximum, which a grant can give, are neither cut nor restored, and their
    // timer base stays.
    if (lives < maxLives) {
        const int64_t interval = Constant(dictionaries, "life_time");
        const int64_t missing = maxLives - lives;
        int64_t restored = missing;
        if (interval > 0) {
            const int64_t elapsed = now - base;
            // A `now` before the base gives a negative elapsed time and restores nothing. The
            // limit to the missing lives also limits how far the base moves, so it ends at the
            // moment the lives became full.
            restored = elapsed >= interval ? std::min(elapsed / interval, missing) : 0;
            base += restored * interval;
        }
        lives += restored;
    }
    cash["life"] = Stored(lives);
    cash["time_last_life_create"] = Stored(base);
}

// 110: the larger stars and the better time; the rise is added to the player's stars.
bool ApplyMissionResult(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    const int64_t mission = Int(Member(data, "mission_id"));
    if (!FirstWith(Member(dictionaries, "missions"), "mission_id", mission))
        return false;
    Json::Value& levels = ObjectMember(profile, "levels");
    Json::Value& ids = ArrayMember(levels, "ids");
    Json::Value& stars = ArrayMember(levels, "stars");
    Json::Value& times = ArrayMember(levels, "bestTime");
    // The client takes the last entry of an id.
    Json::ArrayIndex at = ids.size();
    // The loop runs on after a match so that the last one wins. If none is found, `at` stays at
    // the old size, which is the index of the entry appended next.
    for (Json::ArrayIndex index = 0; index < ids.size(); ++index) {
        if (Int(ids[index]) == mission)
            at = index;
    }
    if (at == ids.size())
        ids.append(Stored(mission));
    // The three arrays run in parallel by index. The stars and times are filled up with 0 to the
    // length of the ids, so that `at` exists in both.
    PadTo(stars, ids.size(), 0);
    PadTo(times, ids.size(), 0);
    const int64_t oldStars = Int(stars[at]);
    const int64_t oldTime = Int(times[at]);
    const int64_t time = Int(Member(data, "bestTime"));
    const int64_t newStars = std::max(oldStars, Int(Member(data, "stars")));
    // A stored time of 0 or less means none yet, so any time replaces it. Stars and time are
    // judged apart: 2 stars in 50 followed by 3 stars in 60 stores 3 stars and 50.
    const int64_t newTime = oldTime <= 0 || oldTime > time ? time : oldTime;
    if (newStars == oldStars && newTime == oldTime)
        return false;
    stars[at] = Stored(newStars);
    times[at] = Stored(newTime);
    // Only the rise is paid out: going from 2 to 3 stars adds 1, and repeating the result adds
    // nothing.
    Add(ObjectMember(profile, "cash"), "stars", newStars - oldStars);
    return true;
}

// 110 also carries the upgrades the mission granted, whether or not the result is better.
bool ApplyMissionResultAndUpgrades(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    // Checked here as well, because a false from ApplyMissionResult can also mean "no better", and
    // the upgrades of an unknown mission must not be applied.
    if (!FirstWith(Member(dictionaries, "missions"), "mission_id", Int(Member(data, "mission_id"))))
        return false;
    // A result that is no better leaves the levels untouched.
    Json::Value result = profile;
    const bool better = ApplyMissionResult(dictionaries, data, result);
    if (better)
        profile = std::move(result);
    // Taken after the result is stored, so the comparison below shows whether the upgrades alone
    // changed something.
    const Json::Value before = profile;
    ApplyUpgradeHouses(Member(data, "upgrade_houses"), profile);
    return better || profile != before;
}

// The level's booster discount that a 144 names, for the price of a 103 that follows; a
// level without one forgets the last. Whether the stored one changed.
bool RememberDiscount(const Json::Value& data, Json::Value& profile)
{
    // A copy, not a reference: the member is removed or overwritten before the comparison at the
    // end.
    const Json::Value before = Member(profile, "last_discount");
    if (Int(Member(data, "building_type")) == 0) {
        profile.removeMember("last_discount");
    } else {
        Json::Value discount(Json::objectValue);
        discount["mission_id"] = Stored(Int(Member(data, "mission_id")));
        discount["dict_id"] = Stored(Int(Member(data, "dict_id")));
        discount["building_type"] = Stored(Int(Member(data, "building_type")));
        profile["last_discount"] = discount;
    }
    return Member(profile, "last_discount") != before;
}

// 144: a life, unless the mission is the first; from full lives the timer starts now.
bool ApplyStartMission(const Json::Value& dictionaries, const Json::Value& data, int64_t created,
                       Json::Value& profile)
{
    const bool discountChanged = RememberDiscount(data, profile);
    // The first mission costs no life, yet the discount it named or cleared still counts as a
    // change.
    if (Int(Member(data, "mission_id")) == 1)
        return discountChanged;
    Json::Value& cash = ObjectMember(profile, "cash");
    RestoreLives(dictionaries, created, cash);
    const int64_t lives = Int(Member(cash, "life"));
    if (lives <= 0)
        return discountChanged;
    // Below the maximum the timer is already running and must keep its base, or each start would
    // delay the next life. Above it no timer is needed until the count is back at the maximum.
    if (lives == Int(Member(cash, "max_life")))
        cash["time_last_life_create"] = Stored(created);
    cash["life"] = Stored(lives - 1);
    return true;
}

// 124: the bonus of the due day, once. Boosters and service pets (types 3 and 4) are
// the shop's, which keeps no stored part here yet.
bool ApplyDailyBonus(const Json::Value& dictionaries, int64_t created, Json::Value& profile)
{
    Json::Value& daily = ObjectMember(profile, "daily_bonus");
    if (Bool(Member(daily, "accepted")))
        return false;
    // Marked before the bonus is looked up, so a day without a row, or with a type not handled
    // here, is used up as well.
    daily["accepted"] = 1;
    const Json::Value* bonus = FirstWith(Member(dictionaries, "daily_bonuses"), "day", Int(Member(daily, "last_day")));
    if (!bonus)
        return true;
    const int64_t count = Int(Member(*bonus, "count"));
    switch (Int(Member(*bonus, "type"))) {
    case 1: Add(ObjectMember(profile, "cash"), "real_game", count); break;
    case 2: ApplyGrantLives(dictionaries, count, created, profile); break;
    default: break;
    }
    return true;
}

// 153: stars bought at the constant "exchange_real_stars" diamonds each.
bool ApplyExchangeStars(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    const int64_t count = Int(Member(data, "count"));
    const int64_t rate = Constant(dictionaries, "exchange_real_stars");
    // Both factors fit in 32 bits, so the product cannot overflow int64_t before it is compared. A
    // count or rate of 0 or less is refused, as it would make the price zero or negative.
    if (count <= 0 || rate <= 0 || rate * count > kInt32Max)
        return false;
    Json::Value& cash = ObjectMember(profile, "cash");
    if (!SpendDiamonds(cash, rate * count))
        return false;
    Add(cash, "stars", count);
    return true;
}

// The stored state of a star range: the last entry of its id, as the client reads it, or
// a new one.
Json::Value& RangeState(Json::Value& profile, int64_t id)
{
    // Entries that are not objects are skipped. The returned reference points into the profile, so
    // changes through it are stored directly.
    Json::Value& states = ArrayMember(profile, "levels_blocker_info");
    Json::Value* state = nullptr;
    for (Json::Value& entry : states) {
        if (entry.isObject() && Int(Member(entry, "id")) == id)
            state = &entry;
    }
    if (state)
        return *state;
    Json::Value entry(Json::objectValue);
    entry["id"] = Stored(id);
    entry["current"] = 0;
    entry["unlocked"] = false;
    return states.append(entry);
}

// The range is looked up in the dictionaries first, so an unknown id does not get a state entry.
// The delta is added to what is stored, and Add keeps the sum within int32.
bool ApplyAddRangeStars(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    const int64_t id = Int(Member(data, "id"));
    if (!FirstWith(Member(dictionaries, "levels_blocker_info"), "id", id))
        return false;
    Add(RangeState(profile, id), "current", Int(Member(data, "delta")));
    return true;
}

// 164: the range opens, for its "unlock" price when "price" is 1; an open range is not
// paid for again.
bool ApplyUnlockRange(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    const int64_t id = Int(Member(data, "id"));
    const Json::Value* range = FirstWith(Member(dictionaries, "levels_blocker_info"), "id", id);
    if (!range)
        return false;
    Json::Value& state = RangeState(profile, id);
    if (Bool(Member(state, "unlocked")))
        return false;
    // The payment is the last condition: once it succeeds nothing can refuse the command, so
    // diamonds are not taken without opening the range. Any "price" other than 1 opens it free of
    // charge.
    if (Int(Member(data, "price")) == 1 && !SpendDiamonds(ObjectMember(profile, "cash"), Int(Member(*range, "unlock"))))
        return false;
    state["unlocked"] = true;
    return true;
}

// 156: every empty slot is bought, at the constant "blocker_key_cost" each.
bool ApplyBuyBlocker(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    Json::Value* slots = BlockerSlots(data, profile);
    if (!slots)
        return false;
    int64_t empty = 0;
    // Counts 0 to 3 empty slots. With a key cost of 20 and one slot filled, the price is 20 * 2 =
    // 40.
    for (Json::ArrayIndex index = 0; index < kSlotsPerBlocker; ++index)
        empty += IsFilled((*slots)[index]) ? 0 : 1;
    const int64_t cost = std::clamp<int64_t>(Constant(dictionaries, "blocker_key_cost") * empty, 0, kInt32Max);
    if (!SpendDiamonds(ObjectMember(profile, "cash"), cost))
        return false;
    for (Json::ArrayIndex index = 0; index < kSlotsPerBlocker; ++index) {
        Json::Value& slot = (*slots)[index];
        // The slot keeps the user_id it had while locked; a slot padded with null has none and
        // gets 0.
        if (!IsFilled(slot))
            slot = FilledSlot(Int(Member(slot, "user_id")));
    }
    return true;
}

// 171: the player's own key goes into the first empty slot.
bool ApplyOwnBlockerKey(const Json::Value& data, Json::Value& profile)
{
    Json::Value* slots = BlockerSlots(data, profile);
    if (!slots)
        return false;
    for (Json::ArrayIndex index = 0; index < kSlotsPerBlocker; ++index) {
        Json::Value& slot = (*slots)[index];
        // A locked slot counts as empty too, so its user_id is replaced by -1, which marks the
        // player's own key.
        if (!IsFilled(slot)) {
            slot = FilledSlot(-1);
            return true;
        }
    }
    return false;
}

} // namespace

// An object without "locked" counts as filled, because Bool reads a missing member as false. The
// null used for padding does not.
bool IsFilled(const Json::Value& slot)
{
    return slot.isObject() && !Bool(Member(slot, "locked"));
}

// Returns null for a blocker outside 0 to 3. Otherwise the array has at least kSlotsPerBlocker
// entries, which lets the callers index it without checking. The pointer leads into the profile
// and must not outlive it.
Json::Value* BlockerSlots(const Json::Value& data, Json::Value& profile)
{
    const int64_t index = Int(Member(data, "blocker_id"));
    if (index < 0 || index >= kBlockers)
        return nullptr;
    Json::Value& blockers = ArrayMember(profile, "blockers");
    PadTo(blockers, kBlockers, Json::Value(Json::arrayValue));
    Json::Value& slots = blockers[static_cast<Json::ArrayIndex>(index)];
    if (!slots.isArray())
        slots = Json::Value(Json::arrayValue);
    PadTo(slots, kSlotsPerBlocker, Json::Value());
    return &slots;
}

// A missing key, or a value that is not an object, gives the shared null value, so lookups can be
// nested without checks. Int and Bool then read it as 0 and false.
const Json::Value& Member(const Json::Value& value, const char* key)
{
    return value.isObject() ? value[key] : Json::Value::nullSingleton();
}

// Anything that is not a number, a JSON true included, reads as 0. Fractions are cut towards zero:
// 2.9 gives 2.
int64_t Int(const Json::Value& value)
{
    if (value.isInt64())
        return std::clamp<int64_t>(value.asInt64(), kInt32Min, kInt32Max);
    // Reached only by values too large for int64_t, so the upper limit is the nearest result.
    if (value.isUInt64())
        return kInt32Max;
    if (value.isDouble()) {
        const double number = value.asDouble();
        // NaN is sorted out first, since clamp would pass it on and converting it to an integer is
        // undefined.
        return std::isnan(number) ? 0 : static_cast<int64_t>(std::clamp<double>(number, kInt32Min, kInt32Max));
    }
    return 0;
}

// Accepts both spellings of a flag, true and a number other than 0; "accepted" is stored as 1,
// "unlocked" as true.
bool Bool(const Json::Value& value)
{
    if (value.isBool())
        return value.asBool();
    return value.isNumeric() && value.asDouble() != 0.0;
}

Json::Value Stored(int64_t value)
{
    return static_cast<Json::Int>(std::clamp(value, kInt32Min, kInt32Max));
}

// The sum is limited, not wrapped: 2147483000 plus 1000 stores 2147483647. A missing member counts
// as 0.
void Add(Json::Value& object, const char* key, int64_t delta)
{
    object[key] = Stored(Int(Member(object, key)) + delta);
}

// Creates the member if needed; a value of another type is replaced by an empty object and lost.
// The parent must be an object or null, as jsoncpp's operator[] requires.
Json::Value& ObjectMember(Json::Value& parent, const char* key)
{
    Json::Value& child = parent[key];
    if (!child.isObject())
        child = Json::Value(Json::objectValue);
    return child;
}

Json::Value& ArrayMember(Json::Value& parent, const char* key)
{
    Json::Value& child = parent[key];
    if (!child.isArray())
        child = Json::Value(Json::arrayValue);
    return child;
}

// The first match wins, unlike the profile's own lists, where the last one does. A row without the
// key reads as 0 and so matches an id of 0.
const Json::Value* FirstWith(const Json::Value& table, const char* key, int64_t id)
{
    if (!table.isArray())
        return nullptr;
    for (const Json::Value& row : table) {
        if (row.isObject() && Int(row[key]) == id)
            return &row;
    }
    return nullptr;
}

// The last entry of a key wins and a missing one gives 0, which RestoreLives takes as "no
// interval" and ApplyExchangeStars as a reason to refuse.
int64_t Constant(const Json::Value& dictionaries, const char* key)
{
    int64_t value = 0;
    for (const Json::Value& constant : Member(dictionaries, "constants")) {
        const Json::Value& name = Member(constant, "key");
        if (name.isString() && name.asString() == key)
            value = Int(Member(constant, "value"));
    }
    return value;
}

// A negative price is refused here because SpendDiamonds would pay it out: -5 with 10 in
// "real_game" would store 15.
bool PayPrice(Json::Value& profile, int64_t price)
{
    return price >= 0 && SpendDiamonds(ObjectMember(profile, "cash"), price);
}

const Json::Value* LevelRow(const Json::Value& table, int64_t id, int64_t level)
{
    if (!table.isArray())
        return nullptr;
    for (const Json::Value& row : table) {
        if (Int(Member(row, "id")) == id && Int(Member(row, "level")) == level)
            return &row;
    }
    return nullptr;
}

// Takes from "real_game" first and the rest from "real_money": with 30 and 50, a price of 40
// leaves 0 and 40. If the two together are short, neither is touched.
bool SpendDiamonds(Json::Value& cash, int64_t amount)
{
    const int64_t game = Int(Member(cash, "real_game"));
    const int64_t purchased = Int(Member(cash, "real_money"));
    if (game + purchased < amount)
        return false;
    if (amount == 0)
        return true;
    const int64_t fromGame = std::min(game, amount);
    cash["real_game"] = Stored(game - fromGame);
    cash["real_money"] = Stored(std::max<int64_t>(0, purchased + fromGame - amount));
    return true;
}

bool ApplyGrantLives(const Json::Value& dictionaries, int64_t count, int64_t created, Json::Value& profile)
{
    Json::Value& cash = ObjectMember(profile, "cash");
    // Restoring comes first: adding the lives before it could fill them to the maximum, and those
    // already due by the timer would be lost. The grant itself may go above the maximum.
    RestoreLives(dictionaries, created, cash);
    Add(cash, "life", count);
    return true;
}

Json::Value FilledSlot(int64_t userId)
{
    Json::Value slot(Json::objectValue);
    slot["user_id"] = Stored(userId);
    slot["locked"] = false;
    return slot;
}

bool ApplyAccountCommand(const Json::Value& dictionaries, const Json::Value& command, Json::Value& profile)
{
    const Json::Value& data = Member(command, "data");
    // The command's own time, not the server's clock, drives the lives, so a batch that arrives
    // late gives the same result.
    const int64_t created = Int(Member(command, "created"));
    // Worked on a copy, so that a command refused halfway leaves the profile as it was.
    Json::Value changed = profile.isObject() ? profile : Json::Value(Json::objectValue);
    bool applied = false;
    switch (Int(Member(command, "cmd"))) {
    case kMissionResult: applied = ApplyMissionResultAndUpgrades(dictionaries, data, changed); break;
    case kAcceptDailyBonus: applied = ApplyDailyBonus(dictionaries, created, changed); break;
    case kGrantLives: applied = ApplyGrantLives(dictionaries, Int(Member(data, "life")), created, changed); break;
    case kStartMission: applied = ApplyStartMission(dictionaries, data, created, changed); break;
    case kExchangeStars: applied = ApplyExchangeStars(dictionaries, data, changed); break;
    case kMissionDiamonds:
        Add(ObjectMember(changed, "cash"), "real_game", Int(Member(data, "real")));
        applied = true;
        break;
    case kBuyBlocker: applied = ApplyBuyBlocker(dictionaries, data, changed); break;
    case kAddRangeStars: applied = ApplyAddRangeStars(dictionaries, data, changed); break;
    case kUnlockRange: applied = ApplyUnlockRange(dictionaries, data, changed); break;
    case kOwnBlockerKey: applied = ApplyOwnBlockerKey(data, changed); break;
    default: break;
    }
    if (applied)
        profile = std::move(changed);
    return applied;
}

// Without a stored "cash" both values are 0. The inner "cash" object comes into being with the
// first assignment to it.
Json::Value AnswerCashPart(const Json::Value& profile)
{
    const Json::Value& stored = Member(profile, "cash");
    Json::Value answer(Json::objectValue);
    answer["error"] = false;
    answer["cash"]["discount"] = Stored(Int(Member(stored, "discount")));
    answer["cash"]["discount_time"] = Stored(Int(Member(stored, "discount_time")));
    return answer;
}

} // namespace services
