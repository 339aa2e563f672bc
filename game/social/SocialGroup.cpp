/*
 * Finds a community group by content type in the configuration, joins it and handles its reward.
 * FindSocialGroup builds a SocialGroup from the matching entry; Join then either opens the group's
 * page or sends a plug-in request whose answer arrives as an event. Reward questions go to the
 * social client.
 */
#include "game/social/SocialGroup.h"

#include "game/app/ConfigManager.h"
#include "game/app/EventReceiver.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/api/Social.h"
#include "game/profile/ClientSocial.h"

namespace game {

namespace {

// The key as text when present: a text as it is, anything else as its JSON.
std::string GetStringIfPresent(const Value& entry, const char* key)
{
    if (!entry.HasKey(key))
        return {};
    const Value& value = entry[key];
    return value.GetType() == Value::ValueTypeString ? value.AsString() : value.ToString();
}

} // namespace

SocialGroup::SocialGroup(const Value& entry)
{
    if (entry.HasKey("custom_message_content_type"))
        contentType = entry["custom_message_content_type"].AsInt();
    // Without the key rewardId stays 0, which differs from kNoReward (3), so the client is still
    // asked about reward 0.
    if (entry.HasKey("social_reward_id"))
        rewardId = entry["social_reward_id"].AsInt();
    groupId = GetStringIfPresent(entry, "group_id");
    link = GetStringIfPresent(entry, "link");
    appLink = GetStringIfPresent(entry, "app_link");
}

int32_t SocialGroup::GetRewardAmount() const
{
    const profile::CClientSocial* client = GetSocialClient();
    return rewardId == kNoReward || !client ? 0 : client->GetInviteRewardAmount(rewardId);
}

bool SocialGroup::IsRewardClaimed() const
{
    if (rewardId == kNoReward)
        return true;
    const profile::CClientSocial* client = GetSocialClient();
    // Without a client the reward counts as unclaimed, and ClaimReward then fails as well.
    return client && client->IsInviteRewardClaimed(rewardId);
}

bool SocialGroup::ClaimReward() const
{
    profile::CClientSocial* client = GetSocialClient();
    return rewardId != kNoReward && client && client->ClaimInviteReward(rewardId);
}

void SocialGroup::OpenLink() const
{
    CGameApplication* application = GetGameApplication();
    if (!application)
        return;
    if (!appLink.empty() && application->CanOpenUrl(appLink))
        application->OpenUrl(appLink);
    else
        application->OpenUrl(link);
}

bool SocialGroup::Join(CEventReceiver& receiver, std::function<void(bool, int32_t)> completion) const
{
    const std::string network = GetSocialNetworkName();
    // On these networks the completion gets true as soon as OpenLink returns; it does not show
    // that the player joined.
    if (network == "facebook" || network == "xj") {
        OpenLink();
        if (completion)
            completion(true, api::ISocial::SocialErrorNone);
        return true;
    }
    api::ISocial* social = GetSocial();
    if (!social) {
        if (completion)
            completion(false, api::ISocial::SocialErrorNone);
        return false;
    }
    // Registered before JoinGroup is called, so an answer sent during that call still finds its
    // handler. The completion is captured by value because it outlives this method.
    receiver.AddEventHandler(
        "social_join_group_result",
        [completion](const Value& event) {
            if (completion)
                completion(event["success"].AsBool(), api::ISocial::SocialErrorNone);
        },
        true);
    return social->JoinGroup(groupId);
}

std::unique_ptr<SocialGroup> FindSocialGroup(int32_t contentType)
{
    api::ISocial* social = GetSocial();
    const std::string network = social ? social->GetNetworkName() : std::string();
    const Value& config = GetProjectConfig("social.config");
    for (const Value& entry : config["social_groups"][network].AsList()) {
        // The key test keeps an entry without a content type from matching, even when contentType
        // is 0.
        if (entry.HasKey("custom_message_content_type") && entry["custom_message_content_type"].AsInt() == contentType)
            return std::make_unique<SocialGroup>(entry);
    }
    return nullptr;
}

} // namespace game
