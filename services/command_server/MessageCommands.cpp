/*
 * Turns one accepted message into a change of the stored profile: ApplyAcceptedMessage picks a
 * case by the message's type, and a helper credits lives, diamonds or a blocker slot. The helper's
 * result is passed straight back to the caller.
 */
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

// The lives or diamonds of a gift or reward, within the bound; other kinds change nothing.
bool Credit(const Json::Value& dictionaries, int64_t created, int64_t amount, bool lives, bool diamonds,
            Json::Value& profile)
{
    // The bound is tested before either branch, so it covers lives and diamonds alike: 1 and 10000
    // pass, 0 and 10001 do not.
    if (!IsCreditable(amount))
        return false;
    if (lives)
        return ApplyGrantLives(dictionaries, amount, created, profile);
    return diamonds && AddDiamonds(profile, amount);
}

bool ApplyBlockerHelp(const Json::Value& message, Json::Value& profile)
{
    // BlockerSlots is given the blocker as a "blocker_id" member, while the message carries it in
    // "data", so a small object is built for the call.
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
    // Content 2 means diamonds in a gift but lives in a reward, so each case compares with its own
    // enum. A content matching neither leaves both flags false.
    case kGift: return Credit(dictionaries, created, amount, content == kGiftLives, content == kGiftDiamonds, profile);
    case kLife:
    case kPresent: return ApplyGrantLives(dictionaries, 1, created, profile);
    case kBlockerHelp: return ApplyBlockerHelp(message, profile);
    case kReward:
        return Credit(dictionaries, created, amount, content == kRewardLives, content == kRewardDiamonds, profile);
    default: return false;
    }
}

} // namespace services
