// The map's side panel over a real layout: the promo button kept or removed by the promo
// plug-in, the one show (instant or sliding over the show time) and the slide effects
// read from effects.config with their fallbacks.
#include "game/ui/tests/UiTestSupport.h"

#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/app/ConfigManager.h"
#include "game/app/Value.h"
#include "game/app/tests/SceneHostSupport.h"
#include "game/map/MapButtonsPanelHelper.h"
#include "game/ui/Button.h"
#include "game/ui/Widget.h"
#include "game/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace game {

// Compared and printed by the tests.
bool operator==(const CMapButtonsPanelHelper::SEffect& a, const CMapButtonsPanelHelper::SEffect& b)
{
    return a.delay == b.delay && a.time == b.time && a.transition == b.transition && a.equation == b.equation;
}

// gtest finds this and operator== by argument-dependent lookup, which searches namespace game but
// not the unnamed namespace below, so both have to stay outside it.
std::ostream& operator<<(std::ostream& out, const CMapButtonsPanelHelper::SEffect& e)
{
    return out << "{" << e.delay << ", " << e.time << ", " << e.transition << ", " << e.equation << "}";
}

namespace {

using zj::res::MakeKey;
using Effect = CMapButtonsPanelHelper::SEffect;

// Set show before calling Make(), because the tests look for the button as soon as the helper has
// been built.
class CAnsweringPromo : public test::CFakePromo {
public:
    bool ShouldShowPromoButton() override { return show; }
    bool show = true;
};

bool Has(const zj::gui::CBaseWidget* widget, uint32_t flag)
{
    // A null widget gives false for whatever flag is asked, so an EXPECT_FALSE on this would also
    // pass for a missing widget. Assert that the widget exists first.
    return widget && (widget->GetFlags() & flag) != 0;
}

// SetUp() only registers the layout. The application starts in Make() or earlier in the test
// itself, which leaves room to change the effects between the start and the helper's construction.
class MapButtonsPanelTest : public ui::test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        // The widths matter to the tests: buttons is 80 wide, where its slide starts, and
        // show_panel is 30 wide, where the tail ends up.
        AddGuiAsset("map_panel",
            "<GUI><window id='map_panel' width='200' height='150'><widget id='buttons_panel' width='100' height='150'>"
            "<widget id='buttons' width='80' height='150'><button id='play' width='20' height='20'/></widget>"
            "<widget id='tail'><button id='show_panel' width='30' height='20'/></widget>"
            "<button id='vtr_promo_button' width='20' height='20'/></widget></window></GUI>");
    }
    void TearDown() override
    {
        // The helper works on a panel inside the window, so it goes first. The promo pointer
        // refers to a member of this fixture and is cleared before the application is torn down.
        helper.reset();
        window.reset();
        if (app)
            app->promo = nullptr;
        // Filled only when a test called SetPanelEffects(); the parsed config outlives the test,
        // so a change left in it would reach the next one.
        if (m_savedEffects)
            GetProjectConfig("effects.config") = *m_savedEffects;
        CUiTest::TearDown();
        // The shared effects back to their reset values for the next test.
        CMapButtonsPanelHelper::LoadEffects();
    }
    // The host, the promo plug-in (or none), the window and the helper on its panel.
    void Make(CAnsweringPromo* withPromo)
    {
        // A test that needs the config changed has already started the application, and it must
        // not be started twice.
        if (!app)
            Start();
        app->promo = withPromo;
        ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(MakeKey("map_panel")), zj::core::kResultOk);
        window = zj::misc::CRefPtr<ui::CWindow>(new ui::CWindow(MakeKey("map_panel")));
        ASSERT_TRUE(window->IsLayoutLoaded());
        // A plain pointer into the window's tree, valid only as long as window holds that tree.
        panel = window->FindChild(MakeKey("buttons_panel"), true).get();
        ASSERT_NE(panel, nullptr);
        helper = std::make_unique<CMapButtonsPanelHelper>(panel);
    }
    // The process keeps its first parse of effects.config (the host's), so the tests
    // change the parsed value and put it back. Called after Start.
    void SetPanelEffects(const char* json)
    {
        // A missing file is not kept: one is written and read now.
        if (GetProjectConfig("effects.config").GetType() != Value::ValueTypeObject)
            WriteProjectFile("effects.config", "{}");
        Value& effects = GetProjectConfig("effects.config");
        ASSERT_EQ(effects.GetType(), Value::ValueTypeObject);
        // Only the first call saves, so a second call in the same test cannot replace the original
        // with an already changed value.
        if (!m_savedEffects)
            m_savedEffects = effects;
        effects["map_buttons_panel"] = Value::FromJson(json);
    }
    bool HasPromo() const { return panel->FindChild(MakeKey("vtr_promo_button"), true) != nullptr; }

    CAnsweringPromo promo;
    zj::misc::CRefPtr<ui::CWindow> window;
    zj::gui::CBaseWidget* panel = nullptr;
    std::unique_ptr<CMapButtonsPanelHelper> helper;

private:
    std::optional<Value> m_savedEffects;
};

TEST_F(MapButtonsPanelTest, APromoPluginSayingNoRemovesThePromoButton)
{
    promo.show = false;
    Make(&promo);
    EXPECT_FALSE(HasPromo());
}

TEST_F(MapButtonsPanelTest, APromoPluginSayingYesOrNoneKeepsIt)
{
    Make(&promo);
    EXPECT_TRUE(HasPromo());
    // The same application now gets a second window and helper without a plug-in. The layout asset
    // is still loaded from Make(), so the window can be created directly.
    helper.reset();
    window.reset();
    app->promo = nullptr;
    window = zj::misc::CRefPtr<ui::CWindow>(new ui::CWindow(MakeKey("map_panel")));
    panel = window->FindChild(MakeKey("buttons_panel"), true).get();
    helper = std::make_unique<CMapButtonsPanelHelper>(panel);
    EXPECT_TRUE(HasPromo());
}

TEST_F(MapButtonsPanelTest, AnInstantShowPlacesBothAndASecondShowChangesNothing)
{
    Make(nullptr);
    ASSERT_NE(helper->GetButtons(), nullptr);
    ASSERT_NE(helper->GetTail(), nullptr);
    // Before the show the tail is visible and the buttons are hidden; the show swaps the two.
    EXPECT_TRUE(Has(helper->GetButtons(), zj::gui::CBaseWidget::kHidden));
    EXPECT_FALSE(Has(helper->GetTail(), zj::gui::CBaseWidget::kHidden));
    helper->ShowPanel(true);
    EXPECT_FALSE(Has(helper->GetButtons(), zj::gui::CBaseWidget::kHidden));
    EXPECT_EQ(helper->GetButtons()->GetPosition(false).x, 0.0f);
    EXPECT_TRUE(Has(helper->GetTail(), zj::gui::CBaseWidget::kHidden));
    EXPECT_TRUE(Has(helper->GetTail(), zj::gui::CBaseWidget::kDisabled));
    EXPECT_EQ(helper->GetTail()->GetPosition(false).x, 30.0f);
    EXPECT_EQ(helper->GetTail()->GetPosition(false).y, 0.0f);

    helper->ShowPanel(false);
    // Had the second, animated show been accepted, the buttons would have jumped back to x 80 and
    // be sliding now. Time and an update are given so that such a slide would be seen.
    time.Step(100);
    helper->Update();
    EXPECT_EQ(helper->GetButtons()->GetPosition(false).x, 0.0f);
    EXPECT_EQ(helper->GetTail()->GetPosition(false).x, 30.0f);
}

TEST_F(MapButtonsPanelTest, AnAnimatedShowSlidesTheButtonsInOverTheShowTime)
{
    Start();
    // The effects are set before Make() because nothing in this test calls LoadEffects() itself.
    SetPanelEffects(R"({"show_panel": {"delay": 0, "time": 0.5, "transition": "linear", "equation": "ease_in"},
        "hide_tail": {"delay": 0, "time": 0.2, "transition": "linear", "equation": "ease_in"}})");
    Make(nullptr);
    // The tweener takes a game time of 0 for "not started yet".
    time.Step(16);
    helper->ShowPanel(false);
    EXPECT_EQ(helper->GetButtons()->GetPosition(false).x, 80.0f);
    EXPECT_FALSE(Has(helper->GetButtons(), zj::gui::CBaseWidget::kHidden));
    helper->Update();
    // Half of the 500 ms show time on a linear curve takes the buttons from 80 to 40. Computed at
    // 266 ms the value would be about 37.4, outside the tolerance of 0.5, so the check below tells
    // the two steps apart.
    time.Step(250);
    helper->Update();
    // A step places what the previous one computed.
    time.Step(16);
    helper->Update();
    EXPECT_NEAR(helper->GetButtons()->GetPosition(false).x, 40.0f, 0.5f);
    // The tail's 200 ms are already over, so it has reached 30 and been hidden while the buttons
    // are still moving.
    EXPECT_TRUE(Has(helper->GetTail(), zj::gui::CBaseWidget::kHidden));
    EXPECT_EQ(helper->GetTail()->GetPosition(false).x, 30.0f);
    // This makes 566 ms in all, past the end of the slide, and the final position is in place
    // after this one update.
    time.Step(300);
    helper->Update();
    EXPECT_EQ(helper->GetButtons()->GetPosition(false).x, 0.0f);
    EXPECT_EQ(helper->GetButtons()->GetPosition(false).y, 0.0f);
}

// config becomes the map_buttons_panel section; the expected effects list delay, time, transition
// and equation in that order.
struct EffectsCase {
    const char* name;
    const char* config;
    Effect showPanel;
    Effect hideTail;
};

class MapButtonsEffectsTest : public MapButtonsPanelTest, public ::testing::WithParamInterface<EffectsCase> {};

TEST_P(MapButtonsEffectsTest, EffectsAreReadWithTheirFallbacks)
{
    Start();
    SetPanelEffects(GetParam().config);
    // No helper is built in this test, so the effects are loaded by hand after the config has
    // changed.
    CMapButtonsPanelHelper::LoadEffects();
    EXPECT_EQ(CMapButtonsPanelHelper::GetEffect(CMapButtonsPanelHelper::kShowPanel), GetParam().showPanel);
    // None of the cases configures the hide panel effect, so it has its fallback in every one.
    EXPECT_EQ(CMapButtonsPanelHelper::GetEffect(CMapButtonsPanelHelper::kHidePanel), (Effect{0, 0, 0, 2}));
    EXPECT_EQ(CMapButtonsPanelHelper::GetEffect(CMapButtonsPanelHelper::kHideTail), GetParam().hideTail);
}

// Seconds become milliseconds: in "Named" 0.2 and 0.5 give 200 and 500. There are two kinds of
// fallback: an effect that is absent gives {0, 0, 0, 2}, while one that is present with missing or
// unknown names gives transition 7 and equation 0, so an empty hide_tail object is {0, 0, 7, 0}.
// The lambda turns each case's name into the test's name, so names must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Configs, MapButtonsEffectsTest,
    ::testing::Values(EffectsCase{"Missing", "null", {0, 0, 0, 2}, {0, 0, 0, 2}},
        EffectsCase{"NotAnObject", "5", {0, 0, 0, 2}, {0, 0, 0, 2}},
        EffectsCase{"Empty", "{}", {0, 0, 0, 2}, {0, 0, 0, 2}},
        EffectsCase{"Named",
            R"({"show_panel": {"delay": 0.2, "time": 0.5, "transition": "quad", "equation": "ease_out"}})",
            {200, 500, 4, 1}, {0, 0, 0, 2}},
        EffectsCase{"UnknownNames",
            R"({"show_panel": {"time": 1, "transition": "nonsense", "equation": "up"}, "hide_tail": {}})",
            {0, 1000, 7, 0}, {0, 0, 7, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace game
