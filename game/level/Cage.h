#pragma once

// The cage that grows around a tapped bear or ferret: each tap adds a part, the cage loses
// a part whenever it is left alone for a while, a full cage catches the enemy and an empty
// one lets it go.
#include "game/level/GameObject.h"

#include <cstdint>

namespace zj::core {
class CClock;
}
namespace qe {
class CImageObject;
}

namespace game {

class CEnemy;
class CGameScene;
class CPet;

class CCage : public CGameObject {
public:
    enum State : int32_t { kIdle = 0, kBuilding = 2 };

    explicit CCage(qe::CScene& scene);
    ~CCage() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    // The depth update, then a part lost once per crash time while building.
    void Update() override;
    // The plain group move.
    void SetPosition(float x, float y) override;
    // Forgets the enemy, then leaves the scene.
    void RemoveFromScene() override;

    // A cage for a bear (hunter kind 1) or a ferret (kind 2), queued right above the enemy
    // and attached to it; null for any other object.
    static CCage* CreateCage(CGameScene* scene, CPet* object, zj::core::CClock* clock);
    // The parts and times of the shop's hunter of that kind at its level; the defaults
    // stay without one.
    void LoadHunterLevel(int32_t kind);
    void Attach(CEnemy* enemy, zj::core::CClock* clock);
    // +1 for a tap, -1 for a lost part.
    void AddTaps(int32_t n);

    int32_t GetHoldTime() const { return m_holdTime; }
    int32_t GetCrashAllTime() const { return m_crashAllTime; }
    int32_t GetCrashTimePerPart() const { return m_crashTimePerPart; }
    int32_t GetPartsNeeded() const { return m_partsNeeded; }
    int32_t GetParts() const { return m_parts; }
    int32_t GetState() const { return m_state; }
    int32_t GetHunterLevel() const { return m_hunterLevel; }
    CEnemy* GetEnemy() const;
    qe::CImageObject* GetCageImage() const { return m_cageImage; }

protected:
    CCage(const CCage& other);

private:
    int32_t Now() const;

    int32_t m_hunterLevel = 0;
    int32_t m_partsNeeded = 5;
    int32_t m_parts = 0;
    int32_t m_crashTimePerPart = 1000;
    int32_t m_holdTime = 5000;
    int32_t m_crashAllTime = 5000;
    qe::CImageObject* m_cageImage = nullptr;
    // A handle: an enemy that leaves the scene first reads null.
    qe::CObjectHandle m_enemy;
    int32_t m_state = kIdle;
    int32_t m_lastCrash = 0;
    zj::core::CClock* m_clock = nullptr;
};

} // namespace game
