// The level scene's money, goals, farm purchases, shipments, boosters and the end of the
// level.
#include "engine/core/BaseAudioManager.h"
#include "game/app/ApplicationLink.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/level/Airplane.h"
#include "game/level/AreaProduce.h"
#include "game/level/Car.h"
#include "game/level/CoinObject.h"
#include "game/level/Depot.h"
#include "game/level/Enemy.h"
#include "game/level/GameScene.h"
#include "game/level/HelperPets.h"
#include "game/level/House.h"
#include "game/level/LevelModel.h"
#include "game/level/LevelStatisticsProxy.h"
#include "game/level/ObjectKinds.h"
#include "game/level/ProductionPet.h"
#include "game/level/QuestItem.h"
#include "game/level/SceneWidgets.h"
#include "game/level/Well.h"
#include "game/level/WidgetAnimations.h"
#include "game/profile/ClientShop.h"
#include "game/profile/Profile.h"
#include "engine/gui/Widget.h"
#include "game/ui/GameWindow.h"
#include "game/ui/QuickBuyPopup.h"
#include "game/ui/ShipmentDialogs.h"
#include "game/ui/WidgetPath.h"
#include "platform/crt/Rand.h"
#include "qe/actions/DelayAction.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// Observers get this after every ChangeMoney call, including one with an amount of zero or without
// a model.
constexpr int kEventMoneyChanged = 5;
constexpr int kEventBoosterUsed = 6;

// This goal follows the net result: UpdateGoal raises it with counted income and ReportSpending
// lowers it again.
constexpr int kGoalMoney = 1;
// This goal only adds up what was spent, as a positive number.
constexpr int kGoalMoneySpent = 34;

constexpr int kCoinCount = 10;
constexpr int kLowerEdgeMiddle = 0;
constexpr int kUpperEdgeMiddle = 1;
// A car order holds at most so many animals of a kind per entry.
constexpr int32_t kStackSize = 5;

constexpr int32_t kCarType = 100;
constexpr int32_t kAirplaneType = 101;
constexpr int32_t kDepotType = 102;
constexpr int32_t kWellType = 103;

constexpr int32_t kBoosterFinishProduction = 1;
constexpr int32_t kBoosterFinishTrip = 2;
constexpr int32_t kBoosterProduceNow = 3;
constexpr int32_t kBoosterGrass = 4;
constexpr int32_t kBoosterCage = 5;
constexpr int32_t kBoosterProtect = 6;
constexpr int32_t kBoosterGrassPatches = 16;
// Compared with a house's GetState; CanUseBooster and ApplyBoosterEffect must use the same value,
// or a booster could be spent on nothing.
constexpr int32_t kHouseProducing = 5;
// The car and the airplane share this state number.
constexpr int32_t kTravelling = 3;

} // namespace

// Changes the balance first, then decides what the goals see. Counted income raises the money
// goal, counted spending goes through ReportSpending, and uncounted amounts touch no goal but are
// remembered in m_moneyCarry. A counted zero only refreshes the balance and sends the event.
void CGameScene::ChangeMoney(int32_t amount, bool counted)
{
    if (m_model) {
        m_model->AddMoney(amount);
        if (m_window != nullptr)
            m_window->SetBalance(m_model->GetMoney());
        if (!counted) {
            // A negative uncounted amount lowers the carry as well, so the carry can drop below
            // zero; ReportSpending then ignores it.
            m_moneyCarry += amount;
        } else if (amount > 0) {
            UpdateGoal(kGoalMoney, amount);
        } else if (amount < 0) {
            ReportSpending(amount);
        }
    }
    SendEvent(kEventMoneyChanged);
}

// Expects a negative amount and a model, which ChangeMoney has already checked. With a carry of 30
// and an amount of -50, 20 is left to report: the carry becomes 0, the money goal falls by 20 and
// the spending goal rises by 20.
void CGameScene::ReportSpending(int32_t amount)
{
    // Money handed out without counting is spent first and never counts as spending.
    if (m_moneyCarry > 0) {
        amount += m_moneyCarry;
        // The carry covers the whole price, so no goal moves. With a carry of 80 and an amount of
        // -50, a carry of 30 remains; an exact match leaves 0.
        if (amount >= 0) {
            m_moneyCarry = amount;
            return;
        }
        m_moneyCarry = 0;
    }
    m_model->SubtractGoalValue(kGoalMoney, -amount);
    if (m_window != nullptr)
        m_window->UpdateGoals();
    // The spending goal goes up through UpdateGoal and not straight to the model, because only
    // UpdateGoal checks whether the goals are now complete or the limit failed.
    UpdateGoal(kGoalMoneySpent, -amount);
}

// The sign of the amount sets the direction of the coins: income flies from the point to the
// balance label, spending from the label to the point. The coins are only a picture of the change,
// since the whole amount is booked by this call and not as they arrive.
void CGameScene::AddMoneyWithCoins(int32_t amount, const zj::misc::CVector2& point)
{
    const zj::misc::CVector2 target = HudWidgetPoint("balance_label", kLowerEdgeMiddle).second;
    zj::misc::CVector2 size{0.0f, 0.0f};
    for (int i = 0; i < kCoinCount; ++i) {
        // The size here is still that of the coin before, so the first coin, and one that follows
        // a coin that could not be made, starts exactly at the point.
        const float swing = std::sin(static_cast<float>(i) * 36.0f / 3.14f);
        const zj::misc::CVector2 start{point.x + swing * size.x, point.y + swing * size.y};
        // Gives 750 to 999, so the coins do not arrive together.
        const int32_t duration = platform::crt::rand() % 250 + 750;
        std::function<void()> done;
        // Only the last coin carries the finish check, so one payment asks for it once and not ten
        // times.
        if (i == kCoinCount - 1)
            done = [this] { CheckFinish(); };
        CCoinObject* coin = amount >= 0 ? CreateCoinEffect(this, start, target, duration, std::move(done))
                                        : CreateCoinEffect(this, target, start, duration, std::move(done));
        if (coin == nullptr) {
            size = {0.0f, 0.0f};
            continue;
        }
        // Shrinks each coin to between 75 and 99 percent of its made size.
        const float scale = static_cast<float>(platform::crt::rand() % 25 + 75) / 100.0f;
        const zj::misc::CVector2 made = coin->GetSize();
        size = {made.x * scale, made.y * scale};
        coin->SetSize(size.x, size.y);
    }
    // The key is built on the first call and kept for the life of the program; a later change of
    // the setting is not picked up.
    static const zj::res::CAssetKey coinsSound =
        zj::res::MakeKey(CConfigManager::GetInstance()->GetSoundSettings()["coins_in_sound"].AsString());
    PlaySceneSound(coinsSound);
    ChangeMoney(amount, true);
}

// True means the price has already been taken, so the caller must deliver what was bought. A price
// equal to the balance is accepted and leaves zero.
bool CGameScene::TrySpend(int32_t price, const zj::misc::CVector2& point)
{
    // Nothing can be bought while the start drop is still landing; this refusal gives no sound or
    // arrow, unlike a lack of money.
    if (m_landedBuildings < m_plannedBuildings || m_landedPets < m_plannedPets)
        return false;
    if (GetMoney() >= price) {
        AddMoneyWithCoins(-price, point);
        return true;
    }
    if (m_balanceArrow != nullptr && m_window != nullptr) {
        const zj::misc::CVector2 at = m_window->GetBalanceTargetPoint();
        const zj::misc::CVector2 size = m_balanceArrow->GetSize();
        m_balanceArrow->SetPosition(at.x + size.x * 0.5f + 20.0f, at.y + size.y * 0.5f);
        m_balanceArrow->Show(true);
        PlaySceneSound(zj::res::MakeKey("action_fail"));
    }
    return false;
}

// Returns the scene point at the label's lower edge. Without the window or the label the model is
// not told of a diamond and the result is the origin.
zj::misc::CVector2 CGameScene::CollectDiamondDrop()
{
    const std::pair<bool, zj::misc::CVector2> target = HudWidgetPoint("dimond_label", kLowerEdgeMiddle);
    if (!target.first)
        return {0.0f, 0.0f};
    if (m_model)
        m_model->CollectDiamond();
    return target.second;
}

std::pair<bool, zj::misc::CVector2> CGameScene::HudWidgetPoint(const std::string& path, int edge, int index) const
{
    if (m_window == nullptr)
        return {false, {0.0f, 0.0f}};
    zj::gui::CBaseWidget* widget = nullptr;
    // A plain name is looked up as a single child and ignores the index; only a path with a slash
    // can have several matches, from which the index picks.
    if (path.find('/') == std::string::npos) {
        widget = m_window->FindChildWidget(zj::res::MakeKey(path), true).get();
    } else {
        const std::vector<zj::gui::CBaseWidget*> found = FindWidgetsByPath(path, m_window);
        if (index >= 1 && index <= static_cast<int>(found.size()))
            widget = found[static_cast<size_t>(index - 1)];
    }
    if (widget == nullptr)
        return {false, {0.0f, 0.0f}};
    const zj::misc::CVector2 position = widget->GetPosition(true);
    const zj::misc::CVector2 size = widget->GetSize();
    // Y grows downwards, so the lower edge is the position plus the height and the upper edge is
    // the position itself.
    zj::misc::CVector2 point{position.x + size.x * 0.5f, position.y + (edge == kLowerEdgeMiddle ? size.y : 0.0f)};
    // The HUD is laid out in the window; the scene is centred over it when larger.
    if (qe::CScene* scene = GetScene()) {
        const zj::misc::CVector2 windowSize = m_window->GetSize();
        const auto sceneSize = scene->GetSize();
        // Each axis is corrected on its own. A scene 1200 wide over a window 1000 wide shifts x by
        // 100; a scene no larger than the window needs no shift.
        if (static_cast<float>(sceneSize.first) > windowSize.x)
            point.x += (static_cast<float>(sceneSize.first) - windowSize.x) * 0.5f;
        if (static_cast<float>(sceneSize.second) > windowSize.y)
            point.y += (static_cast<float>(sceneSize.second) - windowSize.y) * 0.5f;
    }
    return {true, point};
}

void CGameScene::PlaySceneSound(const zj::core::CKeyString& id)
{
    using zj::sound::CBaseAudioManager;
    if (CBaseAudioManager* audio = zj::sound::GetAudioManager()) {
        constexpr int32_t kKeep = CBaseAudioManager::kKeepTypeValue;
        audio->Play(id, kKeep, kKeep, kKeep, kKeep, kKeep);
    }
}

// The usual way to raise a goal: books the amount, refreshes the window and settles the outcome.
// The first outcome sticks: once m_goalsComplete or m_limitFailed is set, later calls still add to
// the goals but no longer judge them.
void CGameScene::UpdateGoal(int32_t type, int32_t amount)
{
    if (!m_model)
        return;
    m_model->AddGoalValue(type, amount);
    if (m_window != nullptr)
        m_window->UpdateGoals();
    if (m_goalsComplete || m_limitFailed)
        return;
    // Completion is tested first, so an amount that finishes the goals wins over a failed limit.
    if (m_model->AreGoalsComplete()) {
        m_goalsComplete = true;
        if (m_window != nullptr)
            m_window->DisableControls();
    } else if (m_model->HasOpenSpecialGoal()) {
        m_limitFailed = true;
    }
}

// Only lowers the value and refreshes the window. It does not take back m_goalsComplete or
// m_limitFailed once they are set.
void CGameScene::ReduceGoal(int32_t type, int32_t amount)
{
    if (!m_model)
        return;
    m_model->SubtractGoalValue(type, amount);
    if (m_window != nullptr)
        m_window->UpdateGoals();
}

void CGameScene::OnGoalCompleted()
{
    FireSceneEvent("goal completed");
    // The praise clip is left out while a tutorial runs, and also for the goal that completes the
    // level. The tutorials have had their event by then in either case.
    if (m_runningTutorial || !m_model || !m_model->AnnouncesGoals() || m_model->AreGoalsComplete())
        return;
    const std::vector<LevelGoal>& goals = m_model->GetGoals();
    const auto complete = std::count_if(goals.begin(), goals.end(), [](const LevelGoal& goal) { return goal.complete; });
    if (m_window == nullptr)
        return;
    // Controls and play stop for the length of the clip; EndPraise is the matching step that
    // brings both back.
    m_window->DisableControls();
    SetPaused(true, false);
    const std::weak_ptr<int> alive = Alive();
    m_window->PlayClip(complete >= 1 ? "cool" : "wow", [this, alive] {
        if (!alive.expired())
            EndPraise();
    });
}

void CGameScene::EndPraise()
{
    // Play resumes without the countdown, as the pause was only as long as a clip.
    SetPaused(false, true);
    if (m_window != nullptr)
        m_window->EnableControls();
}

// The model decides what a click does. When it answers true the whole goal list is handed to the
// window again; the scene event follows for any valid number, whatever the answer.
void CGameScene::OnGoalClicked(int32_t number)
{
    if (!m_model)
        return;
    const std::vector<LevelGoal>& goals = m_model->GetGoals();
    if (number < 1 || number > static_cast<int32_t>(goals.size()))
        return;
    if (m_model->OnGoalClicked(goals[static_cast<size_t>(number - 1)]) && m_window != nullptr)
        m_window->SetGoals(m_model->GetGoals());
    FireSceneEvent("goal clicked");
}

// One index serves as the shop's product id, the 1-based place of the button in the panel and the
// kind of the animal, so the order of the panel's buttons must match the kinds.
void CGameScene::BuyAnimalFromPanel(int32_t index)
{
    profile::CClientShop* shop = GetShopClient();
    const profile::ShopProduct* record = shop != nullptr ? shop->FindProduct(index) : nullptr;
    // An animal the shop does not sell cannot be bought.
    if (record == nullptr)
        return;
    // The coins fly to the button's upper edge. If the button is not found the point is the origin
    // and the purchase still goes on.
    const std::pair<bool, zj::misc::CVector2> point = HudWidgetPoint("/pets_panel//button", kUpperEdgeMiddle, index);
    if (!TrySpend(record->priceBuy, point.second))
        return;
    // Kind 4 is the bees, which have a maker of their own; CreatePet makes the same split.
    CPet* pet = index == 4 ? static_cast<CPet*>(CreateBees(this, index))
                           : static_cast<CPet*>(CreateProductionAnimal(this, index));
    if (pet != nullptr)
        pet->LandFast();
}

// Maps the shared kind numbers to their makers: 1 to 3 are production animals, 4 bees, 5 cat, 6
// dog, 7 bear and 8 ferret. It takes no money; ApplyAnimal calls it once the pet has been paid
// for.
CPet* CGameScene::CreatePet(int32_t kind)
{
    CPet* pet = nullptr;
    switch (kind) {
    case 1:
    case 2:
    case 3:
        pet = CreateProductionAnimal(this, kind);
        break;
    case 4:
        pet = CreateBees(this, kind);
        break;
    case 5:
        pet = CreateCat(this);
        break;
    case 6:
        pet = CreateDog(this);
        break;
    case 7:
        pet = CreateBear(this);
        break;
    case 8:
        pet = CreateFerret(this);
        break;
    default:
        return nullptr;
    }
    if (pet != nullptr)
        pet->LandFast();
    return pet;
}

// Takes no money either, so the price is the caller's matter. Types 100 to 103 are objects the
// scene already holds, which are shown and landed; any other type is taken as a new house to be
// created.
void CGameScene::BuyBuilding(const std::vector<int32_t>& entry)
{
    if (entry.empty())
        return;
    CGameObject* building = nullptr;
    switch (entry[0]) {
    case kCarType:
        building = m_car;
        break;
    case kAirplaneType:
        building = m_airplane;
        break;
    case kDepotType:
        building = m_depot;
        break;
    case kWellType:
        building = m_well;
        break;
    default: {
        if (GetScene() == nullptr)
            return;
        // A short entry is allowed: missing fields count as 0.
        const auto field = [&](size_t i) { return i < entry.size() ? entry[i] : 0; };
        CHouse* house = CreateHouse(*GetScene(), m_window, this, entry[0], field(1), field(2), field(3));
        if (house == nullptr)
            return;
        // Being in this list is what lets the boosters that act on houses find the new one.
        m_houses.push_back(house);
        house->StartLanding();
        return;
    }
    }
    if (building == nullptr)
        return;
    SetObjectShown(*building, true);
    building->StartLanding();
}

// The car and the airplane depend on what the model allows, so without a model both are hidden.
// The depot and the well are shown in any case.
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

void CGameScene::PlantGrass(int32_t count)
{
    if (m_areaProduce == nullptr)
        return;
    // One sound for the whole batch, outside the loop, so that 16 patches do not play it 16 times.
    PlaySceneSound(zj::res::MakeKey("feeding"));
    for (int32_t i = 0; i < count; ++i)
        m_areaProduce->PlantGrass(m_areaProduce->GetRandomPoint(), false);
}

// The dialog only collects an order; nothing leaves the farm until its result event reaches
// SendCar. A missing car or depot is passed on as level 0, and a missing depot also as an empty
// storage.
void CGameScene::OpenCarDialog()
{
    m_skipCountdownOnce = true;
    if (m_window == nullptr)
        return;
    zj::misc::CRefPtr<CCarDialog> dialog(new CCarDialog(this));
    dialog->Setup(m_car != nullptr ? m_car->GetLevel() : 0, m_depot != nullptr ? m_depot->GetLevel() : 0,
        m_depot != nullptr ? m_depot->GetStorage() : std::vector<ProductStack>(), CollectAnimalStacks());
    m_window->ShowModal(dialog);
    const std::weak_ptr<int> alive = Alive();
    dialog->Subscribe(CCarDialog::kResultId,
        [this, alive](const EventObject& event) {
            // The cast gives null for an event of another type, which is then ignored.
            const auto* result = dynamic_cast<const ShipmentResultEvent*>(&event);
            if (!alive.expired() && result != nullptr)
                SendCar(result->entries, result->money);
        },
        false);
}

void CGameScene::OpenAirplaneDialog()
{
    m_skipCountdownOnce = true;
    // Unlike the car's dialog, this one also needs the model, because Setup takes it by reference.
    if (m_window == nullptr || !m_model)
        return;
    zj::misc::CRefPtr<CAirplaneDialog> dialog(new CAirplaneDialog(this));
    dialog->Setup(*m_model, m_airplane != nullptr ? m_airplane->GetLevel() : 0,
        m_depot != nullptr ? m_depot->GetLevel() : 0);
    m_window->ShowModal(dialog);
    const std::weak_ptr<int> alive = Alive();
    dialog->Subscribe(CAirplaneDialog::kResultId,
        [this, alive](const EventObject& event) {
            const auto* result = dynamic_cast<const ShipmentResultEvent*>(&event);
            if (!alive.expired() && result != nullptr)
                SendAirplane(result->entries);
        },
        false);
}

// Groups the animals on the farm into entries of at most five. Seven animals of kind 1 give (1, 5)
// and (1, 2): the full entry no longer matches the search, so the sixth animal opens a new one.
CGameScene::Order CGameScene::CollectAnimalStacks()
{
    Order stacks;
    for (CProductionPet* animal : m_productionAnimals.Snapshot()) {
        const int32_t kind = animal->GetId();
        const auto open = std::find_if(stacks.begin(), stacks.end(),
            [kind](const std::pair<int32_t, int32_t>& entry) { return entry.first == kind && entry.second < kStackSize; });
        if (open != stacks.end())
            ++open->second;
        else
            stacks.emplace_back(kind, 1);
    }
    return stacks;
}

// Removes up to count animals of the kind, and stops early when none is left. The set is read
// afresh on each turn, which relies on RemoveFromScene taking the animal out of the set at once;
// otherwise the same one would be found again.
void CGameScene::RemoveAnimals(int32_t kind, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        CProductionPet* first = nullptr;
        for (CProductionPet* animal : m_productionAnimals.Snapshot()) {
            if (animal->GetId() == kind) {
                first = animal;
                break;
            }
        }
        if (first == nullptr)
            return;
        first->RemoveFromScene();
    }
}

void CGameScene::SendCar(const Order& order, int32_t money)
{
    for (const std::pair<int32_t, int32_t>& entry : order) {
        // Animal kinds and product ids share the first field of an entry, and this test tells them
        // apart.
        if (IsProductionAnimalKind(entry.first))
            RemoveAnimals(entry.first, entry.second);
        else if (m_depot != nullptr)
            m_depot->TakeGoods(entry.first, entry.second);
    }
    if (m_window != nullptr)
        m_window->UpdateGoals();
    // The money travels with the car and is not added to the balance here.
    if (m_car != nullptr)
        m_car->Send(money);
    FireSceneEvent("car sent");
}

// Special products are paid for with crystals before anything is sent. If that payment fails, the
// airplane stays, and the tutorials get no event. An order without special products needs no shop.
void CGameScene::SendAirplane(const Order& order)
{
    profile::CClientShop* shop = GetShopClient();
    std::vector<int32_t> special;
    std::vector<ProductStack> stacks;
    for (const std::pair<int32_t, int32_t>& entry : order) {
        // Each entry adds its id once, whatever its count.
        if (shop != nullptr && shop->IsSpecialProduct(entry.first))
            special.push_back(entry.first);
        ProductStack stack(entry.second);
        stack.SetProduct(entry.first);
        stacks.push_back(std::move(stack));
    }
    if (!special.empty() && (shop == nullptr || !shop->BuyProductsForCrystals(special)))
        return;
    if (m_airplane != nullptr)
        m_airplane->Send(std::move(stacks));
    FireSceneEvent("airplane sent");
}

// Tries the cheapest source first: a free use, then one the player owns, then an offer to buy.
// CanUseBooster comes before all of them, so that nothing is spent on a booster that would have no
// effect.
void CGameScene::UseBooster(int32_t id, const zj::misc::CVector2& point)
{
    if (!CanUseBooster(id))
        return;
    profile::CClientShop* shop = GetShopClient();
    // The order matters: the shop is asked only when no free use was taken, so a free one never
    // costs an owned one.
    if (TakeFreeBooster(id) || (shop != nullptr && shop->UseBooster(id))) {
        ApplyBooster(id, point);
        return;
    }
    const LevelDiscount* discount = m_model ? m_model->GetDiscount() : nullptr;
    if (shop == nullptr || !shop->CanBuyBooster(id, discount))
        return;
    m_skipCountdownOnce = true;
    const std::weak_ptr<int> alive = Alive();
    ShowQuickBuyBooster(m_window, id, 0, shop->GetBoosterPrice(id, discount), [this, alive, id, point] {
        profile::CClientShop* buyer = GetShopClient();
        if (alive.expired() || buyer == nullptr)
            return;
        // The discount is read again at the moment of purchase, since the popup may have stayed
        // open for a while.
        if (buyer->BuyAndUseBooster(id, m_model ? m_model->GetDiscount() : nullptr))
            ApplyBooster(id, point);
    });
}

// Follows the same order of sources as UseBooster. The free list is keyed by the booster pet id,
// while the shop and ApplyAnimal take the plain pet id.
void CGameScene::UseAnimal(int32_t petId, const zj::misc::CVector2& point)
{
    const int32_t boosterPetId = PetIdToBoosterPetId(petId);
    const auto free = std::find(m_freeAnimals.begin(), m_freeAnimals.end(), boosterPetId);
    if (free != m_freeAnimals.end()) {
        m_freeAnimals.erase(free);
        ApplyAnimal(petId, point);
        return;
    }
    profile::CClientShop* shop = GetShopClient();
    if (shop != nullptr && shop->UsePet(petId)) {
        ApplyAnimal(petId, point);
        return;
    }
    const LevelDiscount* discount = m_model ? m_model->GetDiscount() : nullptr;
    if (shop == nullptr || !shop->CanBuyPet(petId, discount))
        return;
    m_skipCountdownOnce = true;
    const std::weak_ptr<int> alive = Alive();
    ShowQuickBuyPet(m_window, petId, 0, shop->GetPetPrice(petId, discount), [this, alive, petId, point] {
        profile::CClientShop* buyer = GetShopClient();
        if (alive.expired() || buyer == nullptr)
            return;
        if (buyer->BuyAndUsePet(petId, m_model ? m_model->GetDiscount() : nullptr))
            ApplyAnimal(petId, point);
    });
}

void CGameScene::ApplyBooster(int32_t id, const zj::misc::CVector2& point)
{
    if (m_model && m_model->GetStatistics())
        m_model->GetStatistics()->ReportBoosterUse(id, 0);
    // Each id is kept once, however often the booster is used; the list answers whether, not how
    // many times.
    if (!WasBoosterUsed(id))
        m_usedBoosters.push_back(id);
    FireSceneEvent("use booster", Value(id));
    StartUseEffect(
        [this, id, &point] {
            // Runs inside StartUseEffect, and only when the window and the scene both exist, so
            // the two dereferences and the reference to the point hold. The second callback runs
            // after this call has returned and therefore keeps its id by value.
            const float at[2] = {point.x, point.y};
            return PlayUseBoosterEffect(*m_window, *GetScene(), id, at);
        },
        [this, id] { ApplyBoosterEffect(id); });
}

void CGameScene::ApplyAnimal(int32_t petId, const zj::misc::CVector2& point)
{
    const int32_t boosterPetId = PetIdToBoosterPetId(petId);
    if (m_model && m_model->GetStatistics())
        m_model->GetStatistics()->ReportPetUse(petId, 0);
    if (!WasAnimalUsed(boosterPetId))
        m_usedAnimals.push_back(boosterPetId);
    FireSceneEvent("use animal", Value(boosterPetId));
    StartUseEffect(
        [this, petId, &point] {
            const float at[2] = {point.x, point.y};
            return PlayUsePetEffect(*m_window, *GetScene(), petId, at);
        },
        [this, petId] { CreatePet(petId); });
}

void CGameScene::StartUseEffect(const std::function<int32_t()>& play, std::function<void()> effect)
{
    SendEvent(kEventBoosterUsed);
    // Stays 0 without a window or a scene, and the effect then follows without a wait. A negative
    // duration is raised to 0 before the unsigned cast, which would turn -1 into 4294967295.
    int32_t duration = 0;
    if (m_window != nullptr) {
        m_window->DisableControls();
        SetPaused(true, false);
        if (GetScene() != nullptr)
            duration = play();
    } else {
        SetPaused(true, false);
    }
    // On the default clock: the level's own clock stands while paused.
    RunAfter(new qe::actions::CDelayAction(static_cast<uint32_t>(std::max(duration, 0))),
        [this, effect = std::move(effect)] {
            if (m_window != nullptr)
                m_window->EnableControls();
            // The effect is applied while play is still paused, so its changes are in place before
            // the farm moves again.
            effect();
            SetPaused(false, true);
        });
}

bool CGameScene::TakeFreeBooster(int32_t id)
{
    const auto free = std::find(m_freeBoosters.begin(), m_freeBoosters.end(), id);
    if (free == m_freeBoosters.end())
        return false;
    // One entry stands for one free use: only the first match goes, and repeats of the id stay for
    // later.
    m_freeBoosters.erase(free);
    return true;
}

// Tells whether ApplyBoosterEffect would find a target. The two switches belong together: a new
// booster needs a case in both, as an unknown id is refused here.
bool CGameScene::CanUseBooster(int32_t id)
{
    switch (id) {
    case kBoosterFinishProduction:
        return std::any_of(m_houses.begin(), m_houses.end(),
            [](CHouse* house) { return house->GetState() == kHouseProducing; });
    case kBoosterFinishTrip:
        return (m_car != nullptr && m_car->GetState() == kTravelling) ||
               (m_airplane != nullptr && m_airplane->GetState() == kTravelling);
    case kBoosterProduceNow:
        return m_productionAnimals.Size() > 0;
    case kBoosterGrass:
        return true;
    case kBoosterCage: {
        const std::vector<CEnemy*> enemies = m_enemies.Snapshot();
        return std::any_of(enemies.begin(), enemies.end(), [](CEnemy* enemy) { return enemy->IsCageable(); });
    }
    // At least one animal that can be attacked must still be unprotected, or the booster would
    // change nothing.
    case kBoosterProtect: {
        const std::vector<CProductionPet*> animals = m_productionAnimals.Snapshot();
        return std::any_of(animals.begin(), animals.end(),
            [](CProductionPet* animal) { return animal->IsAttackable() && !animal->IsProtected(); });
    }
    default:
        return false;
    }
}

void CGameScene::ApplyBoosterEffect(int32_t id)
{
    switch (id) {
    case kBoosterFinishProduction:
        // The state is tested again because the effect animation ran between CanUseBooster and
        // this point.
        for (CHouse* house : m_houses)
            if (house->GetState() == kHouseProducing)
                house->FinishProduction();
        break;
    case kBoosterFinishTrip:
        if (m_car != nullptr && m_car->GetState() == kTravelling)
            m_car->FinishTripNow();
        if (m_airplane != nullptr && m_airplane->GetState() == kTravelling)
            m_airplane->FinishFlightNow();
        break;
    case kBoosterProduceNow:
        // Walks a snapshot, so the set may change while the animals are being handled.
        for (CProductionPet* animal : m_productionAnimals.Snapshot())
            animal->ProduceNow();
        break;
    case kBoosterGrass:
        PlantGrass(kBoosterGrassPatches);
        break;
    case kBoosterCage:
        for (CEnemy* enemy : m_enemies.Snapshot())
            if (enemy->IsCageable())
                enemy->Cage();
        break;
    case kBoosterProtect:
        for (CProductionPet* animal : m_productionAnimals.Snapshot())
            if (animal->IsAttackable())
                animal->SetProtected(true);
        break;
    default:
        break;
    }
}

// The end of the level.

void CGameScene::TryFinish()
{
    // This is the losing end only; a win goes through DropQuestItemsOrWin. It needs
    // m_finishPending, and m_finishing lets it run once, however often it is called.
    if (!m_finishPending || m_finishing || !m_model)
        return;
    m_finishing = true;
    if (zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager())
        audio->StopMatching(zj::res::MakeKey(GetGameSoundGroup()), 0.0f);
    m_model->OnLose();
    const std::string effect = m_model->GetFailEffectId().GetText();
    // Without a clip to play, or a window to play it, the loss is shown at once; otherwise it
    // waits for the clip's end.
    if (effect.empty() || m_window == nullptr) {
        ShowLoss();
        return;
    }
    const std::weak_ptr<int> alive = Alive();
    m_window->PlayClip(effect, [this, alive] {
        if (!alive.expired())
            ShowLoss();
    });
}

void CGameScene::ShowLoss()
{
    SetPaused(true, false);
    if (m_model)
        m_model->ShowLoseResult(m_window);
}

// Ends the level as a loss straight away, without the offer of more time that OnTimeOver makes.
void CGameScene::ForceFinish()
{
    m_finishPending = true;
    TryFinish();
}

void CGameScene::OnTimeOver()
{
    m_skipCountdownOnce = true;
    // Set before the offer, so that a refusal finds it in place when it calls TryFinish; accepting
    // the offer clears it again.
    m_finishPending = true;
    if (!m_model)
        return;
    const std::weak_ptr<int> alive = Alive();
    m_model->OfferMoreTime(
        m_window,
        [this, alive](int seconds) {
            if (alive.expired())
                return;
            // Lowered again, because this resume is meant to go through the countdown, as the
            // false in SetPaused below asks.
            m_skipCountdownOnce = false;
            m_timer->AddSeconds(seconds);
            if (m_window != nullptr)
                m_window->SetLevelTime(static_cast<int32_t>(m_timer->GetRemaining(true)));
            // Must be cleared before play resumes, or the level would still count as ending
            // despite the added time.
            m_finishPending = false;
            SetPaused(false, false);
        },
        [this, alive] {
            if (!alive.expired())
                TryFinish();
        });
}

// The answer is an empty value in every case; the query serves as the signal to run the winning
// step. It acts once, for id 0, when the goals are complete and the finish is pending.
Value CGameScene::ProvideQuestProgress(const Value& query)
{
    if (query["id"].AsInt() != 0 || !m_goalsComplete || m_questResultTaken || !m_finishPending)
        return Value();
    CGameApplication* application = GetGameApplication();
    CProfile* profile = application != nullptr ? application->GetProfile() : nullptr;
    // Returns before m_questResultTaken is set, so a later query can still succeed.
    if (profile == nullptr || profile->GetQuestsClient() == nullptr || application->GetQuestsManager() == nullptr)
        return Value();
    m_questResultTaken = true;
    DropQuestItemsOrWin();
    return Value();
}

void CGameScene::CompleteLevelNow()
{
    CGameApplication* application = GetGameApplication();
    // With a quests manager present the win comes through ProvideQuestProgress, so this path
    // serves only a game without one. The shared m_questResultTaken keeps the win from being
    // started twice.
    if (!m_finishPending || m_questResultTaken || (application != nullptr && application->GetQuestsManager() != nullptr))
        return;
    m_questResultTaken = true;
    DropQuestItemsOrWin();
}

void CGameScene::DropQuestItemsOrWin()
{
    // Without pictures to drop, or an area to drop them on, the win follows directly; otherwise it
    // waits until OnQuestItemCollected has seen the last item.
    if (m_questDrops.empty() || m_areaProduce == nullptr) {
        OnWin();
        return;
    }
    const zj::misc::CVector2 centre = m_areaProduce->GetCenter();
    for (const zj::core::CKeyStringStorage<88>& picture : m_questDrops)
        CreateQuestItem(this, picture, centre);
    // Items that could not be made leave nothing to collect.
    if (m_questItems.Size() == 0)
        OnWin();
}

void CGameScene::OnQuestItemCollected(CQuestItem* item)
{
    // An item reported twice is ignored, so an already empty set cannot trigger a second win.
    if (!m_questItems.Contains(item))
        return;
    m_questItems.Erase(item);
    if (m_questItems.Size() == 0)
        OnWin();
}

void CGameScene::OnWin()
{
    CGameApplication* application = GetGameApplication();
    CProfile* profile = application != nullptr ? application->GetProfile() : nullptr;
    // With any of these missing, the win is neither booked nor shown, and play is not paused.
    if (profile == nullptr || profile->GetLevelsClient() == nullptr || application->GetSocialManager() == nullptr ||
        !m_model)
        return;
    SetPaused(true, false);
    m_skipCountdownOnce = true;
    if (zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager()) {
        audio->StopMatching(zj::res::MakeKey(GetGameSoundGroup()), 0.0f);
        audio->PauseAll(true);
    }
    // The model gets the remaining time, cut to a whole number, before its result is shown.
    m_model->OnWin(static_cast<int>(m_timer->GetRemaining(true)));
    // Without a window there is no clip to wait for, so the result follows at once.
    if (m_window == nullptr) {
        m_model->ShowWinResult(m_window);
        return;
    }
    const std::weak_ptr<int> alive = Alive();
    m_window->PlayClip("success_ef", [this, alive] {
        if (!alive.expired())
            m_model->ShowWinResult(m_window);
    });
}

} // namespace game
