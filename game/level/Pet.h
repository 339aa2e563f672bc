#pragma once

// The base of every animal and enemy of a level: its entry of "pets.config", the level
// scene it plays on, its landing and its leaving; and the factories of every kind.
#include "game/app/Value.h"
#include "game/level/GameObject.h"

#include "engine/core/Geometry.h"

#include <cstdint>

namespace qe {
class CImageObject;
}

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
    // As the scene loads it: standing, facing down.
    explicit CPet(qe::CScene& scene);
    ~CPet() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // Added slots.
    // The kind: the entry's "id".
    virtual int32_t GetId() const;
    // Struck by a bear: it spins up and off the screen, then leaves.
    virtual void FlyAway();
    // Kept from enemies' attacks; a producing animal shows it in red.
    virtual void SetProtected(bool on);
    virtual bool IsProtected() const { return m_protected; }
    // Keeps a copy of the entry and takes its speed and the fall of the pets' settings.
    virtual void LoadConfig(const Value& config);
    // The end of a walk.
    virtual void OnMoveFinished();
    // A point of the field; the hive's lies in its upper part.
    virtual zj::misc::CVector2 GetLandingPoint();
    virtual zj::misc::CVector2 GetHighLandingPoint();
    virtual void Remove();
    // True walks on (the hive stands); false stops.
    virtual void SetActive(bool active);
    bool ReservedQuery(void*) override { return true; }

    // Base overrides.
    // Half the current picture lower than its own.
    float GetDepthOffset() override;
    // Shadow, sound, then the fall once the shadow has grown.
    void StartLanding() override;
    void OnLanded() override;
    // Reports the leaving once, then leaves the qe scene.
    void RemoveFromScene() override;

    // The level scene, which also runs the animal's actions.
    void SetScene(CGameScene* scene);
    CGameScene* GetGameScene() const { return m_gameScene; }
    const Value& GetConfig() const { return m_config; }
    // The entry's "attack": a bear may strike it.
    virtual bool IsAttackable();
    // The fall starts at once, without the shadow's growth.
    virtual void LandFast();

    // The direction index (0 up, 1 down, 2 left, 3 right, 4 up-left, 5 up-right,
    // 6 down-left, 7 down-right) towards the point; the current one for the own position.
    int32_t GetDirectionTo(const zj::misc::CVector2& point) const;
    qe::CImageObject* GetDirectionPicture(int32_t index) const;
    // The child of the own id and the suffix becomes the shown picture.
    void ShowPicture(const char* suffix);
    void SetPicture(qe::CImageObject* picture);
    static void HidePicture(qe::CImageObject* picture);
    qe::CImageObject* GetPicture() const { return m_picture; }
    qe::CImageObject* GetNamedPicture(const char* suffix) const;

    void WalkTo(const zj::misc::CVector2& point);
    // A point of the field whose way stays on it, tried a bounded number of times.
    void WalkToRandomPoint();
    void ResumeWalking();

    // The entry's "speed" per ms.
    float GetBaseSpeed() const;
    // A running walk goes on to its target at the new speed.
    void SetSpeed(float speed);
    // The walk's speed as a share of its own (a cage slows an enemy down).
    virtual void SetSpeedFactor(float factor) { SetSpeed(GetBaseSpeed() * factor); }
    float GetSpeed() const { return m_walkSpeed; }
    // The animation speed of the pictures shown from now on.
    void SetAnimationFactor(float factor) { m_animationFactor = factor; }
    float GetAnimationFactor() const { return m_animationFactor; }
    // Aborts the running action, whose completion is then never called.
    void StopAction();
    const qe::actions::CActionPtr& GetRunningAction() const { return m_action; }
    // Red for a protected producing animal.
    void ApplyTint();

    int32_t GetDirection() const { return m_direction; }
    bool IsFlyingAway() const { return m_flyingAway; }
    float GetFallAcceleration() const { return m_fallAcceleration; }
    // "id" of the entry, whatever a derived class answers for the kind.
    int32_t ReadConfigId() const { return ReadConfigId(m_config); }
    static int32_t ReadConfigId(const Value& config) { return config["id"].AsInt(); }

protected:
    CPet(const CPet& other);

    // Plays the entry's sound of the key once; its handle, 0 when none plays.
    int32_t PlayConfigSound(const char* key) const;
    // The running action becomes this one.
    void RunStored(qe::actions::CAction* action, FinishFunction finish);
    bool IsHive() const { return GetId() == 4; }

    CGameScene* m_gameScene = nullptr;
    Value m_config;
    qe::actions::CActionPtr m_action;
    float m_walkSpeed = 0.0f;
    int32_t m_direction = 1;
    qe::CImageObject* m_picture = nullptr;
    float m_animationFactor = 1.0f;
    bool m_landFast = false;
    bool m_attackable = false;
    bool m_protected = false;
    float m_fallAcceleration = 0.005f;
    bool m_flyingAway = false;

private:
    static void OnShadowGrown(CActionClient* client);
    static void OnFallFinished(CActionClient* client);
    static void OnWalkFinished(CActionClient* client);
    static void OnFlownAway(CActionClient* client);
    void DropIn();
    void PlayLandingEffect();
    void ReportRemoved();

    // Where the running walk goes; valid while m_walking.
    zj::misc::CVector2 m_walkTarget{0, 0};
    bool m_walking = false;
    // The scene hears of the leaving once, however it leaves.
    bool m_removalReported = false;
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
