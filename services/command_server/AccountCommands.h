#pragma once

// What the deferred commands of the player's account and map progress change in a stored
// profile (the answer to command 2): balances, stars, lives with their timer, the daily
// bonus, level results, star ranges and friend-key blockers. The client changed the same
// values locally when it sent them; the stand-in applies them, and nothing more, so that a
// client that starts again reads back what it did.
#include <json/value.h>

namespace services {

// The command numbers this file applies.
enum AccountCommand : int {
    kMissionResult = 110,
    kAcceptDailyBonus = 124,
    kGrantLives = 142,
    kStartMission = 144,
    kExchangeStars = 153,
    kMissionDiamonds = 154,
    kBuyBlocker = 156,
    kAddRangeStars = 163,
    kUnlockRange = 164,
    kOwnBlockerKey = 171,
};

// Applies one deferred command {"cmd", "data", "created"} of the batch to the profile, by
// the rules of the dictionaries ("constants", "daily_bonuses", "missions",
// "levels_blocker_info"); whether the profile changed. A command that is none of the
// above, that changes nothing (the first mission's start, a result no better than the
// stored one) or that the client could not have sent so (an unknown mission, range or
// blocker, diamonds short, a range already open) leaves the profile as it was. Before any
// change of lives the lives come back up to the command's "created" time by the client's
// rule.
bool ApplyAccountCommand(const Json::Value& dictionaries, const Json::Value& command, Json::Value& profile);

// The answer to command 13 for the profile part "cash": the stored purchase bonus.
Json::Value AnswerCashPart(const Json::Value& profile);

} // namespace services
