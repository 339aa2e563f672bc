/*
 * Tests the goal widget of a level by building it from small templates, changing its LevelGoal and
 * reading its child widgets back. A test makes the goal, creates the widget on it, adds to the
 * goal's value and calls Refresh, since the widget shows a new value only after that call. The
 * pulse tests also move the clock, each step being a frame followed by an Update. Looks are
 * checked through flags, sizes and texts, and the back's picture through a drawn frame.
 */
#include "FarmTestSupport.h"

#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/level/Aim.h"
#include "game/level/LevelGoal.h"
#include "game/ui/Label.h"
#include "game/ui/ProgressBar.h"

#include <string>

namespace game {
namespace {

using zj::res::MakeKey;

// The template with every part the tests look up. The picture px is 2 x 2, so the sizes given here
// are what keep the parts apart from each other in the layout.
const char* const kFullAim =
    "<widget id='aim_simple' width='80' height='30'>"
    "<properties tour_back='gold_back'/>"
    "<image id='back' image='px' width='80' height='30'/>"
    "<image id='image' image='px' width='20' height='10'/>"
    "<image id='tick' image='px' width='4' height='4'/><image id='cross' image='px' width='4' height='4'/>"
    "<label id='value' width='40' height='10'/>"
    "<progressbar id='progress' image='px' width='40' height='4'/>"
    "<widget id='goal_more_completed' width='4' height='4'/>"
    "</widget>";

class AimTest : public test::CFarmTest {
protected:
    void SetUp() override
    {
        // The base comes first, then the files and pictures, then Start, and the layouts are
        // loaded last. A widget made before LoadAsset would find no template under its key.
        test::CFarmTest::SetUp();
        // Two goals are enough: 7 counts up to its value, while 28 is a limit that must not be
        // passed.
        WriteProjectFile("goals.config", R"({"list": [{"id": 7, "text": 1201, "icon": "goal_eggs"},
            {"id": 28, "text": 1228, "icon": "goal_lost"}]})");
        AddImage("px", 2, 2, [](int, int) { return 0xFFFFFFFFu; });
        AddImage("goal_eggs", 2, 2, [](int, int) { return 0xFF00FF00u; });
        AddImage("gold_back", 2, 2, [](int, int) { return 0xFFFFFF00u; });
        AddGuiAsset("aims",
            std::string("<GUI>") + kFullAim +
                "<widget id='aim_tournament' width='80' height='30'><properties tour_back='gold_back'/>"
                "<image id='back' image='px' width='80' height='30'/>"
                "<image id='tick' image='px'/><image id='cross' image='px'/><label id='value'/></widget>"
                "<widget id='aim_bare' width='80' height='30'><image id='image' image='px' width='20' "
                "height='10'/></widget>"
                "</GUI>");
        Start();
        ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(MakeKey("aims")), zj::core::kResultOk);
    }

    static zj::gui::CBaseWidget* Child(CAim& aim, const char* name)
    {
        // The search goes through the whole subtree, as the tick or the label may lie below
        // another part. The raw pointer is good only while the aim keeps the child.
        return aim.FindChild(MakeKey(name), true).get();
    }
    // A missing child counts as not shown, so an EXPECT_FALSE on this alone does not prove that
    // the part exists.
    static bool Shown(CAim& aim, const char* name)
    {
        zj::gui::CBaseWidget* child = Child(aim, name);
        return child != nullptr && (child->GetFlags() & zj::gui::CBaseWidget::kHidden) == 0;
    }
    static float ImageWidth(CAim& aim) { return Child(aim, "image")->GetSize().x; }
    // The clock moves on and the widget's actions follow.
    void Step(CAim& aim, uint32_t ms)
    {
        Frame(ms);
        aim.Update();
    }
};

TEST_F(AimTest, AFinishedGoalShowsTickValueAndPulsesWithoutGrowing)
{
    // The widget keeps the pointer and reads the goal again on Refresh, so the goal is declared
    // first and is destroyed after the widget.
    LevelGoal goal(1, 7, 10, 0);
    zj::misc::CRefPtr<CAim> aim(CreateMissionAim(&goal));
    ASSERT_NE(Child(*aim, "progress"), nullptr);
    ASSERT_NE(Child(*aim, "value"), nullptr);
    ASSERT_NE(Child(*aim, "image"), nullptr);
    // The icon as laid out when the widget was made.
    const zj::misc::CVector2 base = Child(*aim, "image")->GetSize();
    // With a width of 0 every later comparison of 1.3 x the base would hold without any pulse.
    ASSERT_GT(base.x, 0.0f);
    const float kImageWidth = base.x;
    const float kImageHeight = base.y;
    EXPECT_FALSE(Shown(*aim, "tick"));
    EXPECT_EQ(static_cast<ui::CProgressBar*>(Child(*aim, "progress"))->GetMaxValue(), 10.0f);
    EXPECT_EQ(static_cast<ui::CLabel*>(Child(*aim, "value"))->GetText(), u"0/10");

    // 0 + 10 reaches the target of 10, which makes the goal finished, but the parts change only
    // with the Refresh below.
    goal.AddValue(10);
    aim->Refresh();
    EXPECT_TRUE(Shown(*aim, "tick"));
    EXPECT_TRUE(Shown(*aim, "goal_more_completed"));
    EXPECT_EQ(static_cast<ui::CLabel*>(Child(*aim, "value"))->GetText(), u"10/10");
    EXPECT_EQ(static_cast<ui::CProgressBar*>(Child(*aim, "progress"))->GetValue(), 10.0f);

    // Out at 1.3 x, back in 100 ms, held, out again.
    Step(*aim, 0);
    EXPECT_NEAR(ImageWidth(*aim), 1.3f * kImageWidth, 0.01f);
    EXPECT_NEAR(Child(*aim, "image")->GetSize().y, 1.3f * kImageHeight, 0.01f);
    // One millisecond past the 100 ms of the way back, so the size is the base again and not a
    // value just short of it.
    Step(*aim, 101);
    EXPECT_NEAR(ImageWidth(*aim), kImageWidth, 0.01f);
    // A pulse while this one runs changes nothing.
    aim->Pulse(1000.0f);
    // Ten steps of 50 ms rather than one of 500, so that the action passes through its hold and
    // grows again as it would in play.
    for (int i = 0; i < 10; ++i)
        Step(*aim, 50);
    EXPECT_NEAR(ImageWidth(*aim), 1.3f * kImageWidth, 0.01f);

    // The next pulse starts from the size the widget was made with, not the grown one.
    aim->Pulse(1.0f);
    // Growing from the already grown size would give 1.3 x 1.3 = 1.69 x the base: for a base of
    // 20, 33.8 instead of 26.
    Step(*aim, 0);
    EXPECT_NEAR(ImageWidth(*aim), 1.3f * kImageWidth, 0.01f);
    for (int i = 0; i < 10; ++i)
        Step(*aim, 50);
    EXPECT_NEAR(ImageWidth(*aim), 1.3f * kImageWidth, 0.01f);
}

TEST_F(AimTest, ABrokenLimitShowsTheCrossAndItsLimit)
{
    // A limit of 2 with nothing used yet is kept, so the tick shows from the start. Adding 3 goes
    // past it, and the label then stops at the limit: 2/2, not 3/2.
    LevelGoal goal(1, 28, 2, 0);
    zj::misc::CRefPtr<CAim> aim(CreateMissionAim(&goal));
    EXPECT_TRUE(Shown(*aim, "tick"));
    goal.AddValue(3);
    aim->Refresh();
    EXPECT_FALSE(Shown(*aim, "tick"));
    EXPECT_TRUE(Shown(*aim, "cross"));
    EXPECT_FALSE(Shown(*aim, "goal_more_completed"));
    EXPECT_EQ(static_cast<ui::CLabel*>(Child(*aim, "value"))->GetText(), u"2/2");
}

TEST_F(AimTest, OnlyTheButtonsPressReachesTheParent)
{
    LevelGoal goal(1, 7, 10, 0);
    zj::misc::CRefPtr<ui::test::CRecordingParent> parent(new ui::test::CRecordingParent);
    zj::misc::CRefPtr<CAim> aim(CreateMissionAim(&goal));
    parent->AddChild(aim);
    // Neither widget is a child of the aim: the sender is told by its key alone. Of the four
    // events only the press from "button" is passed on, and the parent gets the aim as the sender,
    // not the button.
    zj::misc::CRefPtr<zj::gui::CBaseWidget> button(new ui::CWidget(MakeKey("button"), 0, 0));
    zj::misc::CRefPtr<zj::gui::CBaseWidget> other(new ui::CWidget(MakeKey("other"), 0, 0));
    aim->OnEvent("pressed", button.get());
    aim->OnEvent("released", button.get());
    aim->OnEvent("pressed", other.get());
    aim->OnEvent("pressed", nullptr);
    ASSERT_EQ(parent->events.size(), 1u);
    EXPECT_EQ(parent->events[0].first, "pressed");
    EXPECT_EQ(parent->events[0].second, aim.get());
}

TEST_F(AimTest, TemplatesWithoutPartsRefreshAndTheBackFollowsItsProperty)
{
    LevelGoal goal(1, 7, 10, 0);
    // No tick, cross, value nor progress: nothing to update, nothing to crash on.
    zj::misc::CRefPtr<CAim> bare(new CAim(&goal, MakeKey("aim_bare"), "tour_back"));
    goal.AddValue(10);
    bare->Refresh();
    // A limit of 0 is broken by the first unit, which takes the refresh through the cross's branch
    // on a template that has no cross.
    LevelGoal limit(2, 28, 0, 0);
    limit.AddValue(1);
    zj::misc::CRefPtr<CAim> bareLimit(new CAim(&limit, MakeKey("aim_bare"), ""));
    bareLimit->Refresh();
    // Here the parts are all present and the goal is missing, the opposite case of the two above.
    zj::misc::CRefPtr<CAim> noGoal(new CAim(nullptr, MakeKey("aim_simple"), ""));
    noGoal->Refresh();

    // The back's picture, read back from a drawn frame inside the back and clear of the rest.
    zj::misc::CRefPtr<CAim> tournament(CreateTournamentAim(&goal, "tour_back"));
    EXPECT_TRUE(ui::test::Near(Draw(zj::gui::CWidgetPtr(tournament.get())).At(40, 20), 0xFFFF00u, 2));
    // A property name the template does not have leaves the back with its own picture px, which is
    // white, where gold_back is yellow.
    zj::misc::CRefPtr<CAim> unnamed(CreateTournamentAim(&goal, "no_such_property"));
    EXPECT_TRUE(ui::test::Near(Draw(zj::gui::CWidgetPtr(unnamed.get())).At(40, 20), 0xFFFFFFu, 2));
}

} // namespace
} // namespace game
