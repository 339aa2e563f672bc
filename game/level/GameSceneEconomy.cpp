// The level scene's money, goals, farm purchases, shipments, boosters and the end of the
// level.
#include "game/level/Airplane.h"
#include "game/level/Car.h"
#include "game/level/Depot.h"
#include "game/level/GameScene.h"
#include "game/level/LevelModel.h"
#include "game/level/Well.h"
#include "game/ui/GameWindow.h"

namespace game {

namespace {

constexpr int kEventMoneyChanged = 5;

} // namespace

void CGameScene::ChangeMoney(int32_t amount, bool)
{
    if (m_model) {
        m_model->AddMoney(amount);
        if (m_window != nullptr)
            m_window->SetBalance(m_model->GetMoney());
    }
    SendEvent(kEventMoneyChanged);
}

void CGameScene::AddMoneyWithCoins(int32_t, const zj::misc::CVector2&) {}

bool CGameScene::TrySpend(int32_t, const zj::misc::CVector2&) { return false; }

zj::misc::CVector2 CGameScene::CollectDiamondDrop() { return {0.0f, 0.0f}; }

void CGameScene::UpdateGoal(int32_t type, int32_t amount)
{
    if (!m_model)
        return;
    m_model->AddGoalValue(type, amount);
    if (m_window != nullptr)
        m_window->UpdateGoals();
    if (m_goalsComplete || m_limitFailed)
        return;
    if (m_model->AreGoalsComplete()) {
        m_goalsComplete = true;
        if (m_window != nullptr)
            m_window->DisableControls();
    } else if (m_model->HasOpenSpecialGoal()) {
        m_limitFailed = true;
    }
}

void CGameScene::ReduceGoal(int32_t type, int32_t amount)
{
    if (!m_model)
        return;
    m_model->SubtractGoalValue(type, amount);
    if (m_window != nullptr)
        m_window->UpdateGoals();
}

void CGameScene::OnGoalCompleted() { FireSceneEvent("goal completed"); }

void CGameScene::OnGoalClicked(int32_t) {}

void CGameScene::BuyAnimalFromPanel(int32_t) {}

void CGameScene::BuyBuilding(const std::vector<int32_t>&) {}

void CGameScene::CreatePet(int32_t) {}

void CGameScene::EnableTransport()
{
    const bool car = m_model && m_model->HasCar();
    const bool airplane = m_model && m_model->HasAirplane();
    if (m_car != nullptr)
        SetObjectShown(*m_car, car);
    if (m_airplane != nullptr)
        SetObjectShown(*m_airplane, airplane);
    if (m_depot != nullptr)
        SetObjectShown(*m_depot, true);
    if (m_well != nullptr)
        SetObjectShown(*m_well, true);
}

void CGameScene::PlantGrass(int32_t) {}

void CGameScene::OpenCarDialog() {}

void CGameScene::OpenAirplaneDialog() {}

void CGameScene::SendCar(const Order&) {}

void CGameScene::SendAirplane(const Order&) {}

CGameScene::Order CGameScene::CollectAnimalStacks() { return {}; }

void CGameScene::RemoveAnimals(int32_t, int32_t) {}

void CGameScene::UseBooster(int32_t, const zj::misc::CVector2&) {}

void CGameScene::UseAnimal(int32_t, const zj::misc::CVector2&) {}

void CGameScene::ApplyBooster(int32_t, const zj::misc::CVector2&) {}

void CGameScene::ApplyAnimal(int32_t, const zj::misc::CVector2&) {}

bool CGameScene::TakeFreeBooster(int32_t) { return false; }

bool CGameScene::CanUseBooster(int32_t) { return false; }

void CGameScene::ApplyBoosterEffect(int32_t) {}

void CGameScene::TryFinish() {}

void CGameScene::ForceFinish() {}

void CGameScene::OnTimeOver() {}

Value CGameScene::ProvideQuestProgress(const Value&) { return Value(); }

void CGameScene::CompleteLevelNow() {}

void CGameScene::DropQuestItemsOrWin() {}

void CGameScene::OnQuestItemCollected(CQuestItem*) {}

void CGameScene::OnWin() {}

} // namespace game
