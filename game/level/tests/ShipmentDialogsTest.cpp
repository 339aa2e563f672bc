/*
 * Runs the car and airplane shipment dialogs inside a test scene and checks their columns, labels,
 * events and results. The fixture serves a small GUI, product and transport configs and shop
 * records, opens mission 4, and then each test opens a dialog through Car or Airplane. Taps call
 * the box buttons directly, and the columns are read back as short strings such as "10:4 open
 * locked". Tutorial events gather in one list and shipment results in another, so a test can count
 * both. Expected numbers follow from the prices, capacities and slot counts served in SetUp.
 */
#include "GameSceneFixture.h"

#include "engine/core/TextConversion.h"
#include "game/app/GameAccessors.h"
#include "game/level/ShipmentContainers.h"
#include "game/profile/ClientInfo.h"
#include "game/ui/Button.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/ShipmentDialogs.h"
#include "game/ui/WidgetPath.h"
#include "game/ui/tests/WidgetRegistryGuard.h"

namespace game {
namespace {

// Four boxes of a column, named for the column's path.
std::string Boxes(const char* type, const char* id, const char* kind)
{
    std::string xml;
    // The boxes share one id on purpose, so a column is found by a path that matches all of them,
    // and a test tells them apart only by index.
    for (int i = 0; i < 4; ++i)
        xml += std::string("<") + type + " id='" + id + "' kind='" + kind + "' back='back_pic'/>";
    return xml;
}

// The button element is left open here: the crate template adds its progress bar and count label
// inside it, and each template closes it. This string has to be defined before the GUI text, whose
// initializer reads it.
const std::string kBoxParts = "<image id='back'/><widget id='lock'/><button id='button' width='20' height='20'>"
                              "<widget id='icon_holder'><image id='icon'/></widget><image id='coin'/>"
                              "<label id='cost'/>";

// The dialog, its four slot layouts, the crystal box and the two box templates.
const std::string kShipmentGui = "<GUI><window id='shipment_dialog' width='600' height='400'>"
    "<properties coins_icon='coin_pic' crystal_icon='crystal_pic'/>"
    "<label id='transport_label'/><label id='warehouse_label'/><label id='send_label'/>"
    "<widget id='storage' width='100' height='100'/>"
    "<widget id='transport'><widget id='container' width='100' height='100'/></widget>"
    "<widget id='money_widget'><label id='money_count'/></widget>"
    "<button id='send' width='40' height='20'/></window>"
    "<widget id='shipment_storage_slots'>" + Boxes("shipment_crate", "storage_box", "storage") + "</widget>"
    "<widget id='shipment_car_slots'>" + Boxes("shipment_crate", "order_box", "order") +
    Boxes("shipment_crate", "fixed_box", "fixed") + "</widget>"
    "<widget id='shipment_shop_slots'>" + Boxes("shipment_crate", "storage_box", "storage") + "</widget>"
    "<widget id='shipment_airplane_slots'>" + Boxes("shipment_button", "order_box", "order") +
    Boxes("shipment_crate", "fixed_box", "fixed") + "</widget>"
    "<widget id='shipment_diamonds_box'><label id='diamonds_count'/></widget>"
    "<widget id='shipment_crate_template'>" + kBoxParts +
    "<progressbar id='progress'/><label id='count'/></button></widget>"
    "<widget id='shipment_button_template'>" + kBoxParts + "</button></widget></GUI>";

std::string Text(const ui::CLabel* label)
{
    return label != nullptr ? zj::core::WideToUtf8(label->GetText()) : "<none>";
}

// A column as "product:count" for a filled box, "open" or "locked".
std::string Column(const CShipmentContainer& column)
{
    std::string text;
    // Locked is tested before the item, so a locked box prints as "locked" whatever it holds. An
    // item with count 0 still counts as filled: the airplane's shop box prints "10:0", not "open".
    for (const CShipmentItemBoxBase* box : column.GetBoxes()) {
        if (!text.empty())
            text += " ";
        if (box->GetState() == CShipmentItemBoxBase::kLocked)
            text += "locked";
        else if (!box->HasItem())
            text += "open";
        else
            text += std::to_string(box->GetItem().productId) + ":" + std::to_string(box->GetItem().count);
    }
    return text;
}

// The path starts at the box's button, where both templates keep their labels. The const_cast only
// satisfies the lookup's parameter type; the box is read, not changed.
std::string Label(const CShipmentItemBoxBase* box, const char* name)
{
    const std::vector<ui::CLabel*> labels = FindLabels(std::string("button/") + name, const_cast<CShipmentItemBoxBase*>(box));
    return labels.empty() ? "<none>" : Text(labels.front());
}

using Groups = std::vector<std::pair<int32_t, int32_t>>;

class ShipmentDialogsTest : public GameSceneTest {
protected:
    void AddContent() override
    {
        AddGuiAsset("game_shipment", kShipmentGui);
        // There is no picture for icon_hen, which products.config names for product 2, so tests
        // that check an icon use other products.
        for (const char* id : {"coin_pic", "crystal_pic", "back_pic", "icon_egg", "icon_milk", "icon_gem", "icon_chick"})
            AddImage(id, 4, 4, [](int, int) { return 0xFF808080u; });
    }
    // The order matters: the base fixture comes first, then the configs, the GUI asset, the
    // dictionaries and the profile, and only then is the mission opened with its tutorial.
    void SetUp() override
    {
        GameSceneTest::SetUp();
        // An item joins two sources by product id: the icon comes from this config, the prices and
        // capacity from the dictionaries below. Product 99 is in neither, which the tests use for
        // the unknown case.
        WriteProjectFile("products.config",
            R"({"list": [{"id": 1, "icon": "icon_chick"}, {"id": 2, "icon": "icon_hen"}, {"id": 3}, {"id": 7},
                {"id": 8}, {"id": 10, "icon": "icon_egg"}, {"id": 11, "icon": "icon_milk"}, {"id": 12}, {"id": 13},
                {"id": 20, "icon": "icon_gem"}]})");
        // The name ends up in the transport label and shipment_action in the send label, so the
        // car reads "Car" and "Sell".
        WriteProjectFile("transport.config", R"({"list": [{"id": 1, "name": "Car", "shipment_action": "Sell"},
            {"id": 2, "name": "Plane", "shipment_action": "Buy"}]})");
        WriteProjectFile("outbuildings.config", R"({"list": [{"id": 1, "name": "Depot"}]})");
        ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(MakeKey("game_shipment")), zj::core::kResultOk);
        std::string missions = Missions();
        // 18 is the length of the searched text, quotes included. If the base missions no longer
        // contain it, find returns npos and replace throws std::out_of_range, so a change there
        // stops the setup at once.
        missions.replace(missions.find("\"start_money\": 150"), 18, "\"start_money\": 100");
        // This becomes the airplane's product list. 10 and 11 go to the storage column, 20 is
        // special and goes to the fixed one, and the repeated 10 checks that duplicates add no
        // second box.
        missions.replace(missions.find("[3]"), 3, "[10, 11, 20, 10]");
        // The counts are open boxes: 3 order boxes for the car at level 1 and for the airplane, 9
        // for the car at level 2, and 2 storage boxes for the depot. Selling uses price_sell and
        // buying price_buy, so product 10 is worth 3 in the car and costs 5 in the airplane.
        ServeDictionaries(R"({"missions": )" + missions + R"(,
            "products": [{"id": 10, "price_sell": 3, "price_buy": 5, "box_capacity": 4},
                         {"id": 11, "price_sell": 6, "price_buy": 8, "box_capacity": 2},
                         {"id": 20, "price_buy": 12, "special": 1},
                         {"id": 1, "price_sell": 20, "price_buy": 50}, {"id": 2, "price_sell": 20, "price_buy": 50}],
            "shops": {"transports": [{"id": 1, "level": 1, "count": 3}, {"id": 1, "level": 2, "count": 9},
                                     {"id": 2, "level": 1, "count": 3}],
                      "outbuildings": [{"id": 1, "level": 1, "count": 2}]}})");
        // 15 crystals pay for one unit of product 20 at 12 but not for two.
        GetInfoClient()->ProcessResponse(profile::CClientInfo::kProfileCommand, Value(),
            Value::FromJson(R"({"cash": {"real_game": 15}})"));
        made = std::make_shared<CTutorialModel>(4);
        tutorial = std::make_shared<CRecordingTutorial>("t", &log);
        made->tutorials = {tutorial};
        Open(4, made);
        for (const char* name : {"item transferred", "storage empty"})
            handles.push_back(tutorial->GetContext()->Subscribe(
                name, [this, name](const EventObject&) { events.emplace_back(name); }, false));
        // Starts the counts at zero, so Count reports only what the test itself causes.
        events.clear();
    }
    void TearDown() override
    {
        // The fixture's own reference to the dialog goes before the base class takes the scene
        // down.
        dialog = nullptr;
        handles.clear();
        GameSceneTest::TearDown();
    }

    // Each stack is a product id and count for the storage column, each group the same for the
    // fixed column. The returned reference is valid only while the fixture or the window still
    // holds the dialog, so it must not be used after another dialog has replaced it.
    CCarDialog& Car(const std::vector<std::pair<int, int>>& stacks, const Groups& groups, int carLevel = 1)
    {
        std::vector<ProductStack> storage;
        for (const auto& [id, count] : stacks) {
            ProductStack stack(count);
            stack.SetProduct(id);
            storage.push_back(stack);
        }
        auto* car = new CCarDialog(&Scene());
        // The reference is taken right after creation, so the dialog has an owner before it is
        // shown and set up.
        dialog = zj::misc::CRefPtr<CShipmentDialog>(car);
        window->ShowModal(dialog);
        car->Setup(carLevel, 1, storage, groups);
        Subscribe(CCarDialog::kResultId);
        return *car;
    }
    // Takes no stacks, unlike Car: the goods come from the mission model and the shop records.
    CAirplaneDialog& Airplane()
    {
        auto* airplane = new CAirplaneDialog(&Scene());
        dialog = zj::misc::CRefPtr<CShipmentDialog>(airplane);
        window->ShowModal(dialog);
        airplane->Setup(*model, 1, 1);
        Subscribe(CAirplaneDialog::kResultId);
        return *airplane;
    }
    void Subscribe(int id)
    {
        // The event is copied into the list, so it can be checked after the dialog has closed. The
        // cast relies on this id being sent only with a ShipmentResultEvent.
        result = dialog->Subscribe(id,
            [this](const EventObject& event) { sent.push_back(static_cast<const ShipmentResultEvent&>(event)); },
            false);
    }
    static void Tap(CShipmentItemBoxBase* box) { box->GetButton()->OnPressed(); }
    // Uses at(), so an index past the column throws instead of reading beyond it.
    static CShipmentItemBoxBase* At(const CShipmentContainer& column, size_t index) { return column.GetBoxes().at(index); }
    void PressSend() { FindButtons("/send", dialog.get()).at(0)->OnPressed(); }
    std::string Money() const { return Text(dialog->GetMoneyLabel()); }
    // Knows only the two event names subscribed in SetUp; for another name it returns 0.
    int Count(const std::string& name) const { return static_cast<int>(std::count(events.begin(), events.end(), name)); }

    ui::test::CWidgetRegistryGuard registry;
    std::shared_ptr<CTutorialModel> made;
    std::shared_ptr<CRecordingTutorial> tutorial;
    std::vector<std::shared_ptr<EventHandler>> handles;
    std::vector<std::string> events;
    zj::misc::CRefPtr<CShipmentDialog> dialog;
    std::shared_ptr<EventHandler> result;
    std::vector<ShipmentResultEvent> sent;
};

TEST_F(ShipmentDialogsTest, TheCarOpensTheLevelsBoxesAndFillsStorageAndAnimals)
{
    // The three groups of product 1 add up to 5 + 5 + 2 = 12 in one box, while product 2 gets its
    // own.
    CCarDialog& car = Car({{10, 5}}, {{1, 5}, {1, 5}, {1, 2}, {2, 1}});
    // A stack given at setup is not split by capacity: 5 units sit in one box although product 10
    // has a box_capacity of 4.
    EXPECT_EQ(Column(car.GetStorageColumn()), "10:5 open locked locked");
    EXPECT_EQ(Label(At(car.GetStorageColumn(), 0), "count"), "5");
    EXPECT_EQ(Label(At(car.GetStorageColumn(), 0), "cost"), "3");
    EXPECT_EQ(zj::res::KeyText(At(car.GetStorageColumn(), 0)->GetItem().icon), "icon_egg");
    // Twelve animals of one kind land in one fixed box: fixed boxes have no limit.
    EXPECT_EQ(Column(car.GetFixedColumn()), "1:12 2:1 open open");
    EXPECT_EQ(Label(At(car.GetFixedColumn(), 0), "count"), "12");
    EXPECT_EQ(Label(At(car.GetFixedColumn(), 1), "count"), "1");
    EXPECT_EQ(Column(car.GetOrderColumn()), "open open open locked");
    EXPECT_EQ(Money(), "0");
    EXPECT_EQ(Text(FindLabels("/transport_label", dialog.get()).at(0)), "Car");
    EXPECT_EQ(Text(FindLabels("/warehouse_label", dialog.get()).at(0)), "Depot");
    EXPECT_EQ(Text(FindLabels("/send_label", dialog.get()).at(0)), "Sell");
    // The parts of a filled and of a locked box.
    const CShipmentItemBoxBase* filled = At(car.GetStorageColumn(), 0);
    // Bit 0 hides a widget. A filled box shows its button and hides the back picture; a locked box
    // does the reverse.
    EXPECT_EQ(filled->GetButton()->GetFlags() & 3u, 0u);
    EXPECT_NE(filled->GetBack()->GetFlags() & 1u, 0u);
    const CShipmentItemBoxBase* locked = At(car.GetStorageColumn(), 2);
    EXPECT_EQ(locked->GetButton()->GetFlags() & 3u, 3u);
    EXPECT_EQ(locked->GetBack()->GetFlags() & 1u, 0u);
    // The fixed crate hides its fill.
    EXPECT_NE(FindProgressBars("button/progress", At(car.GetFixedColumn(), 0)).at(0)->GetFlags() & 1u, 0u);
}

TEST_F(ShipmentDialogsTest, FiveTapsFillTheFirstCrateToItsCapacityAndTheFifthTheNext)
{
    CCarDialog& car = Car({{10, 5}}, {});
    const char* orders[] = {"10:1 open open locked", "10:2 open open locked", "10:3 open open locked",
                            "10:4 open open locked", "10:4 10:1 open locked"};
    for (int tap = 0; tap < 5; ++tap) {
        SCOPED_TRACE(tap);
        Tap(At(car.GetStorageColumn(), 0));
        EXPECT_EQ(Column(car.GetOrderColumn()), orders[tap]);
        // Each unit sells for 3, so the total climbs from 3 to 15. It keeps growing on the fifth
        // tap, when the unit starts a second crate.
        EXPECT_EQ(Money(), std::to_string(3 * (tap + 1)));
        EXPECT_EQ(Count("item transferred"), tap + 1);
        // Sent once, by the tap that takes the last unit out of storage.
        EXPECT_EQ(Count("storage empty"), tap == 4 ? 1 : 0);
    }
    const auto* crate = static_cast<CShipmentItemBox*>(At(car.GetOrderColumn(), 0));
    // The bar's maximum is the product's box_capacity and its value the count in the box, so a
    // full crate has 4 of 4.
    EXPECT_EQ(crate->GetProgress()->GetMaxValue(), 4.0f);
    EXPECT_EQ(crate->GetProgress()->GetValue(), 4.0f);
    EXPECT_EQ(Column(car.GetStorageColumn()), "open open locked locked");
}

TEST_F(ShipmentDialogsTest, AnEmptiedStorageBoxLetsTheNextMoveForward)
{
    CCarDialog& car = Car({{10, 2}, {11, 1}}, {});
    Tap(At(car.GetStorageColumn(), 0));
    Tap(At(car.GetStorageColumn(), 0));
    // Product 11 has moved from the second box to the first, so the third tap uses index 0 again
    // but takes the other product.
    EXPECT_EQ(Column(car.GetStorageColumn()), "11:1 open locked locked");
    EXPECT_EQ(zj::res::KeyText(At(car.GetStorageColumn(), 0)->GetItem().icon), "icon_milk");
    EXPECT_EQ(Count("storage empty"), 0);
    Tap(At(car.GetStorageColumn(), 0));
    EXPECT_EQ(Column(car.GetOrderColumn()), "10:2 11:1 open locked");
    EXPECT_EQ(Count("storage empty"), 1);
    // The total counts the boxes up to the first empty one.
    EXPECT_EQ(Money(), "12");
}

TEST_F(ShipmentDialogsTest, OrderItemsGoBackAProductToStorageAnAnimalToItsFixedBox)
{
    CCarDialog& car = Car({{10, 5}}, {{1, 2}});
    Tap(At(car.GetStorageColumn(), 0));
    Tap(At(car.GetFixedColumn(), 0));
    ASSERT_EQ(Column(car.GetOrderColumn()), "10:1 1:1 open locked");
    ASSERT_EQ(Column(car.GetFixedColumn()), "1:1 open open open");
    Tap(At(car.GetOrderColumn(), 0));
    EXPECT_EQ(Column(car.GetOrderColumn()), "1:1 open open locked");
    // The first storage crate holds 4 of capacity 4: the unit opens the next one.
    EXPECT_EQ(Column(car.GetStorageColumn()), "10:4 10:1 locked locked");
    // The animal moved to index 0 when the product before it left, so the same index now returns
    // something else.
    Tap(At(car.GetOrderColumn(), 0));
    EXPECT_EQ(Column(car.GetOrderColumn()), "open open open locked");
    EXPECT_EQ(Column(car.GetFixedColumn()), "1:2 open open open");
    EXPECT_EQ(Money(), "0");
    // Returns count as transfers too: two taps out and two back.
    EXPECT_EQ(Count("item transferred"), 4);
}

TEST_F(ShipmentDialogsTest, TheCarSendsItsOrderOnceAndCloses)
{
    CCarDialog& car = Car({{10, 5}}, {{1, 5}});
    // With an empty order the button sends nothing and leaves the dialog open.
    PressSend();
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(dialog->IsClosing());
    for (int i = 0; i < 5; ++i)
        Tap(At(car.GetStorageColumn(), 0));
    Tap(At(car.GetFixedColumn(), 0));
    ASSERT_EQ(Column(car.GetOrderColumn()), "10:4 10:1 1:1 locked");
    // Five units at 3 and one animal at 20 make 35.
    EXPECT_EQ(Money(), "35");
    PressSend();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].GetId(), 0);
    // Entries follow the boxes and are not merged by product, so product 10 appears twice.
    EXPECT_EQ(sent[0].entries, (Groups{{10, 4}, {10, 1}, {1, 1}}));
    EXPECT_EQ(sent[0].money, 35);
    EXPECT_EQ(sent[0].crystals, 0);
    EXPECT_TRUE(dialog->IsClosing());
}

TEST_F(ShipmentDialogsTest, MissingAndOversizedRecordsOpenOnlyTheBoxesThereAre)
{
    // Level 2 has 9 slots for 4 boxes; level 5 has no record.
    CCarDialog& car = Car({{10, 1}, {99, 3}}, {{99, 1}}, 2);
    EXPECT_EQ(Column(car.GetOrderColumn()), "open open open open");
    // The product without a shop record makes no item.
    EXPECT_EQ(Column(car.GetStorageColumn()), "10:1 open locked locked");
    EXPECT_EQ(Column(car.GetFixedColumn()), "open open open open");
    // The first dialog is closed before the second opens. The next call also replaces the
    // fixture's reference to it, so car must not be used from there on.
    window->CloseModal();
    CCarDialog& other = Car({}, {}, 5);
    EXPECT_EQ(Column(other.GetOrderColumn()), "locked locked locked locked");
}

TEST_F(ShipmentDialogsTest, ItemsWithoutAShopRecordAreNone)
{
    // Has to exist before the item is built, because the constructor writes the log line checked
    // below.
    test::CLogTail tail;
    const CShipmentItem item(std::make_pair(99, 4));
    EXPECT_FALSE(item.HasProduct());
    // The requested count of 4 is dropped along with the unknown product, so the item is wholly
    // empty.
    EXPECT_EQ(item.count, 0);
    EXPECT_TRUE(tail.Contains("CShipmentItem: product 99 has no shop record")) << tail.Text();
    // The second argument selects the buying price. Product 20 has only a price_buy, which is why
    // 12 can come from nowhere else.
    const CShipmentItem bought(20, true);
    EXPECT_EQ(bought.unitPrice, 12);
    EXPECT_EQ(bought.special, 1);
    EXPECT_EQ(zj::res::KeyText(bought.icon), "icon_gem");
}

TEST_F(ShipmentDialogsTest, AnyBoxFoundTwiceIsCollectedOnce)
{
    CCarDialog& car = Car({}, {});
    // "/order_box" and "*/*/order_box" meet the same boxes; the query of both finds each twice.
    std::vector<zj::gui::CBaseWidget*> twice = FindWidgetsByPath("//order_box", dialog.get());
    // Makes sure the query really returns duplicates; without them the next check would prove
    // nothing.
    ASSERT_GT(twice.size(), car.GetOrderColumn().GetBoxes().size());
    // The vectors compare element by element, so the order of the boxes has to match as well as
    // their number.
    EXPECT_EQ(CollectShipmentItemBoxes("//order_box", dialog.get()), car.GetOrderColumn().GetBoxes());
}

TEST_F(ShipmentDialogsTest, TheShopColumnNeverRunsOutAndCountsTheCoins)
{
    ASSERT_EQ(model->GetMoney(), 100);
    CAirplaneDialog& airplane = Airplane();
    // The second 10 of the list fills nothing.
    EXPECT_EQ(Column(airplane.GetStorageColumn()), "10:0 11:0 open open");
    EXPECT_EQ(Column(airplane.GetFixedColumn()), "20:0 open open open");
    EXPECT_EQ(Money(), "0");
    EXPECT_EQ(Text(airplane.GetCrystalLabel()), "0");
    EXPECT_EQ(Text(FindLabels("/transport_label", dialog.get()).at(0)), "Plane");
    // The crystal box sits in the money widget.
    EXPECT_EQ(FindLabels("/money_widget//diamonds_count", dialog.get()).size(), 1u);
    for (int i = 0; i < 3; ++i)
        Tap(At(airplane.GetStorageColumn(), 0));
    // The airplane puts one unit in each box, so three taps fill three boxes even though product
    // 10 has a capacity of 4.
    EXPECT_EQ(Column(airplane.GetOrderColumn()), "10:1 10:1 10:1 locked");
    EXPECT_EQ(Column(airplane.GetStorageColumn()), "10:0 11:0 open open");
    // Purchases show as a negative total: three units at 5 give -15, and handing one back brings
    // it to -10.
    EXPECT_EQ(Money(), "-15");
    Tap(At(airplane.GetOrderColumn(), 0));
    EXPECT_EQ(Column(airplane.GetOrderColumn()), "10:1 10:1 open locked");
    EXPECT_EQ(Column(airplane.GetStorageColumn()), "10:0 11:0 open open");
    EXPECT_EQ(Money(), "-10");
}

TEST_F(ShipmentDialogsTest, AProductBeyondTheMoneyLeftStaysAndShowsHalfTransparent)
{
    // The change is a difference, here 12 - 100 = -88, which leaves exactly 12 coins whatever the
    // mission started with.
    Scene().ChangeMoney(12 - model->GetMoney(), true);
    CAirplaneDialog& airplane = Airplane();
    EXPECT_EQ(At(airplane.GetStorageColumn(), 0)->GetIcon()->GetColor().a, 255);
    Tap(At(airplane.GetStorageColumn(), 1));
    EXPECT_EQ(Money(), "-8");
    // After the 8 spent on product 11 only 4 coins are left, less than the 5 this one costs, so
    // the tap changes nothing and sends no event.
    Tap(At(airplane.GetStorageColumn(), 0));
    EXPECT_EQ(Column(airplane.GetOrderColumn()), "11:1 open open locked");
    EXPECT_EQ(Money(), "-8");
    EXPECT_EQ(Count("item transferred"), 1);
    // With 4 coins left neither product can be paid for, so both icons drop from alpha 255 to 127.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(At(airplane.GetStorageColumn(), i)->GetIcon()->GetColor().a, 127) << i;
}

TEST_F(ShipmentDialogsTest, SpecialProductsCostCrystalsTheProfileHas)
{
    // This local log hides the fixture's member of the same name, so the check below reads the
    // app's events and not the tutorial's.
    test::CEventLog events(*app);
    CAirplaneDialog& airplane = Airplane();
    const CShipmentItemBoxBase* gem = At(airplane.GetFixedColumn(), 0);
    Tap(At(airplane.GetFixedColumn(), 0));
    EXPECT_EQ(Column(airplane.GetOrderColumn()), "20:1 open open locked");
    EXPECT_EQ(Text(airplane.GetCrystalLabel()), "-12");
    EXPECT_EQ(Money(), "0");
    // The order box shows the crystal sign.
    EXPECT_EQ(zj::res::KeyText(At(airplane.GetOrderColumn(), 0)->GetCoin()->GetImage().GetTexture()->GetId()), "crystal_pic");
    EXPECT_EQ(zj::res::KeyText(gem->GetCoin()->GetImage().GetTexture()->GetId()), "crystal_pic");
    Tap(At(airplane.GetFixedColumn(), 0));
    EXPECT_EQ(Column(airplane.GetOrderColumn()), "20:1 open open locked");
    // The count is what is missing: 15 crystals less 12 leaves 3, and another unit needs 12, so 9
    // are short.
    EXPECT_EQ(events.Named("no_diamonds"), std::vector<std::string>{R"({"count":9,"id":"no_diamonds"})"});
    // Given back, it goes to the fixed column, which already lists it.
    Tap(At(airplane.GetOrderColumn(), 0));
    EXPECT_EQ(Column(airplane.GetOrderColumn()), "open open open locked");
    EXPECT_EQ(Text(airplane.GetCrystalLabel()), "0");
    EXPECT_EQ(Column(airplane.GetFixedColumn()), "20:0 open open open");
}

TEST_F(ShipmentDialogsTest, TheAirplaneSendsOneUnitPerBoxWithItsCoinsAndCrystals)
{
    CAirplaneDialog& airplane = Airplane();
    PressSend();
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(dialog->IsClosing());
    Tap(At(airplane.GetStorageColumn(), 0));
    Tap(At(airplane.GetStorageColumn(), 1));
    Tap(At(airplane.GetFixedColumn(), 0));
    // The subscriber drops the last reference to the dialog: it lives on to its close.
    result = dialog->Subscribe(CAirplaneDialog::kResultId,
        [this](const EventObject&) {
            window->CloseModal();
            dialog = nullptr;
        },
        false);
    // Holds the button on its own, so it outlives the handler above, which gives up the dialog
    // while OnPressed is still running.
    const zj::misc::CRefPtr<ui::CButton> send(FindButtons("/send", dialog.get()).at(0));
    send->OnPressed();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].GetId(), 1);
    EXPECT_EQ(sent[0].entries, (Groups{{10, 1}, {11, 1}, {20, 1}}));
    // The result carries the cost as a positive number, 5 + 8 = 13, although the dialog shows
    // spending as negative. The special product adds only to the crystals.
    EXPECT_EQ(sent[0].money, 13);
    EXPECT_EQ(sent[0].crystals, 12);
}

} // namespace
} // namespace game
