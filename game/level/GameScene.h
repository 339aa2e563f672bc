#pragma once

// The play scene of one farm level: between the qe level that draws and animates the farm,
// the level model that keeps the rules and the score, and the level screen window. The qe
// scene owns every farm object; this scene keeps non-owning sets of them by role, runs the
// level timer, the start drop, the enemy waves and the animals' choices, routes taps and
// tells the tutorials what happens.
#include "engine/core/Geometry.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/BaseScene.h"
#include "game/app/EventDispatcher.h"
#include "game/app/QuestsManager.h"
#include "game/app/ScenePackages.h"
#include "game/app/Value.h"
#include "game/level/GameObject.h"
#include "game/level/LevelTimer.h"
#include "game/level/ObjectSet.h"
#include "qe/Scene.h"
#include "qe/actions/ActionList.h"

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qe {
class CImageObject;
class ISceneScript;
} // namespace qe

namespace game {

namespace tutorial {
class CTutorial;
}

class CAirplane;
class CAreaProduce;
class CArrowPointer;
class CCar;
class CCat;
class CDepot;
class CDog;
class CDropItem;
class CEnemy;
class CGameWindow;
class CHouse;
class CLevelModel;
class CPet;
class CProduct;
class CProductionPet;
class CQuestItem;
class CWell;

// The audio group of the level's sounds, paused with the level.
const char* GetGameSoundGroup();

class CGameScene : public CBaseScene, public CActionClient, public IActionListOwner, public EventDispatcher {
public:
    using TutorialPtr = std::shared_ptr<tutorial::CTutorial>;
    using TutorialList = std::list<TutorialPtr>;
    // (id, count) entries of a shipment.
    using Order = std::vector<std::pair<int32_t, int32_t>>;

    // States of play.
    static constexpr int32_t kConstructed = 0;
    static constexpr int32_t kStarted = 1;
    static constexpr int32_t kDropScheduled = 2;

    // The window is not owned and may be null (no play then starts).
    CGameScene(CGameWindow* window, std::shared_ptr<CLevelModel> model);
    ~CGameScene() override;

    // The frame: see the play loop. Never called re-entrantly.
    void Update() override;
    // A tap in scene units; true when something took it.
    bool Input(const zj::misc::CVector2& point) override;
    // The countdown's end: controls back on, play resumed.
    virtual void ResumeAfterCountdown();

    qe::actions::CAction* AddAction(qe::actions::CActionPtr& out, qe::actions::CAction* action,
        qe::actions::ActionCallback callback, void* user, bool start) override;
    // The qe level's own clock.
    zj::core::CClock* GetClock() override;

    // Start of play, called by the window.
    void StartTutorials();
    void StartLevel();
    void ShowGlades();
    void SetGladeHidden(int32_t place, bool hidden);

    // The named event to the running and every queued tutorial's context.
    void FireSceneEvent(const std::string& name);
    void FireSceneEvent(const std::string& name, const Value& value);
    // Drops the queued tutorial of that id (safe from inside a tutorial's step).
    void CancelQueuedTutorials(const std::string& id);
    // Each tutorial's Reset.
    void ResetTutorials();

    // Accessors.
    CGameWindow* GetGameWindow() const { return m_window; }
    CWell* GetWell() const { return m_well; }
    CCar* GetCar() const { return m_car; }
    CAirplane* GetAirplane() const { return m_airplane; }
    CDepot* GetDepot() const { return m_depot; }
    CAreaProduce* GetAreaProduce() const { return m_areaProduce; }
    CArrowPointer* GetBalanceArrow() const { return m_balanceArrow; }
    std::shared_ptr<qe::CLevel> GetLevelPtr() const { return GetLevel(); }
    std::shared_ptr<CLevelModel>* GetLevelModelPtr() { return &m_model; }
    const std::shared_ptr<CLevelModel>& GetLevelModel() const { return m_model; }
    int32_t GetMoney() const;
    bool AreGoalsComplete() const { return m_goalsComplete; }
    bool IsPaused() const { return m_paused; }
    bool IsFrozen() const { return m_frozen; }
    void SetFrozen(bool frozen);
    bool HasInfiniteWater() const { return m_infiniteWater; }
    void SetInfiniteWater(bool on) { m_infiniteWater = on; }
    bool CanPetsProduce() const { return m_petsCanProduce; }
    void SetPetsCanProduce(bool on) { m_petsCanProduce = on; }
    bool GetGrassPriority() const { return m_grassPriority; }
    void SetGrassPriority(bool on) { m_grassPriority = on; }
    bool AreFerretsDisabled() const { return m_ferretsDisabled; }
    void SetFerretsDisabled(bool disabled);
    void SetBearsAttackCooldown(int32_t ms);
    void SetTimeLimit(int32_t seconds);
    bool WasBoosterUsed(int32_t id) const;
    bool WasAnimalUsed(int32_t boosterPetId) const;
    void GrantFreeBoosters(int32_t id, int32_t count);
    void GrantFreeAnimals(int32_t id, int32_t count);
    void SetSkipCountdownOnce() { m_skipCountdownOnce = true; }
    bool IsSkipCountdownOnce() const { return m_skipCountdownOnce; }
    void SetRandomDropsEnabled(bool on) { m_randomDropsEnabled = on; }
    bool AreRandomDropsEnabled() const { return m_randomDropsEnabled; }
    // Production animals on the farm.
    int32_t GetAnimalCount() const { return static_cast<int32_t>(m_productionAnimals.Size()); }
    int32_t GetState() const { return m_state; }
    bool IsWaitingForLanding() const { return m_waitingForLanding; }
    bool IsLimitFailed() const { return m_limitFailed; }
    bool IsFinishPending() const { return m_finishPending; }
    bool IsFinishing() const { return m_finishing; }
    LevelTimer& GetTimer() { return *m_timer; }
    const TutorialPtr& GetRunningTutorial() const { return m_runningTutorial; }
    const TutorialList& GetQueuedTutorials() const { return m_queuedTutorials; }
    const std::vector<CHouse*>& GetHouses() const { return m_houses; }
    // Start counters.
    int32_t GetPlannedBuildings() const { return m_plannedBuildings; }
    int32_t GetPlannedPets() const { return m_plannedPets; }
    int32_t GetLandedBuildings() const { return m_landedBuildings; }
    int32_t GetLandedPets() const { return m_landedPets; }
    // The enemy schedule: (kind, remaining ms) in list order.
    const std::list<std::pair<int32_t, int32_t>>& GetEnemySchedule() const { return m_enemySchedule; }
    const std::vector<qe::CImageObject*>& GetClouds() const { return m_clouds; }
    const std::vector<float>& GetCloudFactors() const { return m_cloudFactors; }

    // The sets.
    const CObjectSet<CPet>& GetLandedAnimals() const { return m_landedAnimals; }
    const CObjectSet<CPet>& GetLandingPets() const { return m_landingPets; }
    const CObjectSet<CProductionPet>& GetProductionAnimals() const { return m_productionAnimals; }
    const CObjectSet<CEnemy>& GetEnemies() const { return m_enemies; }
    const CObjectSet<CDog>& GetDogs() const { return m_dogs; }
    const CObjectSet<CCat>& GetCats() const { return m_cats; }
    const CObjectSet<CProduct>& GetFallingProducts() const { return m_fallingProducts; }
    const CObjectSet<CProduct>& GetLyingProducts() const { return m_lyingProducts; }
    const CObjectSet<CQuestItem>& GetQuestItems() const { return m_questItems; }
    const CObjectSet<CDropItem>& GetDropItems() const { return m_dropItems; }

    // Steps of the frame.
    void StartDrop();
    void UpdateClouds();
    void AssignDogTargets();
    // The dog of the pass and its enemy; nulls when no dog has a candidate.
    std::pair<CDog*, CEnemy*> FindClosestDogTarget();
    void StartNextTutorial();
    // After a finished production: maybe a bonus drop on the grass.
    void MaybeDropBonusItem();
    void SetPaused(bool paused, bool skipCountdown);

    // Tap routing for farm objects.
    bool PassTapToEnemyOrBee(const platform::POINT& point);
    bool TouchWellOrGrass(const platform::POINT& point);
    // The action on the scene's list; the callback runs when it completes (not when it is
    // asked to stop).
    void RunAfter(qe::actions::CAction* action, std::function<void()> callback);

    // Landing, removal and product notifications from the farm objects.
    void OnObjectLanded() { ++m_landedBuildings; }
    void OnPetLandingStarted(CPet* pet);
    void OnPetLandingDone(CPet* pet);
    void OnPetLanded(CPet* pet);
    void OnPetRemoved(CPet* pet);
    void OnAnimalDied(CPet* pet);
    void AddFallingProduct(CProduct* product);
    void AddLyingProduct(CProduct* product);
    void AddQuestItem(CQuestItem* item);
    void AddDropItem(CDropItem* item);
    void RemoveDropItem(CDropItem* item);
    void OnProductLost(CProduct* product);
    void StoreProduct(CProduct* product);
    void ForgetProduct(CProduct* product);
    CProduct* CreateProduct(int32_t productId, const zj::misc::CVector2& point);
    // Model event 1.
    void OnTakeFromDepot(int32_t type, int32_t count);
    void CheckFinish();

    // Money, goals, purchases, shipments, boosters and the end of the level.
    void ChangeMoney(int32_t amount, bool counted);
    void AddMoneyWithCoins(int32_t amount, const zj::misc::CVector2& point);
    bool TrySpend(int32_t price, const zj::misc::CVector2& point);
    zj::misc::CVector2 CollectDiamondDrop();
    void UpdateGoal(int32_t type, int32_t amount);
    void ReduceGoal(int32_t type, int32_t amount);
    void OnGoalCompleted();
    // The goal of that 1-based number in the model's list.
    void OnGoalClicked(int32_t number);
    void BuyAnimalFromPanel(int32_t index);
    // A building type, then the fields of a start building.
    void BuyBuilding(const std::vector<int32_t>& entry);
    // The pet made and landing fast; null for a kind outside 1 to 8.
    CPet* CreatePet(int32_t kind);
    void EnableTransport();
    void PlantGrass(int32_t count);
    void OpenCarDialog();
    void OpenAirplaneDialog();
    // The order's entries leave the farm and the depot; the car sets off with the money.
    void SendCar(const Order& order, int32_t money);
    void SendAirplane(const Order& order);
    Order CollectAnimalStacks();
    void RemoveAnimals(int32_t kind, int32_t count);
    void UseBooster(int32_t id, const zj::misc::CVector2& point);
    void UseAnimal(int32_t petId, const zj::misc::CVector2& point);
    void ApplyBooster(int32_t id, const zj::misc::CVector2& point);
    void ApplyAnimal(int32_t petId, const zj::misc::CVector2& point);
    bool TakeFreeBooster(int32_t id);
    bool CanUseBooster(int32_t id);
    void ApplyBoosterEffect(int32_t id);
    void TryFinish();
    void ForceFinish();
    void OnTimeOver();
    Value ProvideQuestProgress(const Value& query);
    void CompleteLevelNow();
    void DropQuestItemsOrWin();
    void OnQuestItemCollected(CQuestItem* item);
    void OnWin();
    // The pictures of the quest items dropped before a win.
    void SetQuestDrops(std::vector<zj::core::CKeyStringStorage<88>> drops) { m_questDrops = std::move(drops); }

private:
    class CTapScript;

    // Construction steps.
    void HoldPackages(const CPackageIdSet& packages);
    void SetUpClouds();
    void FindFarmObjects();
    void SubscribeEvents();
    void SetUpTutorials();
    void InitFarmObjects();

    // Play loop steps.
    void TickTimer(bool& frameOver);
    void RunEnemySchedule();
    void MakeBearsAttack();
    void MakeFerretsSteal();
    void MakeCatsCollect();
    void UpdateTutorials(float seconds);
    // The level's scenes run scripts of their own, which take the touches.
    bool HasSceneScripts() const;
    // Every tutorial (running first), held strongly for the call.
    void ForEachTutorial(const std::function<void(tutorial::CTutorial&)>& call);
    // A created enemy of a schedule entry's kind; null for another kind.
    CEnemy* CreateEnemy(int32_t kind);
    // Whether another ferret than this one goes for the product.
    bool IsTargetedByOtherFerret(const CEnemy* ferret, const CProduct* product) const;
    bool IsTargetedByOtherCat(const CCat* cat, const CProduct* product) const;
    static void OnRunAfterFinished(void* user, qe::actions::CAction* action);

    // Economy steps.
    void ReportSpending(int32_t amount);
    // The middle of the lower (or upper) edge of a HUD widget, found by name or, for a
    // path, the index-th (1-based) match, in scene coordinates; false without it.
    std::pair<bool, zj::misc::CVector2> HudWidgetPoint(const std::string& path, int edge, int index = 1) const;
    static void PlaySceneSound(const zj::core::CKeyString& id);
    // The use of a booster or service pet: event 6, paused under play's effect, then
    // effect and play resumed.
    void StartUseEffect(const std::function<int32_t()>& play, std::function<void()> effect);
    // The praise clip's end.
    void EndPraise();
    // The finish step of a loss.
    void ShowLoss();
    // A token that callbacks kept by windows check, so that they do nothing once the
    // scene is gone.
    std::weak_ptr<int> Alive() const { return m_alive; }

    CGameWindow* m_window;
    std::shared_ptr<CLevelModel> m_model;
    std::unique_ptr<LevelTimer> m_timer;
    qe::actions::CActionList m_actions;
    // The callbacks of RunAfter by action, released with the entry.
    std::map<qe::actions::CAction*, std::function<void()>> m_runAfter;
    std::vector<CHouse*> m_houses;
    std::list<std::pair<int32_t, int32_t>> m_enemySchedule;

    CSetOrder m_setOrder;
    CObjectSet<CPet> m_landedAnimals{m_setOrder};
    CObjectSet<CPet> m_landingPets{m_setOrder};
    CObjectSet<CProductionPet> m_productionAnimals{m_setOrder};
    CObjectSet<CEnemy> m_enemies{m_setOrder};
    CObjectSet<CDog> m_dogs{m_setOrder};
    CObjectSet<CCat> m_cats{m_setOrder};
    CObjectSet<CProduct> m_fallingProducts{m_setOrder};
    CObjectSet<CProduct> m_lyingProducts{m_setOrder};
    CObjectSet<CQuestItem> m_questItems{m_setOrder};
    CObjectSet<CDropItem> m_dropItems{m_setOrder};

    CAirplane* m_airplane = nullptr;
    CAreaProduce* m_areaProduce = nullptr;
    CCar* m_car = nullptr;
    CWell* m_well = nullptr;
    CDepot* m_depot = nullptr;
    CArrowPointer* m_balanceArrow = nullptr;

    int32_t m_plannedBuildings = 0;
    int32_t m_plannedPets = 0;
    int32_t m_landedBuildings = 0;
    int32_t m_landedPets = 0;
    int32_t m_state = kConstructed;

    bool m_waitingForLanding = false;
    bool m_goalsComplete = false;
    bool m_questResultTaken = false;
    bool m_limitFailed = false;
    bool m_finishPending = false;
    bool m_finishing = false;
    bool m_paused = false;
    bool m_skipCountdownOnce = false;
    bool m_frozen = false;
    bool m_infiniteWater = false;
    bool m_petsCanProduce = true;
    bool m_grassPriority = false;
    bool m_ferretsDisabled = false;
    bool m_randomDropsEnabled = false;

    int32_t m_moneyCarry = 0;

    std::vector<qe::CImageObject*> m_clouds;
    std::vector<float> m_cloudFactors;
    int32_t m_lastCloudTime = 0;

    TutorialPtr m_runningTutorial;
    TutorialList m_queuedTutorials;

    std::vector<std::shared_ptr<EventHandler>> m_modelSubscriptions;

    std::list<int32_t> m_freeBoosters;
    std::list<int32_t> m_freeAnimals;
    std::list<int32_t> m_usedBoosters;
    std::list<int32_t> m_usedAnimals;
    std::vector<zj::core::CKeyStringStorage<88>> m_questDrops;

    std::shared_ptr<zj::res::CHeldPackages> m_packages;
    std::shared_ptr<IQuestsManager::ProgressProvider> m_questProvider;
    // Offers taps to the objects when the level has no script of its own.
    std::unique_ptr<qe::ISceneScript> m_tapScript;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// A clone of the qe scene's prototype id as T, not yet added; null without the scene or
// such a prototype.
template <class T>
T* CloneScenePrototype(qe::CScene* objects, const std::string& id)
{
    if (objects == nullptr)
        return nullptr;
    std::unique_ptr<qe::CSceneObject> clone = objects->ClonePrototype(zj::res::MakeKey(id));
    T* typed = dynamic_cast<T*>(clone.get());
    if (typed != nullptr)
        clone.release();
    return typed;
}

// The same from the level scene's qe scene.
template <class T>
T* CloneScenePrototype(CGameScene* scene, const std::string& id)
{
    return CloneScenePrototype<T>(scene != nullptr ? scene->GetScene() : nullptr, id);
}

} // namespace game
