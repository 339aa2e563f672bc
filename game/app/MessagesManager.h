#pragma once

// The player's message list (lives, gifts, invitations). In this form it is only made and
// destroyed with the application.
namespace game {

class CMessagesManager {
public:
    CMessagesManager() = default;
    CMessagesManager(const CMessagesManager&) = delete;
    CMessagesManager& operator=(const CMessagesManager&) = delete;
    virtual ~CMessagesManager() = default;
};

} // namespace game
