#pragma once

// The car that sells the depot's goods: it drives off the screen with the money they are
// worth, stays away for the trip time of its level and brings the money back.
#include "engine/core/Geometry.h"
#include "game/app/Value.h"
#include "game/level/FarmBuilding.h"

#include <cstdint>

namespace zj::gui {
class CBaseWidget;
}

namespace game {

class CArrowPointer;
class CSceneProgressBar;

class CCar : public CFarmBuilding {
public:
    enum State : int32_t { kFalling = 1, kParked = 2, kOnTrip = 3 };
    enum Phase : int32_t { kDrivingAway = 0, kAway = 1, kDrivingBack = 2 };

    explicit CCar(qe::CScene& scene);
    ~CCar() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    int32_t GetUpgradeType() const override { return 100; }

    // The depth update, then the trip.
    void Update() override;
    // Taken with a scene and its window; a parked car opens its dialog (event 3).
    bool OnTouch(const platform::POINT& point) override;
    void StartLanding() override;
    void OnLanded() override;
    // Only a parked car is upgraded: a travelling one spends nothing.
    void Upgrade() override;
    void ApplyUpgrade() override;
    void SetLevel(int32_t level) override;

    // The scene's group "car".
    static CCar* FindCar(qe::CScene* scene);
    void Setup(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel);
    // Sets off with the money of the goods the scene took from the depot.
    void Send(int32_t money);
    // Home: the money is paid with flying coins.
    void OnBack();
    void FinishTripNow();
    // The trip ends that many seconds from now.
    void SetRemainingTripTime(float seconds);
    void ShowArrow();

    int32_t GetState() const { return m_state; }
    bool IsOnTrip() const { return m_state == kOnTrip; }
    int32_t GetPhase() const { return m_phase; }
    int32_t GetElapsed() const { return m_elapsed; }
    float GetTripLength() const { return m_tripLength; }
    int32_t GetAwayDuration() const { return m_awayDuration; }
    int32_t GetBackDuration() const { return m_backDuration; }
    int32_t GetMoney() const { return m_money; }
    const zj::misc::CVector2& GetHome() const { return m_home; }
    CSceneProgressBar* GetProgressBar() const { return m_progressBar; }
    CArrowPointer* GetArrow() const { return m_arrow; }

protected:
    CCar(const CCar& other);

private:
    // Frames of the drive: phase changes, then the position.
    void StepPhase();
    void PlaceOnTrip();

    Value m_config;
    int32_t m_state = 0;
    int32_t m_phase = kDrivingAway;
    CSceneProgressBar* m_progressBar = nullptr;
    int32_t m_money = 0;
    int32_t m_elapsed = 0;
    int32_t m_phaseTime = 0;
    int32_t m_backDuration = 2000;
    int32_t m_awayDuration = 2000;
    float m_tripLength = 0.0f;
    zj::gui::CBaseWidget* m_moneyWidget = nullptr;
    zj::misc::CVector2 m_home{0, 0};
    CArrowPointer* m_arrow = nullptr;
};

// The level scene's progress bar for a transport: a clone of "progress_transport" added
// to the scene at the configuration's "progress_bar_pos" (or (0, 0)), depth 10000, hidden
// until a trip; null without the prototype.
CSceneProgressBar* AddTransportProgressBar(qe::CScene& scene, const Value& config);

} // namespace game
