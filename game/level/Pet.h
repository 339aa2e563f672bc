#pragma once

// The base of every animal and enemy of a level: its entry of "pets.config", the level
// scene it plays on, its landing and its leaving; and the factories of every kind.
#include "game/app/Value.h"
#include "game/level/GameObject.h"

#include <cstdint>

namespace game {

class CGameScene;
class CProductionPet;
class CBeeProductionPet;
class CCat;
class CDog;
class CBear;
class CFerret;
class CLimitedBear;
class CLimitedFerret;

class CPet : public CGameObject {
public:
    explicit CPet(qe::CScene& scene);
    ~CPet() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // Kept from enemies' attacks.
    virtual void SetProtected(bool on) { m_protected = on; }
    virtual bool IsProtected() const { return m_protected; }

    // The kind: the entry's "id".
    virtual int32_t GetId() const;
    // Keeps a copy of the entry.
    virtual void LoadConfig(const Value& config);

    // The level scene, which also runs the animal's actions.
    void SetScene(CGameScene* scene);
    CGameScene* GetGameScene() const { return m_gameScene; }
    // The entry's "attack": a bear may strike it.
    virtual bool IsAttackable();
    // Struck by a bear: the animal leaves the farm.
    virtual void FlyAway();
    // Placed at once, without the fall.
    virtual void LandFast();
    // The walk's speed as a share of its own (a cage slows an enemy down).
    virtual void SetSpeedFactor(float) {}
    // Reported to the scene as falling, landed and in play.
    void StartLanding() override;
    // Tells the scene that the animal leaves, then leaves the qe scene.
    void RemoveFromScene() override;

    // "id" of the entry, whatever a derived class answers for the kind.
    int32_t ReadConfigId() const { return ReadConfigId(m_config); }
    static int32_t ReadConfigId(const Value& config) { return config["id"].AsInt(); }
    const Value& GetConfig() const { return m_config; }

protected:
    CPet(const CPet& other);

    Value m_config;
    CGameScene* m_gameScene = nullptr;
    bool m_protected = false;
};

// Each clones the kind's prototype (its entry's "game"), gives it the scene and the entry
// and adds it to the qe scene; null when the entry or the prototype is missing.
CProductionPet* CreateProductionAnimal(CGameScene* scene, int id);
CBeeProductionPet* CreateBees(CGameScene* scene, int id);
CCat* CreateCat(CGameScene* scene);
CDog* CreateDog(CGameScene* scene);
CBear* CreateBear(CGameScene* scene);
CFerret* CreateFerret(CGameScene* scene);
CLimitedBear* CreateLimitedBear(CGameScene* scene);
CLimitedBear* CreatePassiveLimitedBear(CGameScene* scene);
CLimitedFerret* CreateLimitedFerret(CGameScene* scene);
CLimitedFerret* CreatePassiveLimitedFerret(CGameScene* scene);

} // namespace game
