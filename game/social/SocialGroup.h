#pragma once

// A community group of the game on the social network, from "social.config"
// "social_groups" "<network>": joined through the plug-in or, where the network has no
// join request, by opening its page; joining may earn a social award.
#include "game/app/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace game {

class CEventReceiver;

struct SocialGroup {
    // The award id that stands for no reward.
    static constexpr int32_t kNoReward = 3;

    int32_t contentType = 0;
    int32_t rewardId = 0;
    std::string groupId;
    std::string link;
    std::string appLink;

    SocialGroup() = default;
    explicit SocialGroup(const Value& entry);

    // The award's diamonds; 0 without a reward.
    int32_t GetRewardAmount() const;
    // True without a reward.
    bool IsRewardClaimed() const;
    // Claims the award once; false without a reward.
    bool ClaimReward() const;
    // Joins and calls completion once the outcome is known (at once when joining by page,
    // or without a plug-in); the plug-in's answer, or true for a page.
    bool Join(CEventReceiver& receiver, std::function<void(bool, int32_t)> completion) const;
    // The app link when the system can open it, else the web link; only through the
    // application's opener.
    void OpenLink() const;
};

// The first group of the current network with that custom message content type, or null.
std::unique_ptr<SocialGroup> FindSocialGroup(int32_t contentType);

} // namespace game
