#include "services/command_server/MessageCommands.h"

#include "services/command_server/CommandHelpers.h"

namespace services {
namespace {

enum MessageType : int64_t { kGift = 3, kLife = 9, kBlockerHelp = 11, kPresent = 12, kReward = 13 };
enum GiftContent : int64_t { kGiftLives = 0, kGiftDiamonds = 2 };
// The reward kinds the stored profile keeps; boosters and pets are the shop's.
enum RewardKind : int64_t { kRewardDiamonds = 1, kRewardLives = 2 };

bool IsCreditable(int64_t amount)
{
    return amount >= 1 && amount <= kMaxMessageAmount;
}

bool AddDiamonds(Json::Value& profile, int64_t amount)
{
    Add(ObjectMember(profile, "cash"), "real_game", amount);
    return true;
}

bool ApplyBlockerHelp(const Json::Value& message, Json::Value& profile)
{
    Json::Value data(Json::objectValue);
    data["blocker_id"] = Stored(Int(Member(message, "data")));
    Json::Value* slots = BlockerSlots(data, profile);
    if (!slots)
        return false;
    for (Json::Value& slot : *slots) {
        if (!IsFilled(slot)) {
            slot = FilledSlot(Int(Member(message, "from_fid")));
            return true;
        }
    }
    return false;
}

} // namespace

bool ApplyAcceptedMessage(const Json::Value& dictionaries, int64_t created, const Json::Value& message,
                          Json::Value& profile)
{
    const int64_t amount = Int(Member(message, "data"));
    const int64_t content = Int(Member(message, "content_type"));
    switch (Int(Member(message, "type"))) {
    case kGift:
        if (!IsCreditable(amount))
            return false;
        if (content == kGiftLives)
            return ApplyGrantLives(dictionaries, amount, created, profile);
        return content == kGiftDiamonds && AddDiamonds(profile, amount);
    case kLife:
    case kPresent: return ApplyGrantLives(dictionaries, 1, created, profile);
    case kBlockerHelp: return ApplyBlockerHelp(message, profile);
    case kReward:
        if (!IsCreditable(amount))
            return false;
        if (content == kRewardLives)
            return ApplyGrantLives(dictionaries, amount, created, profile);
        return content == kRewardDiamonds && AddDiamonds(profile, amount);
    default: return false;
    }
}

} // namespace services
