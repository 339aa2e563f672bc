/*
 * Runs the loading dialogs of the car and the airplane, where presses move single items between a
 * storage, an order and a fixed column. The base class loads the slots, binds the boxes to the
 * columns and handles each press in one order: check, remove, add, new totals, scene event. The
 * derived classes supply the containers, the limits and the result event, and their Setup must run
 * before the dialog is used, since it binds the boxes. The car adds up what the load earns, while
 * the airplane adds up what it costs in coins and crystals and checks that against what the player
 * has.
 */
#include "game/ui/ShipmentDialogs.h"

#include "engine/core/TextConversion.h"
#include "engine/gui/LayoutBox.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/level/GameScene.h"
#include "game/level/LevelModel.h"
#include "game/level/ObjectKinds.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientShop.h"
#include "game/profile/LevelInfo.h"
#include "game/ui/Label.h"
#include "game/ui/Widget.h"
#include "game/ui/WidgetPath.h"

#include <algorithm>
#include <string_view>

namespace game {

namespace {

using zj::res::MakeKey;

// The outbuildings.config entry of the depot.
constexpr int kDepotOutbuilding = 1;
// Transport ids as GetTransport takes them.
constexpr int kCarTransport = 1;
constexpr int kAirplaneTransport = 2;

// A new widget loaded from the GUI element.
zj::misc::CRefPtr<ui::CWidget> LoadWidget(const char* element)
{
    zj::misc::CRefPtr<ui::CWidget> widget(new ui::CWidget(zj::res::EmptyKey(), 0, 0));
    widget->LoadFromAsset(MakeKey(element));
    return widget;
}

// The widget becomes the last child of parent's layout.
void AppendToLayout(zj::gui::CBaseWidget* parent, const zj::misc::CRefPtr<ui::CWidget>& widget)
{
    if (parent == nullptr)
        return;
    parent->AddChild(widget);
    // Being a child and being in the layout are separate: a widget without a box, or under a
    // parent without one, is added but not arranged.
    if (const auto box = parent->GetLayoutBox(); box && widget->GetLayoutBox())
        box->AddChildBox(widget->GetLayoutBox());
}

zj::gui::CBaseWidget* FirstByPath(const std::string& path, zj::gui::CBaseWidget* root)
{
    const std::vector<zj::gui::CBaseWidget*> found = FindWidgetsByPath(path, root);
    return found.empty() ? nullptr : found.front();
}

ui::CLabel* FirstLabel(const std::string& path, zj::gui::CBaseWidget* root)
{
    const std::vector<ui::CLabel*> found = FindLabels(path, root);
    return found.empty() ? nullptr : found.front();
}

std::u16string ConfigText(const Value& entry, const char* key)
{
    return zj::core::AnsiToWide(entry[key].AsString());
}

} // namespace

CShipmentDialog::CShipmentDialog(CGameScene* scene, const char* storageSlots, const char* transportSlots)
    : ui::CWindow(MakeKey("shipment_dialog")), m_scene(scene)
{
    // The slots have to be in the tree before BindContainers searches it for boxes. The containers
    // do not exist yet here, as the derived constructors make them after this one.
    AppendToLayout(FirstByPath("storage", this), LoadWidget(storageSlots));
    AppendToLayout(FirstByPath("transport/container", this), LoadWidget(transportSlots));
    UpdateLayout(true);
}

CShipmentDialog::~CShipmentDialog() = default;

void CShipmentDialog::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    // The name is tested for null first, because building a string_view from a null pointer is
    // undefined.
    const bool sendPressed = name != nullptr && std::string_view(name) == "pressed" && sender != nullptr &&
        zj::res::KeyText(sender->GetName()) == "send";
    if (sendPressed && CanSend()) {
        // A subscriber may drop the last reference to the dialog: it holds itself until it
        // is closed.
        const zj::misc::CRefPtr<CShipmentDialog> self(this);
        // The result goes out before the dialog goes back. A "send" press with nothing to send
        // skips this block and is handled by the base window like other events.
        Send();
        OnBack();
        return;
    }
    ui::CWindow::OnEvent(name, sender);
}

void CShipmentDialog::BindContainers()
{
    // The callback holds a plain pointer to the dialog, so the boxes must not report presses after
    // it is gone.
    const auto onPress = [this](CShipmentItemBoxBase* box) { OnBoxPressed(box); };
    const zj::res::CAssetKey coinIcon = MakeKey(GetProperty("coins_icon"));
    const zj::res::CAssetKey crystalIcon = MakeKey(GetProperty("crystal_icon"));
    // The containers must exist by now; the derived constructors create them.
    const std::pair<CShipmentContainer*, const char*> columns[] = {
        {m_storage.get(), "/storage_box"}, {m_order.get(), "/order_box"}, {m_fixed.get(), "/fixed_box"}};
    for (const auto& [container, path] : columns) {
        container->SetBoxes(CollectShipmentItemBoxes(path, this));
        for (CShipmentItemBoxBase* box : container->GetBoxes()) {
            box->SetPressCallback(onPress);
            box->SetCurrencyIcons(coinIcon, crystalIcon);
        }
    }
    m_moneyLabel = FirstLabel("/money_count", this);
    // A virtual call: the airplane dialog also passes its budget to the shop column here.
    UpdateTotals();
}

void CShipmentDialog::OnBoxPressed(CShipmentItemBoxBase* box)
{
    if (box == nullptr)
        return;
    switch (box->GetKind()) {
    case CShipmentItemBoxBase::kFixed:
        TransferItem(*box, *m_fixed, *m_order);
        break;
    case CShipmentItemBoxBase::kOrder:
        // An ordered item goes back to the column it belongs to, which the derived class decides
        // from the item, as the box does not remember its origin.
        TransferItem(*box, *m_order, ReturnsToFixed(box->GetItem()) ? *m_fixed : *m_storage);
        break;
    default:
        TransferItem(*box, *m_storage, *m_order);
        // Tested after the transfer, so the press that takes the last item out already reports the
        // empty storage.
        if (!m_storage->HasAnyItem())
            FireSceneEvent("storage empty");
        break;
    }
}

bool CShipmentDialog::TransferItem(CShipmentItemBoxBase& box, CShipmentContainer& from, CShipmentContainer& to)
{
    // Both sides are asked before anything changes, so a refused item stays where it was.
    if (!CanTransfer(&box) || !to.CanAccept(box.GetItem()))
        return false;
    // Copied before the removal, which works on the very box that the item is read from.
    CShipmentItem unit = box.GetItem();
    if (!from.Remove(box))
        return false;
    // One unit moves per press, however large the pressed stack is.
    unit.count = 1;
    to.Add(unit);
    // Totals are renewed before the event, so a subscriber finds them up to date.
    UpdateTotals();
    FireSceneEvent("item transferred");
    return true;
}

std::vector<const CShipmentItemBoxBase*> CShipmentDialog::FilledOrderBoxes() const
{
    std::vector<const CShipmentItemBoxBase*> filled;
    for (const CShipmentItemBoxBase* box : m_order->GetBoxes()) {
        // Stops at the first empty box, so the totals rely on an order filled from the front
        // without gaps: an item behind a gap would not be counted.
        if (!box->HasItem())
            break;
        filled.push_back(box);
    }
    return filled;
}

void CShipmentDialog::UpdateTotals()
{
    int32_t money = 0;
    // Each box counts as a stack: three units at 20 and one at 50 make 110.
    for (const CShipmentItemBoxBase* box : FilledOrderBoxes())
        money += box->GetItem().count * box->GetItem().unitPrice;
    SetMoneyTotal(money);
}

void CShipmentDialog::SetTransportName(const std::u16string& name)
{
    SetChildText("transport_label", name);
}

void CShipmentDialog::SetWarehouseName(const std::u16string& name)
{
    SetChildText("warehouse_label", name);
}

void CShipmentDialog::SetMoneyTotal(int32_t money)
{
    if (m_moneyLabel != nullptr)
        m_moneyLabel->SetNumber(money, 0);
}

void CShipmentDialog::SetConfigLabels(int transportId)
{
    const CConfigManager* config = CConfigManager::GetInstance();
    const Value& transport = config->GetTransport(transportId);
    SetTransportName(ConfigText(transport, "name"));
    SetWarehouseName(ConfigText(config->GetOutbuilding(kDepotOutbuilding), "name"));
    // The button's wording belongs to the transport's entry, so the car and the airplane can name
    // the action differently.
    SetChildText("send_label", ConfigText(transport, "shipment_action"));
}

void CShipmentDialog::FireSceneEvent(const char* name)
{
    // The dialog also works without a scene; the events are then dropped.
    if (m_scene != nullptr)
        m_scene->FireSceneEvent(name);
}

CCarDialog::CCarDialog(CGameScene* scene)
    : CShipmentDialog(scene, "shipment_storage_slots", "shipment_car_slots")
{
    // Only the fixed column has a special container here, the one for animals.
    m_storage = std::make_unique<CShipmentContainer>();
    m_order = std::make_unique<CShipmentContainer>();
    m_fixed = std::make_unique<CShipmentContainerPets>();
}

void CCarDialog::Setup(int32_t carLevel, int32_t depotLevel, const std::vector<ProductStack>& storage,
    const std::vector<std::pair<int32_t, int32_t>>& animalStacks)
{
    m_carLevel = carLevel;
    m_depotLevel = depotLevel;
    m_stacks = storage;
    m_animalStacks = animalStacks;
    // Comes first because the calls below work on the boxes that are bound here.
    BindContainers();
    SetMoneyTotal(0);
    SetConfigLabels(kCarTransport);
    profile::CClientShop* shop = GetShopClient();
    const profile::TransportLevel* car = shop != nullptr ? shop->FindCarLevel(carLevel) : nullptr;
    const profile::DepotLevel* depot = shop != nullptr ? shop->FindDepotLevel(depotLevel) : nullptr;
    // Levels without a record open no box.
    m_order->EnableFirst(car != nullptr ? car->count : 0);
    m_storage->EnableFirst(depot != nullptr ? depot->count : 0);
    // The fixed column does not depend on a level: its boxes are all opened.
    m_fixed->EnableFirst(static_cast<int32_t>(m_fixed->GetBoxes().size()));
    // Items are added after the boxes are opened, so that they meet the capacity the levels grant.
    for (const ProductStack& stack : storage)
        m_storage->Add(CShipmentItem(stack));
    for (const std::pair<int32_t, int32_t>& group : animalStacks)
        m_fixed->Add(CShipmentItem(group));
}

bool CCarDialog::CanSend()
{
    const std::vector<CShipmentItemBoxBase*>& boxes = m_order->GetBoxes();
    return std::any_of(boxes.begin(), boxes.end(), [](const CShipmentItemBoxBase* box) { return box->HasItem(); });
}

void CCarDialog::Send()
{
    ShipmentResultEvent result(kResultId);
    for (const CShipmentItemBoxBase* box : m_order->GetBoxes()) {
        const CShipmentItem& item = box->GetItem();
        // Empty boxes are skipped and the walk goes on, so here, unlike in the totals, a gap does
        // not end the list.
        if (!box->HasItem() || item.count == 0)
            continue;
        result.AddEntry(item.productId, item.count);
        result.money += item.count * item.unitPrice;
    }
    SendEvent(result);
}

bool CCarDialog::ReturnsToFixed(const CShipmentItem& item)
{
    // Animals came from the fixed column and return there; other goods return to the storage.
    return IsProductionAnimalKind(item.productId);
}

CAirplaneDialog::CAirplaneDialog(CGameScene* scene)
    : CShipmentDialog(scene, "shipment_shop_slots", "shipment_airplane_slots")
{
    // Both offer columns are shop containers: one for goods paid in coins, the other for special
    // goods paid in crystals.
    m_storage = std::make_unique<CShipmentContainerShop>();
    m_order = std::make_unique<CShipmentContainerAirplane>();
    m_fixed = std::make_unique<CShipmentContainerShop>();
}

void CAirplaneDialog::Setup(const CLevelModel& model, int32_t airplaneLevel, int32_t depotLevel)
{
    // Only the address is kept, so the model has to outlive its use by the dialog.
    m_model = &model;
    m_airplaneLevel = airplaneLevel;
    m_depotLevel = depotLevel;
    BindContainers();
    m_levelMoney = model.GetMoney();
    SetConfigLabels(kAirplaneTransport);
    profile::CClientShop* shop = GetShopClient();
    const profile::TransportLevel* airplane = shop != nullptr ? shop->FindAirplaneLevel(airplaneLevel) : nullptr;
    m_order->EnableFirst(airplane != nullptr ? airplane->count : 0);
    m_storage->EnableFirst(static_cast<int32_t>(m_storage->GetBoxes().size()));
    m_fixed->EnableFirst(static_cast<int32_t>(m_fixed->GetBoxes().size()));
    // Without level info the offer columns stay empty and the rest of the dialog is still set up.
    if (const profile::LevelInfo* info = model.GetLevelInfo()) {
        for (const int32_t productId : info->planeProductIds) {
            const CShipmentItem item(productId, true);
            (item.special ? m_fixed : m_storage)->Add(item);
        }
    }
    // The member reference keeps the box alive, and with it the label found below, even when there
    // is no money widget to put it in.
    m_crystalBox = LoadWidget("shipment_diamonds_box");
    m_crystalLabel = FirstLabel("/diamonds_count", m_crystalBox.get());
    const std::vector<ui::CWidget*> moneyWidgets = FindGameWidgets("/money_widget", this);
    if (!moneyWidgets.empty()) {
        AppendToLayout(moneyWidgets.front(), m_crystalBox);
        UpdateLayout(true);
    }
    // BindContainers has already renewed the totals, but before the level's money was read. The
    // shop column therefore gets its budget again here.
    m_storage->SetAffordable(m_levelMoney - m_coinsTotal);
    SetMoneyTotal(0);
    SetCrystalTotal(0);
}

void CAirplaneDialog::UpdateTotals()
{
    // Both sums are rebuilt from the order on each change, so they cannot drift from what the
    // boxes hold.
    m_coinsTotal = 0;
    m_crystalsTotal = 0;
    for (const CShipmentItemBoxBase* box : FilledOrderBoxes()) {
        const CShipmentItem& item = box->GetItem();
        (item.special ? m_crystalsTotal : m_coinsTotal) += item.unitPrice;
    }
    // What is left after the order is the new limit: with 500 coins and 350 ordered, offers are
    // measured against 150.
    m_storage->SetAffordable(m_levelMoney - m_coinsTotal);
    // Shown negative because it is spent: goods for 120 and 80 coins show as -200, while
    // m_coinsTotal itself stays positive for the checks.
    SetMoneyTotal(-m_coinsTotal);
    SetCrystalTotal(-m_crystalsTotal);
}

bool CAirplaneDialog::CanTransfer(CShipmentItemBoxBase* box)
{
    if (box == nullptr)
        return false;
    // Taking an item back out of the order costs nothing, so no balance is checked.
    if (m_order->Contains(box))
        return true;
    const CShipmentItem& item = box->GetItem();
    if (item.special) {
        const profile::CClientInfo* info = GetInfoClient();
        return info != nullptr &&
            info->CanAfford(profile::CClientInfo::kDiamonds, item.unitPrice + m_crystalsTotal, true);
    }
    // The exact sum is still accepted: with 500 coins and 350 ordered, an item at 150 passes and
    // one at 151 does not.
    return m_coinsTotal + item.unitPrice <= m_levelMoney;
}

bool CAirplaneDialog::CanSend()
{
    // Judged by the totals and not by the boxes, so an order whose goods cost nothing cannot be
    // sent.
    return m_coinsTotal > 0 || m_crystalsTotal > 0;
}

void CAirplaneDialog::Send()
{
    ShipmentResultEvent result(kResultId);
    for (const CShipmentItemBoxBase* box : m_order->GetBoxes()) {
        // One unit per box, matching the totals, which add the unit price once and ignore the
        // count.
        if (box->HasItem())
            result.AddEntry(box->GetItem().productId, 1);
    }
    // Taken from the last UpdateTotals, so the event carries the same sums that the player sees,
    // but without the minus sign.
    result.money = m_coinsTotal;
    result.crystals = m_crystalsTotal;
    SendEvent(result);
}

void CAirplaneDialog::SetCrystalTotal(int32_t crystals)
{
    // The label is missing until Setup has loaded the crystal box, and the totals are already
    // renewed once before that.
    if (m_crystalLabel != nullptr)
        m_crystalLabel->SetNumber(crystals, 0);
}

} // namespace game
