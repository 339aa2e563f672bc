#pragma once

// A coin that flies between the farm and the HUD's balance when level money changes: a
// zigzag flight, a spin, a fade in and out, then it goes.
#include "engine/core/Geometry.h"
#include "game/level/GameObject.h"
#include "qe/ImageObject.h"

#include <functional>
#include <memory>

namespace game {

class CGameScene;

class CCoinObject : public qe::CImageObject, public CActionClient {
public:
    explicit CCoinObject(qe::CScene& scene);
    ~CCoinObject() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    // The image update; drawn 1000 in front of its y.
    void Update() override;

    // Added slots.
    // Off the scene, then onDone.
    virtual void OnFlightEnd();

    void Fly(const zj::misc::CVector2& from, const zj::misc::CVector2& to, int32_t durationMs);
    void SetOnDone(std::function<void()> onDone) { m_onDone = std::move(onDone); }

    const qe::actions::CActionPtr& GetFlight() const { return m_flight; }
    int32_t GetFlightDuration() const { return m_durationMs; }
    uint32_t GetAmplitude() const { return m_amplitude; }
    uint32_t GetPeriod() const { return m_period; }
    int32_t GetTargetAngle() const { return m_angle; }

protected:
    CCoinObject(const CCoinObject& other);

private:
    static void OnFlightFinished(CActionClient* client);

    qe::actions::CActionPtr m_flight;
    std::function<void()> m_onDone;
    int32_t m_durationMs = 0;
    uint32_t m_amplitude = 0;
    uint32_t m_period = 0;
    int32_t m_angle = 0;
};

// A clone of the scene's "coin_fx" flying from `from` to `to` in durationMs on the scene's
// list; onDone runs once it has gone. Without the prototype (null) onDone runs after
// durationMs all the same, so that what waits for the coins never hangs.
CCoinObject* CreateCoinEffect(CGameScene* scene, const zj::misc::CVector2& from, const zj::misc::CVector2& to,
    int32_t durationMs, std::function<void()> onDone);

} // namespace game
