#pragma once

// What surrounds a social send: the policy, per social network and message kind, of asking
// first and telling afterwards; the confirmation, the sent notice and the two dialogs for a
// friend who refuses messages; and the network's link to more games.
#include "game/ui/CommonDialog.h"

#include <cstdint>
#include <functional>
#include <string>

namespace game {

// The message kinds of the policy; the index is what the policy takes.
enum SocialMessageKind : int32_t {
    kSocialKindNone = 0,
    kSocialKindInvite = 1,
    kSocialKindAskLife = 2,
    kSocialKindGiftLife = 3,
    kSocialKindAskKey = 4,
    kSocialKindGiftKey = 5,
    kSocialKindPresent = 6,
    kSocialKindBrag = 7,
};

// The kind of a message model's type; 0 for a type without one.
int32_t GetSocialMessageKind(int32_t type);
// The kind's configuration key; "none" outside the table.
const char* GetSocialMessageKindName(int32_t kind);
// Whether a send of that kind is confirmed first ("send_confirm") or announced once it
// went ("send_result_confirm"); true wherever the settings say nothing.
bool IsSendConfirmationEnabled(int32_t kind);
bool IsSendConfirmationEnabledForType(int32_t type);
bool IsSendResultNotificationEnabled(int32_t kind);
bool IsSendResultNotificationEnabledForType(int32_t type);
// The network's link of the current locale, else the network's own.
std::string GetMoreGamesLink();

class CSendMessageConfirmationDialog : public ui::CCommonDialog {
public:
    CSendMessageConfirmationDialog();

    void SetConfirmAction(std::function<void()> action) { m_confirmAction = std::move(action); }
    // The description's first "%s" becomes the name, taken literally.
    void SetDescriptionName(const std::u16string& name);
    // "yes" runs the action, then closes; "no" closes.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

private:
    std::function<void()> m_confirmAction;
};

// A common dialog of that name that one button closes.
class CClosedByButtonDialog : public ui::CCommonDialog {
public:
    CClosedByButtonDialog(const char* name, const char* button);
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

private:
    const char* m_button;
};

// "ok" closes.
class CMessageSentNotificationPopup : public CClosedByButtonDialog {
public:
    CMessageSentNotificationPopup();
};

// New windows with no reference taken.
CMessageSentNotificationPopup* CreateMessageSentNotificationPopup();
// The sent notice telling that the player joined a group.
CMessageSentNotificationPopup* CreateGroupJoinedNotification();

// The friend refuses messages; "yes" closes.
class CSendingIsBlockedDialog : public CClosedByButtonDialog {
public:
    CSendingIsBlockedDialog();
};

class CInvitingIsBlockedDialog : public CClosedByButtonDialog {
public:
    CInvitingIsBlockedDialog();
};

} // namespace game
