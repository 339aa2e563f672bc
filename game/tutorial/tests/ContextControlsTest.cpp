// The context's named controls, its lookups of widgets and scene objects by script
// names, showing, hiding, locking and unlocking them, and the port makers.
#include "FakeTutorialPorts.h"

#include "engine/res/KeyStringValue.h"
#include "game/ui/WidgetPath.h"

#include <gtest/gtest.h>

namespace game::tutorial::test {
namespace {

using zj::gui::CBaseWidget;

// Checks which widget or scene object a script name leads to, with the bottom buttons reported by
// the fake in an order the tests control.
class ContextControlsTest : public CTutorialPortsTest {
protected:
    // The four bottom buttons of the layout reported as booster 1, booster 2, animal 5 and
    // booster 2 again.
    void ReportBottomButtons(CFakeTutorialLevel& fake)
    {
        // Found in layout order, which the expected table relies on through the indexes of bottom.
        // A failed count leaves only this helper, with bottom still empty.
        const std::vector<CBaseWidget*> buttons = FindWidgetsByPath("/bottom_button", fake.boostersPanel);
        ASSERT_EQ(buttons.size(), 4u);
        // Each entry holds the widget, the kind (3 for a booster, 2 for an animal), the animal id
        // and the booster id; the id that does not apply is 0.
        fake.bottomButtons = {{buttons[0], 3, 0, 1}, {buttons[1], 3, 0, 2}, {buttons[2], 2, 5, 0}, {buttons[3], 3, 0, 2}};
        bottom = buttons;
    }

    std::vector<CBaseWidget*> bottom;
};

// Booster 2 is reported twice and the later button wins: use_jerrycan is bottom[3] and not
// bottom[1]. Names whose button was not reported give null instead of some other widget.
TEST_F(ContextControlsTest, BindingEntersTheHudPanelsAndBottomButtons)
{
    // The fake's buttons are read when the port is bound: a level made by the maker.
    SetLevelPortMaker([this](CGameScene*) {
        // The buttons must be filled in before the port is returned, since binding reads them at
        // once; changing the fake afterwards would come too late.
        auto fake = std::make_unique<CFakeTutorialLevel>(window.get(), journal);
        ReportBottomButtons(*fake);
        return fake;
    });
    // Only its address is used, as a scene pointer that is not null. There is no CGameScene behind
    // it, so nothing on this path may read through it.
    int sentinel = 0;
    // Runs the context for a while first, so that the zero clock checked below has to come from
    // the binding.
    context->Update(2.0f);
    context->BindLevel(reinterpret_cast<CGameScene*>(&sentinel));
    // The maker is kept outside the fixture and captures this, so it must not stay set after the
    // test.
    SetLevelPortMaker(nullptr);
    ASSERT_NE(context->GetLevel(), nullptr);
    EXPECT_FLOAT_EQ(context->GetClock(), 0.0f);

    CBaseWidget* petsPanel = Child("/pets_panel");
    // The panel has two buttons, and buy_chicken is the first of them.
    const std::vector<CBaseWidget*> petButtons = FindWidgetsByPath("/button", petsPanel);
    ASSERT_EQ(petButtons.size(), 2u);
    const std::vector<std::pair<const char*, CBaseWidget*>> expected = {{"pause", Child("/pause_block")},
        {"money", Child("/money")}, {"goals", Child("/goals")}, {"boosters", Child("/boosters_button")},
        {"pets", Child("/pets_button")}, {"pets_panel", petsPanel}, {"buy_chicken", petButtons[0]},
        {"use_battery", bottom[0]}, {"use_jerrycan", bottom[3]}, {"use_cat", bottom[2]}, {"use_candy", nullptr},
        {"use_tambourine", nullptr}, {"use_hammer", nullptr}, {"use_immunity", nullptr}, {"use_dog", nullptr}};
    for (const auto& [name, widget] : expected)
        EXPECT_EQ(context->FindWidget(name), widget) << name;

    // A later window with a child "money" does not change the HUD's control.
    zj::misc::CRefPtr<game::ui::CWindow> later(new game::ui::CWindow(zj::res::EmptyKey()));
    zj::misc::CRefPtr<game::ui::CWidget> money(new game::ui::CWidget(zj::res::MakeKey("money"), 0, 0));
    zj::misc::CRefPtr<game::ui::CWidget> other(new game::ui::CWidget(zj::res::MakeKey("other"), 0, 0));
    later->AddChild(money);
    later->AddChild(other);
    // Makes the new window the topmost one, where a plain path search would find its "money"
    // first. Controls entered at binding are looked up before that search.
    window->ShowModal(later);
    EXPECT_EQ(context->FindWidget("money"), Child("/money"));
    EXPECT_EQ(context->FindWidget("other"), other.get()) << "other names: the path under the topmost";
    window->CloseModal();
}

// buy_chicken is taken from inside the panel, so it disappears along with it, while the button
// that opens the panel is found on its own.
TEST_F(ContextControlsTest, WithoutAPetsPanelThereIsNoChickenButton)
{
    BindLevel(false);
    EXPECT_EQ(context->FindWidget("pets_panel"), nullptr);
    EXPECT_EQ(context->FindWidget("buy_chicken"), nullptr);
    EXPECT_EQ(context->FindWidget("pets"), Child("/pets_button"));
}

// Goes through the sources one at a time. "completed goal" comes from the level and is null until
// the level reports one, "target" is found by path, and the names of shop widgets are answered by
// the map port.
TEST_F(ContextControlsTest, FindWidgetAsksTheLevelTheShopThenThePath)
{
    CFakeTutorialLevel& fake = BindLevel();
    EXPECT_EQ(context->FindWidget("completed goal"), nullptr);
    fake.completedGoal = Child("/goals");
    EXPECT_EQ(context->FindWidget("completed goal"), Child("/goals"));
    EXPECT_EQ(context->FindWidget("target"), Child("/target"));
    EXPECT_EQ(context->FindWidget("nothing"), nullptr);

    // Binding the map replaces the level, so the fake from above must not be used after this.
    CFakeTutorialMap& mapFake = BindMap();
    EXPECT_EQ(context->GetLevel(), nullptr);
    CBaseWidget* garage = Child("/target");
    mapFake.shopWidgets["category: garage"] = garage;
    EXPECT_EQ(context->FindWidget("category: garage"), garage);
    EXPECT_EQ(context->FindWidget("shop: upgrade car button"), nullptr);
    EXPECT_EQ(context->FindWidget("money"), Child("/money")) << "on the map only the path search";
}

// One name can match several objects. The test adds them from the last choice to the first, so
// each new one takes over: the producing cat, then the enemy cat, then the plain animal. Adding
// them the other way round would prove nothing about the order.
TEST_F(ContextControlsTest, FindSceneObjectByTheNameTables)
{
    CFakeTutorialLevel& fake = BindLevel();
    CTargetObject egg(scene, "egg", 0, 0, 10);
    CTargetObject cat(scene, "cat", 0, 0, 10);
    CTargetObject enemyCat(scene, "enemy cat", 0, 0, 10);
    CTargetObject producingCat(scene, "producing cat", 0, 0, 10);
    CTargetObject well(scene, "well", 0, 0, 10);
    CTargetObject mill(scene, "mill", 0, 0, 10);
    CTargetObject bar(scene, "bar", 0, 0, 10);
    fake.products[7] = &egg;
    fake.producing[5] = &producingCat;
    EXPECT_EQ(context->FindSceneObject("cat"), &producingCat);
    fake.enemies[5] = &enemyCat;
    EXPECT_EQ(context->FindSceneObject("cat"), &enemyCat);
    fake.animals[5] = &cat;
    EXPECT_EQ(context->FindSceneObject("cat"), &cat);
    fake.buildings[103] = &well;
    fake.buildings[5] = &mill;
    fake.carProgress = &bar;
    EXPECT_EQ(context->FindSceneObject("egg"), &egg);
    EXPECT_EQ(context->FindSceneObject("well"), &well);
    EXPECT_EQ(context->FindSceneObject("mill"), &mill);
    EXPECT_EQ(context->FindSceneObject("car_progress"), &bar);
    for (const char* unknown : {"milk", "dog", "depot", "x", ""})
        EXPECT_EQ(context->FindSceneObject(unknown), nullptr) << unknown;

    // The same names give null now, because objects are looked up through the level port.
    BindMap();
    EXPECT_EQ(context->FindSceneObject("egg"), nullptr);
}

TEST_F(ContextControlsTest, HideShowLockUnlockWidgetsFirstThenObjects)
{
    CFakeTutorialLevel& fake = BindLevel();
    CTargetObject cat(scene, "cat", 0, 0, 10);
    CTargetObject goals(scene, "goals", 0, 0, 10);
    // Has the same name as the HUD control, to show that the search stops at the widget: this
    // object's flags must stay 0.
    fake.animals[5] = &cat;
    // "goals" is a control and a product: only the control changes.
    fake.products[9] = &goals;
    CBaseWidget* hud = Child("/goals");
    // The two bits have opposite meanings. On a widget, 1 is hidden and 2 is locked; on a scene
    // object, 2 is hidden and 1 is locked. The rows build on each other: the widget goes 1, 3, 2,
    // 0 while the object goes 2, 3, 1, 0, so their order can't be changed.
    const struct {
        void (CContext::*operation)(const std::string&);
        uint32_t widgetFlags;
        uint32_t objectFlags;
    } steps[] = {{&CContext::Hide, 1, 2}, {&CContext::Lock, 3, 3}, {&CContext::Show, 2, 1}, {&CContext::Unlock, 0, 0}};
    for (const auto& step : steps) {
        (context.get()->*step.operation)("goals");
        (context.get()->*step.operation)("cat");
        (context.get()->*step.operation)("dog");
        EXPECT_EQ(hud->GetFlags() & 3u, step.widgetFlags);
        EXPECT_EQ(cat.GetFlags(), step.objectFlags);
        EXPECT_EQ(goals.GetFlags(), 0u);
    }
    EXPECT_TRUE(HasDebugLine("Tutorial: Widget/SceneObject 'dog' not found"));
    app->debugLines.clear();
    // A percent sign in a script name must reach the debug line unchanged; used as a format
    // string, it would read an argument that isn't there.
    context->Hide("100%s");
    EXPECT_TRUE(HasDebugLine("Tutorial: Widget/SceneObject '100%s' not found")) << "the name is no format";
}

// Needs both makers unset at the start, so a test that sets one has to clear it again.
TEST_F(ContextControlsTest, MakersAnswerNullUntilSet)
{
    int sentinel = 0;
    auto* scene = reinterpret_cast<CGameScene*>(&sentinel);
    auto* mapWindow = reinterpret_cast<CMapWindow*>(&sentinel);
    EXPECT_EQ(MakeLevelPort(scene), nullptr);
    EXPECT_EQ(MakeMapPort(mapWindow), nullptr);
    CGameScene* askedScene = nullptr;
    CMapWindow* askedMap = nullptr;
    SetLevelPortMaker([&](CGameScene* given) {
        askedScene = given;
        return std::make_unique<CFakeTutorialLevel>(window.get(), journal);
    });
    SetMapPortMaker([&](CMapWindow* given) {
        askedMap = given;
        return std::make_unique<CFakeTutorialMap>(journal);
    });
    // A null scene or window gives no port even when a maker is set.
    EXPECT_EQ(MakeLevelPort(nullptr), nullptr);
    EXPECT_EQ(MakeMapPort(nullptr), nullptr);
    EXPECT_NE(MakeLevelPort(scene), nullptr);
    EXPECT_NE(MakeMapPort(mapWindow), nullptr);
    // The makers must receive the caller's pointer unchanged.
    EXPECT_EQ(askedScene, scene);
    EXPECT_EQ(askedMap, mapWindow);
    context->BindMap(mapWindow);
    EXPECT_NE(context->GetMap(), nullptr);
    EXPECT_EQ(context->GetLevel(), nullptr);
    SetLevelPortMaker(nullptr);
    SetMapPortMaker(nullptr);
    EXPECT_EQ(MakeLevelPort(scene), nullptr);
    // With no maker there is no level port, but binding still drops the map that was bound before,
    // so the context ends with neither.
    context->BindLevel(scene);
    EXPECT_EQ(context->GetLevel(), nullptr);
    EXPECT_EQ(context->GetMap(), nullptr);
}

} // namespace
} // namespace game::tutorial::test
