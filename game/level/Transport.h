#pragma once

// What the car and the airplane share: the transport configuration of their id, a landing
// from the sky, the trip bar over the scene, their home, and taps and upgrades that only a
// parked vehicle answers.
#include "engine/core/Geometry.h"
#include "game/app/Value.h"
#include "game/level/FarmBuilding.h"

#include <cstdint>

namespace game {

class CSceneProgressBar;

class CTransport : public CFarmBuilding {
public:
    enum State : int32_t { kFalling = 1, kParked = 2, kTravelling = 3 };

    ~CTransport() override;

    // Taken with a scene and its window; a parked vehicle opens its dialog.
    bool OnTouch(const platform::POINT& point) override;
    // From (x, -height) home; shown, and locked while falling when the vehicle says so.
    void StartLanding() override;
    void OnLanded() override;
    // Only a parked vehicle is upgraded: a travelling one spends nothing.
    void Upgrade() override;
    void ApplyUpgrade() override;
    // The level's image, and the upgrade widget bound again for it.
    void SetLevel(int32_t level) override { ShowLevel(level); }

    int32_t GetState() const { return m_state; }
    const zj::misc::CVector2& GetHome() const { return m_home; }
    CSceneProgressBar* GetProgressBar() const { return m_progressBar; }

protected:
    // The depth of the trip bar and the arrow, over the field.
    static constexpr float kOverlayDepth = 10000.0f;

    // The transport entry of the id and the event id a tap on the parked vehicle sends.
    CTransport(qe::CScene& scene, int32_t transportId, int32_t dialogEvent, bool lockedWhileFalling);
    // A copy keeps the configuration; what Setup binds in the scene and the HUD is the
    // original's.
    CTransport(const CTransport& other);
    // The configuration and the falling speed, the HUD's upgrade widget of the name, the
    // level, the level image and the widget hidden until landing, and the trip bar: a clone
    // of "progress_transport" at "progress_bar_pos" (or (0, 0)), depth 10000, hidden.
    void SetUpTransport(const char* upgradeWidget, int32_t level);
    // The bar at 0 of the maximum, shown.
    void StartProgress(uint32_t maximum);
    void HideProgress();
    // The level clock's elapsed ms; 0 without a scene.
    int32_t Now() const;

    Value m_config;
    int32_t m_state = 0;
    CSceneProgressBar* m_progressBar = nullptr;
    zj::misc::CVector2 m_home{0, 0};

private:
    int32_t m_transportId;
    int32_t m_dialogEvent;
    bool m_lockedWhileFalling;
};

} // namespace game
