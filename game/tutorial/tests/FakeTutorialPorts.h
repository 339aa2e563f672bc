#pragma once

// Doubles of the level and map ports for tutorial tests, and a fixture that runs them over
// the UI kit's test host: a real level screen window from the test layout "game_window"
// shown as the root's modal child, the arrow and notification layouts, the name tables'
// configuration and the tutorial sound. The fakes journal every port call
// ("SetFrozen(1)") and answer from tables the test sets.
#include "engine/core/Geometry.h"
#include "engine/misc/anim/tests/RecordingAudioManager.h"
#include "game/app/Value.h"
#include "game/tutorial/Context.h"
#include "game/tutorial/TutorialLevel.h"
#include "game/tutorial/TutorialInterfaces.h"
#include "game/tutorial/TutorialMap.h"
#include "game/ui/Window.h"
#include "game/ui/tests/UiTestSupport.h"
#include "qe/AreaObject.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace game::tutorial::test {

using Journal = std::vector<std::string>;

// A farm object stand-in: hit inside the square of its size around its position (scene
// points), each point asked recorded; journals under its label.
class CTargetObject : public qe::CImageObject {
public:
    CTargetObject(qe::CScene& scene, std::string label, float x, float y, float size);
    bool HitTest(const platform::POINT& point) override;

    const std::string label;
    std::vector<platform::POINT> hits;
};

// Screen = (scene - (-5, -10)) x 2.
class CFakeTutorialLevel : public ITutorialLevel {
public:
    // The panels are the window's "/pets_panel" and "/boosters_panel"; the journal is
    // shared, so the test reads it after the context that owns the port is gone.
    CFakeTutorialLevel(zj::gui::CBaseWidget* window, std::shared_ptr<Journal> journal);

    // A press as the window gives it: through a copy of the hook; false without one.
    bool Press(int x, int y);
    // The clip given to PlayClip has played.
    void FinishClip();

    zj::gui::CBaseWidget* GetGameWindow() override { return window; }
    zj::gui::CBaseWidget* GetPetsPanel() override { return petsPanel; }
    zj::gui::CBaseWidget* GetBoostersPanel() override { return boostersPanel; }
    std::vector<BottomButtonInfo> GetBottomButtons() override { return bottomButtons; }
    zj::gui::CBaseWidget* GetCompletedGoalWidget() override { return completedGoal; }
    void SetPressHook(PressHook value) override;
    void SetInputLocked(bool locked) override;
    CVector2 ConvertPoint(const CVector2& scene) override;
    platform::POINT ConvertPointBackInt(const platform::POINT& screen) override;
    void PlayClip(const std::string& name, std::function<void()> done) override;
    void DisableControls() override;
    void EnableControls() override;
    void SetPanelClosable(Panel panel, bool closable) override;
    void ClosePanel(Panel panel) override;
    bool AddToButtonCount(int kind, int id, int count) override;
    void SetFrozen(bool value) override;
    void SetFerretsDisabled(bool disabled) override;
    void SetBearsAttackCooldown(int ms) override;
    void GrantFreeBoosters(int boosterId, int count) override;
    void GrantFreeAnimals(int boosterPetId, int count) override;
    bool WasBoosterUsed(int boosterId) override;
    bool WasAnimalUsed(int boosterPetId) override;
    void CancelQueuedTutorials(const std::string& id) override;
    qe::CSceneObject* BuyBuilding(int type, int place, int level, int maxLevel) override;
    qe::CSceneObject* CreatePet(int animalId) override;
    void SetHungerFraction(qe::CSceneObject* animal, float fraction) override;
    void ApplyBoosterEffect(int kind) override;
    void SetTimeLimit(int seconds) override;
    void SetSkipCountdownOnce() override;
    void SetRandomDropsEnabled(bool on) override;
    void SetInfiniteWater(bool on) override;
    void SetGrassPriority(bool on) override;
    void SetPetsCanProduce(bool on) override;
    void SetGladeHidden(int place, bool hidden) override;
    void ChangeMoney(int amount) override;
    qe::CSceneObject* CreateLyingProduct(int productId, const CVector2& point) override;
    int GetAnimalCount() override;
    qe::CSceneObject* FindLyingProduct(int productId) override { return Find(products, productId); }
    qe::CSceneObject* FindAnimal(int animalId) override;
    qe::CSceneObject* FindEnemy(int animalId) override { return Find(enemies, animalId); }
    qe::CSceneObject* GetBuilding(int type) override { return Find(buildings, type); }
    qe::CSceneObject* GetCarProgressBar() override { return carProgress; }
    void LockBuilding(int type, bool locked) override;
    void SetEnemiesCanEscape(bool on) override;
    void SetHouseTimeRemaining(int type, float seconds) override;
    void SetPetHunger(int animalId, float fraction) override;
    void SetCarRemainingTripTime(int seconds) override;
    void ShowEnemyArrow(qe::CSceneObject* enemy) override;
    void AddGoods(int productId, int count) override;
    int GetDepotCount(int productId) override;
    void ClearWater() override;
    void FillWell() override;
    bool IsWellEmpty() override;
    bool IsInGrassArea(const platform::POINT& scene) override;
    CVector2 GetGrassCenter() override;
    CVector2 GetGrassRandomPoint() override;
    void PlantGrass(const CVector2& point, bool sound) override;
    void AddGrass(const CVector2& point, int size) override;
    void RemoveAllGrass() override;

    // The tables.
    zj::gui::CBaseWidget* window;
    zj::gui::CBaseWidget* petsPanel = nullptr;
    zj::gui::CBaseWidget* boostersPanel = nullptr;
    std::vector<BottomButtonInfo> bottomButtons;
    zj::gui::CBaseWidget* completedGoal = nullptr;
    // (kind, id) of the boosters panel's buttons that AddToButtonCount finds.
    std::set<std::pair<int, int>> countedButtons;
    // Objects by id; a producing animal is looked for after the animals and enemies.
    std::map<int, qe::CSceneObject*> products, animals, enemies, producing, buildings;
    qe::CSceneObject* carProgress = nullptr;
    // Made and answered by the operations that return an object.
    qe::CSceneObject* made = nullptr;
    qe::CAreaObject* grass = nullptr;
    // Set: the grass area's centre and random point; else the grass object's position.
    std::optional<CVector2> grassCentre;
    std::optional<CVector2> grassRandomPoint;
    int answer = 0;

    PressHook hook;
    bool inputLocked = false;
    bool frozen = false;
    std::function<void()> clipDone;

private:
    static qe::CSceneObject* Find(const std::map<int, qe::CSceneObject*>& table, int id);
    void Log(const std::string& line) { m_journal->push_back(line); }

    std::shared_ptr<Journal> m_journal;
};

class CFakeTutorialMap : public ITutorialMap {
public:
    explicit CFakeTutorialMap(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}

    bool Press(int x, int y);
    void SetPressHook(PressHook value) override;
    zj::gui::CBaseWidget* FindShopWidget(const std::string& name) override;

    std::map<std::string, zj::gui::CBaseWidget*> shopWidgets;
    PressHook hook;

private:
    std::shared_ptr<Journal> m_journal;
};

// Parsed project configuration files replaced for a test and put back after it: each
// file's first parse stays for the process.
class CConfigOverrides {
public:
    CConfigOverrides() = default;
    ~CConfigOverrides() { Restore(); }
    CConfigOverrides(const CConfigOverrides&) = delete;
    CConfigOverrides& operator=(const CConfigOverrides&) = delete;

    // False, with nothing replaced, for a file that was never read.
    bool Replace(const std::string& name, const std::string& json);
    void Restore();

private:
    std::map<std::string, game::Value> m_saved;
};

// The command of the script element's text, made by the command factory and loaded;
// null for a name it does not make.
std::unique_ptr<ICommand> LoadCommand(const std::string& xml);

// The name tables' configuration: "goals" is a product and a control.
extern const std::pair<const char*, const char*> kNameConfigs[3];

// The host (400 x 300), the layouts and configuration, the level screen window over the
// root (with a drag box "box" of three pages) and a context. BindLevel / BindMap bind it to a fresh fake.
class CTutorialPortsTest : public game::ui::test::CUiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The fake bound to the context; withPetsPanel false leaves the fake without one.
    CFakeTutorialLevel& BindLevel(bool withPetsPanel = true);
    CFakeTutorialMap& BindMap();
    // Frames of ms each, the context updated after each.
    void Run(uint32_t ms, uint32_t frame = 50);
    std::vector<std::string> TakeJournal();
    bool HasDebugLine(const std::string& line) const;
    zj::gui::CBaseWidget* Child(const std::string& path) const;

    game::ui::test::CWidgetRegistryGuard registry;
    // Installed once the host has started.
    std::optional<zj::misc::anim::test::CRecordingAudioManager> audio;
    zj::misc::CRefPtr<game::ui::CWindow> window;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    qe::CScene scene;
    std::unique_ptr<qe::CAreaObject> grass;
    std::unique_ptr<CContext> context;
    CFakeTutorialLevel* level = nullptr;
    CFakeTutorialMap* map = nullptr;

private:
    CConfigOverrides m_configs;
};

} // namespace game::tutorial::test
