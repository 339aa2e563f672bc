#pragma once

// The item boxes of the shipment dialogs' columns: a box shows the product it holds with
// its price (and, for a crate, its count and fill), and hands a press of its button to the
// dialog; a locked box is no part of the transport's or depot's capacity.
#include "game/level/ShipmentItem.h"
#include "game/ui/Widget.h"

#include <cstdint>
#include <functional>

namespace game::ui {
class CButton;
class CImage;
class CLabel;
class CProgressBar;
} // namespace game::ui

namespace game {

class CShipmentItemBoxBase : public ui::CWidget {
public:
    enum Kind : int32_t { kFixed = 0, kOrder = 1, kStorage = 2 };
    enum State : int32_t { kFilled = 0, kOpen = 1, kLocked = 2 };
    using PressCallback = std::function<void(CShipmentItemBoxBase*)>;

    CShipmentItemBoxBase(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    // The parts hold plain pointers into the tree: a box is never copied.
    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    // The game widget's load, "kind", the parts, then locked.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // Only "pressed" from the child "button" goes on, to the press callback; nothing reaches the parent.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

    // Whether the item was taken in.
    virtual bool TryAdd(const CShipmentItem& item) = 0;
    // The item's units leave the box.
    virtual void Take(const CShipmentItem& item) = 0;
    virtual bool CanAccept(const CShipmentItem& item) = 0;
    // The icon at full alpha, or at half when the player cannot pay for the item.
    virtual void SetAffordable(bool affordable);
    // The parts shown for the state: locked stays, an item fills, none empties.
    virtual void Refresh();
    // A copy of every field, then Refresh.
    virtual void SetItem(const CShipmentItem& item);

    bool HasItem() const { return m_item.HasProduct(); }
    void SetState(int32_t state);
    void SetPressCallback(PressCallback callback) { m_onPress = std::move(callback); }
    void SetCurrencyIcons(const zj::res::CAssetKey& coinIcon, const zj::res::CAssetKey& crystalIcon);
    // The previous box of the column gets this item; this one empties.
    void MoveItemTo(CShipmentItemBoxBase& previous);

    int32_t GetKind() const { return m_kind; }
    int32_t GetState() const { return m_state; }
    const CShipmentItem& GetItem() const { return m_item; }
    ui::CButton* GetButton() const { return m_button; }
    ui::CImage* GetIcon() const { return m_icon; }
    ui::CImage* GetCoin() const { return m_coin; }
    ui::CImage* GetBack() const { return m_back; }

protected:
    // The layout attribute "back", when present, pictures the back image.
    void LoadBackImage(const zj::core::CSettingsGroup& node);

    CShipmentItem m_item;

private:
    int32_t m_kind = kStorage;
    int32_t m_state = kLocked;
    PressCallback m_onPress;
    ui::CImage* m_icon = nullptr;
    ui::CImage* m_coin = nullptr;
    ui::CLabel* m_cost = nullptr;
    ui::CButton* m_button = nullptr;
    ui::CImage* m_back = nullptr;
    zj::gui::CBaseWidget* m_lock = nullptr;
    zj::res::CAssetKey m_coinIcon;
    zj::res::CAssetKey m_crystalIcon;
};

// "shipment_button": at most one item, its count not shown.
class CShipmentShopBox : public CShipmentItemBoxBase {
public:
    CShipmentShopBox(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // Fills an empty box only.
    bool TryAdd(const CShipmentItem& item) override;
    // Clears the item whatever its count.
    void Take(const CShipmentItem& item) override;
    bool CanAccept(const CShipmentItem&) override { return !HasItem(); }
};

// "shipment_crate": a stack of one product up to the capacity; a fixed crate has no limit.
class CShipmentItemBox : public CShipmentItemBoxBase {
public:
    CShipmentItemBox(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    bool TryAdd(const CShipmentItem& item) override;
    void Take(const CShipmentItem& item) override;
    bool CanAccept(const CShipmentItem& item) override;
    // The base's, then the count and (but in a fixed crate) the fill.
    void Refresh() override;
    virtual void SetCount(int32_t count);

    ui::CLabel* GetCountLabel() const { return m_countLabel; }
    ui::CProgressBar* GetProgress() const { return m_progress; }

private:
    ui::CProgressBar* m_progress = nullptr;
    ui::CLabel* m_countLabel = nullptr;
};

// "upgrade_level_bullets": the bullets of "shipment_upgrade_level_bullets", no behaviour.
class CShipmentUpgradeLevelBullets : public ui::CWidget {
public:
    CShipmentUpgradeLevelBullets(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
};

} // namespace game
