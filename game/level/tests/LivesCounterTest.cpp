// The lives counter on a counter widget (the lives within or above the maximum, the
// profile's lives events, a widget without one of its labels) and the lookup of whether
// the network lets the player ask friends for lives.
#include "BriefingTestSupport.h"

#include "game/app/Events.h"
#include "game/map/LivesCounter.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using test::IsHiddenWidget;
using test::Part;
using test::TextOf;

// The second window lacks max_label, which lets a test drop one part while the other two stay.
// Every label begins with an empty text, so any number read later was written by the counter.
const char* const kCounterLayouts =
    "<window id='lives_counter_full' width='60' height='20'>"
    "<label id='cur_less_label' text='' width='10' height='10'/><label id='cur_more_label' text='' width='10' "
    "height='10'/><label id='max_label' text='' width='10' height='10'/></window>"
    "<window id='lives_counter_no_max' width='60' height='20'>"
    "<label id='cur_less_label' text='' width='10' height='10'/><label id='cur_more_label' text='' width='10' "
    "height='10'/></window>";

class LivesCounterTest : public test::CBriefingTest {
protected:
    // gtest constructs the fixture before it calls SetUp, so the layouts are registered before any
    // set-up step or OpenLayout call asks for them.
    LivesCounterTest() { popupLayouts["lives_counters"] = kCounterLayouts; }
    // The event carries the new total and not a change: a 6 sent after a 7 means six lives, not
    // thirteen.
    static void Send(const char* name, int total)
    {
        Value event = MakeEvent(name);
        EventParam(event, "total_count") = total;
        SendEvent(event);
    }
};

TEST_F(LivesCounterTest, TheLivesShowInTheLessOrMoreLabelAndFollowTheEvents)
{
    zj::misc::CRefPtr<ui::CWindow> widget = OpenLayout("lives_counter_full");
    CLivesCounter counter;
    counter.SetWidget(widget.get());
    counter.SetMaxLives(5);
    // Four of five is within the maximum, so the less label is used. The other label must be
    // emptied as well as hidden.
    counter.SetLives(4);
    EXPECT_EQ(TextOf(Part(*widget, "cur_less_label")), "4");
    EXPECT_EQ(TextOf(Part(*widget, "max_label")), "5");
    EXPECT_TRUE(IsHiddenWidget(Part(*widget, "cur_more_label")));
    EXPECT_EQ(TextOf(Part(*widget, "cur_more_label")), "");

    // Seven is above the maximum of 5, so the two labels swap roles and the old 4 is wiped.
    Send("user_live_added", 7);
    EXPECT_EQ(TextOf(Part(*widget, "cur_more_label")), "7");
    EXPECT_FALSE(IsHiddenWidget(Part(*widget, "cur_more_label")));
    EXPECT_TRUE(IsHiddenWidget(Part(*widget, "cur_less_label")));
    EXPECT_EQ(TextOf(Part(*widget, "cur_less_label")), "");

    // Six lives are still above the maximum of 5 here. Only the next event, which raises the
    // maximum to 6, brings them back to the less label, so equal counts as within and a new
    // maximum also redraws the lives.
    Send("user_live_spend", 6);
    Send("user_max_live_added", 6);
    EXPECT_EQ(TextOf(Part(*widget, "cur_less_label")), "6");
    EXPECT_EQ(TextOf(Part(*widget, "max_label")), "6");
    EXPECT_TRUE(IsHiddenWidget(Part(*widget, "cur_more_label")));

    Send("user_live_restore", 2);
    EXPECT_EQ(counter.GetLives(), 2);
    SendEvent(MakeEvent("user_live_added"));
    EXPECT_EQ(counter.GetLives(), 0) << "no total reads as 0";
}

TEST_F(LivesCounterTest, WithoutAWidgetOrALabelTheRestIsWritten)
{
    // With no widget set, the number must still be kept, and an explicit Refresh has nothing to
    // draw on.
    CLivesCounter bare;
    bare.SetLives(3);
    bare.Refresh();
    EXPECT_EQ(bare.GetLives(), 3);

    zj::misc::CRefPtr<ui::CWindow> widget = OpenLayout("lives_counter_no_max");
    CLivesCounter counter;
    counter.SetWidget(widget.get());
    counter.SetMaxLives(5);
    counter.SetLives(9);
    EXPECT_EQ(TextOf(Part(*widget, "cur_more_label")), "9");
    EXPECT_TRUE(IsHiddenWidget(Part(*widget, "cur_less_label")));
}

TEST_F(LivesCounterTest, AskingFriendsFollowsTheNetworksEntryElseTheDefault)
{
    // One network has its own entry, "xj" has none and "vk" has a null one; the last two fall back
    // to the default, here false.
    MiscSection("can_ask_lives_from_friend") =
        Value::FromJson(R"({"default": {"enabled": false}, "facebook": {"enabled": true}, "vk": null})");
    const struct {
        const char* network;
        bool allowed;
    } cases[] = {{"facebook", true}, {"xj", false}, {"vk", false}};
    for (const auto& c : cases) {
        social.network = c.network;
        EXPECT_EQ(CanAskLivesFromFriend(), c.allowed) << c.network;
    }
    // In the table above a null entry read as false and one read as the default give the same
    // answer. Turning the default on tells them apart.
    MiscSection("can_ask_lives_from_friend") = Value::FromJson(R"({"default": {"enabled": true}, "vk": null})");
    social.network = "vk";
    EXPECT_TRUE(CanAskLivesFromFriend()) << "a null entry reads the default";
    // With the whole section gone there is no default either, and the answer is false.
    RemoveMiscSection("can_ask_lives_from_friend");
    EXPECT_FALSE(CanAskLivesFromFriend());
}

} // namespace
} // namespace game
