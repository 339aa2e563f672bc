#pragma once

// The tournament of the stand-in: the answer to the tournament state (7), a game's score
// (17), and what the deferred tournament commands change in the stored profile's
// "tournament" object, at the dictionaries' prices. Reward conditions are not evaluated
// here: a claimed reward only leaves the unclaimed list.
#include <json/value.h>

namespace services {

enum TournamentCommand : int {
    kTournamentState = 7,
    kTournamentScore = 17,
    kUpgradeTournamentSlot = 128,
    kRollTournamentSlots = 129,
    kPlayTournamentNow = 131,
    kTournamentSeen = 133,
    kTournamentPromoSeen = 134,
    kTournamentRewardTaken = 143,
    kStartTournamentLevel = 159,
    kBuyTournamentTime = 161,
};

// The answer to 7: the stored tournament's members at the top level, or
// {"have_tournament": false}.
Json::Value AnswerTournamentState(const Json::Value& profile);

// 17: the best and total scores of the stored run that "id" names; whether they changed.
bool ApplyTournamentScore(const Json::Value& data, Json::Value& profile);

// Applies one deferred tournament command of a batch to the stored profile; whether it
// changed. A short balance, or a run, slot, bonus, offer or reward the profile and the
// dictionaries do not know, changes nothing.
bool ApplyTournamentCommand(const Json::Value& dictionaries, const Json::Value& command, Json::Value& profile);

} // namespace services
