#pragma once

// The shipment dialogs the level scene opens for the car and the airplane, and the result
// they send on their dispatcher when the player sends an order.
#include "game/app/EventDispatcher.h"
#include "game/level/ProductStack.h"
#include "game/ui/Window.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace game {

class CGameScene;
class CLevelModel;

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
    explicit CShipmentDialog(CGameScene* scene);

    CGameScene* GetScene() const { return m_scene; }

private:
    CGameScene* m_scene;
};

// Sends result 0.
class CCarDialog : public CShipmentDialog {
public:
    static constexpr int kResultId = 0;
    using CShipmentDialog::CShipmentDialog;

    void Setup(int32_t carLevel, int32_t depotLevel, std::vector<ProductStack> storage,
        std::vector<std::pair<int32_t, int32_t>> animalStacks);

    int32_t GetCarLevel() const { return m_carLevel; }
    int32_t GetDepotLevel() const { return m_depotLevel; }
    const std::vector<ProductStack>& GetStorage() const { return m_storage; }
    const std::vector<std::pair<int32_t, int32_t>>& GetAnimalStacks() const { return m_animalStacks; }

private:
    int32_t m_carLevel = 0;
    int32_t m_depotLevel = 0;
    std::vector<ProductStack> m_storage;
    std::vector<std::pair<int32_t, int32_t>> m_animalStacks;
};

// Sends result 1.
class CAirplaneDialog : public CShipmentDialog {
public:
    static constexpr int kResultId = 1;
    using CShipmentDialog::CShipmentDialog;

    void Setup(const CLevelModel& model, int32_t airplaneLevel, int32_t depotLevel);

    const CLevelModel* GetModel() const { return m_model; }
    int32_t GetAirplaneLevel() const { return m_airplaneLevel; }
    int32_t GetDepotLevel() const { return m_depotLevel; }

private:
    const CLevelModel* m_model = nullptr;
    int32_t m_airplaneLevel = 0;
    int32_t m_depotLevel = 0;
};

} // namespace game
