/*
 * Drives a shop button that stands for an animal, a pet or a booster, or is left empty. SetAnimal,
 * SetPet and SetBooster pick the kind and icon; RefreshFromShop, SetMoney and AddCount then change
 * the numbers. These paths meet in UpdatePrice, which chooses between a price, with or without a
 * discount, and an owned count from m_kind, m_cost, m_count and m_money. An unavailable animal and
 * an empty button end in DisableButton instead. Presses go up to the parent in the button's own
 * name.
 */
#include "game/level/BottomButton.h"

#include "engine/core/TextConversion.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/TextHelpers.h"
#include "game/profile/ClientShop.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/WidgetPath.h"

#include <cmath>
#include <string>
#include <string_view>

namespace game {

namespace {

using zj::res::MakeKey;

template <class T>
T* First(const std::vector<T*>& found)
{
    return found.empty() ? nullptr : found.front();
}

} // namespace

CBottomButton::CBottomButton() : ui::CWidget(MakeKey("bottom_button"), 0, 0)
{
    LoadFromAsset(MakeKey("game_bottom_button_template"));
    SetName(MakeKey("bottom_button"));
    FindParts();
    HideChild("count", true);
}

void CBottomButton::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    ui::CWidget::Load(node, templates);
    // Looked up again, because loading can replace the children that the stored pointers name.
    FindParts();
}

void CBottomButton::FindParts()
{
    m_countLabel = First(FindLabels("/count", this));
    m_icon = First(FindImages("button/icon", this));
}

void CBottomButton::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    zj::gui::CBaseWidget* parent = GetParent();
    if (parent == nullptr)
        return;
    const bool press = name != nullptr && std::string_view(name) == "pressed" && sender != nullptr &&
        zj::res::KeyText(sender->GetName()) == "button";
    // The inner button is swapped for this widget, so that the parent can tell which of its
    // buttons was pressed; other events keep their sender.
    parent->OnEvent(name, press ? this : sender);
}

void CBottomButton::SetIcon(const zj::core::CKeyString& imageId)
{
    HideChild("lock", true);
    if (m_icon != nullptr)
        m_icon->SetImage(imageId);
    ShowWidget(m_icon);
}

void CBottomButton::SetAnimal(int32_t animalId, bool available)
{
    m_kind = kAnimal;
    m_animalId = animalId;
    profile::CClientShop* shop = GetShopClient();
    if (available) {
        HideChild("will_be_available", true);
        SetIcon(MakeKey(CConfigManager::GetInstance()->GetProduct(animalId)["icon"].AsString()));
        const profile::ShopProduct* product = shop != nullptr ? shop->FindProduct(animalId) : nullptr;
        m_cost = product != nullptr ? product->priceBuy : 0;
        // A count of 1 keeps UpdatePrice from returning early when the cost is 0; an animal's
        // count is not displayed.
        m_count = 1;
        UpdatePrice();
        return;
    }
    for (const char* part : {"cost", "coin", "count"})
        HideChild(part, true);
    DisableButton();
    // The allowLevel of the level-1 record is the number shown: 7 turns "Level %d" into "Level 7",
    // and a missing record gives 0.
    const profile::AnimalLevel* first = shop != nullptr ? shop->FindAnimalLevel(animalId, 1) : nullptr;
    if (ui::CLabel* label = First(FindLabels("/will_be_available", this))) {
        // The text is no format: only its first "%d" takes the number.
        label->SetText(ReplaceNumber(label->GetText(), u"%d", first != nullptr ? first->allowLevel : 0, 0));
        ShowWidget(label);
    }
    UpdateLayout(true);
}

void CBottomButton::SetPet(int32_t petId, const LevelDiscount* discount)
{
    m_kind = kBoosterPet;
    m_petId = petId;
    // Copied, so the caller's discount need not outlive this call.
    m_discount = discount != nullptr ? std::optional<LevelDiscount>(*discount) : std::nullopt;
    HideChild("will_be_available", true);
    SetIcon(MakeKey(CConfigManager::GetInstance()->GetPet(petId)["icon"].AsString()));
    // The numbers are still the earlier ones here; RefreshFromShop brings in the pet's own count
    // and price.
    UpdatePrice();
}

void CBottomButton::SetBooster(int32_t boosterId, const LevelDiscount* discount)
{
    m_kind = kBooster;
    m_boosterId = boosterId;
    m_discount = discount != nullptr ? std::optional<LevelDiscount>(*discount) : std::nullopt;
    SetIcon(MakeKey(CConfigManager::GetInstance()->GetBooster(boosterId)["icon_image"].AsString()));
    HideChild("will_be_available", true);
    UpdatePrice();
}

void CBottomButton::SetEmpty()
{
    for (const char* part : {"cost", "coin", "count"})
        HideChild(part, true);
    DisableButton();
}

void CBottomButton::DisableButton()
{
    DisableChild("button", true);
    auto* button = dynamic_cast<ui::CWidget*>(First(FindWidgetsByPath("/button", this)));
    if (button == nullptr)
        return;
    // The button names its disabled picture itself; without that property the background stays.
    const std::string picture = button->GetProperty("disabled");
    if (!picture.empty())
        button->SetBackground(MakeKey(picture));
}

void CBottomButton::SetMoney(int32_t money)
{
    m_money = money;
    UpdatePrice();
}

void CBottomButton::RefreshFromShop()
{
    profile::CClientShop* shop = GetShopClient();
    int32_t owned = 0;
    int32_t price = 0;
    if (shop != nullptr && m_kind == kBoosterPet) {
        if (const profile::ShopAnimal* pet = shop->FindAnimal(m_petId))
            owned = pet->count, price = pet->price;
    } else if (shop != nullptr && m_kind == kBooster) {
        if (const profile::ShopBooster* booster = shop->FindBooster(m_boosterId))
            owned = booster->count, price = booster->price;
    }
    if (m_kind == kBoosterPet || m_kind == kBooster) {
        m_count = owned;
        // The price counts while none is owned: price 50 with 3 owned gives cost 0 and count 3,
        // with 0 owned cost 50. A missing record leaves both at 0, and UpdatePrice then changes
        // nothing.
        m_cost = owned == 0 ? price : 0;
    }
    UpdatePrice();
}

bool CBottomButton::IsDiscounted() const
{
    if (!m_discount)
        return false;
    return (m_kind == kBoosterPet && m_discount->IsForAnimal(m_petId)) ||
        (m_kind == kBooster && m_discount->IsForBooster(m_boosterId));
}

bool CBottomButton::ShowDiscount()
{
    if (!IsDiscounted())
        return false;
    // The fraction is stored in single precision (53 % reads as 0.52999...): the nearest
    // whole percent, not the cut one.
    const long percent = std::lround(static_cast<double>(m_discount->fraction) * 100.0);
    SetChildText("discount_value", zj::core::AnsiToWide("-" + std::to_string(percent) + "%"), true);
    const int32_t price = m_kind == kBoosterPet ? m_discount->ApplyToAnimal(m_petId, m_cost)
                                                : m_discount->ApplyToBooster(m_boosterId, m_cost);
    SetChildNumber("discount_cost", price, true);
    for (const char* part : {"cost_stroke", "discount_cost", "discount"})
        ShowChild(part, true);
    return true;
}

void CBottomButton::UpdatePrice()
{
    if (m_kind == kNone || (m_cost == 0 && m_count == 0))
        return;
    bool discounted = false;
    // Cost 50 with count 0 shows the price; count 3 shows 3, whatever the cost. Animals take the
    // price side regardless of count.
    if (m_kind == kAnimal || (m_cost >= 1 && m_count == 0)) {
        SetChildNumber("cost", m_cost, true);
        ShowChild("cost", true);
        ShowChild("coin", true);
        HideChild("count", true);
        discounted = m_kind != kAnimal && ShowDiscount();
    } else if (m_count > 0) {
        HideChild("cost", true);
        HideChild("coin", true);
        ShowChild("count", true);
        if (m_countLabel != nullptr)
            m_countLabel->SetNumber(m_count, 0);
    }
    // An earlier pass may have left these parts on show, so they are hidden whenever this one
    // grants no discount.
    if (!discounted) {
        for (const char* part : {"cost_stroke", "discount_cost", "discount"})
            HideChild(part, true);
    }
    // At a cost of 100 an animal's icon is at half strength with 99 in money and full with 100;
    // pets and boosters are not dimmed.
    SetWidgetAlpha(m_icon, m_kind == kAnimal && m_cost > m_money ? 0.5f : 1.0f);
    UpdateLayout(true);
}

void CBottomButton::AddCount(int32_t n)
{
    // Changes the count alone: from cost 50 and count 0, adding 2 switches the display to the
    // count while m_cost stays 50.
    m_count += n;
    UpdatePrice();
}

} // namespace game
