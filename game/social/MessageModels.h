#pragma once

// One entry of a social list: a friend the player may send something to (a life, a
// present, a request, an invitation) or one incoming message of the messenger. A model
// decides whether it may be sent now, how long its cooldown runs, whether it leaves its
// list once sent, and which dialog goes with a send; the list does the sending.
#include "game/app/Value.h"
#include "game/social/SocialManager.h"

#include <cstdint>
#include <memory>
#include <string>

namespace game {

struct SocialGroup;
namespace ui {
class CWindow;
}

// What a model calls on the cell that shows it.
class IMessageCellView {
public:
    virtual void Refresh() = 0;

protected:
    ~IMessageCellView() = default;
};

class CSendMessageModel {
public:
    using FriendPtr = std::shared_ptr<CSocialManager::SocialInfo>;
    // The message id of friend entries.
    static constexpr int64_t kNoMessage = -1;

    CSendMessageModel(int32_t type, FriendPtr user, int64_t messageId);
    virtual ~CSendMessageModel() = default;
    CSendMessageModel(const CSendMessageModel&) = delete;
    CSendMessageModel& operator=(const CSendMessageModel&) = delete;

    // Used up for now: the cooldown runs.
    virtual bool IsUsed() const;
    // May be sent or selected now.
    virtual bool CanSend() const;
    virtual bool IsRemovedAfterSend() const { return false; }
    // New windows with no reference taken, or null.
    virtual ui::CWindow* CreateConfirmationDialog() const { return nullptr; }
    virtual ui::CWindow* CreateBlockedDialog() const;
    virtual ui::CWindow* CreateSentNotification() const { return nullptr; }
    virtual void UpdateCooldown() {}

    // Re-reads the friend from the social manager, then the cooldown.
    void Refresh();
    bool IsSelf() const;
    void SetSelected(bool selected);
    // Not owned; null detaches.
    void SetCell(IMessageCellView* cell) { m_cell = cell; }
    // Per frame while a cell shows the entry: a running cooldown is recomputed and, once
    // it ends, the cell refreshed.
    void Tick();

    int32_t GetCooldown() const { return m_cooldown; }
    int32_t GetScore() const { return m_score; }
    bool IsBlocked() const { return m_blocked; }
    int32_t GetNumber() const { return m_number; }
    void SetNumber(int32_t number) { m_number = number; }
    const std::string& GetAvatarUrl() const { return m_avatarUrl; }
    IMessageCellView* GetCell() const { return m_cell; }
    bool IsSelected() const { return m_selected; }
    int64_t GetMessageId() const { return m_messageId; }
    int32_t GetType() const { return m_type; }
    const FriendPtr& GetFriend() const { return m_friend; }

protected:
    // last + delay - now in 64 bits, held to the 32-bit range.
    static int32_t Remaining(int64_t last, int64_t delay, int64_t now);
    void SetCooldown(int32_t cooldown) { m_cooldown = cooldown; }

private:
    FriendPtr m_friend;
    int32_t m_cooldown = 0;
    int32_t m_score = 0;
    bool m_blocked = false;
    int32_t m_number = 0;
    std::string m_avatarUrl;
    IMessageCellView* m_cell = nullptr;
    bool m_selected = false;
    int64_t m_messageId = kNoMessage;
    int32_t m_type = 0;
};

// Asks first and tells afterwards as the send policy of its type says.
class CRequestMessageModel : public CSendMessageModel {
public:
    using CSendMessageModel::CSendMessageModel;
    ui::CWindow* CreateConfirmationDialog() const override;
    ui::CWindow* CreateSentNotification() const override;
};

class CSendLiveModel : public CRequestMessageModel {
public:
    explicit CSendLiveModel(FriendPtr user) : CRequestMessageModel(13, std::move(user), kNoMessage) {}
    void UpdateCooldown() override;
};

class CSendPresentModel : public CRequestMessageModel {
public:
    explicit CSendPresentModel(FriendPtr user) : CRequestMessageModel(12, std::move(user), kNoMessage) {}
    void UpdateCooldown() override;
};

class CAskLiveModel : public CRequestMessageModel {
public:
    explicit CAskLiveModel(FriendPtr user) : CRequestMessageModel(10, std::move(user), kNoMessage) {}
    void UpdateCooldown() override;
};

// An invited friend stays used for good.
class CInviteFriendModel : public CRequestMessageModel {
public:
    explicit CInviteFriendModel(FriendPtr user) : CRequestMessageModel(14, std::move(user), kNoMessage) {}
    bool IsUsed() const override;
    ui::CWindow* CreateBlockedDialog() const override;
};

// An incoming message; its friend is the sender when known.
class CMessengerMessageModel : public CSendMessageModel {
public:
    CMessengerMessageModel(int32_t type, const Value& message);
    bool IsRemovedAfterSend() const override { return true; }
};

class CMessengerRequestMessageModel : public CMessengerMessageModel {
public:
    using CMessengerMessageModel::CMessengerMessageModel;
    ui::CWindow* CreateConfirmationDialog() const override;
    ui::CWindow* CreateSentNotification() const override;
};

class CMessengerNewsMessageModel : public CSendMessageModel {
public:
    explicit CMessengerNewsMessageModel(const Value& message);
    bool IsRemovedAfterSend() const override { return true; }
};

// Never selectable; a click opens the presents window.
class COpenPresentWindowModel : public CSendMessageModel {
public:
    explicit COpenPresentWindowModel(const Value& message);
    bool CanSend() const override { return false; }
};

class CJoinGroupMessageModel : public CSendMessageModel {
public:
    CJoinGroupMessageModel(int32_t type, const Value& message);
    ~CJoinGroupMessageModel() override;
    bool CanSend() const override { return false; }
    bool IsRemovedAfterSend() const override { return true; }
    ui::CWindow* CreateSentNotification() const override;
    // Null when the configuration has no group of the message's content type.
    const SocialGroup* GetGroup() const { return m_group.get(); }

private:
    std::unique_ptr<SocialGroup> m_group;
};

class CJoinSocialGroupMessageModel : public CJoinGroupMessageModel {
public:
    explicit CJoinSocialGroupMessageModel(const Value& message) : CJoinGroupMessageModel(1, message) {}
};

class CJoinGameGroupMessageModel : public CJoinGroupMessageModel {
public:
    explicit CJoinGameGroupMessageModel(const Value& message) : CJoinGroupMessageModel(2, message) {}
};

} // namespace game
