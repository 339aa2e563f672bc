#pragma once

// The player's inbox: the server's messages (gifts of lives and diamonds, requests, blocker
// help, rewards) behind a few entries the game adds itself (invitations to join the game's
// social groups, an invitation to send presents). Accepting a message applies its effect
// here and removes it locally and on the server.
#include "game/app/EventReceiver.h"
#include "game/app/Value.h"
#include "game/social/SocialManager.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace game {

class CMessagesManager {
public:
    // The local entries' type and the content type of the send-presents invitation.
    static constexpr int32_t kLocalType = 1000;
    static constexpr int32_t kPresentsContentType = 3;
    // The most lives or diamonds one message may credit; the server keeps its own accounts.
    static constexpr int32_t kMaxMessageAmount = 10000;

    CMessagesManager();
    CMessagesManager(const CMessagesManager&) = delete;
    CMessagesManager& operator=(const CMessagesManager&) = delete;
    virtual ~CMessagesManager() = default;

    // A copy of the first message with that id, or null.
    std::unique_ptr<Value> FindMessage(int64_t id) const;
    // The server messages, never below 0.
    int32_t GetMessagesCount() const;
    const std::vector<Value>& GetMessages() const { return m_messages; }
    bool IsOpenPresentsWindow() const { return m_openPresentsWindow; }

    // Applies the messages found and removes them; the ids removed, ascending.
    std::vector<int64_t> ApplyMessages(const std::vector<int64_t>& ids);
    // Answers the friends' requests among them through the social network, or joins the
    // social group of a group invitation, then applies the messages once that succeeded.
    void AcceptMessages(const std::vector<int64_t>& ids, CSocialManager::SocialCallback done);

    // The local id of an entry's content type: 0x80000000 + n as a 32-bit int, below 0, so
    // no server id (never below 0) meets one.
    static int32_t LocalId(int32_t contentType);

private:
    void OnUpdateAllMessages(const Value& event);
    void AddLocalMessages();
    void AddGroupMessage(int32_t contentType);
    void AddLocalMessage(Value entry);
    void RemoveHelpedBlockerMessages();
    void RemoveMessages(const std::vector<int64_t>& ids);
    std::vector<int64_t> ApplyMessage(const Value& message);
    // Type 11: a friend's key for a blocker.
    void ApplyBlockerHelp(const Value& message, std::vector<int64_t>& ids);
    void ApplyLocalMessage(const Value& message, std::vector<int64_t>& ids);
    void SendCount() const;
    const Value* Find(int64_t id) const;

    std::vector<Value> m_messages;
    CEventReceiver m_receiver;
    int32_t m_localCount = 0;
    bool m_openPresentsWindow = false;
    // Expires with the manager, so that a late social answer applies nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The social manager's friend with a supported device and that game id, or empty.
std::shared_ptr<CSocialManager::SocialInfo> FindFriendById(int32_t gameId);

} // namespace game
