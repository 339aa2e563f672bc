// The quick-buy confirmation: its amount, its booster, pet and icon forms, the building
// upgrade form over the real shop section, and its buttons once queued and shown.
#include "BriefingTestSupport.h"

#include "engine/res/KeyStringValue.h"
#include "game/app/GameHooks.h"
#include "game/profile/ShopRecords.h"
#include "game/ui/Image.h"
#include "game/ui/QuickBuyPopup.h"
#include "game/ui/WidgetPath.h"
#include "game/ui/tests/DialogTestSupport.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using test::IsHiddenWidget;
using test::Part;
using test::PictureOfPart;
using test::TextOf;
using ui::test::PictureOf;
using Strings = std::vector<std::string>;
using PopupPtr = zj::misc::CRefPtr<CConfirmQuickBuyPopup>;

// A building type picks its section: 103 reads the outbuildings with id 2, 100 the transports with
// id 1 and 3 the productions with id 3. Transport level 2 has crystals but no count, which the
// purchase test uses.
const char* const kShop = R"({"shops": {
    "productions": [{"id": 3, "level": 1, "input": [1], "count": 4, "output": 7}],
    "outbuildings": [{"id": 2, "level": 1, "count": 3}, {"id": 2, "level": 2, "count": 5},
                     {"id": 2, "level": 3, "count": 7}],
    "transports": [{"id": 1, "level": 1, "count": 2, "crystals": 12}, {"id": 1, "level": 2, "crystals": 25}],
    "accelerators": [{"id": 2, "price": 8}]},
  "products": [{"id": 7, "price_buy": 4}]})";

// The count label's text, or "hidden".
std::string Count(CConfirmQuickBuyPopup& popup)
{
    zj::gui::CBaseWidget* count = Part(popup, "count");
    // Visibility is asked first: a hidden label can still hold text, which must not pass for a
    // shown count.
    return IsHiddenWidget(count) ? "hidden" : TextOf(count);
}

class QuickBuyPopupTest : public test::CBriefingTest {
protected:
    void SetUp() override
    {
        CBriefingTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so its failure is checked
        // here before the shop is read.
        ASSERT_FALSE(HasFatalFailure());
        ReadShop(kShop);
        // Records each call as text, with the levels of the records run together: records 1 to 3
        // asked for level 2 give makeUpgradeBullets(2, 123, 0). The returned widget lets a test
        // check where the popup puts it. The lambda holds this, so it must not be called once the
        // fixture is gone.
        GetGameHooks().makeUpgradeBullets = [this](int32_t level,
                                                const std::vector<std::unique_ptr<profile::UpgradeLevel>>& levels,
                                                int32_t extra) {
            std::string records;
            for (const auto& record : levels)
                records += std::to_string(record->level);
            hookCalls.push_back("makeUpgradeBullets(" + std::to_string(level) + ", " + records + ", " +
                std::to_string(extra) + ")");
            return new ui::CWidget(zj::res::MakeKey("made_bullets"), 0, 0);
        };
    }
    static PopupPtr Popup() { return PopupPtr(new CConfirmQuickBuyPopup("confirm_quick_buy_popup")); }
};

TEST_F(QuickBuyPopupTest, TheAmountShowsThePriceAndACountOtherThanZero)
{
    PopupPtr popup = Popup();
    popup->SetAmount(0, 30);
    EXPECT_EQ(Count(*popup), "hidden");
    EXPECT_EQ(TextOf(Part(*popup, "amount")), "30");
    popup->SetAmount(3, 30);
    EXPECT_EQ(Count(*popup), "x3");
    // A second count must start from the label's template again: put into the last text, x3, the 7
    // would find no placeholder.
    popup->SetAmount(7, 1234);
    EXPECT_EQ(Count(*popup), "x7") << "the template, not the last text";
}

TEST_F(QuickBuyPopupTest, TheItemFormsSetTheirKindAndIcon)
{
    // The setup lambdas capture nothing, so they fit plain function pointers. An icon offer has no
    // item, hence its id 0.
    const struct {
        const char* name;
        void (*setup)(CConfirmQuickBuyPopup&);
        int32_t kind;
        int32_t itemId;
        const char* icon;
    } cases[] = {
        {"booster", [](CConfirmQuickBuyPopup& p) { p.SetupBooster(2); }, CConfirmQuickBuyPopup::kBooster, 2,
            "booster_2_icon"},
        {"pet", [](CConfirmQuickBuyPopup& p) { p.SetupPet(5); }, CConfirmQuickBuyPopup::kPet, 5, "pet_5_icon"},
        {"icon", [](CConfirmQuickBuyPopup& p) { p.SetupIcon("star"); }, CConfirmQuickBuyPopup::kIcon, 0, "star"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PopupPtr popup = Popup();
        EXPECT_EQ(popup->GetKind(), CConfirmQuickBuyPopup::kNone);
        c.setup(*popup);
        EXPECT_EQ(popup->GetKind(), c.kind);
        EXPECT_EQ(popup->GetItemId(), c.itemId);
        EXPECT_EQ(PictureOfPart(*popup, "icon"), c.icon);
    }
}

TEST_F(QuickBuyPopupTest, TheUpgradeFormShowsTheBuildingsLevel)
{
    // A level with no record, such as 4 or 0 for the well, hides the count and falls back to the
    // px icon, but the name and the product icon stay, since they depend on the building alone.
    // The unknown type has no records at all, which leaves the list between the commas empty.
    const struct {
        const char* name;
        int32_t type;
        int32_t level;
        int32_t extra;
        const char* text;
        const char* icon;
        const char* productIcon;
        const char* count;
        const char* bullets;
    } cases[] = {
        {"well", 103, 2, 0, "Buy Well", "well_2", "bucket_icon", "x5", "makeUpgradeBullets(2, 123, 0)"},
        {"car", 100, 1, 1, "Buy Car", "car_1", "box_icon", "x2", "makeUpgradeBullets(1, 12, 1)"},
        {"house", 3, 1, 0, "Buy Dairy", "dairy_1", "milk_icon", "x4", "makeUpgradeBullets(1, 1, 0)"},
        {"unknown building", 200, 1, 0, "Buy ", "px", "", "hidden", "makeUpgradeBullets(1, , 0)"},
        {"a level past the icons", 103, 4, 0, "Buy Well", "px", "bucket_icon", "hidden",
            "makeUpgradeBullets(4, 123, 0)"},
        {"level 0", 103, 0, 0, "Buy Well", "px", "bucket_icon", "hidden", "makeUpgradeBullets(0, 123, 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The calls gather over the cases, and each case must show exactly one.
        hookCalls.clear();
        PopupPtr popup = Popup();
        popup->SetupUpgrade(c.type, c.level, c.extra);
        EXPECT_EQ(popup->GetKind(), CConfirmQuickBuyPopup::kUpgrade);
        EXPECT_EQ(TextOf(Part(*popup, "text")), c.text);
        EXPECT_EQ(PictureOfPart(*popup, "icon"), c.icon);
        EXPECT_EQ(PictureOfPart(*popup, "product_icon"), c.productIcon);
        EXPECT_EQ(Count(*popup), c.count);
        EXPECT_EQ(hookCalls, Strings{c.bullets});
        EXPECT_EQ(FindWidgetsByPath("/bullets/made_bullets", popup.get()).size(), 1u);
    }
}

TEST_F(QuickBuyPopupTest, WithoutABulletsEntryTheUpgradeFormStillShows)
{
    // An empty entry has to be skipped. The count comes from the shop and not from the hook, so it
    // still shows.
    GetGameHooks().makeUpgradeBullets = nullptr;
    PopupPtr popup = Popup();
    popup->SetupUpgrade(103, 2, 0);
    EXPECT_EQ(Count(*popup), "x5");
    EXPECT_TRUE(FindWidgetsByPath("/bullets/*", popup.get()).empty());
}

TEST_F(QuickBuyPopupTest, TheUpgradePurchaseShowsTheLevelsCrystals)
{
    PopupPtr popup = Popup();
    popup->SetupUpgradePurchase(100, 2);
    EXPECT_EQ(TextOf(Part(*popup, "amount")), "25");
    EXPECT_EQ(Count(*popup), "hidden");
    EXPECT_EQ(PictureOfPart(*popup, "icon"), "car_2");
}

class QuickBuyButtonsTest : public QuickBuyPopupTest {
protected:
    // A booster offer queued and shown by one frame.
    CConfirmQuickBuyPopup* Shown(std::function<void()> onBuy)
    {
        CConfirmQuickBuyPopup* popup = ShowQuickBuyBooster(nullptr, 2, 3, 30, std::move(onBuy));
        // ASSERT cannot be used in a function that returns a value, so each test checks the
        // returned pointer itself.
        EXPECT_NE(popup, nullptr);
        // The offer waits in a queue; this frame makes it the root modal.
        RunFrame();
        EXPECT_EQ(RootModal(), popup);
        return popup;
    }
};

TEST_F(QuickBuyButtonsTest, BuyPurchasesThenClosesAndCancelOnlyCloses)
{
    int bought = 0;
    CConfirmQuickBuyPopup* popup = Shown([&bought] { ++bought; });
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetKind(), CConfirmQuickBuyPopup::kBooster);
    EXPECT_EQ(Count(*popup), "x3");
    EXPECT_EQ(TextOf(Part(*popup, "amount")), "30");
    Press(*popup, "buy");
    // The purchase runs within the press itself, not once the popup has finished closing.
    EXPECT_EQ(bought, 1);
    EXPECT_TRUE(popup->IsClosing());
    // Closing takes frames, and the first popup has to be gone before the second offer can become
    // the root modal; 60 is only a bound.
    for (int frame = 0; frame < 60 && RootModal(); ++frame)
        RunFrame();
    EXPECT_EQ(RootModal(), nullptr);

    popup = Shown([&bought] { ++bought; });
    ASSERT_NE(popup, nullptr);
    Press(*popup, "cancel");
    EXPECT_TRUE(popup->IsClosing());
    EXPECT_EQ(bought, 1);
}

TEST_F(QuickBuyButtonsTest, BuyWithoutAPurchaseOnlyCloses)
{
    CConfirmQuickBuyPopup* popup = Shown(nullptr);
    ASSERT_NE(popup, nullptr);
    // Calling an empty std::function would throw std::bad_function_call, so the button has to
    // check for a purchase first.
    EXPECT_NO_THROW(Press(*popup, "buy"));
    EXPECT_TRUE(popup->IsClosing());
}

TEST_F(QuickBuyButtonsTest, APurchaseThatDropsThePopupDoesNotFreeItUnderTheCall)
{
    // The purchase takes the popup off the root from inside the popup's own button handler, so
    // something must hold a reference until the handler returns.
    CConfirmQuickBuyPopup* popup = Shown([this] { root->CloseModal(); });
    ASSERT_NE(popup, nullptr);
    // Under the address sanitizer a popup freed by the purchase fails here.
    Press(*popup, "buy");
    // Only the root is asked from here on, as the popup may be gone.
    EXPECT_EQ(RootModal(), nullptr);
}

TEST_F(QuickBuyButtonsTest, ThePetOfferIsQueuedToo)
{
    CConfirmQuickBuyPopup* popup = ShowQuickBuyPet(nullptr, 5, 0, 12, [] {});
    ASSERT_NE(popup, nullptr);
    RunFrame();
    EXPECT_EQ(RootModal(), popup);
    EXPECT_EQ(popup->GetKind(), CConfirmQuickBuyPopup::kPet);
    EXPECT_EQ(Count(*popup), "hidden");
    EXPECT_EQ(TextOf(Part(*popup, "amount")), "12");
}

} // namespace
} // namespace game
