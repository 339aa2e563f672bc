#pragma once

// The shipment dialogs the level scene opens for the car and the airplane, and the result
// they send on their dispatcher when the player sends an order. Each lays out three columns
// of item boxes (storage, order, fixed) and moves one unit between them per tap.
#include "game/app/EventDispatcher.h"
#include "game/level/ProductStack.h"
#include "game/level/ShipmentContainers.h"
#include "game/ui/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace game {

class CGameScene;
class CLevelModel;

namespace ui {
class CLabel;
class CWidget;
} // namespace ui

// An order: (product id, count) entries, the car's earnings or the airplane's coin cost,
// and the airplane's crystal cost.
class ShipmentResultEvent : public EventObject {
public:
    explicit ShipmentResultEvent(int id) : EventObject(id) {}

    void AddEntry(int32_t productId, int32_t count) { entries.emplace_back(productId, count); }

    std::vector<std::pair<int32_t, int32_t>> entries;
    int32_t money = 0;
    int32_t crystals = 0;
};

// The dialog frame both shipments share; results go out on its own dispatcher.
class CShipmentDialog : public ui::CWindow, public EventDispatcher {
public:
    // The window "shipment_dialog" with the two slot layouts in "storage" and
    // "transport/container".
    CShipmentDialog(CGameScene* scene, const char* storageSlots, const char* transportSlots);
    ~CShipmentDialog() override;

    // "pressed" from "send" sends the order and closes while CanSend; all else goes to the window.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

    // The columns' boxes ("/storage_box", "/order_box", "/fixed_box") with the press
    // callback and the currency icons, and the money label.
    virtual void BindContainers();
    // One unit of the box moves to the column its kind leads to.
    virtual void OnBoxPressed(CShipmentItemBoxBase* box);
    virtual void Send() = 0;
    virtual bool CanSend() = 0;
    // The order's worth in the money label.
    virtual void UpdateTotals();
    // Whether an order item goes back to the fixed column rather than to storage.
    virtual bool ReturnsToFixed(const CShipmentItem& item) = 0;
    virtual bool CanTransfer(CShipmentItemBoxBase*) { return true; }

    // One unit of the box from one column to the other; false, with nothing changed, when
    // any step refuses.
    bool TransferItem(CShipmentItemBoxBase& box, CShipmentContainer& from, CShipmentContainer& to);
    void SetTransportName(const std::u16string& name);
    void SetWarehouseName(const std::u16string& name);
    void SetMoneyTotal(int32_t money);

    CGameScene* GetScene() const { return m_scene; }
    CShipmentContainer& GetStorageColumn() const { return *m_storage; }
    CShipmentContainer& GetOrderColumn() const { return *m_order; }
    CShipmentContainer& GetFixedColumn() const { return *m_fixed; }
    ui::CLabel* GetMoneyLabel() const { return m_moneyLabel; }

protected:
    // The transport's and the depot's names and the send caption.
    void SetConfigLabels(int transportId);
    // The order boxes from the first up to the first without an item.
    std::vector<const CShipmentItemBoxBase*> FilledOrderBoxes() const;
    void FireSceneEvent(const char* name);

    std::unique_ptr<CShipmentContainer> m_storage;
    std::unique_ptr<CShipmentContainer> m_order;
    std::unique_ptr<CShipmentContainer> m_fixed;

private:
    CGameScene* m_scene;
    ui::CLabel* m_moneyLabel = nullptr;
};

// Sells depot goods and farm animals; sends result 0.
class CCarDialog : public CShipmentDialog {
public:
    static constexpr int kResultId = 0;
    explicit CCarDialog(CGameScene* scene);

    // The order column opens the car level's slots, the storage column the depot level's
    // boxes; the stacks fill storage and the animal groups the fixed column.
    void Setup(int32_t carLevel, int32_t depotLevel, const std::vector<ProductStack>& storage,
        const std::vector<std::pair<int32_t, int32_t>>& animalStacks);
    bool CanSend() override;
    void Send() override;
    // Production animals go back to the fixed column.
    bool ReturnsToFixed(const CShipmentItem& item) override;

    int32_t GetCarLevel() const { return m_carLevel; }
    int32_t GetDepotLevel() const { return m_depotLevel; }
    const std::vector<ProductStack>& GetStorage() const { return m_stacks; }
    const std::vector<std::pair<int32_t, int32_t>>& GetAnimalStacks() const { return m_animalStacks; }

private:
    int32_t m_carLevel = 0;
    int32_t m_depotLevel = 0;
    std::vector<ProductStack> m_stacks;
    std::vector<std::pair<int32_t, int32_t>> m_animalStacks;
};

// Buys the level's plane products for level money and special ones for crystals; sends
// result 1.
class CAirplaneDialog : public CShipmentDialog {
public:
    static constexpr int kResultId = 1;
    explicit CAirplaneDialog(CGameScene* scene);

    // The order column opens the airplane level's slots; the plane products fill the shop
    // column, the special ones the fixed column.
    void Setup(const CLevelModel& model, int32_t airplaneLevel, int32_t depotLevel);
    // Coins and crystals of the order, the shop's affordability and both labels.
    void UpdateTotals() override;
    // Order items always go back; a special product needs the crystals, another the money.
    bool CanTransfer(CShipmentItemBoxBase* box) override;
    bool CanSend() override;
    void Send() override;
    bool ReturnsToFixed(const CShipmentItem& item) override { return item.special != 0; }
    virtual void SetCrystalTotal(int32_t crystals);

    const CLevelModel* GetModel() const { return m_model; }
    int32_t GetAirplaneLevel() const { return m_airplaneLevel; }
    int32_t GetDepotLevel() const { return m_depotLevel; }
    int32_t GetCoinsTotal() const { return m_coinsTotal; }
    int32_t GetCrystalsTotal() const { return m_crystalsTotal; }
    ui::CLabel* GetCrystalLabel() const { return m_crystalLabel; }

private:
    const CLevelModel* m_model = nullptr;
    int32_t m_airplaneLevel = 0;
    int32_t m_depotLevel = 0;
    int32_t m_coinsTotal = 0;
    int32_t m_crystalsTotal = 0;
    int32_t m_levelMoney = 0;
    ui::CLabel* m_crystalLabel = nullptr;
    // Kept so that the label stays when the dialog has no "/money_widget" to hold it.
    zj::misc::CRefPtr<ui::CWidget> m_crystalBox;
};

} // namespace game
