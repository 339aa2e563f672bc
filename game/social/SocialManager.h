#pragma once

// The social features' manager: an application-event receiver for the game's lifetime.
// In this form it registers and unregisters itself and does nothing else yet.
#include "game/app/Value.h"
#include "game/app/api/Event.h"

#include <memory>
#include <vector>

namespace game {

class CSocialManager : public api::IEvent {
public:
    // One social user: the network's identity record and the game's record of the user.
    struct SocialInfo {
        Value identity;
        Value info;

        bool IsGameInstalled() const { return info["game_install"].AsBool(); }
        // 0 when missing.
        int32_t GetGameId() const { return info["game_id"].AsInt(); }
        bool HasSupportedDevice() const { return info["supported_device"].AsBool(); }
    };
    using SocialInfoList = std::vector<std::shared_ptr<SocialInfo>>;

    CSocialManager();
    ~CSocialManager() override;
    CSocialManager(const CSocialManager&) = delete;
    CSocialManager& operator=(const CSocialManager&) = delete;

    void Update() override {}
    void ReceiveEvent(const Value& /*event*/) override {}
    // Empties the avatar image cache.
    void ClearAvatarCache() {}

    // The friends, in list order; empty until the friends information is read.
    SocialInfoList& GetFriends() { return m_friends; }
    // The friends whose record says "supported_device", in list order.
    SocialInfoList GetFriendsWithSupportedDevice() const;

private:
    SocialInfoList m_friends;
};

} // namespace game
