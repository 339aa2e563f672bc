#pragma once

// The social and messages commands of the stand-in: the friends answer (16) and the
// message list (5) from the stored profile, and what the deferred social commands change
// in it. The stand-in has no other players, so gifts to friends change nothing.
#include <json/value.h>

#include <cstdint>

namespace services {

enum SocialCommand : int {
    kListMessages = 5,
    kFriends = 16,
    kRemoveMessages = 117,
    kClaimSocialAward = 122,
    kAskLives = 148,
    kGiftLife = 149,
    kGiftLives = 150,
    kInvite = 151,
    kGiftKey = 155,
    kAskKeys = 157,
    kFriendsAward = 162,
    kPresents = 165,
    kPresentsAward = 167,
};

// Applies one deferred command {"cmd", "data", "created"} of a batch to the stored
// profile by the rules of the dictionaries ("friends", "social_presents",
// "social_awards"); whether the profile changed. An id naming no dictionary row changes
// nothing.
bool ApplySocialCommand(const Json::Value& dictionaries, const Json::Value& command, Json::Value& profile);

// The answer to command 16 at server time `now`: the stored social counts (a day count
// is 0 when it was kept on another day), with "network" and "uids" echoed.
Json::Value AnswerFriends(const Json::Value& profile, const Json::Value& request, int64_t now);

// The answer to command 5: the stored messages, or an empty list.
Json::Value AnswerMessages(const Json::Value& profile);

} // namespace services
