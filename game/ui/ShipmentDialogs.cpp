#include "game/ui/ShipmentDialogs.h"

#include "engine/res/KeyStringValue.h"

namespace game {

CShipmentDialog::CShipmentDialog(CGameScene* scene)
    : ui::CWindow(zj::res::MakeKey("shipment_dialog")), m_scene(scene)
{
}

void CCarDialog::Setup(int32_t carLevel, int32_t depotLevel, std::vector<ProductStack> storage,
    std::vector<std::pair<int32_t, int32_t>> animalStacks)
{
    m_carLevel = carLevel;
    m_depotLevel = depotLevel;
    m_storage = std::move(storage);
    m_animalStacks = std::move(animalStacks);
}

void CAirplaneDialog::Setup(const CLevelModel& model, int32_t airplaneLevel, int32_t depotLevel)
{
    m_model = &model;
    m_airplaneLevel = airplaneLevel;
    m_depotLevel = depotLevel;
}

} // namespace game
