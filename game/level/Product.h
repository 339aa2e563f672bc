#pragma once

// A product lying on the field (or falling onto it) until it is collected, expires or is
// stolen.
#include "engine/core/Geometry.h"
#include "game/app/Value.h"
#include "game/level/GameObject.h"

#include <cstdint>

namespace qe {
class CImageObject;
}

namespace game {

class CGameScene;
class CParachute;

class CProduct : public CGameObject {
public:
    enum State : int32_t { kLying = 0, kLyingForever = 1, kWarning = 2, kRemoved = 3, kTaken = 4 };

    explicit CProduct(qe::CScene& scene);
    ~CProduct() override;
    // The life: warning once it runs out, lost once the warning does; nothing while the
    // scene is frozen.
    void Update() override;
    // The tap square; never while hidden.
    bool HitTest(const platform::POINT& point) override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    // The field first under the grass priority, then the depot, then enemies and bees.
    bool OnTouch(const platform::POINT& point) override;
    // By the lower edge.
    float GetDepthOffset() override;
    // Forgotten by the scene and gone, its parachute and fall with it.
    void RemoveFromScene() override;

    // Added slots.
    // The end of a house's throw: lying on the field.
    virtual void OnProduced();
    virtual void OnWarningEnd() {}
    // The end of the flight to the depot.
    virtual void Store();
    virtual void OnParachuteLanded();
    virtual void Remove();

    void Init(CGameScene* scene, int32_t productId, const zj::misc::CVector2& point);
    // Blinking for the warning time less elapsed ms.
    void StartWarning(int32_t elapsedMs);
    // Into the depot when it has room: the unit is stored at once, the product flies.
    bool Take();
    // Falls by parachute from (fromX, fromY) to (toX, toY) after the delay; nothing for
    // a product that has a parachute.
    virtual void StartParachuteDrop(float fromX, float fromY, float toX, float toY, int32_t delayMs);
    // Lost to a ferret: it flies up, spinning and shrinking, and goes.
    void Steal();

    // Its "products.config" element.
    void SetConfig(const Value& config) { m_config = config; }
    const Value& GetConfig() const { return m_config; }
    int32_t GetId() const { return m_config["id"].AsInt(); }
    int32_t GetState() const { return m_state; }
    int32_t GetLifeLeft() const { return m_lifeLeft; }
    int32_t GetTapRadius() const { return m_tapRadius; }
    bool IsStolen() const { return m_stolen; }
    qe::CImageObject* GetImage() const { return m_image; }
    CParachute* GetParachute() const { return m_parachute; }
    const qe::actions::CActionPtr& GetCurrentAction() const { return m_currentAction; }
    const qe::actions::CActionPtr& GetLandingAction() const { return m_landingAction; }

protected:
    CProduct(const CProduct& other);

    Value m_config;

private:
    static void OnWarningFinished(CActionClient* client);
    static void OnFlightFinished(CActionClient* client);
    static void OnFallFinished(CActionClient* client);
    static void OnTheftFinished(CActionClient* client);
    // Stops the fall and takes the parachute off the scene.
    void DropParachute();
    // Replaces the current action.
    void SetCurrentAction(qe::actions::CAction* action, FinishFunction finish);

    int32_t m_state = kLying;
    qe::CImageObject* m_image = nullptr;
    qe::actions::CActionPtr m_currentAction;
    qe::actions::CActionPtr m_landingAction;
    CParachute* m_parachute = nullptr;
    bool m_stolen = false;
    CGameScene* m_gameScene = nullptr;
    int32_t m_tapRadius = 0;
    int32_t m_lifeLeft = 0;
};

// A clone of the prototype "product" set up as the product at point, on the qe scene;
// null without the prototype.
CProduct* CreateProduct(CGameScene* scene, int32_t productId, const zj::misc::CVector2& point);
// The square of side `side` centred on the object's position, half-open on the right and
// bottom; never for a hidden object.
bool HitsTapSquare(const qe::CSceneObject& object, const platform::POINT& point, float side);
// The sound "sound.config" "config" names under the key.
void PlaySoundOf(const char* key);
// The warning's blink of the object: alpha 1.0 towards 0.4 over ms, alternating with the
// products settings' "blink_time".
qe::actions::CAction* MakeWarningBlink(qe::CSceneObject* object, int32_t ms);
// The life in ms a number of seconds of configuration gives.
int32_t SecondsToMs(const Value& seconds);

} // namespace game
