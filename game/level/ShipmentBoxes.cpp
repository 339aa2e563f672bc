/*
 * Runs the item boxes of the shipment columns, each holding one item and showing its widgets for a
 * locked, open or filled state. Every change of the item ends in Refresh, which works out open or
 * filled from the item itself and leaves a locked box alone. The derived boxes decide what TryAdd
 * and Take do: a shop box holds or drops an item whole, while a crate counts units of one product.
 * A press goes from OnEvent to the callback, and the box moves nothing by itself.
 */
#include "game/level/ShipmentBoxes.h"

#include "engine/core/SettingsGroup.h"
#include "game/ui/Button.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/WidgetPath.h"

#include <string_view>

namespace game {

namespace {

using zj::res::MakeKey;

// A missing or unknown kind counts as storage.
int32_t KindFromName(const std::string& name)
{
    if (name == "fixed")
        return CShipmentItemBoxBase::kFixed;
    if (name == "order")
        return CShipmentItemBoxBase::kOrder;
    return CShipmentItemBoxBase::kStorage;
}

template <class T>
T* First(const std::vector<T*>& found)
{
    return found.empty() ? nullptr : found.front();
}

void ShowAndEnable(zj::gui::CBaseWidget* widget)
{
    EnableWidget(widget);
    ShowWidget(widget);
}

void HideAndDisable(zj::gui::CBaseWidget* widget)
{
    HideWidget(widget);
    DisableWidget(widget);
}

} // namespace

CShipmentItemBoxBase::CShipmentItemBoxBase(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : ui::CWidget(name, layer, eventMask)
{
}

void CShipmentItemBoxBase::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    ui::CWidget::Load(node, templates);
    m_kind = KindFromName(node.GetAttribute(MakeKey("kind")));
    m_button = First(FindButtons("button", this));
    m_back = First(FindImages("back", this));
    m_lock = First(FindWidgetsByPath("lock", this));
    // Icon, coin and cost sit inside the button, so without it they stay null and the later code
    // has to check them.
    if (m_button != nullptr) {
        m_icon = First(FindImages("icon_holder/icon", m_button));
        m_coin = First(FindImages("coin", m_button));
        m_cost = First(FindLabels("cost", m_button));
    }
    // Locked only after the parts are bound, since the state shows and hides them. The owner opens
    // the box later with SetState.
    SetState(kLocked);
}

void CShipmentItemBoxBase::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    // The null check has to come first: a string_view must not be built from a null pointer.
    if (name == nullptr || std::string_view(name) != "pressed" || sender == nullptr ||
        zj::res::KeyText(sender->GetName()) != "button")
        return;
    if (m_onPress)
        m_onPress(this);
}

void CShipmentItemBoxBase::SetAffordable(bool affordable)
{
    SetWidgetAlpha(m_icon, affordable ? 1.0f : 0.5f);
}

void CShipmentItemBoxBase::Refresh()
{
    // An item set on a locked box is kept but not shown until SetState gives another state.
    if (m_state == kLocked)
        return;
    // The item decides, not the state asked for: SetState(kFilled) on an empty box ends as kOpen.
    if (!HasItem()) {
        m_state = kOpen;
        m_item.Clear();
        HideAndDisable(m_button);
        ShowWidget(m_back);
        HideWidget(m_lock);
        return;
    }
    m_state = kFilled;
    if (m_icon != nullptr)
        m_icon->SetImage(m_item.icon);
    if (m_button != nullptr)
        m_button->UpdateLayout(true);
    ShowAndEnable(m_button);
    HideWidget(m_back);
    HideWidget(m_lock);
    if (m_cost != nullptr)
        m_cost->SetNumber(m_item.unitPrice, 0);
    // The crystal needs both flags; an item that is special but not bought shows the coin.
    if (m_coin != nullptr)
        m_coin->SetImage(m_item.bought && m_item.special ? m_crystalIcon : m_coinIcon);
}

void CShipmentItemBoxBase::SetItem(const CShipmentItem& item)
{
    m_item = item;
    Refresh();
}

void CShipmentItemBoxBase::SetState(int32_t state)
{
    m_state = state;
    if (state == kLocked) {
        HideAndDisable(m_button);
        ShowWidget(m_back);
        ShowWidget(m_lock);
    }
    Refresh();
}

void CShipmentItemBoxBase::SetCurrencyIcons(const zj::res::CAssetKey& coinIcon, const zj::res::CAssetKey& crystalIcon)
{
    m_coinIcon = coinIcon;
    m_crystalIcon = crystalIcon;
}

void CShipmentItemBoxBase::MoveItemTo(CShipmentItemBoxBase& previous)
{
    // The previous box's item is overwritten, not merged, and its CanAccept is not asked, so it
    // should be empty by then. The copy is made before the clear below; passing the box itself
    // would lose the item.
    previous.SetItem(m_item);
    m_item.Clear();
    Refresh();
}

void CShipmentItemBoxBase::LoadBackImage(const zj::core::CSettingsGroup& node)
{
    const zj::res::CAssetKey key = MakeKey("back");
    if (m_back != nullptr && node.HasAttribute(key))
        m_back->SetImage(MakeKey(node.GetAttribute(key)));
}

CShipmentShopBox::CShipmentShopBox(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CShipmentItemBoxBase(name, layer, eventMask)
{
    SetTemplateSource("game_shipment", "shipment_button_template", "widget");
}

void CShipmentShopBox::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    CShipmentItemBoxBase::Load(node, templates);
    LoadBackImage(node);
}

bool CShipmentShopBox::TryAdd(const CShipmentItem& item)
{
    if (HasItem())
        return false;
    SetItem(item);
    return true;
}

void CShipmentShopBox::Take(const CShipmentItem&)
{
    m_item.Clear();
    Refresh();
}

CShipmentItemBox::CShipmentItemBox(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : CShipmentItemBoxBase(name, layer, eventMask)
{
    SetTemplateSource("game_shipment", "shipment_crate_template", "widget");
}

void CShipmentItemBox::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    CShipmentItemBoxBase::Load(node, templates);
    LoadBackImage(node);
    if (ui::CButton* button = GetButton()) {
        m_progress = First(FindProgressBars("progress", button));
        m_countLabel = First(FindLabels("count", button));
    }
    // A fixed crate has no limit to show a share of; Refresh leaves its bar alone as well.
    if (GetKind() == kFixed)
        HideWidget(m_progress);
}

bool CShipmentItemBox::CanAccept(const CShipmentItem& item)
{
    if (!HasItem())
        return true;
    // A crate holds one product, so another one is refused even when there is room. The incoming
    // count is not weighed: at 9 of 10 a stack of 5 is still accepted, at 10 of 10 nothing is,
    // unless the crate is fixed.
    if (m_item.productId != item.productId)
        return false;
    // A depot stack may come in above the capacity, so a full crate is one at or above it;
    // an empty crate (capacity 0 once cleared) takes anything.
    return GetKind() == kFixed || m_item.count < m_item.capacity;
}

bool CShipmentItemBox::TryAdd(const CShipmentItem& item)
{
    if (!CanAccept(item))
        return false;
    if (!HasItem()) {
        // The first item is copied whole and brings its own capacity; later ones only add to the
        // count.
        SetItem(item);
        return true;
    }
    m_item.AddCount(item);
    Refresh();
    return true;
}

void CShipmentItemBox::Take(const CShipmentItem& item)
{
    m_item.SubtractCount(item);
    // Clearing at 0 or below empties the box, so that Refresh turns it from filled to open.
    if (m_item.count <= 0)
        m_item.Clear();
    Refresh();
}

void CShipmentItemBox::Refresh()
{
    // The base settles the state first; the count and the fill matter only once it is filled.
    CShipmentItemBoxBase::Refresh();
    if (GetState() != kFilled)
        return;
    if (m_countLabel != nullptr)
        m_countLabel->SetNumber(m_item.count, 0);
    if (m_progress != nullptr && GetKind() != kFixed) {
        // The maximum goes in before the value, so that the count is set against this item's
        // capacity and not that of the last one.
        m_progress->SetMaxValue(static_cast<float>(m_item.capacity));
        m_progress->SetValue(static_cast<float>(m_item.count));
    }
}

void CShipmentItemBox::SetCount(int32_t count)
{
    // Written as given: no check against the capacity, and no clearing at 0 as in Take.
    m_item.count = count;
    Refresh();
}

CShipmentUpgradeLevelBullets::CShipmentUpgradeLevelBullets(
    const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : ui::CWidget(name, layer, eventMask)
{
    // The bullets come from their own asset during construction, so the widget has its content
    // before any Load.
    LoadFromAsset(MakeKey("shipment_upgrade_level_bullets"));
    UpdateLayout(true);
}

} // namespace game
