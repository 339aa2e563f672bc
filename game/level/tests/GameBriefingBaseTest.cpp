// The briefing base's buttons, panels and play sound, its blocks, and whether the friends
// panel is shown on the current network.
#include "BriefingTestSupport.h"

#include "engine/gui/LayoutBox.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/level/GameBriefingBase.h"
#include "game/ui/Button.h"
#include "game/ui/Image.h"
#include "game/ui/tests/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace game {
namespace {

using test::IsHiddenWidget;
using test::TextOf;
using ui::test::PictureOf;
using zj::res::MakeKey;

// The result is a plain pointer without a reference of its own, so it is good just as long as the
// tree keeps the child.
zj::gui::CBaseWidget* Child(zj::gui::CBaseWidget& root, const char* name, bool recursive)
{
    return root.FindChild(MakeKey(name), recursive).get();
}

// The row's layout as "<name>" for buttons and "<width>" for the spacers.
std::vector<std::string> Row(zj::gui::CBaseWidget& buttons)
{
    std::vector<std::string> row;
    // Goes through the layout boxes and not the child list, so the row comes out in the order in
    // which it is laid out.
    for (const auto& box : buttons.GetLayoutBox()->GetChildBoxes()) {
        zj::gui::CBaseWidget* child = box->GetOwner();
        if (dynamic_cast<ui::CButton*>(child))
            row.push_back(child->GetName().GetText());
        else
            row.push_back(std::to_string(static_cast<int>(child->GetSize().x)));
    }
    return row;
}

using GameBriefingBaseTest = test::CBriefingTest;

TEST_F(GameBriefingBaseTest, ButtonsFollowEachOtherWithTheWindowsGap)
{
    const struct {
        const char* layout;
        // The gap stands between two buttons and not before the first or after the last, so two
        // buttons give one spacer.
        std::vector<std::string> row;
    } cases[] = {{"briefing_gap", {"finish", "12", "play"}}, {"briefing_no_gap", {"finish", "play"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        zj::misc::CRefPtr<test::CTestBriefing> window(new test::CTestBriefing(c.layout));
        // "$43" and "$1272" are text references that come out as "Finish" and "Play". The last
        // argument decides whether the button's "fx" child is active: 0 here, 1 for the other.
        ui::CButton* finish = window->AddButton(u"$43", MakeKey("finish"), "blue_back", 0);
        ui::CButton* play = window->AddButton(u"$1272", MakeKey("play"), "green_back", 1);
        ASSERT_NE(finish, nullptr);
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(window->GetButtonCount(), 2);
        EXPECT_EQ(Row(*Child(*window, "buttons", true)), c.row);

        // The third argument names a property of the button's layout, and that property holds the
        // picture: "green_back" leads to "kit_green".
        EXPECT_EQ(PictureOf(dynamic_cast<ui::CImage*>(Child(*play, "back", true))), "kit_green");
        EXPECT_EQ(PictureOf(dynamic_cast<ui::CImage*>(Child(*finish, "back", true))), "kit_blue");
        EXPECT_EQ(TextOf(Child(*play, "label", false)), "Play");
        EXPECT_EQ(TextOf(Child(*finish, "label", false)), "Finish");
        zj::gui::CBaseWidget* dimmed = Child(*finish, "fx", false);
        EXPECT_TRUE(IsHiddenWidget(dimmed));
        // Hidden alone is not enough: the effect is also switched off by its flag.
        EXPECT_NE(dimmed->GetFlags() & 2u, 0u) << "disabled";
        EXPECT_FALSE(IsHiddenWidget(Child(*play, "fx", false)));
    }
}

TEST_F(GameBriefingBaseTest, AButtonsBackNeedsItsOwnProperty)
{
    zj::misc::CRefPtr<test::CTestBriefing> window(new test::CTestBriefing("briefing_gap"));
    // The layout has no "red_back", so the button is still made but keeps the picture of its
    // template.
    ui::CButton* plain = window->AddButton(u"$43", MakeKey("finish"), "red_back", 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(PictureOf(dynamic_cast<ui::CImage*>(Child(*plain, "back", true))), "px");
}

TEST_F(GameBriefingBaseTest, PanelsGoIntoTheSlotsTheWindowHas)
{
    zj::misc::CRefPtr<test::CTestBriefing> window(new test::CTestBriefing("briefing_gap"));
    // The test holds references of its own, so that the second panel, which gets no parent, is
    // still alive when it is checked.
    zj::gui::CWidgetPtr first(new ui::CWidget(MakeKey("first"), 0, 0));
    zj::gui::CWidgetPtr second(new ui::CWidget(MakeKey("second"), 0, 0));
    zj::gui::CWidgetPtr extra(new ui::CWidget(MakeKey("extra"), 0, 0));
    window->SetPanels(first, second, extra.get());
    EXPECT_EQ(first->GetParent(), Child(*window, "panel_1", true));
    EXPECT_EQ(second->GetParent(), nullptr) << "the layout has no panel_2";
    // The extra panel needs no slot and becomes a direct child of the window.
    EXPECT_EQ(extra->GetParent(), window.get());
}

TEST_F(GameBriefingBaseTest, ThePlaySoundIdIsReadOnceForTheRun)
{
    zj::misc::CRefPtr<test::CTestBriefing> window(new test::CTestBriefing("briefing_gap"));
    // The first call reads the id from the config and keeps it.
    window->PlayButtonSound();
    WriteProjectFile("sound.config", R"({"config": {"play_button_sound": "snd_other"}})");
    // Makes sure the new id really has arrived in the settings; otherwise the old sound below
    // would prove nothing.
    ASSERT_EQ(CConfigManager::GetInstance()->GetSoundSettings()["play_button_sound"].AsString(), "snd_other");
    window->PlayButtonSound();
    const std::vector<std::string> calls = audio->Take();
    // Just the start of each call is compared, so the other arguments are free; the count after it
    // shows that no other sound was played.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                  [](const std::string& call) { return call.rfind("Play(snd_play, ", 0) == 0; }),
        2);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(GameBriefingBaseTest, TheBlocksLoadTheirTemplates)
{
    zj::misc::CRefPtr<CGameTargetStarsBlock> stars(new CGameTargetStarsBlock);
    zj::misc::CRefPtr<CGameBoosterButtonsBlock> boosters(new CGameBoosterButtonsBlock);
    // The star block has no name of its own, while the width of 30 in both comes from their
    // templates.
    EXPECT_STREQ(stars->GetName().GetText(), "");
    EXPECT_STREQ(boosters->GetName().GetText(), "booster_buttons");
    EXPECT_EQ(stars->GetSize().x, 30.0f);
    EXPECT_EQ(boosters->GetSize().x, 30.0f);
}

TEST_F(GameBriefingBaseTest, TheFriendsPanelIsShownByTheNetworksEntryElseTheDefault)
{
    // A network's own entry wins over the default: "facebook" says false although the default says
    // true. "xj" and the empty name have no entry and fall back.
    MiscSection("friens_panel_on_briefing_window") =
        Value::FromJson(R"({"default": {"show": true}, "facebook": {"show": false}})");
    const struct {
        const char* network;
        bool shown;
    } cases[] = {{"facebook", false}, {"xj", true}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.network);
        social.network = c.network;
        EXPECT_EQ(IsFriendsPanelOnBriefingShown(), c.shown);
    }
    // This replaces the whole section, so the default is gone; a network without an entry is then
    // answered with false.
    MiscSection("friens_panel_on_briefing_window") = Value::FromJson(R"({"facebook": {"show": true}})");
    social.network = "xj";
    EXPECT_FALSE(IsFriendsPanelOnBriefingShown()) << "no default member";
    RemoveMiscSection("friens_panel_on_briefing_window");
    EXPECT_FALSE(IsFriendsPanelOnBriefingShown()) << "no entry";
}

} // namespace
} // namespace game
