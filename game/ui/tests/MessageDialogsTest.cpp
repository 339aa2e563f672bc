// The send policy per network and kind, the more-games link, and the confirmation, sent
// and blocked dialogs with their buttons.
#include "PopupTestSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/GameAccessors.h"
#include "game/social/MessageDialogs.h"
#include "game/social/MessageModels.h"
#include "game/ui/Label.h"

#include <string>
#include <vector>

namespace game::ui::test {
namespace {

using zj::res::MakeKey;
using WindowPtr = zj::misc::CRefPtr<CWindow>;

// Tests set the network, the config sections and the dialog texts before they make a dialog or ask
// the policy.
class MessageDialogsTest : public CPopupTest {
protected:
    // Shown over the root, a frame on, then pressed; whether it is closing.
    bool ClosesOn(CWindow* window, const char* sender)
    {
        // Takes hold of the raw pointer, so callers can pass a new window straight in and must not
        // use their own pointer afterwards.
        WindowPtr held(window);
        root->ShowModal(held);
        Frame(1000);
        Press(*held, sender);
        // Read before CloseModal, so the answer reflects the button alone. CloseModal then frees
        // the root for the next window of the same test.
        const bool closing = held->IsClosing();
        root->CloseModal();
        return closing;
    }
};

TEST_F(MessageDialogsTest, TypesMapToTheirKinds)
{
    // Pairs of message type and expected kind. Types 4 and 13 share kind 3, while 9, 7 and -1 have
    // none and give 0.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {14, 1}, {10, 2}, {4, 3}, {13, 3}, {11, 4}, {5, 5}, {12, 6}, {9, 0}, {7, 0}, {-1, 0}};
    for (const auto& [type, kind] : cases)
        EXPECT_EQ(GetSocialMessageKind(type), kind) << type;
    EXPECT_STREQ(GetSocialMessageKindName(7), "brag");
    // Numbers past either end of the kinds get the name "none" as well.
    EXPECT_STREQ(GetSocialMessageKindName(8), "none");
    EXPECT_STREQ(GetSocialMessageKindName(-3), "none");
}

// The answer is looked up by section, then network, then kind, and a gap at any of these levels
// means true.
TEST_F(MessageDialogsTest, ThePolicyFollowsTheNetworksBlockAndDefaultsToTrue)
{
    MiscSection("send_confirm") = Value::FromJson(R"({"facebook": {"gift_life": false, "invite": true}})");
    MiscSection("send_result_confirm") = Value::FromJson(R"({"xj": {"invite": false}})");
    social.network = "facebook";
    EXPECT_FALSE(IsSendConfirmationEnabled(kSocialKindGiftLife));
    // Type 13 maps to kind 3, so it follows the "gift_life" entry.
    EXPECT_FALSE(IsSendConfirmationEnabledForType(13));
    // The network has a block, but this kind is not listed in it.
    EXPECT_TRUE(IsSendConfirmationEnabled(kSocialKindAskLife));
    EXPECT_TRUE(IsSendConfirmationEnabled(kSocialKindInvite));
    EXPECT_TRUE(IsSendResultNotificationEnabledForType(14)) << "no block for the network";
    social.network = "xj";
    // The section has a block for "facebook" only, so under "xj" each kind falls back to true.
    for (int32_t kind = 0; kind <= kSocialKindBrag; ++kind)
        EXPECT_TRUE(IsSendConfirmationEnabled(kind)) << kind;
    EXPECT_FALSE(IsSendResultNotificationEnabledForType(14));
    EXPECT_TRUE(IsSendResultNotificationEnabledForType(13));
    RemoveMiscSection("send_result_confirm");
    EXPECT_TRUE(IsSendResultNotificationEnabledForType(14)) << "no block at all";
    MiscSection("send_confirm") = Value::FromJson(R"({"xj": {"invite": false}})");
    // The section now refuses invites for "xj", but without the plug-in there is no network to
    // look up, so the default applies.
    Host().social = nullptr;
    EXPECT_TRUE(IsSendConfirmationEnabled(kSocialKindInvite)) << "no plug-in";
    Host().social = &social;
}

TEST_F(MessageDialogsTest, TheMoreGamesLinkPrefersTheLocalesEntry)
{
    social.network = "xj";
    // The keys below are built from the network and the locale, as in "xj_ko", so the test depends
    // on this locale.
    ASSERT_EQ(GetGameApplication()->GetLocale(), "ko");
    MiscSection("more_games_link") = Value::FromJson(R"({"xj": "a", "xj_ko": "b"})");
    EXPECT_EQ(GetMoreGamesLink(), "b");
    // An entry for another locale is passed over, and the network's plain entry is used.
    MiscSection("more_games_link") = Value::FromJson(R"({"xj": "a", "xj_de": "b"})");
    EXPECT_EQ(GetMoreGamesLink(), "a");
    MiscSection("more_games_link") = Value::FromJson(R"({"xj_ko": "", "vk": "c"})");
    EXPECT_EQ(GetMoreGamesLink(), "");
}

TEST_F(MessageDialogsTest, TheConfirmationRunsItsActionOnlyOnYes)
{
    int runs = 0;
    auto* refused = new CSendMessageConfirmationDialog();
    // Set while the raw pointer is still good; ClosesOn takes the dialog over and releases it.
    refused->SetConfirmAction([&runs] { ++runs; });
    EXPECT_TRUE(ClosesOn(refused, "no"));
    EXPECT_EQ(runs, 0);
    auto* accepted = new CSendMessageConfirmationDialog();
    accepted->SetConfirmAction([&runs] { ++runs; });
    EXPECT_TRUE(ClosesOn(accepted, "yes"));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ClosesOn(new CSendMessageConfirmationDialog(), "yes")) << "no action set";
    auto* other = new CSendMessageConfirmationDialog();
    other->SetConfirmAction([&runs] { ++runs; });
    // A sender that is neither button leaves the dialog open and runs nothing, so the count stays
    // at 1.
    EXPECT_FALSE(ClosesOn(other, "other"));
    EXPECT_EQ(runs, 1);
}

TEST_F(MessageDialogsTest, TheNameIsInsertedLiterally)
{
    SetDialog("send_social_message_confirmation", R"({"description": "Send to %s?"})");
    WindowPtr dialog(new CSendMessageConfirmationDialog());
    // The name itself contains a "$" number and a "%s". Both must come out as typed, neither
    // expanded as a string reference nor filled in again.
    static_cast<CSendMessageConfirmationDialog&>(*dialog).SetDescriptionName(u"$1625 %s");
    EXPECT_EQ(NamedLabelText(*dialog, "description"), "Send to $1625 %s?");
    SetDialog("send_social_message_confirmation", R"({"description": "Send now"})");
    WindowPtr plain(new CSendMessageConfirmationDialog());
    // A description without a placeholder stays as it is, and the name is dropped.
    static_cast<CSendMessageConfirmationDialog&>(*plain).SetDescriptionName(u"Ann");
    EXPECT_EQ(NamedLabelText(*plain, "description"), "Send now");
}

TEST_F(MessageDialogsTest, TheNoticesAndBlockedDialogsCloseOnTheirButton)
{
    // The sent notice answers to "ok" and not to "yes"; for the inviting dialog below it is the
    // other way round.
    EXPECT_FALSE(ClosesOn(CreateMessageSentNotificationPopup(), "yes"));
    EXPECT_TRUE(ClosesOn(CreateMessageSentNotificationPopup(), "ok"));
    EXPECT_TRUE(ClosesOn(new CSendingIsBlockedDialog(), "yes"));
    EXPECT_FALSE(ClosesOn(new CInvitingIsBlockedDialog(), "ok"));
    EXPECT_TRUE(ClosesOn(new CInvitingIsBlockedDialog(), "yes"));
    WindowPtr joined(CreateGroupJoinedNotification());
    // The reference is expanded: the sample strings have no 1467.
    EXPECT_EQ(NamedLabelText(*joined, "description"), "! string 1467 is not found !");
}

TEST_F(MessageDialogsTest, RequestModelsAskByPolicyWithTheFriendsNickname)
{
    SetDialog("send_social_message_confirmation", R"({"description": "Send to %s?"})");
    social.network = "xj";
    const auto ann = std::make_shared<CSocialManager::SocialInfo>(
        Value::FromJson(R"({"user_id": "a", "nickname": "Ann"})"), 0);
    const CSendLiveModel model(ann);
    // Turning off "gift_life" alone silences this model, which shows the kind it asks the policy
    // for. It then returns null instead of a dialog.
    MiscSection("send_confirm") = Value::FromJson(R"({"xj": {"gift_life": false}})");
    EXPECT_EQ(model.CreateConfirmationDialog(), nullptr);
    MiscSection("send_confirm") = Value::FromJson(R"({"xj": {"gift_life": true}})");
    WindowPtr dialog(model.CreateConfirmationDialog());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(NamedLabelText(*dialog, "description"), "Send to Ann?");
    WindowPtr sent(model.CreateSentNotification());
    EXPECT_TRUE(dynamic_cast<CMessageSentNotificationPopup*>(sent.get()));
    // The notice after sending has a section of its own; "send_confirm" still says true at this
    // point.
    MiscSection("send_result_confirm") = Value::FromJson(R"({"xj": {"gift_life": false}})");
    EXPECT_EQ(model.CreateSentNotification(), nullptr);
    // The blocked dialog is made even though the result notice is turned off.
    EXPECT_TRUE(WindowPtr(model.CreateBlockedDialog()).get());
}

TEST_F(MessageDialogsTest, AMessengerRequestFromAStrangerKeepsThePlaceholder)
{
    SetDialog("send_social_message_confirmation", R"({"description": "Send to %s?"})");
    // Sender 99 is not among the friends, so there is no nickname to insert. No policy is set for
    // the type, so the dialog is still made.
    const CMessengerRequestMessageModel request(13, Value::FromJson(R"({"id": 3, "type": 8, "from_fid": 99})"));
    WindowPtr dialog(request.CreateConfirmationDialog());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(NamedLabelText(*dialog, "description"), "Send to %s?");
    // The plain message model neither asks nor reports, but it can still say that sending is
    // blocked.
    const CMessengerMessageModel answer(6, Value::FromJson(R"({"id": 4, "type": 9})"));
    EXPECT_EQ(answer.CreateConfirmationDialog(), nullptr);
    EXPECT_EQ(answer.CreateSentNotification(), nullptr);
    WindowPtr blocked(answer.CreateBlockedDialog());
    EXPECT_TRUE(dynamic_cast<CSendingIsBlockedDialog*>(blocked.get()));
}

TEST_F(MessageDialogsTest, InviteAndGroupModelsSayWhyAndWhat)
{
    SetDialog("inviting_is_blocked_popup", R"({"description": "Own text"})");
    const auto open = std::make_shared<CSocialManager::SocialInfo>(Value::FromJson(R"({"user_id": "a"})"), 0);
    const auto refusing = std::make_shared<CSocialManager::SocialInfo>(
        Value::FromJson(R"({"user_id": "b", "message_blocked": true})"), 0);
    // The model is a temporary that is gone after this line, so the dialog must not depend on it.
    WindowPtr notBlocked(CInviteFriendModel(open).CreateBlockedDialog());
    ASSERT_TRUE(dynamic_cast<CInvitingIsBlockedDialog*>(notBlocked.get()));
    // This friend does not refuse messages, so the model replaces the dialog's own text with a
    // string reference. For the refusing friend below, the dialog's own text stays.
    EXPECT_EQ(NamedLabelText(*notBlocked, "description"), "! string 1368 is not found !") << "the reference expanded";
    WindowPtr blocked(CInviteFriendModel(refusing).CreateBlockedDialog());
    EXPECT_EQ(NamedLabelText(*blocked, "description"), "Own text");
    // Joining a group has a notice afterwards but no question beforehand.
    const CJoinSocialGroupMessageModel group(Value::FromJson(R"({"id": -2147483647, "type": 1000, "content_type": 1})"));
    WindowPtr joined(group.CreateSentNotification());
    EXPECT_EQ(NamedLabelText(*joined, "description"), "! string 1467 is not found !");
    EXPECT_EQ(group.CreateConfirmationDialog(), nullptr);
}

} // namespace
} // namespace game::ui::test
