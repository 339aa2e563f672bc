/*
 * Holds the state behind each entry of a message list: the friend, whether that friend can be sent
 * to, and the time left before the next send. Refresh reconciles the friend with the social
 * manager and then has the concrete model recompute its cooldown; Tick repeats only the cooldown
 * part and redraws the cell when the wait ends. The models also create the windows around a send,
 * where a null window means that nothing is shown. Models built from received messages take their
 * friend or group from the message itself.
 */
#include "game/social/MessageModels.h"

#include "engine/core/TextConversion.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/app/MessagesManager.h"
#include "game/profile/ClientSocial.h"
#include "game/profile/MessageReaders.h"
#include "game/social/MessageDialogs.h"
#include "game/social/SocialGroup.h"
#include "game/ui/Label.h"

#include <algorithm>
#include <limits>

namespace game {
namespace {

// "This friend does not take invitations".
constexpr char16_t kInviteRefusedText[] = u"$1368";

ui::CWindow* MakeConfirmation(int32_t type, const CSendMessageModel::FriendPtr& user)
{
    if (!IsSendConfirmationEnabledForType(type))
        return nullptr;
    auto* dialog = new CSendMessageConfirmationDialog();
    if (user)
        dialog->SetDescriptionName(zj::core::Utf8ToWide(user->GetNickname()));
    return dialog;
}

ui::CWindow* MakeSentNotice(int32_t type)
{
    return IsSendResultNotificationEnabledForType(type) ? CreateMessageSentNotificationPopup() : nullptr;
}

int64_t Now()
{
    const profile::CClientInfo::UserProfileInfo* block = GetUserProfileInfo();
    return block ? block->serverTime : 0;
}

// The social section's delay, 0 without one.
template <typename Read>
int64_t Delay(Read read)
{
    // Without a social section the delay is 0, so a send time already in the past leaves no wait.
    const profile::CClientSocial* social = GetSocialClient();
    return social ? read(*social) : 0;
}

} // namespace

CSendMessageModel::CSendMessageModel(int32_t type, FriendPtr user, int64_t messageId)
    : m_friend(std::move(user)), m_messageId(messageId), m_type(type)
{
}

bool CSendMessageModel::IsUsed() const
{
    // Zero and negative values both mean ready, because Remaining goes below zero once the delay
    // has passed.
    return m_cooldown > 0;
}

bool CSendMessageModel::CanSend() const
{
    return !IsSelf() && !IsUsed() && !m_blocked;
}

ui::CWindow* CSendMessageModel::CreateBlockedDialog() const
{
    return new CSendingIsBlockedDialog();
}

int32_t CSendMessageModel::Remaining(int64_t last, int64_t delay, int64_t now)
{
    // With last 1000, delay 600 and now 1300 the result is 300; at 1700 it is -100. Clamping
    // before the cast keeps the sign, which is what the cooldown tests rely on.
    const int64_t left = last + delay - now;
    return static_cast<int32_t>(std::clamp<int64_t>(left, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

void CSendMessageModel::Refresh()
{
    // A friend lost in an earlier refresh is not searched for again; the entry then stays as it
    // is.
    if (!m_friend)
        return;
    CSocialManager* manager = GetSocialManager();
    if (manager) {
        // Read before the friend is looked up again, since that lookup may leave m_friend null.
        m_score = CSocialManager::GetLeaderboardValue(manager->GetFriends(), *m_friend);
        const FriendPtr& player = manager->GetPlayerInfo();
        if (player && m_friend->IsSameUser(*player)) {
            m_friend = player;
            // For the player's own entry the blocked flag is only ever cleared here; with a value
            // of 0 it keeps its previous state.
            if (player->GetValue() != 0)
                m_blocked = false;
        } else {
            // A user the manager no longer knows leaves the entry without a friend.
            m_friend = manager->FindFriend(*m_friend);
            // Uses the friend just found; without one the entry is not blocked.
            m_blocked = m_friend && manager->IsMessageBlocked(*m_friend);
        }
    }
    m_avatarUrl = m_friend ? m_friend->GetProfileImageUrl() : std::string();
    if (m_friend)
        UpdateCooldown();
    else
        m_cooldown = 0;
}

bool CSendMessageModel::IsSelf() const
{
    const CSocialManager* manager = GetSocialManager();
    // The reference keeps the conditional's temporary alive to the end of the function.
    const FriendPtr& player = manager ? manager->GetPlayerInfo() : FriendPtr();
    return m_friend && player && m_friend->IsSameUser(*player);
}

void CSendMessageModel::SetSelected(bool selected)
{
    // CanSend is not consulted here, so an entry that cannot be sent can still be marked selected.
    m_selected = selected;
    if (m_cell)
        m_cell->Refresh();
}

void CSendMessageModel::Tick()
{
    if (m_cooldown < 1)
        return;
    // Recomputed from the clock instead of counted down, so irregular ticks cause no drift.
    UpdateCooldown();
    if (m_cooldown > 0)
        return;
    // A result such as -2 is stored as 0. The next Tick then returns at once, so the cell is
    // refreshed once per expired wait.
    m_cooldown = 0;
    if (m_cell)
        m_cell->Refresh();
}

ui::CWindow* CRequestMessageModel::CreateConfirmationDialog() const
{
    return MakeConfirmation(GetType(), GetFriend());
}

ui::CWindow* CRequestMessageModel::CreateSentNotification() const
{
    return MakeSentNotice(GetType());
}

void CSendLiveModel::UpdateCooldown()
{
    // The delay is read again on every update, so a changed setting also applies to waits already
    // running.
    const int64_t delay = Delay([](const profile::CClientSocial& social) { return social.GetSendHeartDelay(); });
    SetCooldown(GetFriend() ? Remaining(GetFriend()->GetLastHeartSentTime(), delay, Now()) : 0);
}

void CSendPresentModel::UpdateCooldown()
{
    const int64_t delay = Delay([](const profile::CClientSocial& social) { return social.GetSendPresentDelay(); });
    SetCooldown(GetFriend() ? Remaining(GetFriend()->GetLastPresentSentTime(), delay, Now()) : 0);
}

void CAskLiveModel::UpdateCooldown()
{
    const int64_t delay = Delay([](const profile::CClientSocial& social) { return social.GetAskHeartDelay(); });
    SetCooldown(GetFriend() ? Remaining(GetFriend()->GetLastHeartAskTime(), delay, Now()) : 0);
}

bool CInviteFriendModel::IsUsed() const
{
    // The friend's invite status decides here, not the cooldown, so an expiring wait does not make
    // an invited friend available again.
    return GetFriend() && GetFriend()->GetInviteStatus();
}

ui::CWindow* CInviteFriendModel::CreateBlockedDialog() const
{
    auto* dialog = new CInvitingIsBlockedDialog();
    // The blocked flag comes from the manager, while this asks the friend's own record. When that
    // record reports no block, the text is replaced by the one about refused invitations.
    if (GetFriend() && !GetFriend()->IsMessageBlocked()) {
        auto* label = dynamic_cast<ui::CLabel*>(dialog->FindChild(zj::res::MakeKey("description"), true).get());
        if (label)
            label->SetText(kInviteRefusedText);
    }
    return dialog;
}

CMessengerMessageModel::CMessengerMessageModel(int32_t type, const Value& message)
    : CSendMessageModel(type, FindFriendById(profile::GetMessageSender(message)), profile::GetMessageId(message))
{
}

ui::CWindow* CMessengerRequestMessageModel::CreateConfirmationDialog() const
{
    return MakeConfirmation(GetType(), GetFriend());
}

ui::CWindow* CMessengerRequestMessageModel::CreateSentNotification() const
{
    return MakeSentNotice(GetType());
}

// With no friend, Refresh returns at once and IsSelf is false, so neither a cooldown nor a block
// is ever worked out from the manager.
CMessengerNewsMessageModel::CMessengerNewsMessageModel(const Value& message)
    : CSendMessageModel(8, nullptr, profile::GetMessageId(message))
{
}

COpenPresentWindowModel::COpenPresentWindowModel(const Value& message)
    : CSendMessageModel(3, nullptr, profile::GetMessageId(message))
{
}

CJoinGroupMessageModel::CJoinGroupMessageModel(int32_t type, const Value& message)
    : CSendMessageModel(type, nullptr, profile::GetMessageId(message)),
      m_group(FindSocialGroup(profile::GetMessageContentType(message)))
{
}

CJoinGroupMessageModel::~CJoinGroupMessageModel() = default;

ui::CWindow* CJoinGroupMessageModel::CreateSentNotification() const
{
    // Shown whatever the "send_result_confirm" setting says, unlike the notices made through
    // MakeSentNotice.
    return CreateGroupJoinedNotification();
}

} // namespace game
