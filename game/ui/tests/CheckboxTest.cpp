// The game check box over the "checkbox" asset of the test's kit: a click on its tick
// button flips it and tells the parent as the check box, its tick shows the state, and no
// other event of its children goes further.
#include "UiTestSupport.h"

#include "engine/gui/WidgetManager.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/ui/Button.h"
#include "game/ui/Checkbox.h"
#include "game/ui/Window.h"

namespace game::ui {
namespace {

using zj::res::MakeKey;
using CheckboxPtr = zj::misc::CRefPtr<CCheckbox>;

using namespace game::ui::test::rgb;

// Fixture with an open parent window and a "kit" asset that is registered but not loaded. A test
// decides by calling LoadKit whether its check boxes get ready-made parts or just what their own
// layout gives them.
class CheckboxTest : public test::CParentWindowTest {
protected:
    void SetUp() override
    {
        CParentWindowTest::SetUp();
        AddImage("tick", 10, 10, [](int, int) { return 0xFF00FF00u; });
        AddGuiAsset("kit",
            "<GUI><widget id='checkbox' width='20' height='20'>"
            "<button id='tick_button' width='20' height='20'/><image id='tick_image' image='tick' x='5' y='5'/>"
            "</widget></GUI>");
        // The image and the asset are added before the start, and the window is opened after it.
        Start();
        OpenWindow(50, 50, 100, 60);
    }

    // The check boxes made after it start with the kit's parts.
    static void LoadKit()
    {
        ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(MakeKey("kit")), zj::core::kResultOk);
    }

    // A check box of the layout at (10, 10) in the parent: (60, 60) on the screen.
    CheckboxPtr Checkbox(const std::string& xml = "<checkbox id='box'/>")
    {
        // The constructor already takes the kit's parts if the kit is loaded. Load then adds what
        // the element in xml holds, so a child from the layout stands beside the kit's button and
        // tick.
        CheckboxPtr checkbox(new CCheckbox(zj::res::EmptyKey(), 1, 0));
        const zj::gui::test::CLayout layout(xml);
        checkbox->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        checkbox->SetPositionXY(10, 10);
        parent->AddChild(checkbox);
        return checkbox;
    }

    // Takes screen coordinates and goes through the widget manager, so the press has to find its
    // widget by position as a real one would. Press and release share one point.
    void Click(int x, int y)
    {
        zj::gui::CWidgetManager& manager = app->GetWidgetManager();
        manager.OnMouseDown({x, y}, 0, 0);
        manager.OnMouseUp({x, y}, 0, 0);
    }

    static bool TickShown(const CCheckbox& checkbox)
    {
        // A missing tick counts as not shown, and just the tick's own hidden flag is looked at,
        // not that of its parents.
        return checkbox.GetTick() && (checkbox.GetTick()->GetFlags() & zj::gui::CBaseWidget::kHidden) == 0;
    }

    // As a member it is made before SetUp runs and goes after TearDown, so it covers the whole
    // test.
    test::CWidgetRegistryGuard registry;
};

TEST_F(CheckboxTest, StartsWithTheAssetsPartsAndAHiddenTick)
{
    LoadKit();
    const CheckboxPtr checkbox(new CCheckbox(zj::res::EmptyKey(), 0, 0));
    EXPECT_NE(dynamic_cast<CButton*>(checkbox->FindChild(MakeKey("tick_button"), false).get()), nullptr);
    ASSERT_NE(checkbox->GetTick(), nullptr);
    EXPECT_EQ(zj::res::KeyText(checkbox->GetTick()->GetName()), "tick_image");
    EXPECT_FALSE(checkbox->IsChecked());
    EXPECT_FALSE(TickShown(*checkbox));
}

TEST_F(CheckboxTest, TheTickIsFoundDeepInTheLayout)
{
    // The kit is not loaded here, so the nested image is the one tick that can be found.
    const CheckboxPtr checkbox = Checkbox("<checkbox><widget id='inner'><image id='tick_image'/></widget></checkbox>");
    ASSERT_NE(checkbox->GetTick(), nullptr);
    EXPECT_EQ(checkbox->GetTick(), checkbox->FindChild(MakeKey("inner"), false)->FindChild(MakeKey("tick_image"), false).get());
    // The layout does not mark the image hidden; the unchecked state hides it.
    EXPECT_FALSE(TickShown(*checkbox));
    checkbox->SetChecked(true);
    EXPECT_TRUE(TickShown(*checkbox));
}

TEST_F(CheckboxTest, AClickOnTheTickButtonFlipsItAndTellsTheParentAsTheCheckbox)
{
    LoadKit();
    const CheckboxPtr checkbox = Checkbox();
    Frame();
    // The box starts at (60, 60) and the tick at (5, 5) in it, so the 10 x 10 tick covers 65 to 74
    // on both axes and (67, 67) lies inside it.
    EXPECT_FALSE(test::Near(Render().At(67, 67), kGreen, 8));

    Click(65, 65);
    EXPECT_TRUE(checkbox->IsChecked());
    EXPECT_TRUE(TickShown(*checkbox));
    EXPECT_TRUE(test::Near(Render().At(67, 67), kGreen, 8));

    // This is (15, 15) in the box: still on the 20 x 20 button, but just past the shown tick,
    // which ends at 14.
    Click(75, 75);
    EXPECT_FALSE(checkbox->IsChecked());
    EXPECT_FALSE(TickShown(*checkbox));
    EXPECT_FALSE(test::Near(Render().At(67, 67), kGreen, 8));

    // One event for each click. The sender has to be the check box, since a parent knows nothing
    // of the button inside it.
    ASSERT_EQ(parent->events.size(), 2u);
    for (const auto& [name, sender] : parent->events) {
        EXPECT_EQ(name, "pressed");
        EXPECT_EQ(sender, checkbox.get());
    }
}

TEST_F(CheckboxTest, SetCheckedShowsTheStateAndSendsNothing)
{
    LoadKit();
    const CheckboxPtr checkbox = Checkbox();
    // The doubled true covers setting the state it already has; the rest covers a change in both
    // directions.
    for (const bool checked : {true, true, false, true}) {
        checkbox->SetChecked(checked);
        EXPECT_EQ(checkbox->IsChecked(), checked);
        EXPECT_EQ(TickShown(*checkbox), checked);
    }
    EXPECT_TRUE(parent->events.empty());
}

TEST_F(CheckboxTest, EveryOtherEventOfItsChildrenEndsAtTheCheckbox)
{
    LoadKit();
    const CheckboxPtr checkbox = Checkbox("<checkbox><button id='other' x='30' width='20' height='20'/></checkbox>");
    zj::gui::CBaseWidget* tickButton = checkbox->FindChild(MakeKey("tick_button"), false).get();
    zj::gui::CBaseWidget* other = checkbox->FindChild(MakeKey("other"), false).get();
    ASSERT_NE(other, nullptr);
    // The right name from a wrong or null sender, then wrong names and a null name from the right
    // sender. A flip needs both "pressed" and the tick button.
    const struct {
        const char* name;
        zj::gui::CBaseWidget* sender;
    } cases[] = {
        {"pressed", other},
        {"pressed", nullptr},
        {"value_changed", tickButton},
        {"text_changed", tickButton},
        {nullptr, tickButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "no name");
        checkbox->OnEvent(c.name, c.sender);
        EXPECT_FALSE(checkbox->IsChecked());
    }
    // A real click on the other button: (90, 60) on the screen.
    Click(95, 65);
    EXPECT_FALSE(checkbox->IsChecked());
    EXPECT_TRUE(parent->events.empty());
}

TEST_F(CheckboxTest, ALayoutOfTheRegistryMakesACheckboxWithItsParts)
{
    LoadKit();
    // Here the loader makes the check box from the element's name. The element has no children of
    // its own, so the parts found below come from the kit.
    const zj::misc::CRefPtr<CWidget> holder(new CWidget(zj::res::EmptyKey(), 0, 0));
    const zj::gui::test::CLayout layout("<widget><checkbox id='c' x='5'/></widget>");
    holder->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
    auto* checkbox = dynamic_cast<CCheckbox*>(holder->FindChild(MakeKey("c"), false).get());
    ASSERT_NE(checkbox, nullptr);
    EXPECT_NE(checkbox->GetTick(), nullptr);
    EXPECT_NE(checkbox->FindChild(MakeKey("tick_button"), false), nullptr);
}

// Without the asset and without a tick in its layout the state still flips and the parent
// hears it; nothing is shown or hidden.
TEST_F(CheckboxTest, WithoutATickTheStateStillFlipsAndIsSent)
{
    // With no kit the layout has to give the size and the button itself, or the click would have
    // nothing to hit.
    const CheckboxPtr checkbox = Checkbox("<checkbox width='20' height='20'><button id='tick_button' width='20' height='20'/></checkbox>");
    EXPECT_EQ(checkbox->GetTick(), nullptr);
    Click(65, 65);
    EXPECT_TRUE(checkbox->IsChecked());
    ASSERT_EQ(parent->events.size(), 1u);
    EXPECT_EQ(parent->events[0].second, checkbox.get());
    // Setting the state by code has to cope with the missing tick too, and it adds no event to the
    // one the click sent.
    checkbox->SetChecked(false);
    EXPECT_FALSE(checkbox->IsChecked());
    EXPECT_EQ(parent->events.size(), 1u);
}

} // namespace
} // namespace game::ui
