// The message cells over the real models and social manager: the four row states, the
// timer, the check box and place number, the titles and descriptions of each kind, the
// present icons, the avatar pictures and the taps the cells report.
#include "MessageListTestSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/graphics/Texture.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/MessagesManager.h"
#include "game/social/FitImage.h"
#include "game/social/PresentIcon.h"
#include "game/ui/Image.h"
#include "game/ui/tests/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::test {
namespace {

using zj::res::MakeKey;
using ui::test::PictureOf;
using RequestCell = CRequestSendMessageCell;
using CheckableRequestCell = CSendCheckableMessageCell<CRequestSendMessageCell>;

// A missing label gives "(none)", so an expectation of "" also proves that the label exists. This
// lets callers pass the result of a dynamic_cast unchecked.
std::string Text(const ui::CLabel* label)
{
    return label ? zj::core::WideToUtf8(label->GetText()) : std::string("(none)");
}

class MessageCellsTest : public CMessageListTest {
protected:
    // The cell shows the model as a list binds it.
    template <class Cell>
    zj::misc::CRefPtr<Cell> Bound(const std::string& asset, const std::shared_ptr<CSendMessageModel>& model)
    {
        // The model learns of its cell before the cell takes the model, the same order the
        // rebinding test repeats by hand. The model is given a plain pointer, so the caller has to
        // keep the returned reference while it uses the cell.
        zj::misc::CRefPtr<Cell> cell = MakeCell<Cell>(asset);
        model->SetCell(cell.get());
        cell->SetModel(model);
        return cell;
    }
};

// One row state: whose entry it is, the seconds left until it may be sent again, and the parts
// that should show. The user "me" stands for the player and any other value is a friend's id in
// the fixture.
struct StateCase {
    const char* name;
    const char* user;
    int32_t cooldown;
    const char* back;
    bool button;
    bool blockedButton;
    bool usedIcon;
    bool timer;
};

class MessageCellStateTest : public MessageCellsTest, public testing::WithParamInterface<StateCase> {};

TEST_P(MessageCellStateTest, TheRowShowsTheStateOfItsEntry)
{
    const StateCase& state = GetParam();
    const bool own = std::string(state.user) == "me";
    // The player is not in the friends list, so the time is written directly. The cooldown ends
    // kHeartDelay after the last sending, so subtracting the delay leaves exactly state.cooldown
    // seconds: with 50, the end lies at kNow + 50.
    if (own)
        Manager().GetPlayerInfo()->info["last_heart_sent_time"] = static_cast<int>(kNow + state.cooldown - kHeartDelay);
    else
        SetLifeCooldown(state.user, state.cooldown);
    auto model = std::make_shared<CSendLiveModel>(own ? Manager().GetPlayerInfo() : Friend(state.user));
    model->Refresh();
    const auto cell = Bound<RequestCell>("send_lives_cell_template", model);
    // The own row keeps its background and hides the timer although 50 seconds are still left, so
    // being the player's entry outranks a running cooldown.
    EXPECT_EQ(Back(*cell), state.back);
    EXPECT_EQ(Shown(Part(*cell, "button")), state.button);
    // Visibility and enabling are checked apart, since a button that is hidden but still enabled
    // would pass the first check alone.
    EXPECT_EQ(Enabled(Part(*cell, "button")), state.button);
    EXPECT_EQ(Shown(Part(*cell, "is_blocked_button")), state.blockedButton);
    EXPECT_EQ(Enabled(Part(*cell, "is_blocked_button")), state.blockedButton);
    EXPECT_EQ(Shown(Part(*cell, "used_icon")), state.usedIcon);
    EXPECT_EQ(Shown(Part(*cell, "timer")), state.timer);
    // The case with a timer has 3725 seconds left, which is 1 * 3600 + 2 * 60 + 5 and reads
    // "01:02:05".
    if (state.timer) {
        EXPECT_EQ(Text(cell->GetTimerLabel()), "01:02:05");
    }
}

INSTANTIATE_TEST_SUITE_P(States, MessageCellStateTest,
    testing::Values(StateCase{"own", "me", 50, "back_user", false, false, false, false},
        StateCase{"blocked", "c", 0, "back_locked", false, true, false, false},
        StateCase{"used", "b", 3725, "back_used", false, false, true, true},
        StateCase{"normal", "d", -5, "back_normal", true, false, false, false}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// The cooldown is moved by hand between frames, and the cell picks up the change on its next tick.
// The second half uses an asset without a timer label, to show that leaving the used state does
// not hang on that label.
TEST_F(MessageCellsTest, TheTimerCountsAndTheEntryTurnsNormalEvenWithoutATimer)
{
    SetLifeCooldown("b", 2);
    const auto model = Made<CSendLiveModel>("b");
    const auto cell = Bound<RequestCell>("send_lives_cell_template", model);
    Frames(1);
    EXPECT_EQ(Text(cell->GetTimerLabel()), "00:00:02");
    SetLifeCooldown("b", 1);
    Frames(1);
    EXPECT_EQ(Text(cell->GetTimerLabel()), "00:00:01");

    SetLifeCooldown("d", 1);
    const auto plain = Made<CSendLiveModel>("d");
    const auto untimed = Bound<RequestCell>("no_timer_cell", plain);
    ASSERT_EQ(untimed->GetTimerLabel(), nullptr);
    // The entry starts as used, so the later change to "back_normal" is a real transition made by
    // the tick.
    EXPECT_EQ(Back(*untimed), "back_used");
    Frames(1);
    SetLifeCooldown("d", 0);
    Frames(1);
    EXPECT_EQ(plain->GetCooldown(), 0);
    EXPECT_EQ(Back(*untimed), "back_normal");
    EXPECT_TRUE(Shown(Part(*untimed, "button")));
}

// The asset lacks the parts a cell normally fills in. Binding, setting an empty avatar image and
// ticking all have to cope with that, and the cooldown reaching 0 shows that the model is still
// updated.
TEST_F(MessageCellsTest, ACellWithoutPartsShowsNothingAndStillTicks)
{
    SetLifeCooldown("b", 1);
    const auto model = Made<CSendLiveModel>("b");
    const auto cell = Bound<CSendNumeratedMessageCell<CSendMessageCell>>("bare_cell", model);
    cell->SetAvatarImage(zj::graphics::CImage());
    SetLifeCooldown("b", 0);
    Frames(1);
    EXPECT_EQ(model->GetCooldown(), 0);
}

TEST_F(MessageCellsTest, TheCheckBoxShowsOnlyWhileTheEntryMayBeSent)
{
    SetLifeCooldown("b", 1);
    const auto model = Made<CSendLiveModel>("b");
    const auto cell = Bound<CheckableRequestCell>("send_lives_cell_template", model);
    ASSERT_NE(cell->GetCheckbox(), nullptr);
    EXPECT_FALSE(Shown(cell->GetCheckbox()));
    EXPECT_FALSE(Enabled(cell->GetCheckbox()));
    // Nothing is bound again here. The frame alone notices that the cooldown is over and brings
    // the box out, and it appears unchecked because becoming sendable does not select the entry.
    SetLifeCooldown("b", 0);
    Frames(1);
    EXPECT_TRUE(Shown(cell->GetCheckbox()));
    EXPECT_TRUE(Enabled(cell->GetCheckbox()));
    EXPECT_FALSE(cell->GetCheckbox()->IsChecked());
}

TEST_F(MessageCellsTest, APressSelectsOnlyASendableEntry)
{
    const auto sendable = Made<CSendLiveModel>("b");
    const auto cell = Bound<CheckableRequestCell>("send_lives_cell_template", sendable);
    // The area around the box and the box itself lead to the same selection: the first press
    // selects, the press on the box below takes it back, and each sends one "check_changed".
    PressPart(*Part(*cell, "button_check_box"));
    EXPECT_TRUE(sendable->IsSelected());
    EXPECT_TRUE(cell->GetCheckbox()->IsChecked());
    EXPECT_EQ(holder->Count("check_changed"), 1u);
    PressPart(*cell->GetCheckbox());
    EXPECT_FALSE(sendable->IsSelected());
    EXPECT_FALSE(cell->GetCheckbox()->IsChecked());
    EXPECT_EQ(holder->Count("check_changed"), 2u);

    // This entry may not be sent, so a press must leave the model and the box as they were.
    const auto used = Made<CSendLiveModel>("a");
    const auto usedCell = Bound<CheckableRequestCell>("send_lives_cell_template", used);
    PressPart(*Part(*usedCell, "button_check_box"));
    EXPECT_FALSE(used->IsSelected());
    EXPECT_FALSE(usedCell->GetCheckbox()->IsChecked());
    // The box toggles itself before it tells the cell; the cell undoes it.
    zj::misc::CRefPtr<ui::CWidget> tick(new ui::CWidget(MakeKey("tick_button"), 0, 0));
    // The event goes straight to the box, because a box whose entry cannot be sent is hidden and
    // disabled. This reaches the path where the box has already changed its own state.
    usedCell->GetCheckbox()->OnEvent("pressed", tick.get());
    EXPECT_FALSE(used->IsSelected());
    EXPECT_FALSE(usedCell->GetCheckbox()->IsChecked());
    // The count is still the 2 of the sendable entry, so neither the refused press nor the undone
    // toggle is reported to the holder.
    EXPECT_EQ(holder->Count("check_changed"), 2u);
}

TEST_F(MessageCellsTest, NicknamesAreCutAfterSixteenCharacters)
{
    // This letter takes two bytes in UTF-8, so sixteen of them are 32 bytes. A limit counted in
    // bytes would cut the name in half.
    const std::string e = "\xC3\xA9";
    std::string sixteenE;
    for (int i = 0; i < 16; ++i)
        sixteenE += e;
    // Names of up to sixteen characters pass unchanged, and a longer one keeps sixteen and gains
    // three dots. In the case with the character outside the basic plane the sixteen kept
    // characters are 17 UTF-16 units, so counting units would split the pair.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
        {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP..."},
        {sixteenE, sixteenE},
        {sixteenE + e, sixteenE + "..."},
        // A character outside the basic plane is one character of two UTF-16 units.
        {std::string(15, 'x') + "\xF0\x9F\x98\x80" + "y", std::string(15, 'x') + "\xF0\x9F\x98\x80" + "..."},
        {"", ""},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(zj::core::WideToUtf8(ShortNickname(name)), shown) << name;
    // Seventeen bad bytes become seventeen replacement characters, one over the limit, so sixteen
    // remain before the dots.
    const std::u16string invalid = ShortNickname(std::string(17, '\xFF'));
    EXPECT_EQ(invalid, std::u16string(16, u'\xFFFD') + u"...") << "each byte that is no UTF-8 counts as one";

    Friend("b")->info["nickname"] = "ABCDEFGHIJKLMNOPQ";
    const auto cell = Bound<RequestCell>("send_lives_cell_template", Made<CSendLiveModel>("b"));
    EXPECT_EQ(Text(cell->GetTitle()), "ABCDEFGHIJKLMNOP...");
    EXPECT_EQ(Text(cell->GetDescription()), "Score 0");
}

TEST_F(MessageCellsTest, TheAvatarIsAskedForUntilItComesAndNeverWithoutAnAddress)
{
    // This friend has no picture address. The avatar then counts as applied with the default
    // picture, so the cell has nothing left to ask for.
    const auto none = Bound<RequestCell>("send_lives_cell_template", Made<CSendLiveModel>("d"));
    Frames(5);
    EXPECT_TRUE(served.started.empty());
    EXPECT_TRUE(none->IsAvatarApplied());
    EXPECT_EQ(PictureOf(none->GetAvatar()), "avatar_default");

    served.served["http://h/b"] = std::string(ZJ_SOCIAL_TEST_DATA) + "/pixel.png";
    const auto cell = Bound<RequestCell>("send_lives_cell_template", Made<CSendLiveModel>("b"));
    Frames(1);
    EXPECT_EQ(served.started, std::vector<std::string>{"http://h/b"});
    // The first tick starts the download and the cell goes on asking on later ticks. The cache
    // answers those from the same entry, which is why the list of started downloads stays at one.
    EXPECT_FALSE(cell->IsAvatarApplied());
    int frames = 1;
    // The count starts at 1 for the frame that asked, and three more frames bring it to 4. The
    // limit of 10 ends the loop if the picture never arrives.
    for (; frames < 10 && !cell->IsAvatarApplied(); ++frames)
        Frames(1);
    EXPECT_TRUE(cell->IsAvatarApplied());
    EXPECT_EQ(frames, 4) << "the download ends three plug-in updates after the frame that asked";
    EXPECT_EQ(served.started.size(), 1u);
    ASSERT_TRUE(cell->GetAvatar()->GetImage().GetTexture());
    EXPECT_EQ(cell->GetAvatar()->GetImage().GetTexture()->GetWidth(), 1);
    // The served picture is one pixel wide, but the widget keeps the 40 by 40 box of its layout.
    EXPECT_EQ(cell->GetAvatar()->GetSize().x, 40);
    EXPECT_EQ(cell->GetAvatar()->GetSize().y, 40);
}

// A list reuses a cell for another entry, so the picture of the former friend must not stay
// visible while the new one loads. The two friends get different files and addresses, so the
// second picture needs a download of its own.
TEST_F(MessageCellsTest, ARebindShowsTheDefaultAvatarUntilTheNewPictureComes)
{
    served.served["http://h/b"] = std::string(ZJ_SOCIAL_TEST_DATA) + "/pixel.png";
    served.served["http://h/e"] = std::string(ZJ_SOCIAL_TEST_DATA) + "/pixel.bmp";
    const auto first = Made<CSendLiveModel>("b");
    const auto cell = Bound<RequestCell>("send_lives_cell_template", first);
    Frames(5);
    ASSERT_TRUE(cell->IsAvatarApplied());
    const auto second = Made<CSendLiveModel>("e");
    // The new model is given the cell first, and SetModel then detaches the old model. Without
    // that the first entry would go on pointing at a cell that shows someone else.
    second->SetCell(cell.get());
    cell->SetModel(second);
    EXPECT_EQ(first->GetCell(), nullptr) << "the first entry no longer points at the cell";
    EXPECT_FALSE(cell->IsAvatarApplied());
    EXPECT_EQ(PictureOf(cell->GetAvatar()), "avatar_default");
    EXPECT_EQ(Text(cell->GetTitle()), "Eve");
    Frames(5);
    EXPECT_TRUE(cell->IsAvatarApplied());
    EXPECT_NE(PictureOf(cell->GetAvatar()), "avatar_default");
    EXPECT_EQ(cell->GetAvatar()->GetSize().x, 40);
}

TEST_F(MessageCellsTest, APresentShowsItsCountAndItsIconFittedIntoTheBox)
{
    // In these messages content_type selects the kind of present: 3 is a booster whose id is in
    // text, 1 is crystals and 2 is lives. The data field is the amount, and from_fid names the
    // sender.
    ReceiveMessages(R"([
      {"id": 101, "type": 13, "content_type": 3, "text": "2", "data": 5, "from_fid": 2},
      {"id": 102, "type": 13, "content_type": 1, "text": "0", "data": 0, "from_fid": 2},
      {"id": 103, "type": 13, "content_type": 2, "text": "0", "data": 3, "from_fid": 77}])");
    Frames(1);
    using PresentCell = CMessengerSendPresentCell;
    const auto booster = Bound<PresentCell>("messenger_item_present",
        std::make_shared<CMessengerMessageModel>(9, *GetMessagesManager()->FindMessage(101)));
    // The picture is twice as wide as high, so fitting it into the icon's box leaves 32 by 16.
    auto* icon = dynamic_cast<ui::CImage*>(Part(*booster, "gift_icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(PictureOf(icon), "booster_icon");
    EXPECT_EQ(icon->GetSize().x, 32);
    EXPECT_EQ(icon->GetSize().y, 16);
    EXPECT_EQ(Text(dynamic_cast<ui::CLabel*>(Part(*booster, "gift_count"))), "+5");
    EXPECT_EQ(Text(booster->GetDescription()), "From Bob");

    const auto crystals = Bound<PresentCell>("messenger_item_present",
        std::make_shared<CMessengerMessageModel>(9, *GetMessagesManager()->FindMessage(102)));
    EXPECT_EQ(PictureOf(dynamic_cast<ui::CImage*>(Part(*crystals, "gift_icon"))), "crystal");
    // An amount of 0 leaves the count empty rather than showing "+0".
    EXPECT_EQ(Text(dynamic_cast<ui::CLabel*>(Part(*crystals, "gift_count"))), "");
    EXPECT_EQ(Text(crystals->GetDescription()), "Crystals from Bob");

    const auto lives = Bound<PresentCell>("messenger_item_present",
        std::make_shared<CMessengerMessageModel>(9, *GetMessagesManager()->FindMessage(103)));
    EXPECT_EQ(PictureOf(dynamic_cast<ui::CImage*>(Part(*lives, "gift_icon"))), "live");
    EXPECT_EQ(Text(lives->GetDescription()), "Lives from Someone") << "a sender who is no friend";
}

TEST_F(MessageCellsTest, PresentIconsComeByKindAndFitTheFormerBox)
{
    // The pets file has to be written before the pet lookup below, which takes the icon name from
    // it.
    WriteProjectFile("pets.config", R"({"list": [{"id": 6, "icon": "pet_icon"}]})");
    // Kinds 1 and 2 return the caller's own crystal or life picture and ignore the id. Kinds 3 and
    // 4 look the id up, and an unknown id or kind gives an empty name.
    EXPECT_EQ(GetPresentIconImage(1, 9, "c", "l"), "c");
    EXPECT_EQ(GetPresentIconImage(2, 9, "c", "l"), "l");
    EXPECT_EQ(GetPresentIconImage(3, 2, "c", "l"), "booster_icon");
    EXPECT_EQ(GetPresentIconImage(3, 99, "c", "l"), "");
    // Kind 4 expects the id in its booster form, so the pet id 6 from the file is converted first.
    EXPECT_EQ(GetPresentIconImage(4, PetIdToBoosterPetId(6), "c", "l"), "pet_icon");
    EXPECT_EQ(GetPresentIconImage(4, 12345, "c", "l"), "");
    EXPECT_EQ(GetPresentIconImage(5, 2, "c", "l"), "");
    EXPECT_EQ(GetPresentIconImage(-1, 2, "c", "l"), "");

    struct FitCase {
        float width;
        float height;
        const char* picture;
        float fittedWidth;
        float fittedHeight;
    };
    // The picture keeps its proportions inside the former size: a box of 100 by 16 gives the 2:1
    // picture 32 by 16. It is not enlarged, so the crystal stays 16 by 16 in a box of 100 by 100.
    // A box without height or an unknown picture leaves the size as it was.
    const FitCase cases[] = {
        {32, 32, "icon_big", 32, 16},
        {100, 16, "icon_big", 32, 16},
        {100, 100, "crystal", 16, 16},
        {0, 0, "icon_big", 0, 0},
        {40, 0, "icon_big", 40, 0},
        {20, 20, "no_such_picture", 20, 20},
    };
    for (const FitCase& fit : cases) {
        zj::misc::CRefPtr<ui::CImage> image(new ui::CImage(MakeKey("kit_red"), MakeKey("fit"), 0, 0));
        image->SetSize(fit.width, fit.height);
        FitImage(*image, MakeKey(fit.picture));
        EXPECT_EQ(image->GetSize().x, fit.fittedWidth) << fit.picture << " in " << fit.width << "x" << fit.height;
        EXPECT_EQ(image->GetSize().y, fit.fittedHeight) << fit.picture << " in " << fit.width << "x" << fit.height;
    }
}

TEST_F(MessageCellsTest, NewsTextsNameTheCellsTextsOrShowAsTheyAre)
{
    // The first and third messages share type, content_type and data and differ in text, so it is
    // the text that decides whether the cell's own texts are used.
    ReceiveMessages(R"([{"id": 201, "type": 8, "content_type": 3, "text": "NEWS2", "data": 0},
      {"id": 202, "type": 8, "content_type": 7, "text": "Hello", "data": 2},
      {"id": 203, "type": 8, "content_type": 3, "text": "$1420 %s %d", "data": 0}])");
    Frames(1);
    const auto named = Bound<CMessengerNewsCell>("messenger_item_news",
        std::make_shared<CMessengerNewsMessageModel>(*GetMessagesManager()->FindMessage(201)));
    EXPECT_EQ(Text(named->GetDescription()), "NEWS2_description");
    EXPECT_EQ(Text(named->GetTitle()), "NEWS2_title");
    EXPECT_EQ(PictureOf(dynamic_cast<ui::CImage*>(Part(*named, "gift_icon"))), "icon_big");
    const auto plain = Bound<CMessengerNewsCell>("messenger_item_news",
        std::make_shared<CMessengerNewsMessageModel>(*GetMessagesManager()->FindMessage(202)));
    EXPECT_EQ(Text(plain->GetDescription()), "Hello");
    // A text that names nothing in the cell is shown as it came, and the title falls back to that
    // of NEWS1.
    EXPECT_EQ(Text(plain->GetTitle()), "NEWS1_title");
    EXPECT_EQ(Text(dynamic_cast<ui::CLabel*>(Part(*plain, "gift_count"))), "+2");
    const auto literal = Bound<CMessengerNewsCell>("messenger_item_news",
        std::make_shared<CMessengerNewsMessageModel>(*GetMessagesManager()->FindMessage(203)));
    // The text carries a dollar reference and printf marks, which would change or read absent
    // arguments if it were passed on as a format.
    EXPECT_EQ(Text(literal->GetDescription()), "$1420 %s %d") << "a server text is never expanded";
}

TEST_F(MessageCellsTest, InvitationsAndPresentsSayWhetherTheyCanGo)
{
    Friend("d")->info["invite_status"] = true;
    const auto invited = Bound<CInviteSendMessageCell>("invite_friends_cell_template", Made<CInviteFriendModel>("d"));
    EXPECT_EQ(Text(invited->GetDescription()), "Invited");
    const auto refusing = Bound<CInviteSendMessageCell>("invite_friends_cell_template", Made<CInviteFriendModel>("c"));
    EXPECT_EQ(Text(refusing->GetDescription()), "Refuses invitations");
    const auto open = Bound<CInviteSendMessageCell>("invite_friends_cell_template", Made<CInviteFriendModel>("b"));
    // The cell leaves the description alone for a friend who can still be invited, so the
    // unformatted text of the asset remains.
    EXPECT_EQ(Text(open->GetDescription()), "Score %d") << "as loaded";

    // The cell and its model are temporaries that live until the end of the full expression. Text
    // returns a copy, so the label is read before they are destroyed.
    EXPECT_EQ(Text(Bound<CSendPresentCell>("send_present_cell_template", Made<CSendPresentModel>("b"))
                       ->GetDescription()), "Send a present");
    EXPECT_EQ(Text(Bound<CSendPresentCell>("send_present_cell_template", Made<CSendPresentModel>("e"))
                       ->GetDescription()), "Not playing");
    // The sending time is set to the current moment, so the waiting time has only just begun. The
    // same friend was marked as invited above, which has no effect on the present's text.
    Friend("d")->info["last_present_sent_time"] = static_cast<int>(kNow);
    EXPECT_EQ(Text(Bound<CSendPresentCell>("send_present_cell_template", Made<CSendPresentModel>("d"))
                       ->GetDescription()), "Present sent");
}

TEST_F(MessageCellsTest, ThePlaceAndTheGroupRewardAreShown)
{
    const auto model = Made<CSendLiveModel>("b");
    // The number is set before binding, so the cell shows it from the start. Five digits are
    // enough to reveal a thousands separator if one were added.
    model->SetNumber(12345);
    const auto cell = Bound<CSendNumeratedMessageCell<CRequestSendMessageCell>>("send_lives_cell_template", model);
    EXPECT_EQ(Text(cell->GetPlace()), "#12345") << "no digit grouping";

    const auto group = std::make_shared<CJoinSocialGroupMessageModel>(
        Value::FromJson(R"({"id": 301, "type": 1000, "content_type": 1})"));
    const auto groupCell = Bound<CMessengerJoinGroupCell>("messenger_item_join_social_group", group);
    EXPECT_EQ(Text(dynamic_cast<ui::CLabel*>(Part(*groupCell, "gift_count"))), "") << "no group of this network";
}

// A press reaches the holder twice: first as the raw "pressed" event, then as the cell's own event
// with the cell as its sender. The holder is thus told which row was tapped and not merely which
// button.
TEST_F(MessageCellsTest, PressesBecomeTheCellsEvents)
{
    const auto cell = Bound<RequestCell>("send_lives_cell_template", Made<CSendLiveModel>("b"));
    PressPart(*Part(*cell, "button"));
    EXPECT_EQ(holder->Count("click_message"), 1u);
    EXPECT_EQ(holder->Count("pressed"), 1u) << "the press bubbles first";
    EXPECT_EQ(holder->events.back().second, cell.get());
    // The entry itself is not blocked, so the event chosen depends on the part pressed and not on
    // the state of the row.
    PressPart(*Part(*cell, "is_blocked_button"));
    EXPECT_EQ(holder->Count("click_blocked_message"), 1u);
    EXPECT_EQ(holder->events.back().second, cell.get());
    // The icon has no event of its own. Its press still bubbles, which makes the third "pressed"
    // while both click counts stay at 1.
    PressPart(*Part(*cell, "used_icon"));
    EXPECT_EQ(holder->Count("click_message"), 1u);
    EXPECT_EQ(holder->Count("click_blocked_message"), 1u);
    EXPECT_EQ(holder->Count("pressed"), 3u);
}

TEST_F(MessageCellsTest, AMessengerCellDrawsItsBackAndTheFriendsPicture)
{
    served.served["http://h/b"] = std::string(ZJ_SOCIAL_TEST_DATA) + "/pixel.png";
    const auto model = std::make_shared<CMessengerRequestMessageModel>(
        4, Value::FromJson(R"({"id": 401, "type": 8, "from_fid": 2})"));
    model->Refresh();
    const auto cell = Bound<CMessengerSendMessageCell>("messenger_item_request_live", model);
    ASSERT_EQ(Back(*cell), "back_normal");
    const ui::test::CFrame before = Render();
    // Colours are compared with a tolerance of 2. One point lies on the row's background and the
    // other in the middle of the avatar, so the default picture is seen before the download ends.
    EXPECT_TRUE(ui::test::Near(before.At(100, 30), kNormalBack, 2)) << std::hex << before.At(100, 30);
    EXPECT_TRUE(ui::test::Near(before.At(25, 30), kDefaultAvatar, 2)) << std::hex << before.At(25, 30);
    // One frame asks and three complete the download, so five leave one to spare.
    Frames(5);
    ASSERT_TRUE(cell->IsAvatarApplied());
    const ui::test::CFrame after = Render();
    EXPECT_TRUE(ui::test::Near(after.At(100, 30), kNormalBack, 2)) << std::hex << after.At(100, 30);
    // The points are the centre and two spots near opposite corners of the avatar's box. The
    // served picture is a single pixel, so matching colours at all three show that it is stretched
    // over the box, and the check at x = 2 shows that it does not spill out.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{6, 11}, {25, 30}, {44, 49}})
        EXPECT_TRUE(ui::test::Near(after.At(x, y), kServedAvatar, 2)) << x << "," << y << " " << std::hex << after.At(x, y);
    EXPECT_TRUE(ui::test::Near(after.At(2, 30), kNormalBack, 2)) << "beside the avatar's box";
}

} // namespace
} // namespace game::test
