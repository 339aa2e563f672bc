/*
 * Tests the sliding panels of buttons at the bottom of the level and the single buttons in them:
 * layout, slide, presses, and what a button shows for its price, count, lock and discount. The
 * fixture serves a small shop dictionary and templates of fixed sizes, so positions and prices can
 * be worked out by hand. Panels hang on a recording parent of 800 x 600, which shows which events
 * leave them. The slides run only when the clock moves and the panel is updated, in that order.
 * Their timing is read from shared effects, which a test may change and the fixture puts back.
 */
#include "FarmTestSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/graphics/Texture.h"
#include "engine/res/ResourceManager.h"
#include "game/app/Easing.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "game/app/GameAccessors.h"
#include "game/level/BottomButtonsPanel.h"
#include "game/profile/ClientShop.h"
#include "game/ui/Button.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/WidgetPath.h"
#include "game/ui/tests/WidgetRegistryGuard.h"

namespace game {
namespace {

using zj::res::MakeKey;

// The panels' templates and the button's: a 90 x 60 button with its price, count, unlock
// text and discount parts, each placed absolutely so that only the button takes room.
const char kGameGui[] = "<GUI>"
    "<widget id='bottom_buttons_panel_template' abs_pos='true'><widget id='content' height='60'>"
    "<image id='back' abs_pos='true' height='60'/></widget></widget>"
    "<widget id='wide_bottom_buttons_panel_template'><widget id='content' height='80'/></widget>"
    "<widget id='game_bottom_button_template' width='90' height='60'>"
    "<button id='button' width='90' height='60'><properties disabled='disabled_pic'/>"
    "<image id='icon' abs_pos='true'/><image id='coin' abs_pos='true'/></button>"
    "<label id='cost' abs_pos='true'/><label id='count' abs_pos='true'/><widget id='lock' abs_pos='true'/>"
    "<label id='will_be_available' text='Level %d, Level %d' abs_pos='true'/>"
    "<widget id='discount' abs_pos='true'><label id='discount_value'/></widget>"
    "<label id='discount_cost' abs_pos='true'/><image id='cost_stroke' abs_pos='true'/></widget></GUI>";

// Panel and FourAnimals build panels on the parent, After drives their slide, and Part, Shown,
// Text and ButtonDisabled read a button's parts by name.
class BottomButtonsPanelTest : public test::CFarmTest {
protected:
    void SetUp() override
    {
        CFarmTest::SetUp();
        AddGuiAsset("game", kGameGui);
        // The pictures that the configuration and the template name and that the tests look for by
        // their id.
        for (const char* id : {"disabled_pic", "icon_chick", "booster_icon", "cat_icon", "coin_pic"})
            AddImage(id, 4, 4, [](int, int) { return 0xFF808080u; });
        // Product 3 has no icon on purpose: it is used only for the locked button, whose test
        // looks at the text and the background.
        WriteProjectFile("products.config", R"({"list": [{"id": 1, "icon": "icon_chick"}, {"id": 3}]})");
        WriteProjectFile("pets.config", R"({"list": [{"id": 5, "icon": "cat_icon"}, {"id": 6, "icon": "dog_icon"}]})");
        Start(800, 600);
        ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(MakeKey("game")), zj::core::kResultOk);
        // The prices the tests count with: 50 for animal 1, 40 for booster 2 and 30 for the
        // booster pet. Animal 3 has the unlock level 7.
        ServeDictionaries(R"({"products": [{"id": 1, "price_buy": 50}],
            "shops": {"pets": [{"id": 3, "level": 1, "allow_level": 7}], "accelerators": [{"id": 2, "price": 40}],
                      "animals": [{"id": 2, "price": 30}]}})");
        // The parent's size decides where a panel sits, so it is set before any panel is added.
        parent = zj::misc::CRefPtr<ui::test::CRecordingParent>(new ui::test::CRecordingParent);
        parent->SetSize(800, 600);
        // The tweens take a clock of 0 for one that has not started yet.
        Frame(1000);
    }
    // The effects are shared by all panels in the process, so a test's own timing would carry over
    // to the next test. The parent goes before the base is torn down, and with it the panels it
    // holds.
    void TearDown() override
    {
        GetBottomPanelEffects() = savedEffects;
        parent = nullptr;
        CFarmTest::TearDown();
    }

    // The attributes are added to the node after the usual ones. The returned reference outlives
    // the local pointer because the parent holds the panel, so it is good until the parent is
    // released.
    CBottomButtonsPanel& Panel(const std::string& attributes = "")
    {
        zj::misc::CRefPtr<CBottomButtonsPanel> panel(new CNormalBottomButtonsPanel(zj::res::EmptyKey(), 0, 0));
        const zj::gui::test::CLayout layout("<bottom_buttons_panel id='pets' padding_front='10' "
                                            "padding_back='30' cost_icon='coin_pic' " + attributes + "/>");
        // The panel is made with an empty key and gets its id "pets" from the node, which the
        // search by path at the end relies on.
        panel->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        parent->AddChild(panel);
        return *panel;
    }
    // Four buttons of 90 and the paddings of 10 and 30 make 4 x 90 + 40 = 400, the width that the
    // slide tests count with.
    CBottomButtonsPanel& FourAnimals(const std::string& attributes = "")
    {
        CBottomButtonsPanel& panel = Panel(attributes);
        panel.SetAnimalButtons({{1, true}, {1, true}, {1, true}, {1, true}});
        return panel;
    }
    // The content's x after the clock moves on by ms and the panel updates.
    float After(CBottomButtonsPanel& panel, uint32_t ms)
    {
        Frame(ms);
        panel.Update();
        return panel.GetContent()->GetPosition(false).x;
    }
    // Goes through the profile answer as the server would give it, so the count lands where
    // RefreshFromShop reads it.
    void OwnBooster(int count)
    {
        GetShopClient()->ProcessResponse(profile::CClientShop::kProfileCommand, Value(),
            Value::FromJson(R"({"purchased_items": {"accelerators": [{"dict_id": 2, "count": )" +
                std::to_string(count) + "}]}}"));
    }

    // The path search returns all matches and the first is taken; null stands for a part that is
    // not there.
    static zj::gui::CBaseWidget* Part(CBottomButton& button, const std::string& name)
    {
        const std::vector<zj::gui::CBaseWidget*> found = FindWidgetsByPath("/" + name, &button);
        return found.empty() ? nullptr : found.front();
    }
    // Bit 1 of the flags marks a hidden widget. A part that is missing also reads as not shown.
    static bool Shown(CBottomButton& button, const std::string& name)
    {
        zj::gui::CBaseWidget* part = Part(button, name);
        return part != nullptr && (part->GetFlags() & 1u) == 0;
    }
    static std::string Text(CBottomButton& button, const std::string& name)
    {
        auto* label = dynamic_cast<ui::CLabel*>(Part(button, name));
        return label != nullptr ? zj::core::WideToUtf8(label->GetText()) : "<none>";
    }
    // Bit 2 of the flags marks a disabled widget. It is read from the inner button, not from the
    // widget around it.
    static bool ButtonDisabled(CBottomButton& button) { return (Part(button, "button")->GetFlags() & 2u) != 0; }
    zj::misc::CRefPtr<CBottomButton> Button()
    {
        return zj::misc::CRefPtr<CBottomButton>(new CBottomButton);
    }

    ui::test::CWidgetRegistryGuard registry;
    zj::misc::CRefPtr<ui::test::CRecordingParent> parent;
    // Taken when the fixture is constructed, before SetUp and the test body can change the
    // effects.
    const BottomPanelEffects savedEffects = GetBottomPanelEffects();
};

TEST_F(BottomButtonsPanelTest, ARightAlignedPanelSitsInTheCornerWithItsContentOutside)
{
    CBottomButtonsPanel& panel = FourAnimals();
    EXPECT_TRUE(panel.IsRightAligned());
    // For a panel on the right the front padding of 10 is the left inset and the back padding of
    // 30 the right one, next to the screen's edge.
    const auto box = panel.GetContent()->GetLayoutBox();
    const zj::gui::CBaseWidget::CInsets insets = box->GetBoxInsets();
    EXPECT_EQ(std::vector<float>({insets.left, insets.right, insets.top, insets.bottom}),
        std::vector<float>({10, 30, 0, 0}));
    EXPECT_EQ(box->GetPack(), zj::gui::CBaseWidget::CLayoutBox::kPackEnd);
    EXPECT_EQ(panel.GetWidth(), 400.0f);
    EXPECT_EQ(panel.GetContent()->GetSize().x, 400.0f);
    EXPECT_EQ(FindImages("content/back", &panel).at(0)->GetSize().x, 400.0f);
    EXPECT_EQ(panel.GetSize().x, 400.0f);
    // 800 - 400 across and 600 - 60 down put the panel in the lower right corner. Its content
    // starts at 400 inside the panel, one full width to the right, which is beyond the parent's
    // edge.
    EXPECT_EQ(panel.GetPosition(false).x, 400.0f);
    EXPECT_EQ(panel.GetPosition(false).y, 540.0f);
    EXPECT_EQ(panel.GetContent()->GetPosition(false).x, 400.0f);
    EXPECT_FALSE(panel.IsOpen());
    EXPECT_TRUE(panel.IsClosable());
    // Every button's coin shows the cost icon.
    for (CBottomButton* button : panel.GetButtons())
        EXPECT_EQ(zj::res::KeyText(FindImages("button/coin", button).at(0)->GetImage().GetTexture()->GetId()), "coin_pic");
}

TEST_F(BottomButtonsPanelTest, ALeftAlignedPanelSlidesOutToTheLeft)
{
    // The insets change sides, so that the back padding of 30 lies at the left edge. The closed
    // point is minus the width, as the content leaves to the left.
    CBottomButtonsPanel& panel = FourAnimals("panel_align='left'");
    EXPECT_FALSE(panel.IsRightAligned());
    const zj::gui::CBaseWidget::CInsets insets = panel.GetContent()->GetLayoutBox()->GetBoxInsets();
    EXPECT_EQ(std::vector<float>({insets.left, insets.right, insets.top, insets.bottom}),
        std::vector<float>({30, 10, 0, 0}));
    EXPECT_EQ(panel.GetClosedPoint().x, -400.0f);
    EXPECT_EQ(panel.GetClosedPoint().y, 0.0f);
    EXPECT_EQ(panel.GetPosition(false).x, 0.0f);
    EXPECT_EQ(panel.GetContent()->GetPosition(false).x, -400.0f);
}

TEST_F(BottomButtonsPanelTest, OpenSlidesInWithTheDefaultQuadEaseOut)
{
    CBottomButtonsPanel& panel = FourAnimals();
    panel.Open();
    EXPECT_TRUE(panel.IsOpen());
    // The first update only starts the slide's clock, so the content has not moved yet.
    EXPECT_EQ(After(panel, 0), 400.0f);
    // Half of the 200 ms: ease out leaves 400 x (1 - 0.5)^2 = 100 of the way. The update after it
    // reaches 0, and a further one must stay there.
    EXPECT_FLOAT_EQ(After(panel, 100), 100.0f);
    EXPECT_FLOAT_EQ(After(panel, 100), 0.0f);
    EXPECT_FLOAT_EQ(After(panel, 100), 0.0f);
}

TEST_F(BottomButtonsPanelTest, AClosedSlideTakesTheShareOfTheTimeForTheWayLeft)
{
    BottomPanelEffects& effects = GetBottomPanelEffects();
    // No delay and 200 ms, linear, so the way covered is in proportion to the time and the share
    // can be read off directly.
    effects.show = {0, 200, fx::tween::kEasingLinear, fx::tween::kEaseIn};
    effects.hide = effects.show;
    CBottomButtonsPanel& panel = FourAnimals();
    panel.Open();
    After(panel, 0);
    EXPECT_FLOAT_EQ(After(panel, 100), 200.0f);
    // Closed halfway, at 200 of 400. The way left is half of the whole and takes half of the time,
    // 100 ms: 300 after 50 ms and 400 after 100.
    panel.Close();
    EXPECT_FALSE(panel.IsOpen());
    // The closing slide starts from where the content is, without a jump, and its first update
    // moves nothing.
    EXPECT_FLOAT_EQ(After(panel, 0), 200.0f);
    EXPECT_FLOAT_EQ(After(panel, 50), 300.0f);
    EXPECT_FLOAT_EQ(After(panel, 50), 400.0f);
    EXPECT_FLOAT_EQ(After(panel, 50), 400.0f);
}

TEST_F(BottomButtonsPanelTest, RepeatedOpensAndClosesStartNoSecondSlide)
{
    CBottomButtonsPanel& panel = FourAnimals();
    panel.Open();
    After(panel, 0);
    // A quarter of the time: 400 x (1 - 0.25)^2 = 225.
    EXPECT_FLOAT_EQ(After(panel, 50), 225.0f);
    // A new slide would wait a frame from 225; the first one goes on.
    panel.Open();
    EXPECT_FLOAT_EQ(After(panel, 50), 100.0f);
    EXPECT_FLOAT_EQ(After(panel, 100), 0.0f);
    panel.Close();
    After(panel, 0);
    // Quad ease in from 0: 400 x 0.25 after half the time.
    EXPECT_FLOAT_EQ(After(panel, 100), 100.0f);
    // The second Close comes in the middle of the closing slide. Had it begun a new one, the next
    // 100 ms would not end at 400.
    panel.Close();
    EXPECT_FLOAT_EQ(After(panel, 100), 400.0f);
}

TEST_F(BottomButtonsPanelTest, AContentOfNoWidthOpensAtOnce)
{
    // No buttons and empty paddings leave nothing to slide.
    CBottomButtonsPanel& panel = Panel("padding_front='' padding_back=''");
    panel.Layout();
    // Checked first, because the lines below would prove nothing for a content with a width.
    ASSERT_EQ(panel.GetWidth(), 0.0f);
    panel.Open();
    EXPECT_TRUE(panel.IsOpen());
    // The closed and the open point are the same here, so the content is in place without any
    // update, and a later update must not move it.
    EXPECT_EQ(panel.GetContent()->GetPosition(false).x, 0.0f);
    EXPECT_EQ(panel.GetContent()->GetPosition(false).y, 0.0f);
    EXPECT_EQ(After(panel, 100), 0.0f);
}

TEST_F(BottomButtonsPanelTest, AButtonsPressReachesTheCallbackAndStopsAtThePanel)
{
    CBottomButtonsPanel& panel = FourAnimals();
    std::vector<const CBottomButton*> pressed;
    panel.SetPressCallback([&](const CBottomButton* button) { pressed.push_back(button); });
    // Pressed through the inner button, as a touch would do it, so the event climbs from there to
    // the panel button and on to the panel.
    FindButtons("button", panel.GetButtons()[2]).at(0)->OnPressed();
    EXPECT_EQ(pressed, std::vector<const CBottomButton*>{panel.GetButtons()[2]});
    // The panel turns the press into the callback and does not pass the event on to its own
    // parent.
    EXPECT_TRUE(parent->events.empty());
    panel.SetClosable(false);
    EXPECT_FALSE(panel.IsClosable());
}

TEST_F(BottomButtonsPanelTest, EffectsReadFromTheConfigurationInSecondsAndByName)
{
    // The times are in seconds in the configuration and in milliseconds in the effects: 0.05
    // becomes 50 and 0.3 becomes 300. The 5 for "hide" is no object, so that effect keeps its
    // defaults.
    const BottomPanelEffects effects = ReadBottomPanelEffects(Value::FromJson(
        R"({"show": {"delay": 0.05, "time": 0.3, "transition": "linear", "equation": "ease_in"}, "hide": 5})"));
    EXPECT_FLOAT_EQ(effects.show.delay, 50.0f);
    EXPECT_FLOAT_EQ(effects.show.time, 300.0f);
    EXPECT_EQ(effects.show.easing, 0);
    EXPECT_EQ(effects.show.mode, 0);
    EXPECT_FLOAT_EQ(effects.hide.delay, 0.0f);
    EXPECT_FLOAT_EQ(effects.hide.time, 200.0f);
    // The defaults of hiding: 200 ms with easing 4 in mode 0, which is ease in. Showing differs by
    // its mode 1, ease out, as the empty configuration below confirms.
    EXPECT_EQ(effects.hide.easing, 4);
    EXPECT_EQ(effects.hide.mode, 0);
    // Missing members of a given effect read as 0, names too.
    const BottomPanelEffects bare = ReadBottomPanelEffects(Value::FromJson(R"({"show": {"equation": "ease_out"}})"));
    EXPECT_EQ(std::vector<float>({bare.show.delay, bare.show.time, float(bare.show.easing), float(bare.show.mode)}),
        std::vector<float>({0, 0, 0, 1}));
    const BottomPanelEffects none = ReadBottomPanelEffects(Value());
    EXPECT_EQ(none.show.mode, 1);
    EXPECT_FLOAT_EQ(none.show.time, 200.0f);
}

TEST_F(BottomButtonsPanelTest, AnAnimalShowsItsPriceHalfTransparentWhileTheMoneyIsShort)
{
    const zj::misc::CRefPtr<CBottomButton> button = Button();
    EXPECT_FALSE(Shown(*button, "count"));
    button->SetAnimal(1, true);
    EXPECT_EQ(button->GetKind(), CBottomButton::kAnimal);
    EXPECT_EQ(button->GetAnimalId(), 1);
    // The second case is the border: money equal to the price of 50 is enough and the icon is
    // opaque, while 40 leaves it at half, 127.
    const struct {
        int money;
        int alpha;
    } cases[] = {{40, 127}, {50, 255}};
    for (const auto& c : cases) {
        button->SetMoney(c.money);
        EXPECT_EQ(Text(*button, "cost"), "50");
        EXPECT_TRUE(Shown(*button, "coin"));
        EXPECT_FALSE(Shown(*button, "count"));
        EXPECT_FALSE(Shown(*button, "will_be_available"));
        EXPECT_EQ(button->GetIcon()->GetColor().a, c.alpha) << c.money;
    }
    EXPECT_EQ(zj::res::KeyText(button->GetIcon()->GetImage().GetTexture()->GetId()), "icon_chick");
}

TEST_F(BottomButtonsPanelTest, AnAnimalNotYetAvailableShowsItsUnlockLevel)
{
    const zj::misc::CRefPtr<CBottomButton> button = Button();
    // The false marks the animal as not available. The 7 in the text is the allow_level of the
    // shop's record with id 3.
    button->SetAnimal(3, false);
    // Only the first "%d" is replaced: the text is no format.
    EXPECT_EQ(Text(*button, "will_be_available"), "Level 7, Level %d");
    EXPECT_TRUE(Shown(*button, "will_be_available"));
    for (const char* part : {"cost", "coin", "count"})
        EXPECT_FALSE(Shown(*button, part)) << part;
    EXPECT_TRUE(ButtonDisabled(*button));
    // The picture named by the button's "disabled" property has to be in use, not just the
    // disabled flag set.
    const ui::CImage* background = dynamic_cast<ui::CWidget*>(Part(*button, "button"))->GetBackground();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(zj::res::KeyText(background->GetImage().GetTexture()->GetId()), "disabled_pic");
}

TEST_F(BottomButtonsPanelTest, AnOwnedBoosterShowsItsCountAndNoPrice)
{
    // The count must be in the profile before the button is refreshed from the shop.
    OwnBooster(3);
    const zj::misc::CRefPtr<CBottomButton> button = Button();
    button->SetBooster(2, nullptr);
    button->RefreshFromShop();
    EXPECT_EQ(Text(*button, "count"), "3");
    EXPECT_TRUE(Shown(*button, "count"));
    EXPECT_FALSE(Shown(*button, "cost"));
    EXPECT_FALSE(Shown(*button, "coin"));
    // Adds to the count shown, 3 + 2 = 5, with no new answer from the shop.
    button->AddCount(2);
    EXPECT_EQ(Text(*button, "count"), "5");
    EXPECT_EQ(zj::res::KeyText(button->GetIcon()->GetImage().GetTexture()->GetId()), "booster_icon");
}

TEST_F(BottomButtonsPanelTest, ADiscountedBoosterShowsTheStrokedAndTheCutPrice)
{
    // The price of 40 is cut by the fraction and what is left after the point is dropped: 40 x 0.8
    // = 32, 40 x 0.75 = 30, and 40 x 0.47 = 18.8 shows as 18, not 19.
    const struct {
        float fraction;
        const char* percent;
        const char* cut;
    } cases[] = {{0.2f, "-20%", "32"}, {0.25f, "-25%", "30"}, {0.53f, "-53%", "18"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        // The discount names its kind and id, and both match the button's booster 2. A discount
        // for another booster is covered by the booster pets' test.
        const LevelDiscount discount{LevelDiscount::kBooster, 2, c.fraction};
        const zj::misc::CRefPtr<CBottomButton> button = Button();
        button->SetBooster(2, &discount);
        button->RefreshFromShop();
        EXPECT_TRUE(button->IsDiscounted());
        EXPECT_EQ(Text(*button, "cost"), "40");
        EXPECT_EQ(Text(*button, "discount_value"), c.percent);
        EXPECT_EQ(Text(*button, "discount_cost"), c.cut);
        for (const char* part : {"cost", "coin", "cost_stroke", "discount", "discount_cost"})
            EXPECT_TRUE(Shown(*button, part)) << part;
        EXPECT_FALSE(Shown(*button, "count"));
    }
}

TEST_F(BottomButtonsPanelTest, BoosterPetsAreFoundByTheirBoosterPetIdAndPricedWithoutADiscount)
{
    CBottomButtonsPanel& panel = Panel();
    // The discount is for another booster: nothing is cut.
    const LevelDiscount discount{LevelDiscount::kBooster, 1, 0.5f};
    // One button of each sort: {2, 5} gives a booster pet, {1, 2} the booster 2, and {0, 0} a
    // button of no kind, which is disabled and shows no price or count.
    panel.SetBoosterPetButtons({{2, 5}, {1, 2}, {0, 0}}, &discount);
    panel.RefreshFromShop();
    CBottomButton& cat = *panel.GetButtons()[0];
    EXPECT_EQ(cat.GetKind(), CBottomButton::kBoosterPet);
    EXPECT_FALSE(cat.IsDiscounted());
    EXPECT_EQ(Text(cat, "cost"), "30");
    for (const char* part : {"cost_stroke", "discount", "discount_cost"})
        EXPECT_FALSE(Shown(cat, part)) << part;
    // The pet is found by 2, the id of the shop's animals record that gives its price of 30, and
    // not by the 5 of the pair.
    EXPECT_EQ(panel.FindPetButton(2), &cat);
    EXPECT_EQ(panel.FindPetButton(3), nullptr);
    EXPECT_EQ(panel.FindBoosterButton(2), panel.GetButtons()[1]);
    // Pets and boosters are searched apart from each other, so the pet's 5 is not found among the
    // boosters.
    EXPECT_EQ(panel.FindBoosterButton(5), nullptr);
    CBottomButton& empty = *panel.GetButtons()[2];
    EXPECT_EQ(empty.GetKind(), CBottomButton::kNone);
    EXPECT_TRUE(ButtonDisabled(empty));
    for (const char* part : {"cost", "coin", "count"})
        EXPECT_FALSE(Shown(empty, part)) << part;
    // Three buttons of 90 and the paddings.
    EXPECT_EQ(panel.GetWidth(), 310.0f);
}

TEST_F(BottomButtonsPanelTest, NormalPanelsAreFoundOnceEach)
{
    CBottomButtonsPanel& normal = Panel();
    // The wide panel has the same id, so the path matches both and only the type keeps it out of
    // the result.
    zj::misc::CRefPtr<CWideBottomButtonsPanel> wide(new CWideBottomButtonsPanel(MakeKey("pets"), 0, 0));
    parent->AddChild(wide);
    EXPECT_EQ(FindNormalBottomButtonsPanels("//pets", parent.get()),
        std::vector<CNormalBottomButtonsPanel*>{static_cast<CNormalBottomButtonsPanel*>(&normal)});
}

} // namespace
} // namespace game
