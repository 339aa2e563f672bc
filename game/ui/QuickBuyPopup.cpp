/*
 * Builds the purchase confirmation and fills its labels and icons for a booster, a pet, a building
 * upgrade or a bare icon. A setup call picks the kind and the pictures, the amount call fills
 * count and price, and the purchase itself is a callback that runs on "buy" before the dialog goes
 * back. The booster and pet entry points share one helper that takes the setup as a member
 * pointer, so creation, filling, layout and queueing keep one order. The upgrade form first
 * gathers its data from the shop's level records and the configuration, then writes it to the
 * widgets.
 */
#include "game/ui/QuickBuyPopup.h"

#include "engine/core/TextConversion.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/WindowsManager.h"
#include "game/profile/ClientShop.h"
#include "game/ui/Label.h"
#include "game/ui/Widget.h"
#include "game/ui/WidgetPath.h"

namespace game {

namespace {

using zj::res::MakeKey;

constexpr char kQuickBuyName[] = "confirm_quick_buy_popup";

// What the upgrade form shows of one building level.
struct UpgradeView {
    // Points into the configuration and owns nothing. It stays null for a building type that no
    // branch of ViewOf handles.
    const Value* config = nullptr;
    int32_t count = 0;
    std::string productIcon;
};

const std::vector<std::unique_ptr<profile::UpgradeLevel>>& LevelsOf(const profile::ShopBuilding* building)
{
    // Gives a missing building a list to refer to that outlives the call. Both arms of the
    // conditional are const lvalues of one type, so the result is a reference and no level list is
    // copied.
    static const std::vector<std::unique_ptr<profile::UpgradeLevel>> none;
    return building ? building->levels : none;
}

// The count of a level record of the special buildings; 0 for a missing record.
int32_t RecordCount(const profile::UpgradeLevel* record)
{
    // dynamic_cast turns a null record into null, so a missing record falls through the three
    // tests to the 0 at the end.
    if (const auto* transport = dynamic_cast<const profile::TransportLevel*>(record))
        return transport->count;
    if (const auto* depot = dynamic_cast<const profile::DepotLevel*>(record))
        return depot->count;
    if (const auto* well = dynamic_cast<const profile::WellLevel*>(record))
        return well->count;
    return 0;
}

// The first output of a house level record, or null.
const std::pair<int32_t, int32_t>* FirstOutput(const profile::UpgradeLevel* record)
{
    const auto* house = dynamic_cast<const profile::HouseLevel*>(record);
    // The pointer leads into the record's own vector, so it is good only while the shop keeps that
    // record unchanged.
    return house && !house->outputs.empty() ? &house->outputs.front() : nullptr;
}

UpgradeView ViewOf(int32_t buildingType, int32_t level, const ui::CWidget* serviceInfo)
{
    profile::CClientShop* shop = GetShopClient();
    const profile::ShopBuilding* building = shop ? shop->GetUpgradeLevels(buildingType) : nullptr;
    const std::vector<std::unique_ptr<profile::UpgradeLevel>>& levels = LevelsOf(building);
    const profile::UpgradeLevel* record = profile::FindUpgradeLevel(levels, level);
    const CConfigManager& config = *CConfigManager::GetInstance();
    // Without the service info widget the icon name is empty, and the caller needs no check of its
    // own.
    const auto property = [serviceInfo](const char* name) {
        return serviceInfo ? serviceInfo->GetProperty(name) : std::string();
    };
    UpgradeView view;
    // House types 1 to 12 serve directly as house ids; the other types are converted to a
    // transport or outbuilding id first.
    if (buildingType >= 1 && buildingType <= 12) {
        view.config = &config.GetHouse(buildingType);
        const std::pair<int32_t, int32_t>* output = FirstOutput(record);
        // An output is a pair of product id and count: the count is read here, the id below for
        // the icon.
        view.count = output ? output->second : 0;
        // The icon comes from the first level's record and not from the requested one, so a level
        // without a record still shows its product, with a count of 0.
        if (const auto* product = FirstOutput(levels.empty() ? nullptr : levels.front().get()))
            view.productIcon = config.GetProduct(product->first)["shop_icon"].AsString();
    } else if (buildingType == profile::CClientShop::kCar || buildingType == profile::CClientShop::kAirplane) {
        view.config = &config.GetTransport(BuildingTypeToTransportId(buildingType));
        view.count = RecordCount(record);
        view.productIcon = property("box_icon");
    } else if (buildingType == profile::CClientShop::kDepot || buildingType == profile::CClientShop::kWell) {
        view.config = &config.GetOutbuilding(BuildingTypeToOutbuildingId(buildingType));
        view.count = RecordCount(record);
        view.productIcon = property(buildingType == profile::CClientShop::kWell ? "bucket_icon" : "box_icon");
    }
    return view;
}

// The level bullets from their entry, put into "/bullets" and its layout.
void AddBullets(ui::CWindow& popup, int32_t buildingType, int32_t level, int32_t extra)
{
    const auto& make = GetGameHooks().makeUpgradeBullets;
    if (!make)
        return;
    profile::CClientShop* shop = GetShopClient();
    const zj::misc::CRefPtr<ui::CWidget> bullets(
        make(level, LevelsOf(shop ? shop->GetUpgradeLevels(buildingType) : nullptr), extra));
    // Searched only under this popup. Bullets that find no holder are let go with the reference
    // above when the function returns.
    const std::vector<zj::gui::CBaseWidget*> holders = FindWidgetsUnique("/bullets", &popup);
    if (bullets && !holders.empty())
        ui::AddChildToLayout(*holders.front(), bullets);
}

// A new offer set up for its item with its count and price, laid out and queued; null,
// with nothing made, without a windows manager.
CConfirmQuickBuyPopup* Enqueue(void (CConfirmQuickBuyPopup::*setup)(int32_t), int32_t itemId, int32_t count,
    int32_t price, std::function<void()> onBuy)
{
    CWindowsManager* windows = GetWindowsManager();
    if (!windows)
        return nullptr;
    // The setup pointer names a virtual method, so the call through it dispatches on the object
    // like a normal virtual call.
    auto* popup = new CConfirmQuickBuyPopup(kQuickBuyName);
    (popup->*setup)(itemId);
    popup->SetAmount(count, price);
    popup->SetOnBuy(std::move(onBuy));
    popup->UpdateLayout(true);
    popup->ArrangeLayout(true);
    windows->EnqueueWindow(popup);
    return popup;
}

} // namespace

CConfirmQuickBuyPopup::CConfirmQuickBuyPopup(const std::string& templateName, const std::string& setupName)
    : ui::CCommonDialog(MakeKey(templateName))
{
    Setup(setupName);
    game::FindLabel(this, "/count", m_countLabel);
    // Kept before a number is written, so that each ShowCount starts from the text with its "%d"
    // and not from the number shown before.
    if (m_countLabel)
        m_countTemplate = m_countLabel->GetText();
}

CConfirmQuickBuyPopup::CConfirmQuickBuyPopup(const std::string& name) : CConfirmQuickBuyPopup(name, name) {}

void CConfirmQuickBuyPopup::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    ui::CCommonDialog::OnEvent(name, sender);
    const std::string_view pressed = ui::PressedName(name, sender);
    if (pressed != "buy" && pressed != "cancel")
        return;
    // Held for the calls: the purchase or the close may drop the last other reference.
    const zj::misc::CRefPtr<CConfirmQuickBuyPopup> self(this);
    // Without a callback "buy" behaves like "cancel" and only closes.
    if (pressed == "buy" && m_onBuy) {
        // A copy runs: the purchase may replace the callback.
        const std::function<void()> onBuy = m_onBuy;
        onBuy();
    }
    OnBack();
}

void CConfirmQuickBuyPopup::ShowCount(int32_t count)
{
    if (!m_countLabel)
        return;
    if (count == 0) {
        HideWidget(m_countLabel);
        return;
    }
    // Needed because an earlier 0 may have hidden the label, as SetupUpgradePurchase does just
    // before the level's count arrives.
    ShowWidget(m_countLabel);
    m_countLabel->SetTextWithNumber(m_countTemplate, u"%d", count, 0);
}

void CConfirmQuickBuyPopup::SetAmount(int32_t count, int32_t price)
{
    ShowCount(count);
    ui::CLabel* amount = nullptr;
    game::FindLabel(this, "/amount", amount);
    if (amount)
        amount->SetNumber(price, 0);
    // Hiding the count or writing a longer number can change the space the labels need, so the
    // layout is redone after both.
    UpdateLayout(true);
    ArrangeLayout(true);
}

void CConfirmQuickBuyPopup::SetupIcon(const std::string& icon)
{
    // The item id is left as it was, which is 0 on a fresh popup.
    m_kind = kIcon;
    SetIcon(MakeKey(icon));
}

void CConfirmQuickBuyPopup::SetupUpgradePurchase(int32_t buildingType, int32_t level)
{
    // The 0 is provisional: SetupUpgrade writes the level's real count afterwards. In the reverse
    // order this call would hide that count again.
    SetAmount(0, profile::GetUpgradeLevelCrystals(buildingType, level));
    SetupUpgrade(buildingType, level, 0);
}

void CConfirmQuickBuyPopup::SetupBooster(int32_t boosterId)
{
    m_itemId = boosterId;
    m_kind = kBooster;
    SetIcon(MakeKey(CConfigManager::GetInstance()->GetBooster(boosterId)["icon_image"].AsString()));
}

void CConfirmQuickBuyPopup::SetupPet(int32_t petId)
{
    m_kind = kPet;
    m_itemId = petId;
    SetIcon(MakeKey(CConfigManager::GetInstance()->GetPet(petId)["icon"].AsString()));
}

void CConfirmQuickBuyPopup::SetupUpgrade(int32_t buildingType, int32_t level, int32_t extra)
{
    m_kind = kUpgrade;
    const std::vector<ui::CWidget*> serviceInfo = FindGameWidgets("/service_info", this);
    const UpgradeView view = ViewOf(buildingType, level, serviceInfo.empty() ? nullptr : serviceInfo.front());
    // Static, so the reference below has something lasting to bind to when the building type is
    // not handled.
    static const Value kNone;
    const Value& config = view.config ? *view.config : kNone;
    SetText(zj::core::Utf8ToWide(config["name"].AsString()));
    AddBullets(*this, buildingType, level, extra);
    // The configuration only selects: a level outside its icon list shows none.
    if (const Value& icons = config["icons"]; level >= 1 && level <= icons.Size())
        SetIcon(MakeKey(icons[level - 1].AsString()));
    SetChildImage("product_icon", MakeKey(view.productIcon));
    ShowCount(view.count);
}

void CConfirmQuickBuyPopup::SetText(const std::u16string& text)
{
    // Stays null when the lookup finds no label, and the text is then dropped.
    ui::CLabel* label = nullptr;
    game::FindLabel(this, "/text", label);
    if (label)
        label->ReplaceInText(u"%s", text);
}

void CConfirmQuickBuyPopup::SetIcon(const zj::core::CKeyString& imageId)
{
    // The icon, booster, pet and upgrade setups come through this virtual method, so an override
    // changes the picture for all four.
    SetChildImage("icon", imageId);
}

CConfirmQuickBuyPopup* ShowQuickBuyBooster(ui::CWindow*, int32_t boosterId, int32_t count, int32_t price,
    std::function<void()> onBuy)
{
    return Enqueue(&CConfirmQuickBuyPopup::SetupBooster, boosterId, count, price, std::move(onBuy));
}

CConfirmQuickBuyPopup* ShowQuickBuyPet(ui::CWindow*, int32_t petId, int32_t count, int32_t price,
    std::function<void()> onBuy)
{
    return Enqueue(&CConfirmQuickBuyPopup::SetupPet, petId, count, price, std::move(onBuy));
}

} // namespace game
