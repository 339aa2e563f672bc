// The interface commands on the level screen window: named controls and scene objects
// shown, hidden and locked, a drag box locked against pans, and the tap area of the next
// wait.
#include "FakeTutorialPorts.h"

#include "engine/gui/DragBoxWidget.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace game::tutorial::test {
namespace {

using zj::gui::CBaseWidget;

class InterfaceCommandsTest : public CTutorialPortsTest {
protected:
    void Run(const std::string& xml)
    {
        std::unique_ptr<ICommand> command = LoadCommand(xml);
        ASSERT_NE(command, nullptr) << xml;
        command->Execute(*context);
        EXPECT_TRUE(command->IsFinished()) << xml;
    }
    bool AnyNotFoundLine() const
    {
        return std::any_of(app->debugLines.begin(), app->debugLines.end(),
            [](const std::string& line) { return line.find("not found") != std::string::npos; });
    }
    // Both passes of a pan in the box's own coordinates, then frames for the content to
    // follow; the content's x afterwards.
    float Pan(zj::gui::CDragBoxWidget& box)
    {
        const float before = Inner(box);
        for (const auto& [x, state] : {std::pair{80, 1}, std::pair{20, 2}}) {
            box.OnPan({x, 25}, 0, state, 0);
            box.OnPan({x, 25}, 0, state, 1);
        }
        for (int frame = 0; frame < 100; ++frame)
            Frame();
        box.OnPan({20, 25}, 0, 3, 0);
        box.OnPan({20, 25}, 0, 3, 1);
        for (int frame = 0; frame < 100; ++frame)
            Frame();
        return Inner(box) - before;
    }
    static float Inner(zj::gui::CDragBoxWidget& box) { return box.GetChildIterator().front()->GetPosition(false).x; }
};

TEST_F(InterfaceCommandsTest, HideShowAndLockTheNamedControl)
{
    BindLevel();
    CBaseWidget* money = Child("/money");
    ASSERT_NE(money, nullptr);
    Run(R"(<hide control="money"/>)");
    EXPECT_EQ(money->GetFlags() & CBaseWidget::kHidden, CBaseWidget::kHidden);
    Run(R"(<show control="money"/>)");
    EXPECT_EQ(money->GetFlags() & CBaseWidget::kHidden, 0u);
    Run(R"(<lock control="money"/>)");
    EXPECT_EQ(money->GetFlags() & CBaseWidget::kDisabled, CBaseWidget::kDisabled);
    Run(R"(<lock control="money" lock="false"/>)");
    EXPECT_EQ(money->GetFlags() & CBaseWidget::kDisabled, 0u);
    Run(R"(<lock control="money" lock="yes"/>)");
    EXPECT_EQ(money->GetFlags() & CBaseWidget::kDisabled, 0u) << "only \"true\" locks";
    EXPECT_FALSE(AnyNotFoundLine());
}

TEST_F(InterfaceCommandsTest, AControlComesBeforeASceneObjectOfTheSameName)
{
    CFakeTutorialLevel& fake = BindLevel();
    // "goals" names the HUD's control and the product 9 lying on the field.
    CTargetObject product(scene, "goals", 0, 0, 10);
    fake.products[9] = &product;
    const uint32_t objectFlags = product.GetFlags();
    Run(R"(<hide control="goals"/>)");
    EXPECT_EQ(Child("/goals")->GetFlags() & CBaseWidget::kHidden, CBaseWidget::kHidden);
    EXPECT_EQ(product.GetFlags(), objectFlags);

    // A scene object alone is hidden by its own flag.
    CTargetObject egg(scene, "egg", 0, 0, 10);
    fake.products[7] = &egg;
    Run(R"(<hide control="egg"/>)");
    EXPECT_NE(egg.GetFlags() & qe::CSceneObject::kFlagHidden, 0u);
    Run(R"(<show control="egg"/>)");
    EXPECT_EQ(egg.GetFlags() & qe::CSceneObject::kFlagHidden, 0u);
    EXPECT_FALSE(AnyNotFoundLine());
}

TEST_F(InterfaceCommandsTest, AnUnknownNameWritesTheLineAndChangesNothing)
{
    BindLevel();
    for (const char* xml : {R"(<hide control="nope"/>)", R"(<show control="nope"/>)", R"(<lock control="nope"/>)"}) {
        app->debugLines.clear();
        Run(xml);
        EXPECT_EQ(std::count(app->debugLines.begin(), app->debugLines.end(),
                      "Tutorial: Widget/SceneObject 'nope' not found"),
            1) << xml;
    }
}

TEST_F(InterfaceCommandsTest, ALockedDragBoxIgnoresPans)
{
    BindLevel();
    auto* box = dynamic_cast<zj::gui::CDragBoxWidget*>(Child("/box"));
    ASSERT_NE(box, nullptr);
    Run(R"(<drag_box_state id="box" disabled="true"/>)");
    EXPECT_FLOAT_EQ(Pan(*box), 0.0f);
    Run(R"(<drag_box_state id="box"/>)");
    EXPECT_LT(Pan(*box), -10.0f) << "unlocked, the content follows the pan";

    // Another control or an unknown id: nothing, and no line.
    const uint32_t moneyFlags = Child("/money")->GetFlags();
    app->debugLines.clear();
    Run(R"(<drag_box_state id="money" disabled="true"/>)");
    Run(R"(<drag_box_state id="nope" disabled="true"/>)");
    EXPECT_EQ(Child("/money")->GetFlags(), moneyFlags);
    EXPECT_TRUE(app->debugLines.empty()) << testing::PrintToString(app->debugLines);
}

TEST_F(InterfaceCommandsTest, TapAreaKeepsTheNextNotificationUpUntilATapOnTheGrass)
{
    CFakeTutorialLevel& fake = BindLevel();
    int ended = 0;
    Run("<tap_area/>");
    EXPECT_FALSE(context->IsModal()) << "the flag waits for the next wait";
    context->ShowNotification("t", "x", "h", true, [&] { ++ended; });
    // The grass lies at scene 60..90, screen 130..190 x 140..200.
    EXPECT_TRUE(fake.Press(10, 10)) << "swallowed";
    EXPECT_TRUE(context->IsModal());
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(fake.Press(160, 170)) << "reaches the game";
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(context->IsModal());

    // The flag went with that wait: the next one ends at any tap.
    context->ShowNotification("t", "x", "h", true, [&] { ++ended; });
    EXPECT_TRUE(fake.Press(10, 10));
    EXPECT_EQ(ended, 2);
}

TEST_F(InterfaceCommandsTest, OnTheMapTapAreaLetsAnyTapEndTheWait)
{
    CFakeTutorialMap& fake = BindMap();
    int ended = 0;
    Run("<tap_area/>");
    context->ShowNotification("t", "x", "h", false, [&] { ++ended; });
    EXPECT_TRUE(fake.Press(10, 10));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(context->IsModal());
}

} // namespace
} // namespace game::tutorial::test
