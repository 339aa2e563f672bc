/*
 * Applies purchases to the stored profile at prices looked up in the dictionaries, not taken from
 * the command. ApplyShopCommand passes a copy of the profile to the handler of the command's
 * number; the handler finds the row, pays through PayPrice and then raises a level or count where
 * there is one to keep. The copy replaces the profile only when the handler returns true, so
 * handlers may leave partial changes behind on refusal. ApplyUpgradeHouses and AnswerPromoCode
 * have no such copy and write to the caller's profile directly.
 */
#include "services/command_server/ShopCommands.h"

#include "services/command_server/CommandHelpers.h"

#include <algorithm>

namespace services {
namespace {

// The client's "building_type" values.
constexpr int64_t kHouse = 2;
constexpr int64_t kBooster = 4;
constexpr int64_t kOutbuilding = 5;
constexpr int64_t kTransport = 7;
constexpr int64_t kServicePet = 8;

// The dictionary table and the stored list of a building kind; null names for another.
struct BuildingKind {
    const char* table = nullptr;
    const char* stored = nullptr;
};

BuildingKind BuildingKindOf(int64_t buildingType)
{
    switch (buildingType) {
    case kHouse: return {"productions", "productions"};
    case kOutbuilding: return {"outbuildings", "outbuildings"};
    case kTransport: return {"transports", "transports"};
    default: return {};
    }
}

// The shop table of a purchasable item kind ("accelerators" or "animals"), or null.
const char* ItemTable(int64_t buildingType)
{
    // The name returned serves twice: as the table under "shops" and, in ApplyBuyPack, as the list
    // under "purchased_items".
    return buildingType == kBooster ? "accelerators" : buildingType == kServicePet ? "animals" : nullptr;
}

const Json::Value& ShopTable(const Json::Value& dictionaries, const char* table)
{
    return Member(Member(dictionaries, "shops"), table);
}

// The stored entry of that dict_id in a "purchased_items" list, made when missing.
Json::Value& StoredEntry(Json::Value& profile, const char* list, int64_t dictId)
{
    Json::Value& entries = ArrayMember(ObjectMember(profile, "purchased_items"), list);
    for (Json::Value& entry : entries) {
        if (Int(Member(entry, "dict_id")) == dictId)
            return entry;
    }
    // A new entry holds only its id; "level" or "count" is written by the caller.
    Json::Value entry(Json::objectValue);
    entry["dict_id"] = Stored(dictId);
    // The reference is to the element inside the list, not to the local value, so what callers
    // write lands in the profile.
    return entries.append(entry);
}

// 105: the next level, at its crystals.
bool ApplyBuyUpgrade(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    const BuildingKind kind = BuildingKindOf(Int(Member(data, "building_type")));
    if (!kind.table)
        return false;
    const int64_t dictId = Int(Member(data, "dict_id"));
    const int64_t level = Int(Member(data, "level"));
    const Json::Value* record = LevelRow(ShopTable(dictionaries, kind.table), dictId, level);
    if (!record)
        return false;
    Json::Value& entry = StoredEntry(profile, kind.stored, dictId);
    // Only a level above the stored one reaches the payment: with level 3 stored, a request for 3
    // is refused and one for 4 pays the crystals of row 4.
    if (level <= Int(Member(entry, "level")) || !PayPrice(profile, Int(Member(*record, "crystals"))))
        return false;
    entry["level"] = Stored(level);
    return true;
}

// 104: the pack of that count, at its price.
bool ApplyBuyPack(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    const char* table = ItemTable(Int(Member(data, "building_type")));
    if (!table)
        return false;
    const int64_t dictId = Int(Member(data, "dict_id"));
    const Json::Value* item = FirstWith(ShopTable(dictionaries, table), "id", dictId);
    const int64_t count = Int(Member(data, "pack"));
    const Json::Value* pack = item ? FirstWith(Member(*item, "packs"), "count", count) : nullptr;
    // PayPrice stands last so that it runs only for a pack that exists and has a positive count. A
    // pack of 5 priced 40 takes 40 and adds 5 to the count below.
    if (!pack || count <= 0 || !PayPrice(profile, Int(Member(*pack, "price"))))
        return false;
    Add(StoredEntry(profile, table, dictId), "count", count);
    return true;
}

// 145: one owned item taken.
bool ApplyItemUsed(const Json::Value& data, Json::Value& profile)
{
    const int64_t dictType = Int(Member(data, "dict_type"));
    // These numbers differ from "building_type": accelerators are 1 here and 4 there, animals 2
    // here and 8 there, so ItemTable cannot be used.
    const char* table = dictType == 1 ? "accelerators" : dictType == 2 ? "animals" : nullptr;
    if (!table)
        return false;
    // An entry made here for an item the profile lacked is dropped with the copy when the count
    // check refuses.
    Json::Value& entry = StoredEntry(profile, table, Int(Member(data, "dict_id")));
    if (Int(Member(entry, "count")) < 1)
        return false;
    Add(entry, "count", -1);
    return true;
}

// The price less percent, as the client cuts it: truncated, never below 1 once cut to 0.
int64_t Discounted(int64_t price, int64_t percent)
{
    // The percent is held to 0..100, so the result is not negative for a positive price. A price
    // of 15 less 30 percent is 1050 / 100, cut to 10; a price of 1 less 50 percent cuts to 0 and
    // becomes 1.
    const int64_t cut = price * (100 - std::clamp<int64_t>(percent, 0, 100)) / 100;
    return cut == 0 ? 1 : cut;
}

// 103: the item's price, less the mission's booster discount when the last level start
// named this item.
bool ApplyBuyAndUse(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    const int64_t buildingType = Int(Member(data, "building_type"));
    const char* table = ItemTable(buildingType);
    if (!table)
        return false;
    const int64_t dictId = Int(Member(data, "dict_id"));
    const Json::Value* item = FirstWith(ShopTable(dictionaries, table), "id", dictId);
    if (!item)
        return false;
    int64_t price = Int(Member(*item, "price"));
    const Json::Value& discount = Member(profile, "last_discount");
    // Both members must match, because accelerators and animals are separate tables and an id
    // alone does not tell which one is meant.
    if (Int(Member(discount, "building_type")) == buildingType && Int(Member(discount, "dict_id")) == dictId) {
        const Json::Value* mission =
            FirstWith(Member(dictionaries, "missions"), "mission_id", Int(Member(discount, "mission_id")));
        // A price of 0 must skip the discount, since Discounted would raise it to 1.
        if (mission && price > 0)
            price = Discounted(price, Int(Member(*mission, "booster_discount_value")));
    }
    // Only the payment is made; unlike ApplyBuyPack, no owned count is raised.
    return PayPrice(profile, price);
}

// 123: the offer's price.
bool ApplyBuyLevelTime(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    const Json::Value* offer = FirstWith(Member(dictionaries, "buy_time"), "id", Int(Member(data, "id")));
    return offer && PayPrice(profile, Int(Member(*offer, "price")));
}

// 147: the special products' prices, each as often as named.
bool ApplyBuyProducts(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    const Json::Value& ids = Member(data, "products");
    if (!ids.isArray())
        return false;
    // The prices are summed first and paid once, so the list is bought whole or not at all. An id
    // named twice at price 30 adds 60.
    int64_t total = 0;
    for (const Json::Value& id : ids) {
        const Json::Value* product = FirstWith(Member(dictionaries, "products"), "id", Int(id));
        if (!product || Int(Member(*product, "special")) != 1)
            return false;
        const int64_t price = Int(Member(*product, "price_buy"));
        // A negative price would lower the total of the other products.
        if (price < 0)
            return false;
        // Each price is within the 32-bit range, so the sum of a request's ids cannot wrap.
        total += price;
    }
    return PayPrice(profile, total);
}

} // namespace

bool ApplyShopCommand(const Json::Value& dictionaries, const Json::Value& command, Json::Value& profile)
{
    const Json::Value& data = Member(command, "data");
    // Worked on a copy, so that a command refused halfway leaves the profile as it was.
    Json::Value changed = profile.isObject() ? profile : Json::Value(Json::objectValue);
    bool applied = false;
    switch (Int(Member(command, "cmd"))) {
    case kBuyUpgrade: applied = ApplyBuyUpgrade(dictionaries, data, changed); break;
    case kBuyPack: applied = ApplyBuyPack(dictionaries, data, changed); break;
    case kItemUsed: applied = ApplyItemUsed(data, changed); break;
    case kBuyAndUse: applied = ApplyBuyAndUse(dictionaries, data, changed); break;
    case kBuyLevelTime: applied = ApplyBuyLevelTime(dictionaries, data, changed); break;
    case kBuyProducts: applied = ApplyBuyProducts(dictionaries, data, changed); break;
    // Other numbers leave the profile untouched, kPromoCode among them, which AnswerPromoCode
    // handles.
    default: break;
    }
    if (applied)
        profile = std::move(changed);
    return applied;
}

void ApplyUpgradeHouses(const Json::Value& upgrades, Json::Value& profile)
{
    if (!upgrades.isArray())
        return;
    for (const Json::Value& upgrade : upgrades) {
        const BuildingKind kind = BuildingKindOf(Int(Member(upgrade, "building_type")));
        // An unknown kind is skipped without stopping the rest, and its null list name must not
        // reach StoredEntry.
        if (!kind.stored)
            continue;
        Json::Value& entry = StoredEntry(profile, kind.stored, Int(Member(upgrade, "dict_id")));
        // Taking the larger level makes repeats harmless: stored 4 and named 2 stays 4, named 5
        // becomes 5. Nothing is paid here.
        entry["level"] = Stored(std::max(Int(Member(entry, "level")), Int(Member(upgrade, "level"))));
    }
}

Json::Value AnswerPromoCode(const Json::Value& promocodes, const Json::Value& data, Json::Value& profile)
{
    Json::Value answer(Json::objectValue);
    // "error" stays false on each path; an unlisted or already used code is told only by "success"
    // being false.
    answer["error"] = false;
    answer["success"] = false;
    const Json::Value& codeValue = Member(data, "code");
    // The player's text only names a member of the codes' object.
    const std::string code = codeValue.isString() ? codeValue.asString() : std::string();
    // The object test comes first because JsonCpp's isMember does not accept arrays or plain
    // values.
    const Json::Value& offer =
        promocodes.isObject() && promocodes.isMember(code) ? promocodes[code] : Json::Value::nullSingleton();
    if (!offer.isObject())
        return answer;
    Json::Value& used = ArrayMember(profile, "used_promocodes");
    for (const Json::Value& earlier : used) {
        if (earlier.isString() && earlier.asString() == code)
            return answer;
    }
    // A negative amount counts as 0, so a code cannot take diamonds away; it is still recorded as
    // used and answered as a success.
    const int64_t amount = std::max<int64_t>(0, Int(Member(offer, "amount")));
    Add(ObjectMember(profile, "cash"), "real_game", amount);
    used.append(code);
    Json::Value reward(Json::objectValue);
    reward["amount"] = Stored(amount);
    answer["success"] = true;
    // Appending to the missing "reward" member makes it an array, here with one element.
    answer["reward"].append(reward);
    return answer;
}

} // namespace services
