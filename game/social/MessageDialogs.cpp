/*
 * Decides from configuration whether a social send is confirmed first and announced afterwards,
 * and builds the windows for both. A message type maps to a kind, the kind to a key, and the key
 * is looked up under the current network's name, so networks can differ. Each dialog sets itself
 * up by name in its constructor, so its labels can be changed right after; button presses are
 * matched by name once the common dialog has handled the event.
 */
#include "game/social/MessageDialogs.h"

#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/TextHelpers.h"
#include "game/app/api/Social.h"
#include "game/ui/Label.h"
#include "game/ui/WidgetPath.h"

namespace game {
namespace {

using zj::res::MakeKey;

// Indexed by SocialMessageKind, so the order must follow the enum and the last entry must be the
// one for kSocialKindBrag, the upper bound of the range check.
constexpr const char* kKindNames[] = {"none", "invite", "ask_life", "gift_life", "ask_key", "gift_key", "present", "brag"};

constexpr char kConfirmationName[] = "send_social_message_confirmation";
constexpr char kSentName[] = "social_message_sent_notification";
constexpr char kSendingBlockedName[] = "sending_hearts_is_blocked_popup";
constexpr char kInvitingBlockedName[] = "inviting_is_blocked_popup";
// "You joined the group".
constexpr char16_t kGroupJoinedText[] = u"$1467";

const Value& MiscSettings()
{
    return GetProjectConfig("misc.config")["config"];
}

// Policy: the setting's value for the network and kind, true wherever it is missing.
bool IsPolicyEnabled(const char* setting, int32_t kind)
{
    const api::ISocial* social = GetSocial();
    if (!social)
        return true;
    const Value& node = MiscSettings()[setting][social->GetNetworkName()];
    const char* key = GetSocialMessageKindName(kind);
    // Tested before indexing so that a missing key means true rather than the value of an absent
    // node. Message type 4, for example, gives kind 3 and the key "gift_life".
    return node.HasKey(key) ? node[key].AsBool() : true;
}

} // namespace

int32_t GetSocialMessageKind(int32_t type)
{
    // Types 4 and 13 share one policy. Unlisted types, such as 3 and 8, fall to the "none" key,
    // which the settings may still define.
    switch (type) {
    case 14: return kSocialKindInvite;
    case 10: return kSocialKindAskLife;
    case 4:
    case 13: return kSocialKindGiftLife;
    case 11: return kSocialKindAskKey;
    case 5: return kSocialKindGiftKey;
    case 12: return kSocialKindPresent;
    default: return kSocialKindNone;
    }
}

const char* GetSocialMessageKindName(int32_t kind)
{
    return kind >= 0 && kind <= kSocialKindBrag ? kKindNames[kind] : kKindNames[0];
}

bool IsSendConfirmationEnabled(int32_t kind)
{
    return IsPolicyEnabled("send_confirm", kind);
}

bool IsSendConfirmationEnabledForType(int32_t type)
{
    return IsSendConfirmationEnabled(GetSocialMessageKind(type));
}

bool IsSendResultNotificationEnabled(int32_t kind)
{
    return IsPolicyEnabled("send_result_confirm", kind);
}

bool IsSendResultNotificationEnabledForType(int32_t type)
{
    return IsSendResultNotificationEnabled(GetSocialMessageKind(type));
}

std::string GetMoreGamesLink()
{
    const std::string network = GetSocialNetworkName();
    CGameApplication* application = GetGameApplication();
    const std::string locale = application ? application->GetLocale() : std::string();
    const Value& links = MiscSettings()["more_games_link"];
    // For network "net" and locale "de" the key is "net_de"; when that text is empty the plain
    // "net" entry is used.
    const std::string& localised = links[network + "_" + locale].AsString();
    return localised.empty() ? links[network].AsString() : localised;
}

CSendMessageConfirmationDialog::CSendMessageConfirmationDialog() : ui::CCommonDialog(MakeKey(kConfirmationName))
{
    Setup(kConfirmationName);
}

void CSendMessageConfirmationDialog::SetDescriptionName(const std::u16string& name)
{
    ui::CLabel* label = nullptr;
    game::FindLabel(this, "/description", label);
    // Stored as it is: a name is never expanded as a string reference.
    if (label)
        label->SetTextIfChanged(ReplaceText(label->GetText(), u"%s", name));
}

void CSendMessageConfirmationDialog::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    ui::CCommonDialog::OnEvent(name, sender);
    const std::string_view pressed = ui::PressedName(name, sender);
    if (pressed == "yes") {
        // A copy: the action may replace it.
        const std::function<void()> action = m_confirmAction;
        // The action runs while the dialog is still open; without one, "yes" just closes.
        if (action)
            action();
        OnBack();
    } else if (pressed == "no") {
        OnBack();
    }
}

// Only the pointer to the button name is kept, so the string must outlive the dialog, as the
// literals passed here do.
CClosedByButtonDialog::CClosedByButtonDialog(const char* name, const char* button)
    : ui::CCommonDialog(MakeKey(name)), m_button(button)
{
    Setup(name);
}

void CClosedByButtonDialog::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    ui::CCommonDialog::OnEvent(name, sender);
    if (ui::PressedName(name, sender) == m_button)
        OnBack();
}

CMessageSentNotificationPopup::CMessageSentNotificationPopup() : CClosedByButtonDialog(kSentName, "ok") {}

CMessageSentNotificationPopup* CreateMessageSentNotificationPopup()
{
    return new CMessageSentNotificationPopup();
}

// Reuses the sent notice and swaps its description; if the label is not found, the notice keeps
// its own text.
CMessageSentNotificationPopup* CreateGroupJoinedNotification()
{
    CMessageSentNotificationPopup* popup = CreateMessageSentNotificationPopup();
    ui::CLabel* label = nullptr;
    game::FindLabel(popup, "/description", label);
    if (label)
        label->SetText(kGroupJoinedText);
    return popup;
}

CSendingIsBlockedDialog::CSendingIsBlockedDialog() : CClosedByButtonDialog(kSendingBlockedName, "yes") {}

CInvitingIsBlockedDialog::CInvitingIsBlockedDialog() : CClosedByButtonDialog(kInvitingBlockedName, "yes") {}

} // namespace game
