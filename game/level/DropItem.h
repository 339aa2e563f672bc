#pragma once

// A bonus crystal dropped on the grass: it pulses while it waits, a tap sends it to the
// HUD's crystal counter, or it blinks and fades away.
#include "engine/core/Geometry.h"
#include "game/level/GameObject.h"

namespace game {

class CGameScene;

class CDropItem : public CGameObject {
public:
    explicit CDropItem(qe::CScene& scene);
    ~CDropItem() override;
    // The tap square.
    bool HitTest(const platform::POINT& point) override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    // Take.
    bool OnTouch(const platform::POINT& point) override;
    // By the lower edge.
    float GetDepthOffset() override;
    void RemoveFromScene() override;

    // Added slots.
    virtual void StartWarning();
    virtual void Expire();

    // A fade of 0 seconds never ends.
    void Init(CGameScene* scene, const zj::misc::CVector2& point, float fadeSeconds);
    // One cycle of the idle pulse, which starts the next one.
    void Pulse();
    // Off to the crystal counter; always true.
    bool Take();

    void SetFadeTime(float seconds) { m_fadeSeconds = seconds; }
    float GetFadeTime() const { return m_fadeSeconds; }
    int32_t GetTapRadius() const { return m_tapRadius; }
    qe::CSceneObject* GetObject() const { return m_object; }
    const qe::actions::CActionPtr& GetCurrentAction() const { return m_currentAction; }

protected:
    CDropItem(const CDropItem& other);

private:
    static void OnPulseFinished(CActionClient* client);
    static void OnFadeFinished(CActionClient* client);
    static void OnWarningFinished(CActionClient* client);
    static void OnFlightFinished(CActionClient* client);
    // The current action and the pulse's alpha half.
    void StopPulse();
    void StopRunning();

    qe::CSceneObject* m_object = nullptr;
    qe::actions::CActionPtr m_currentAction;
    // The wait before the warning, apart from the pulse that replaces the current action.
    qe::actions::CActionPtr m_fadeAction;
    // The pulse's alpha half, which runs beside the current action.
    qe::actions::CActionPtr m_pulseAlpha;
    CGameScene* m_gameScene = nullptr;
    int32_t m_tapRadius = 100;
    float m_fadeSeconds = 0.0f;
    // The object's size at Init, the base of every pulse.
    zj::misc::CVector2 m_baseSize{0, 0};
    bool m_removed = false;
};

// A clone of the prototype "drop_item" set up at point, on the qe scene and among the
// level scene's drop items; null without the prototype.
CDropItem* CreateDropItem(CGameScene* scene, const zj::misc::CVector2& point, float fadeSeconds);

} // namespace game
