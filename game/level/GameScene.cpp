/*
 * Runs one farm level from resource loading to the finish check. The constructor loads the level,
 * finds its farm objects and subscribes to two dispatchers, the scene itself and the model.
 * StartLevel fills the window and sets kStarted; the next Update turns that into the start drop,
 * then ticks the timer, releases timed enemies and lets bears, ferrets, cats and dogs act. Pets
 * and products report landing, removal and loss back here, which keeps the object sets and goals
 * current and leads to CheckFinish. Loops over those sets walk snapshots, because a call on one
 * object can take others out.
 */
#include "game/level/GameScene.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/core/Clock.h"
#include "engine/res/ResourceManager.h"
#include "game/app/ApplicationLink.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/level/Airplane.h"
#include "game/level/AreaProduce.h"
#include "game/level/Car.h"
#include "game/level/Depot.h"
#include "game/level/DropItem.h"
#include "game/level/Enemy.h"
#include "game/level/HelperPets.h"
#include "game/level/House.h"
#include "game/level/LevelModel.h"
#include "game/level/ObjectKinds.h"
#include "game/level/Product.h"
#include "game/level/ProductionPet.h"
#include "game/level/QuestItem.h"
#include "game/level/SceneWidgets.h"
#include "game/level/Well.h"
#include "game/level/WidgetAnimations.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/Profile.h"
#include "game/profile/RandomRange.h"
#include "game/tutorial/Context.h"
#include "game/tutorial/Tutorial.h"
#include "game/ui/GameWindow.h"
#include "engine/gui/Widget.h"
#include "game/ui/WidgetPath.h"
#include "platform/crt/Rand.h"
#include "qe/GroupObject.h"
#include "qe/ImageObject.h"
#include "qe/Level.h"
#include "qe/actions/DelayAction.h"
#include "qe/scripts/ScriptSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace game {

namespace {

using zj::res::MakeKey;

// The background is searched for cloud_1 to cloud_6. A name that is not found is skipped, so a
// level may have fewer.
constexpr int kCloudCount = 6;
// A cloud of factor 1.0 crosses the scene in three minutes.
constexpr double kCloudCrossingMs = 180000.0;
constexpr uint32_t kLockedOrHidden = qe::CSceneObject::kFlagNoTouch | qe::CSceneObject::kFlagHidden;

// Own events.
constexpr int kEventPetsPanel = 0;
constexpr int kEventUseBooster = 1;
constexpr int kEventUseAnimal = 2;
constexpr int kEventOpenCar = 3;
constexpr int kEventOpenAirplane = 4;
constexpr int kEventMoneyChanged = 5;
constexpr int kEventTouch = 7;
constexpr int kEventGoalClicked = 8;

// Model events.
constexpr int kModelExtraSeconds = 0;
// These ids overlap the scene's own, for example 1 to 5. They do not clash because they are
// subscribed on the model's dispatcher, not on the scene's.
constexpr int kModelTakeFromDepot = 1;
constexpr int kModelMoneyGained = 2;
constexpr int kModelMoneySpent = 3;
constexpr int kModelScoreChanged = 4;
constexpr int kModelFinish = 5;
constexpr int kModelGoalCompleted = 6;

// Goal types the scene reports itself.
constexpr int kGoalMoney = 1;
constexpr int kGoalProductLost = 28;
constexpr int kGoalAnimalDied = 29;
// Unlike the two counters above, this one also goes down: it rises when a production animal lands
// and falls when one is removed.
constexpr int kGoalAnimalOnFarm = 37;

// Building types of the shop.
constexpr uint32_t kCarType = 100;
constexpr uint32_t kAirplaneType = 101;
constexpr uint32_t kDepotType = 102;
constexpr uint32_t kWellType = 103;

float Distance(const zj::misc::CVector2& a, const zj::misc::CVector2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

platform::POINT ToPoint(const zj::misc::CVector2& point)
{
    // The casts cut towards zero, so 12.9 becomes 12 and -0.5 becomes 0.
    return {static_cast<platform::LONG>(point.x), static_cast<platform::LONG>(point.y)};
}

// The event's whole parameter as an int (numbered events carry one plain value).
int IntOf(const EventObject& event)
{
    // Handlers receive the event as const, while GetParams is called on a mutable one, hence the
    // cast.
    return const_cast<EventObject&>(event).GetParams().AsInt();
}

// The event's int parameter; 0 without one.
int IntParam(const EventObject& event, const char* key) { return event.GetParam(key).AsInt(); }

// Reads the nested value {pos: {x, y}} that the booster and animal events carry next to their
// type.
zj::misc::CVector2 PosParam(const EventObject& event)
{
    const Value& pos = event.GetParam("pos");
    return {pos["x"].AsFloat(), pos["y"].AsFloat()};
}

// The start drop's delay from pets.config, in whole ms.
int32_t FallDelayMs(const char* key)
{
    // The config holds seconds: 1.5 gives 1500. A fraction of a millisecond is cut off.
    return static_cast<int32_t>(CConfigManager::GetInstance()->GetPetsSettings()[key].AsFloat() * 1000.0f);
}

// Runs StartLanding when an object's start delay is over.
void LandAfterDelay(CActionClient* client) { static_cast<CGameObject*>(client)->StartLanding(); }

} // namespace

// SetPaused uses this name as the key of the sounds it pauses and resumes with the level.
const char* GetGameSoundGroup() { return "game"; }

// Takes no tap itself, so that the qe scene offers taps to its objects in a level whose
// scenes have no script.
class CGameScene::CTapScript final : public qe::ISceneScript {
public:
    bool OnInput(qe::CSceneObject*, const zj::core::CKeyString&) override { return false; }
    void OnSceneEvent(bool) override {}
    void DrawDebugOverlay(zj::graphics::CRenderer&) override {}
};

CGameScene::CGameScene(CGameWindow* window, std::shared_ptr<CLevelModel> model)
    : m_window(window), m_model(std::move(model)), m_packages(std::make_shared<zj::res::CHeldPackages>())
{
    SetOwner(this);
    // The timer must exist before SubscribeEvents, whose extra-seconds handler uses it without a
    // null check.
    m_timer = std::make_unique<LevelTimer>(this);
    if (m_model) {
        m_timer->Start(m_model->GetLevelDuration());
        m_randomDropsEnabled = m_model->HasDrops();
    }

    CPackageIdSet packages;
    CPackageIdSet animationSets;
    if (m_model)
        m_model->CollectResources(packages, animationSets);
    // The packages the model asks for are loaded and completed before LoadLevel runs.
    HoldPackages(packages);

    const zj::core::CKeyStringStorage<88> sceneName =
        m_model ? m_model->GetSceneName() : zj::core::CKeyStringStorage<88>();
    LoadLevel(MakeKey("GameLevel"), sceneName, true);
    if (qe::CScene* scene = GetScene()) {
        scene->SetSortAfterChanges(true);
        GetLevel()->StartScripts();
        // A scene that brings its own script keeps it; the tap script only fills an empty place.
        if (scene->GetScript() == nullptr) {
            m_tapScript = std::make_unique<CTapScript>();
            // The scene gets a raw pointer while m_tapScript owns the object, so the destructor
            // has to detach it again.
            scene->SetScript(m_tapScript.get());
        }
        if (m_model)
            FinishLevelObjectsLoading(*scene, *m_model, animationSets);
        SetUpClouds();
        // Looks objects up by name in the loaded scene, so it has to come after LoadLevel.
        FindFarmObjects();
    }
    SubscribeEvents();
    SetUpTutorials();
    if (qe::CScene* scene = GetScene())
        scene->SetSkipFlaggedObjects(true);
    DebugPrint("CGameScene::CGameScene() %s", "Done");
}

CGameScene::~CGameScene()
{
    // Tutorials are reset first, while the queue, the actions and the object sets are still
    // filled.
    ResetTutorials();
    m_runningTutorial.reset();
    // The model is shared and can outlive this scene. Its handlers capture this, so they have to
    // go before the scene does.
    m_modelSubscriptions.clear();
    m_queuedTutorials.clear();
    m_actions.Clear();
    m_runAfter.clear();
    m_enemySchedule.clear();
    m_houses.clear();
    for (auto* set : {&m_landedAnimals, &m_landingPets})
        set->Clear();
    m_productionAnimals.Clear();
    m_enemies.Clear();
    m_dogs.Clear();
    m_cats.Clear();
    m_fallingProducts.Clear();
    m_lyingProducts.Clear();
    m_questItems.Clear();
    m_dropItems.Clear();
    m_timer.reset();
    m_packages.reset();
    // Detaches only the scene's own tap script; a script that came with the level stays in place.
    if (qe::CScene* scene = GetScene(); scene != nullptr && scene->GetScript() == m_tapScript.get())
        scene->SetScript(nullptr);
}

void CGameScene::HoldPackages(const CPackageIdSet& packages)
{
    // Every package is loaded into the one shared holder, which the scene keeps until its
    // destructor resets it.
    for (const zj::res::CAssetKey& id : packages)
        LoadResourcePack(id, m_packages.get());
    zj::res::CompleteHeldPackages(*m_packages);
}

void CGameScene::SetUpClouds()
{
    qe::CScene* scene = GetScene();
    const int32_t width = scene->GetSize().first;
    // One random shift serves all clouds, so their spacing stays as laid out. The width check
    // avoids a modulo by zero.
    const float offset = width > 0 ? static_cast<float>(platform::crt::rand() % width) : 0.0f;
    if (zj::core::CClock* clock = GetAppClock())
        m_lastCloudTime = clock->total;
    qe::CGroupObject* background = scene->GetGroupObject(MakeKey("background"));
    for (int n = 1; n <= kCloudCount; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "cloud_%d", n);
        qe::CImageObject* cloud = background != nullptr ? background->GetImageChild(MakeKey(name)) : nullptr;
        // rand() % 40 - 20 gives -20 to 19, so the factor runs from 0.60 to 0.99 and a crossing
        // takes longer than kCloudCrossingMs. It is drawn before the null check, so a missing
        // cloud uses up a random number too.
        const float factor = static_cast<float>(platform::crt::rand() % 40 - 20) / 100.0f + 0.8f;
        if (cloud == nullptr)
            continue;
        const zj::misc::CVector2 at = cloud->GetPosition();
        cloud->SetPosition(at.x + offset, at.y);
        // m_clouds and m_cloudFactors are parallel: UpdateClouds reads both with the same index,
        // so they must grow together.
        m_clouds.push_back(cloud);
        m_cloudFactors.push_back(factor);
    }
}

void CGameScene::FindFarmObjects()
{
    qe::CScene* scene = GetScene();
    // dynamic_cast leaves null both for a missing object and for one of another class. Each of
    // these objects is therefore optional, and code that uses them has to check for null.
    m_airplane = dynamic_cast<CAirplane*>(scene->GetGroupObject(MakeKey("airplane")));
    m_areaProduce = dynamic_cast<CAreaProduce*>(scene->GetAreaObject(MakeKey("area_produce")));
    m_car = dynamic_cast<CCar*>(scene->GetGroupObject(MakeKey("car")));
    m_well = dynamic_cast<CWell*>(scene->GetGroupObject(MakeKey("well")));
    m_depot = dynamic_cast<CDepot*>(scene->GetGroupObject(MakeKey("depot")));
    m_balanceArrow = dynamic_cast<CArrowPointer*>(scene->GetImageObject(MakeKey("balance_arrow")));
    if (m_balanceArrow != nullptr)
        m_balanceArrow->SetScene(this);
}

void CGameScene::SubscribeEvents()
{
    Subscribe(kEventPetsPanel, [this](const EventObject& event) { BuyAnimalFromPanel(IntOf(event)); },
        false);
    Subscribe(kEventOpenCar, [this](const EventObject&) { OpenCarDialog(); }, false);
    Subscribe(kEventOpenAirplane, [this](const EventObject&) { OpenAirplaneDialog(); }, false);
    Subscribe(kEventUseAnimal,
        [this](const EventObject& event) { UseAnimal(IntParam(event, "type"), PosParam(event)); }, false);
    Subscribe(kEventUseBooster,
        [this](const EventObject& event) { UseBooster(IntParam(event, "type"), PosParam(event)); }, false);
    Subscribe(kEventGoalClicked, [this](const EventObject& event) { OnGoalClicked(IntOf(event)); },
        false);
    if (!m_model)
        return;
    EventDispatcher& model = *m_model;
    const auto weak = [&](int id, const EventDispatcher::Function& handler) {
        // The returned subscriptions are collected here so that the destructor can drop them all
        // at once.
        m_modelSubscriptions.push_back(model.Subscribe(id, handler, true));
    };
    weak(kModelExtraSeconds, [this](const EventObject& event) { m_timer->AddSeconds(IntOf(event)); });
    weak(kModelMoneyGained, [this](const EventObject& event) { ChangeMoney(IntOf(event), true); });
    // The model reports spending as an amount to take away, so a value of 50 becomes a change of
    // -50.
    weak(kModelMoneySpent, [this](const EventObject& event) { ChangeMoney(-IntOf(event), true); });
    weak(kModelTakeFromDepot,
        [this](const EventObject& event) { OnTakeFromDepot(IntParam(event, "type"), IntParam(event, "count")); });
    weak(kModelScoreChanged, [this](const EventObject&) {
        if (m_window != nullptr)
            m_window->SetScore(m_model->GetScore());
    });
    weak(kModelFinish, [this](const EventObject&) {
        if (m_window != nullptr)
            m_window->OnLevelFinish();
    });
    weak(kModelGoalCompleted, [this](const EventObject&) { OnGoalCompleted(); });

    CGameApplication* application = GetGameApplication();
    if (IQuestsManager* quests = application != nullptr ? application->GetQuestsManager() : nullptr) {
        m_questProvider = std::make_shared<IQuestsManager::ProgressProvider>(
            [this](const Value& query) { return ProvideQuestProgress(query); });
        quests->AddProgressProvider(m_questProvider);
    }
}

void CGameScene::SetUpTutorials()
{
    if (!m_model)
        return;
    const std::string& start = m_model->GetStartState();
    // A start tutorial takes the running slot at once, which keeps the queued ones waiting until
    // it finishes. It is only loaded here; its first step begins in StartLevel.
    if (!start.empty() && tutorial::IsTutorialEnabled(start)) {
        m_runningTutorial = tutorial::CreateTutorial();
        if (m_runningTutorial)
            m_runningTutorial->Load(start);
    }
    m_model->GetAvailableTutorials(m_queuedTutorials);
}

qe::actions::CAction* CGameScene::AddAction(qe::actions::CActionPtr& out, qe::actions::CAction* action,
    qe::actions::ActionCallback callback, void* user, bool start)
{
    // The caller's pointer is set before the action joins m_actions, so code reached from Add
    // already finds it filled.
    out = action;
    m_actions.Add(action, callback, user, start);
    return action;
}

zj::core::CClock* CGameScene::GetClock()
{
    // This is the level's action clock, which objects owned by the scene use for their delays. It
    // is null while no level is loaded.
    return GetLevel() ? GetLevel()->GetActionClock() : nullptr;
}

int32_t CGameScene::GetMoney() const { return m_model ? m_model->GetMoney() : 0; }

// Start of play.

void CGameScene::StartTutorials()
{
    ForEachTutorial([this](tutorial::CTutorial& tutorial) { tutorial.StartOnLevel(this); });
}

// Needs both a window and a model; without either the state stays unchanged and no drop begins.
void CGameScene::StartLevel()
{
    if (m_window == nullptr || !m_model)
        return;
    InitFarmObjects();
    m_window->SetLevelTime(static_cast<int32_t>(m_timer->GetRemaining(true)));
    m_window->SetBalance(m_model->GetMoney());
    m_window->SetGoals(m_model->GetGoals());
    m_window->SetScore(m_model->GetScore());
    EnableTransport();
    // The money goal starts from the opening balance, so money the player already has counts
    // towards it.
    UpdateGoal(kGoalMoney, m_model->GetMoney());
    // The drop does not start here. The next Update sees this state, calls StartDrop and moves on
    // to kDropScheduled.
    m_state = kStarted;
    // The local copy keeps the tutorial alive even if its first step clears m_runningTutorial.
    if (TutorialPtr running = m_runningTutorial)
        running->StartStep();
    // Does nothing while a start tutorial still holds the running slot.
    StartNextTutorial();
}

// Hands each farm object present its two upgrade levels, one from the level and one from the
// player. Relies on m_model being set, which StartLevel has checked.
void CGameScene::InitFarmObjects()
{
    CLevelModel& model = *m_model;
    if (m_airplane != nullptr)
        m_airplane->Setup(this, model.GetLevelUpgrade(kAirplaneType), model.GetPlayerUpgrade(kAirplaneType));
    if (m_areaProduce != nullptr)
        m_areaProduce->SetScene(this);
    if (m_car != nullptr)
        m_car->Setup(m_window, this, model.GetLevelUpgrade(kCarType), model.GetPlayerUpgrade(kCarType));
    if (m_well != nullptr)
        m_well->LoadConfig(m_window, this, model.GetLevelUpgrade(kWellType), model.GetPlayerUpgrade(kWellType));
    if (m_depot != nullptr)
        m_depot->Setup(m_window, this, model.GetLevelUpgrade(kDepotType), model.GetPlayerUpgrade(kDepotType));
    PlantGrass(model.GetStartGrass());
}

void CGameScene::ShowGlades()
{
    if (!m_model || GetScene() == nullptr)
        return;
    qe::CGroupObject* glade = GetScene()->GetGroupObject(MakeKey("glade"));
    if (glade == nullptr)
        return;
    // The whole group is shown first, then the markers where buildings stand are hidden one by
    // one.
    glade->ClearFlags(qe::CSceneObject::kFlagHidden);
    for (int place : m_model->GetBuildingPositions())
        SetGladeHidden(place, true);
}

void CGameScene::SetGladeHidden(int32_t place, bool hidden)
{
    qe::CGroupObject* glade = GetScene() != nullptr ? GetScene()->GetGroupObject(MakeKey("glade")) : nullptr;
    if (glade == nullptr)
        return;
    char name[32];
    // Place 3 looks for glade_03. The zero is a fixed character, not padding, so place 12 would
    // look for glade_012.
    std::snprintf(name, sizeof name, "glade_0%d", place);
    qe::CSceneObject* marker = glade->FindChild(MakeKey(name));
    if (marker == nullptr)
        return;
    if (hidden)
        marker->AddFlags(qe::CSceneObject::kFlagHidden);
    else
        marker->ClearFlags(qe::CSceneObject::kFlagHidden);
}

// Tutorials.

void CGameScene::ForEachTutorial(const std::function<void(tutorial::CTutorial&)>& call)
{
    // The shared pointers are copied first, so a call may change the queue or clear the running
    // tutorial without breaking the loop or destroying the tutorial being visited. The running one
    // comes first, then the queue in order.
    std::vector<TutorialPtr> held;
    held.reserve(m_queuedTutorials.size() + 1);
    if (m_runningTutorial)
        held.push_back(m_runningTutorial);
    held.insert(held.end(), m_queuedTutorials.begin(), m_queuedTutorials.end());
    for (const TutorialPtr& tutorial : held) {
        if (tutorial)
            call(*tutorial);
    }
}

void CGameScene::FireSceneEvent(const std::string& name)
{
    ForEachTutorial([&](tutorial::CTutorial& tutorial) {
        // A tutorial without a context is passed over and misses the event; nothing is stored for
        // later.
        if (tutorial::CContext* context = tutorial.GetContext())
            context->SendEvent(name);
    });
}

void CGameScene::FireSceneEvent(const std::string& name, const Value& value)
{
    ForEachTutorial([&](tutorial::CTutorial& tutorial) {
        if (tutorial::CContext* context = tutorial.GetContext())
            context->SendEvent(name, value);
    });
}

void CGameScene::CancelQueuedTutorials(const std::string& id)
{
    // Touches only the queue: a running tutorial with the same id carries on.
    m_queuedTutorials.remove_if([&](const TutorialPtr& tutorial) { return tutorial && tutorial->GetId() == id; });
}

void CGameScene::ResetTutorials()
{
    ForEachTutorial([](tutorial::CTutorial& tutorial) { tutorial.Reset(); });
}

void CGameScene::StartNextTutorial()
{
    if (m_runningTutorial)
        return;
    // A copy: CanStart may change the queue.
    const std::vector<TutorialPtr> queued(m_queuedTutorials.begin(), m_queuedTutorials.end());
    for (const TutorialPtr& tutorial : queued) {
        // The copy may hold tutorials that an earlier CanStart took out of the live queue, so each
        // is looked up again before it is asked.
        const auto found = std::find(m_queuedTutorials.begin(), m_queuedTutorials.end(), tutorial);
        if (found == m_queuedTutorials.end() || !tutorial || !tutorial->CanStart())
            continue;
        m_queuedTutorials.erase(std::find(m_queuedTutorials.begin(), m_queuedTutorials.end(), tutorial));
        // The slot is filled before the first step runs, so a nested StartNextTutorial returns at
        // once instead of starting a second tutorial.
        m_runningTutorial = tutorial;
        tutorial->StartStep();
        return;
    }
}

void CGameScene::UpdateTutorials(float seconds)
{
    if (TutorialPtr running = m_runningTutorial) {
        running->Update(seconds);
        // Update may have put another tutorial in the slot, so it is cleared only if it still
        // holds the one that finished.
        if (running->IsFinished() && m_runningTutorial == running)
            m_runningTutorial.reset();
    }
    // Queued tutorials are updated and started only once the drop is scheduled, and no longer when
    // time is over or the goals are complete. The running one above is updated regardless.
    if (m_state != kDropScheduled || m_timer->IsOver() || m_goalsComplete)
        return;
    const std::vector<TutorialPtr> queued(m_queuedTutorials.begin(), m_queuedTutorials.end());
    for (const TutorialPtr& tutorial : queued) {
        if (tutorial && std::find(m_queuedTutorials.begin(), m_queuedTutorials.end(), tutorial) != m_queuedTutorials.end())
            tutorial->UpdateContext(seconds);
    }
    StartNextTutorial();
}

// Accessors with a side.

void CGameScene::SetFrozen(bool frozen)
{
    // The flag also holds back bear attacks in MakeBearsAttack; the other animals do not look at
    // it.
    m_frozen = frozen;
    m_timer->SetFrozen(frozen);
}

void CGameScene::SetFerretsDisabled(bool disabled)
{
    // Besides keeping MakeFerretsSteal from starting new thefts, disabling makes ferrets already
    // after a product drop their target. Enabling needs no more than the flag, as the next Update
    // looks for targets again.
    m_ferretsDisabled = disabled;
    if (!disabled)
        return;
    // DropTarget may change the set, so the loop walks a copy and Contains skips an enemy that has
    // left meanwhile.
    for (CEnemy* enemy : m_enemies.Snapshot()) {
        if (m_enemies.Contains(enemy) && IsFerret(enemy))
            if (auto* ferret = dynamic_cast<CFerret*>(enemy))
                ferret->DropTarget();
    }
}

void CGameScene::SetBearsAttackCooldown(int32_t ms)
{
    for (CEnemy* enemy : m_enemies.Snapshot()) {
        if (m_enemies.Contains(enemy) && IsBear(enemy))
            if (auto* bear = dynamic_cast<CBear*>(enemy))
                bear->SetAttackCooldown(ms);
    }
}

void CGameScene::SetTimeLimit(int32_t seconds) { m_timer->SetLimitSeconds(seconds); }

bool CGameScene::WasBoosterUsed(int32_t id) const
{
    return std::find(m_usedBoosters.begin(), m_usedBoosters.end(), id) != m_usedBoosters.end();
}

bool CGameScene::WasAnimalUsed(int32_t boosterPetId) const
{
    return std::find(m_usedAnimals.begin(), m_usedAnimals.end(), boosterPetId) != m_usedAnimals.end();
}

void CGameScene::GrantFreeBoosters(int32_t id, int32_t count)
{
    // Each free booster is one entry, so a count of 3 appends the id three times. A negative count
    // becomes 0; cast directly to size_t it would turn into a huge number.
    m_freeBoosters.insert(m_freeBoosters.end(), static_cast<size_t>(std::max(count, 0)), id);
}

void CGameScene::GrantFreeAnimals(int32_t id, int32_t count)
{
    m_freeAnimals.insert(m_freeAnimals.end(), static_cast<size_t>(std::max(count, 0)), id);
}

// The play loop.

void CGameScene::Update()
{
    // StartDrop counts what it plans to land and the landings are counted separately. When both
    // kinds have caught up, the timer is released. With nothing planned the test passes on the
    // first Update after the drop is scheduled.
    if (m_waitingForLanding && m_landedBuildings >= m_plannedBuildings && m_landedPets >= m_plannedPets) {
        m_waitingForLanding = false;
        m_timer->SetFrozen(false);
        if (m_model)
            m_model->SetFinished();
    }
    UpdateClouds();
    CBaseScene::Update();
    // Advances the scene's own actions, including the delays started by RunAfter.
    m_actions.Update();
    if (m_state == kStarted)
        StartDrop();
    // Once time is over or the goals are complete, neither the timer nor the enemy schedule
    // advances, while the animals below keep acting.
    if (!m_timer->IsOver() && !m_goalsComplete) {
        bool frameOver = false;
        TickTimer(frameOver);
        // The frame in which time runs out ends here, so no animal acts after OnTimeOver in that
        // frame.
        if (frameOver)
            return;
        RunEnemySchedule();
    }
    MakeBearsAttack();
    MakeFerretsSteal();
    MakeCatsCollect();
    AssignDogTargets();
    // Tutorials count in seconds: a delta of 16 ms is passed as 0.016.
    UpdateTutorials(static_cast<float>(m_timer->GetDelta()) * 0.001f);
}

// Moves the level time on and sets frameOver when it has run out. A tick that does not advance
// changes neither the play time nor the window.
void CGameScene::TickTimer(bool& frameOver)
{
    m_timer->Tick();
    if (!m_timer->IsAdvanced())
        return;
    if (m_model)
        m_model->AddPlayTime(m_timer->GetDelta());
    if (m_window != nullptr)
        m_window->SetLevelTime(static_cast<int32_t>(m_timer->GetRemaining(true)));
    if (m_timer->IsOver()) {
        OnTimeOver();
        frameOver = true;
    }
}

// Turns a kind number from the level's enemy times into an enemy. Any kind outside 7 to 12 gives
// null, which RunEnemySchedule skips.
CEnemy* CGameScene::CreateEnemy(int32_t kind)
{
    switch (kind) {
    case 7: return CreateBear(this);
    case 8: return CreateFerret(this);
    case 9: return CreateLimitedBear(this);
    case 10: return CreatePassiveLimitedBear(this);
    case 11: return CreateLimitedFerret(this);
    case 12: return CreatePassiveLimitedFerret(this);
    default: return nullptr;
    }
}

void CGameScene::RunEnemySchedule()
{
    const int32_t delta = m_timer->GetDelta();
    for (auto entry = m_enemySchedule.begin(); entry != m_enemySchedule.end();) {
        // The second member is the time left in ms, counted down in place. An entry of 5000 with
        // steps of 16 fires on the 313th step, the first to bring it to 0 or below.
        entry->second -= delta;
        if (entry->second > 0) {
            ++entry;
            continue;
        }
        // The kind is copied because the entry is erased before the enemy is created.
        const int32_t kind = entry->first;
        entry = m_enemySchedule.erase(entry);
        if (CEnemy* enemy = CreateEnemy(kind))
            enemy->StartLanding();
    }
}

// Lets each bear that can attack chase off at most one animal per call, the first one in range
// rather than the nearest.
void CGameScene::MakeBearsAttack()
{
    if (m_frozen)
        return;
    for (CEnemy* enemy : m_enemies.Snapshot()) {
        auto* bear = IsBear(enemy) ? dynamic_cast<CBear*>(enemy) : nullptr;
        if (bear == nullptr || !m_enemies.Contains(enemy) || !bear->CanAttack())
            continue;
        const float radius = static_cast<float>(bear->GetSafeRadius());
        for (CPet* animal : m_landedAnimals.Snapshot()) {
            // The landed set holds every kind of landed pet, bears included, so the bear has to
            // leave itself out. The range is strict: an animal exactly at the radius is not
            // attacked.
            if (animal == bear || !m_landedAnimals.Contains(animal) || !animal->IsAttackable() ||
                !(Distance(animal->GetPosition(), bear->GetPosition()) < radius))
                continue;
            bear->Attack();
            animal->FlyAway();
            break;
        }
    }
}

// Keeps two ferrets from going for the same product. The asking ferret is left out, so its own
// target does not count against it.
bool CGameScene::IsTargetedByOtherFerret(const CEnemy* ferret, const CProduct* product) const
{
    for (CEnemy* other : m_enemies.Snapshot()) {
        auto* otherFerret = other != ferret && IsFerret(other) ? dynamic_cast<CFerret*>(other) : nullptr;
        if (otherFerret != nullptr && otherFerret->GetTarget() == product)
            return true;
    }
    return false;
}

void CGameScene::MakeFerretsSteal()
{
    if (m_ferretsDisabled)
        return;
    for (CEnemy* enemy : m_enemies.Snapshot()) {
        auto* ferret = IsFerret(enemy) ? dynamic_cast<CFerret*>(enemy) : nullptr;
        if (ferret == nullptr || !m_enemies.Contains(enemy) || !ferret->CanSteal())
            continue;
        for (CProduct* product : m_lyingProducts.Snapshot()) {
            // Products of kind 7 or 8 are never picked here, nor are those flagged as locked or
            // hidden or already wanted by another ferret.
            if (!m_lyingProducts.Contains(product) || IsKind7Or8(product->GetConfig()) ||
                product->HasFlag(kLockedOrHidden) || IsTargetedByOtherFerret(ferret, product))
                continue;
            // A refused start moves on to the next product; the first accepted one ends the search
            // for this ferret.
            if (ferret->StartStealing(product))
                break;
        }
    }
}

bool CGameScene::IsTargetedByOtherCat(const CCat* cat, const CProduct* product) const
{
    for (CCat* other : m_cats.Snapshot()) {
        if (other != cat && other->GetTarget() == product)
            return true;
    }
    return false;
}

// Gives each idle cat the first lying product that the depot can store and no other cat is after.
void CGameScene::MakeCatsCollect()
{
    for (CCat* cat : m_cats.Snapshot()) {
        if (!m_cats.Contains(cat) || !cat->IsIdle())
            continue;
        for (CProduct* product : m_lyingProducts.Snapshot()) {
            // Room is checked for a single piece. Without a depot no product passes, so the cats
            // stay idle. Only the targets of other cats are compared, not those of ferrets.
            if (!m_lyingProducts.Contains(product) || m_depot == nullptr || !m_depot->CanStore(product->GetId(), 1) ||
                product->HasFlag(kLockedOrHidden) || IsTargetedByOtherCat(cat, product))
                continue;
            if (cat->StartCollecting(product))
                break;
        }
    }
}

// Finds the one idle dog and free enemy that are closest to each other, or a pair of nulls if
// there is none. It only chooses; AssignDogTargets starts the chase.
std::pair<CDog*, CEnemy*> CGameScene::FindClosestDogTarget()
{
    const std::vector<CDog*> dogs = m_dogs.Snapshot();
    // Looks at all dogs, not just idle ones, so an enemy that is already being chased is left out.
    const auto targeted = [&](const CEnemy* enemy) {
        return std::any_of(dogs.begin(), dogs.end(), [&](CDog* dog) { return dog->GetTarget() == enemy; });
    };
    std::pair<CDog*, CEnemy*> best{nullptr, nullptr};
    int32_t bestKey = 0;
    for (CDog* dog : dogs) {
        if (!m_dogs.Contains(dog) || !dog->IsIdle())
            continue;
        CEnemy* candidate = nullptr;
        float candidateDistance = 0.0f;
        for (CEnemy* enemy : m_enemies.Snapshot()) {
            if (!m_enemies.Contains(enemy) || !enemy->IsCatchable() || targeted(enemy))
                continue;
            const float distance = Distance(enemy->GetPosition(), dog->GetPosition());
            // The best distance so far is cut to a whole number before comparing. With 12.9 as the
            // best, an enemy at 12.4 does not replace it because 12.4 is not below 12, but one at
            // 11.8 does.
            if (candidate == nullptr || distance < std::trunc(candidateDistance)) {
                candidate = enemy;
                candidateDistance = distance;
            }
        }
        // Dogs are compared by whole units as well: 12.9 and 12.1 both give 12, and on a tie the
        // earlier dog keeps its place.
        const int32_t key = static_cast<int32_t>(candidateDistance);
        if (candidate != nullptr && (best.first == nullptr || key < bestKey)) {
            best = {dog, candidate};
            bestKey = key;
        }
    }
    return best;
}

void CGameScene::AssignDogTargets()
{
    // One pass hands out one chase, so there are as many passes as dogs. The pair is searched anew
    // each time, because a started chase changes which dogs are idle and which enemies are
    // targeted.
    const size_t passes = m_dogs.Size();
    for (size_t pass = 0; pass < passes; ++pass) {
        const auto [dog, enemy] = FindClosestDogTarget();
        if (dog != nullptr)
            dog->StartChase(enemy);
    }
}

// Schedules the timed enemies, creates the start pets and houses, and gives everything that is to
// fall its own random delay. The planned counts collected on the way are what Update waits for.
void CGameScene::StartDrop()
{
    const int32_t minDelay = FallDelayMs("start_min_fall_delay");
    const int32_t maxDelay = FallDelayMs("start_max_fall_delay");
    m_enemySchedule.clear();
    if (const profile::LevelInfo* info = m_model ? m_model->GetLevelInfo() : nullptr) {
        // Times are given in seconds and kept in ms, so 12.5 becomes 12500 for RunEnemySchedule.
        for (const profile::LevelInfo::EnemyTime& entry : info->enemyTimes)
            m_enemySchedule.emplace_back(entry.type, static_cast<int32_t>(entry.time * 1000.0f));
    }
    std::vector<CGameObject*> falling;
    if (m_model) {
        for (int kind : m_model->GetPetIds()) {
            CPet* pet = nullptr;
            if (kind == 4)
                pet = CreateBees(this, kind);
            else if (kind == 5)
                pet = CreateCat(this);
            else if (kind == 6)
                pet = CreateDog(this);
            else if (IsProductionAnimalKind(kind))
                pet = CreateProductionAnimal(this, kind);
            // Kinds outside 1 to 6 are no start pets.
            if (pet == nullptr)
                continue;
            falling.push_back(pet);
            // Only pets that were really created are counted; otherwise Update would wait for a
            // landing that never comes. The same holds for the houses below.
            ++m_plannedPets;
        }
    }
    for (CGameObject* building : std::initializer_list<CGameObject*>{m_depot, m_airplane, m_car, m_well}) {
        // A farm building that takes no touch is neither dropped nor counted.
        if (building != nullptr && !building->HasFlag(qe::CSceneObject::kFlagNoTouch)) {
            falling.push_back(building);
            ++m_plannedBuildings;
        }
    }
    if (m_model && GetScene() != nullptr) {
        std::list<StartBuilding> buildings;
        m_model->GetStartBuildings(buildings);
        for (const StartBuilding& start : buildings) {
            // Type 0 marks an entry without a building.
            if (start.type == 0)
                continue;
            CHouse* house = CreateHouse(
                *GetScene(), m_window, this, start.type, start.position, start.level, start.playerLevel);
            if (house == nullptr)
                continue;
            m_houses.push_back(house);
            falling.push_back(house);
            ++m_plannedBuildings;
        }
    }
    for (CGameObject* object : falling) {
        const int32_t delay = RandomInRange(minDelay, maxDelay);
        // The delay runs on the clock of the object's owner, so it follows that clock's pauses. An
        // object without an owner passes null.
        IActionListOwner* owner = object->GetOwner();
        // The delay is raised to at least 0 before the cast to unsigned, where -1 would become
        // more than four billion ms.
        object->RunAction(new qe::actions::CDelayAction(static_cast<uint32_t>(std::max(delay, 0)),
                              owner != nullptr ? owner->GetClock() : nullptr),
            LandAfterDelay);
    }
    m_waitingForLanding = true;
    // Leaving kStarted makes sure that Update calls this only once, and it also lets queued
    // tutorials start.
    m_state = kDropScheduled;
}

void CGameScene::UpdateClouds()
{
    zj::core::CClock* clock = GetAppClock();
    if (clock == nullptr || GetScene() == nullptr)
        return;
    const int32_t now = clock->total;
    const double dt = static_cast<double>(now - m_lastCloudTime);
    const float width = static_cast<float>(GetScene()->GetSize().first);
    for (size_t i = 0; i < m_clouds.size(); ++i) {
        qe::CImageObject* cloud = m_clouds[i];
        const zj::misc::CVector2 at = cloud->GetPosition();
        const float cloudWidth = cloud->GetSize().x;
        // With a width of 1800, a factor of 0.8 and 1000 ms passed, the cloud moves 1000 * 1800 /
        // 180000 * 0.8 = 8 units.
        float x = at.x + static_cast<float>(dt * width / kCloudCrossingMs * m_cloudFactors[i]);
        // The cloud wraps once its left edge is past the right side. With a width of 1000 and a
        // cloud of 200, x = 1101 puts that edge at 1001, so x becomes -99 and the cloud comes back
        // in from the left.
        if (x - cloudWidth / 2.0f > width)
            x -= cloudWidth + width;
        cloud->SetPosition(x, at.y);
    }
    m_lastCloudTime = now;
}

void CGameScene::MaybeDropBonusItem()
{
    if (!m_randomDropsEnabled || m_areaProduce == nullptr)
        return;
    CProfile* profile = GetProfile();
    const profile::CClientInfo* info = profile != nullptr ? profile->GetInfoClient() : nullptr;
    const profile::CClientLevels* levels = profile != nullptr ? profile->GetLevelsClient() : nullptr;
    // The roll comes last, so it is made only when drops are enabled and there is an area to place
    // the item in.
    if (info == nullptr || levels == nullptr || !info->RollCrystalDrop())
        return;
    CreateDropItem(this, m_areaProduce->GetRandomPoint(), static_cast<float>(levels->GetDropCrystalFadeTime()));
}

// Pausing takes effect at once. Resuming normally runs in two steps: the first call shows the
// countdown and returns with the level still paused, and the second, from ResumeAfterCountdown,
// really resumes.
void CGameScene::SetPaused(bool paused, bool skipCountdown)
{
    if (!paused) {
        if (m_window != nullptr)
            m_window->SetMusicActive(true);
        if (!skipCountdown && !m_skipCountdownOnce) {
            int32_t duration = 0;
            if (m_window != nullptr) {
                m_window->DisableControls();
                const zj::gui::CWidgetPtr clip = m_window->FindChildWidget(MakeKey("clip_countdown"), true);
                // Without the clip the duration stays 0, so the resume still goes through the
                // delayed callback and the controls are enabled again.
                if (clip) {
                    ShowWidget(clip.get());
                    RestartButtonAnimation(clip.get());
                    duration = GetButtonAnimDuration(clip.get());
                }
            }
            // No clock is passed here: the level's own clock is still stopped, and a delay on it
            // would not run out.
            RunAfter(new qe::actions::CDelayAction(static_cast<uint32_t>(std::max(duration, 0))),
                [this] { ResumeAfterCountdown(); });
            return;
        }
        // The flag counts for one resume only; the next one shows the countdown again.
        m_skipCountdownOnce = false;
    }
    // The level clock's pauses nest: pause and resume it only on a change, so that two
    // pauses in a row (a modal over a modal) cannot leave it stopped after the resume.
    const bool changed = m_paused != paused;
    m_paused = paused;
    if (changed && GetLevel())
        GetLevel()->PauseActions(paused);
    if (changed)
        if (zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager())
            audio->PauseMatching(MakeKey(GetGameSoundGroup()), paused);
}

void CGameScene::ResumeAfterCountdown()
{
    if (m_window != nullptr)
        m_window->EnableControls();
    // The second argument skips the countdown, which would otherwise start over each time it
    // ended.
    SetPaused(false, true);
}

// Runs the callback once the action has finished. The action's address is the key that links the
// two, and with a null action the callback is dropped without being run.
void CGameScene::RunAfter(qe::actions::CAction* action, std::function<void()> callback)
{
    if (action == nullptr)
        return;
    qe::actions::CActionPtr held(action);
    // The callback is stored before the action is added, so an action that finishes at once still
    // finds it.
    m_runAfter[action] = std::move(callback);
    m_actions.Add(action, &CGameScene::OnRunAfterFinished, this, true);
}

void CGameScene::OnRunAfterFinished(void* user, qe::actions::CAction* action)
{
    auto* scene = static_cast<CGameScene*>(user);
    const auto found = scene->m_runAfter.find(action);
    if (found == scene->m_runAfter.end())
        return;
    // The callback is moved out and its entry erased before it runs, so it may call RunAfter
    // itself and change the map freely.
    const std::function<void()> callback = std::move(found->second);
    scene->m_runAfter.erase(found);
    if (callback)
        callback();
}

// Input.

bool CGameScene::Input(const zj::misc::CVector2& point)
{
    // Returns before the touch event is sent, so listeners to kEventTouch hear nothing in such a
    // level.
    if (HasSceneScripts())
        return false;
    SendEvent(kEventTouch);
    const platform::POINT at = ToPoint(point);
    // Drop items come before products, and products before the rest of the scene. A drop item
    // takes the tap only if its OnTouch agrees; a hit product takes it whatever its OnTouch does.
    for (CDropItem* item : m_dropItems.Snapshot()) {
        if (m_dropItems.Contains(item) && item->HitTest(at) && item->OnTouch(at))
            return true;
    }
    for (CProduct* product : m_lyingProducts.Snapshot()) {
        if (m_lyingProducts.Contains(product) && product->HitTest(at)) {
            product->OnTouch(at);
            return true;
        }
    }
    return CBaseScene::Input(point);
}

bool CGameScene::HasSceneScripts() const
{
    // Levels written as XML carry a scene script for every scene, most without a block;
    // only a script with blocks takes the touches.
    const qe::CLevel* level = GetLevel().get();
    return level != nullptr && level->HasScripts() && level->GetScriptSet()->GetBlockCount() > 0;
}

// Offers the tap to enemies first and then to bees, the only production animals asked here. One
// that is hit but declines lets the search go on.
bool CGameScene::PassTapToEnemyOrBee(const platform::POINT& point)
{
    for (CEnemy* enemy : m_enemies.Snapshot()) {
        if (m_enemies.Contains(enemy) && enemy->HitTest(point) && enemy->OnTouch(point))
            return true;
    }
    for (CProductionPet* animal : m_productionAnimals.Snapshot()) {
        if (m_productionAnimals.Contains(animal) && IsBeeKind(animal->GetId()) && animal->HitTest(point) &&
            animal->OnTouch(point))
            return true;
    }
    return false;
}

bool CGameScene::TouchWellOrGrass(const platform::POINT& point)
{
    // A hit on the well settles the tap: its answer is returned even if false, and the grass is
    // not tried.
    if (m_well != nullptr && m_well->HitTest(point))
        return m_well->OnTouch(point);
    return m_areaProduce != nullptr && m_areaProduce->OnTouch(point);
}

// Bookkeeping.

void CGameScene::OnPetLandingStarted(CPet* pet) { m_landingPets.Insert(pet); }

void CGameScene::OnPetLandingDone(CPet* pet)
{
    m_landingPets.Erase(pet);
    // Later landings go on raising this count, which does no harm: Update compares it only while
    // m_waitingForLanding is set.
    ++m_landedPets;
}

// Puts a landed pet into the set for its role and into the common landed set, then tells the
// tutorials and checks for the finish.
void CGameScene::OnPetLanded(CPet* pet)
{
    if (pet == nullptr)
        return;
    const int32_t kind = pet->GetId();
    if (IsEnemy(pet)) {
        m_enemies.Insert(dynamic_cast<CEnemy*>(pet));
    } else if (IsCat(pet)) {
        m_cats.Insert(dynamic_cast<CCat*>(pet));
    } else if (IsDog(pet)) {
        m_dogs.Insert(dynamic_cast<CDog*>(pet));
    } else if (IsProductionAnimal(pet)) {
        // The goals rise only when Insert succeeds, which ties each count to a real addition to
        // the set.
        if (auto* animal = dynamic_cast<CProductionPet*>(pet); animal != nullptr && m_productionAnimals.Insert(animal)) {
            UpdateGoal(kGoalAnimalOnFarm, 1);
            UpdateGoal(animal->GetGoalId(), 1);
        }
    }
    m_landedAnimals.Insert(pet);
    FireSceneEvent("pet landed", Value(kind));
    CheckFinish();
}

// Undoes OnPetLanded. It also works for a pet still on its way down, since that one is erased from
// the landing set.
void CGameScene::OnPetRemoved(CPet* pet)
{
    if (pet == nullptr)
        return;
    const int32_t kind = pet->GetId();
    // The dogs are told only if the enemy really was in the set, so that none keeps chasing a pet
    // that is gone.
    if (auto* enemy = dynamic_cast<CEnemy*>(pet); enemy != nullptr && m_enemies.Erase(enemy)) {
        for (CDog* dog : m_dogs.Snapshot())
            dog->OnEnemyGone(enemy);
    }
    if (auto* cat = dynamic_cast<CCat*>(pet))
        m_cats.Erase(cat);
    if (auto* dog = dynamic_cast<CDog*>(pet))
        m_dogs.Erase(dog);
    if (auto* animal = dynamic_cast<CProductionPet*>(pet); animal != nullptr && m_productionAnimals.Contains(animal)) {
        // Takes back both goal steps made on landing: the animal's own goal here, and the farm
        // count directly in the model below, after which the window is refreshed.
        ReduceGoal(animal->GetGoalId(), 1);
        animal->LeavePlay();
        m_productionAnimals.Erase(animal);
        if (m_model)
            m_model->SubtractGoalValue(kGoalAnimalOnFarm, 1);
        if (m_window != nullptr)
            m_window->UpdateGoals();
        FireSceneEvent("pet removed", Value(kind));
    }
    m_landingPets.Erase(pet);
    m_landedAnimals.Erase(pet);
    CheckFinish();
}

void CGameScene::OnAnimalDied(CPet* pet)
{
    // Only production animals count as deaths for the goal; the finish check runs for any pet.
    if (IsProductionAnimal(pet))
        UpdateGoal(kGoalAnimalDied, 1);
    CheckFinish();
}

void CGameScene::AddFallingProduct(CProduct* product) { m_fallingProducts.Insert(product); }

void CGameScene::AddLyingProduct(CProduct* product)
{
    if (product == nullptr)
        return;
    // Joins the lying set before leaving the falling one, so that it keeps its number.
    m_lyingProducts.Insert(product);
    m_fallingProducts.Erase(product);
}

void CGameScene::AddQuestItem(CQuestItem* item) { m_questItems.Insert(item); }
void CGameScene::AddDropItem(CDropItem* item) { m_dropItems.Insert(item); }
void CGameScene::RemoveDropItem(CDropItem* item) { m_dropItems.Erase(item); }

// Tells cats and ferrets that the product is gone before it leaves both sets, so that neither
// keeps it as a target. Shared by the lost and the stored path.
void CGameScene::ForgetProduct(CProduct* product)
{
    for (CCat* cat : m_cats.Snapshot())
        cat->OnProductGone(product);
    for (CEnemy* enemy : m_enemies.Snapshot()) {
        if (auto* ferret = IsFerret(enemy) ? dynamic_cast<CFerret*>(enemy) : nullptr)
            ferret->OnProductGone(product);
    }
    m_fallingProducts.Erase(product);
    m_lyingProducts.Erase(product);
}

// Counts the loss before the finish check, so that the check already sees a goal this loss has
// changed.
void CGameScene::OnProductLost(CProduct* product)
{
    UpdateGoal(kGoalProductLost, 1);
    ForgetProduct(product);
    CheckFinish();
}

void CGameScene::StoreProduct(CProduct* product)
{
    // The depot receives the product's id, not the object. Without a depot nothing is stored, but
    // the product still leaves the scene's sets.
    if (m_depot != nullptr && product != nullptr)
        m_depot->OnProductArrived(product->GetId());
    ForgetProduct(product);
    CheckFinish();
}

CProduct* CGameScene::CreateProduct(int32_t productId, const zj::misc::CVector2& point)
{
    // The qualifier picks the free function; the bare name would find this member and not the one
    // taking a scene.
    return game::CreateProduct(this, productId, point);
}

void CGameScene::OnTakeFromDepot(int32_t type, int32_t count)
{
    if (m_depot != nullptr)
        m_depot->TakeGoods(type, count);
}

// Completed goals win over a failed limit. They only mark the finish as pending, while a failed
// limit also tries to finish at once. With neither set, nothing happens, so it can be called after
// any change.
void CGameScene::CheckFinish()
{
    if (m_goalsComplete) {
        m_finishPending = true;
    } else if (m_limitFailed) {
        m_finishPending = true;
        TryFinish();
    }
}

} // namespace game
