#pragma once

// The one door through which tutorial code reaches a farm level: its scene, its farm
// objects and its level screen window. The context owns the port of the level it is
// bound to; a maker set once at start-up builds the port over a level scene.
#include "engine/core/Geometry.h"
#include "platform/os/WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zj::gui {
class CBaseWidget;
}

namespace qe {
class CSceneObject;
}

namespace game {
class CGameScene;
}

namespace game::tutorial {

using zj::misc::CVector2;

// One button of the boosters panel, in tree order.
struct BottomButtonInfo {
    zj::gui::CBaseWidget* widget = nullptr;
    // 1 pet, 2 animal, 3 booster, 0 empty.
    int kind = 0;
    // The animal id of an animal button.
    int petId = 0;
    int boosterId = 0;
};

class ITutorialLevel {
public:
    enum class Panel { Pets, Boosters };
    // Asked first on every press with its screen point; true swallows the press.
    using PressHook = std::function<bool(const platform::POINT&)>;

    virtual ~ITutorialLevel() = default;

    // The level screen window.
    virtual zj::gui::CBaseWidget* GetGameWindow() = 0;
    // Null when the layout has none.
    virtual zj::gui::CBaseWidget* GetPetsPanel() = 0;
    virtual zj::gui::CBaseWidget* GetBoostersPanel() = 0;
    virtual std::vector<BottomButtonInfo> GetBottomButtons() = 0;
    // The first goal widget whose goal is complete, or null.
    virtual zj::gui::CBaseWidget* GetCompletedGoalWidget() = 0;
    // An empty hook removes it. The window calls a copy, so a hook may replace itself.
    virtual void SetPressHook(PressHook hook) = 0;
    virtual void SetInputLocked(bool locked) = 0;
    // Scene to screen, and a screen point back to the scene (truncated).
    virtual CVector2 ConvertPoint(const CVector2& scene) = 0;
    virtual platform::POINT ConvertPointBackInt(const platform::POINT& screen) = 0;
    // done runs once the clip child of that name has played.
    virtual void PlayClip(const std::string& name, std::function<void()> done) = 0;
    virtual void DisableControls() = 0;
    virtual void EnableControls() = 0;
    virtual void SetPanelClosable(Panel panel, bool closable) = 0;
    virtual void ClosePanel(Panel panel) = 0;
    // The boosters panel's button of that kind and id counts count more and redraws its
    // price; false when the panel has no such button.
    virtual bool AddToButtonCount(int kind, int id, int count) = 0;

    // The scene. Frozen halts the level timer (the tutorial's seconds are then 0).
    virtual void SetFrozen(bool frozen) = 0;
    virtual void SetFerretsDisabled(bool disabled) = 0;
    virtual void SetBearsAttackCooldown(int ms) = 0;
    virtual void GrantFreeBoosters(int boosterId, int count) = 0;
    virtual void GrantFreeAnimals(int boosterPetId, int count) = 0;
    virtual bool WasBoosterUsed(int boosterId) = 0;
    virtual bool WasAnimalUsed(int boosterPetId) = 0;
    // Drops every waiting dynamic tutorial of exactly that id.
    virtual void CancelQueuedTutorials(const std::string& id) = 0;
    // 100 to 103 bring in the car, airplane, depot or well; other types build a house.
    virtual qe::CSceneObject* BuyBuilding(int type, int place, int level, int maxLevel) = 0;
    // The new animal of that id, or null.
    virtual qe::CSceneObject* CreatePet(int animalId) = 0;
    virtual void SetHungerFraction(qe::CSceneObject* animal, float fraction) = 0;
    // Finishes a kind of object at once; 3 makes every producing animal produce.
    virtual void ApplyBoosterEffect(int kind) = 0;
    virtual void SetTimeLimit(int seconds) = 0;
    // The next resume of play skips its countdown.
    virtual void SetSkipCountdownOnce() = 0;
    virtual void SetRandomDropsEnabled(bool on) = 0;
    virtual void SetInfiniteWater(bool on) = 0;
    virtual void SetGrassPriority(bool on) = 0;
    virtual void SetPetsCanProduce(bool on) = 0;
    virtual void SetGladeHidden(int place, bool hidden) = 0;
    // Without counting it as earned.
    virtual void ChangeMoney(int amount) = 0;
    // A product made at the field point and laid on the field.
    virtual qe::CSceneObject* CreateLyingProduct(int productId, const CVector2& point) = 0;
    // Producing animals.
    virtual int GetAnimalCount() = 0;

    // Farm objects; null when there is none.
    virtual qe::CSceneObject* FindLyingProduct(int productId) = 0;
    // Among the animals, then the enemies, then the producing animals.
    virtual qe::CSceneObject* FindAnimal(int animalId) = 0;
    virtual qe::CSceneObject* FindEnemy(int animalId) = 0;
    // 100 to 103 the car, airplane, depot or well, else the first house of that type.
    virtual qe::CSceneObject* GetBuilding(int type) = 0;
    virtual qe::CSceneObject* GetCarProgressBar() = 0;
    // 100 to 103 that building, else every house of that type.
    virtual void LockBuilding(int type, bool locked) = 0;
    virtual void SetEnemiesCanEscape(bool on) = 0;
    virtual void SetHouseTimeRemaining(int type, float seconds) = 0;
    // Every producing animal of that id.
    virtual void SetPetHunger(int animalId, float fraction) = 0;
    // The car's trip: that many seconds remain.
    virtual void SetCarRemainingTripTime(int seconds) = 0;
    // The enemy's pointer arrow, without its animation.
    virtual void ShowEnemyArrow(qe::CSceneObject* enemy) = 0;
    virtual void AddGoods(int productId, int count) = 0;
    virtual int GetDepotCount(int productId) = 0;
    virtual void ClearWater() = 0;
    virtual void FillWell() = 0;
    virtual bool IsWellEmpty() = 0;
    // The grass area, with points of the scene.
    virtual bool IsInGrassArea(const platform::POINT& scene) = 0;
    virtual CVector2 GetGrassCenter() = 0;
    virtual CVector2 GetGrassRandomPoint() = 0;
    virtual void PlantGrass(const CVector2& point, bool sound) = 0;
    virtual void AddGrass(const CVector2& point, int size) = 0;
    virtual void RemoveAllGrass() = 0;
};

using LevelPortMaker = std::function<std::unique_ptr<ITutorialLevel>(CGameScene*)>;

// Replaces the maker; an empty one leaves every level without a port.
void SetLevelPortMaker(LevelPortMaker maker);
// The port over the scene; null for a null scene or while no maker is set.
std::unique_ptr<ITutorialLevel> MakeLevelPort(CGameScene* scene);

} // namespace game::tutorial
