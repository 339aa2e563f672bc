#pragma once

// The car that sells the depot's goods: it drives off the screen with the money they are
// worth, stays away for the trip time of its level and brings the money back.
#include "game/level/Transport.h"

#include <cstdint>

namespace zj::gui {
class CBaseWidget;
}

namespace game {

class CArrowPointer;

class CCar : public CTransport {
public:
    static constexpr int32_t kOnTrip = kTravelling;
    enum Phase : int32_t { kDrivingAway = 0, kAway = 1, kDrivingBack = 2 };

    explicit CCar(qe::CScene& scene);
    ~CCar() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    int32_t GetUpgradeType() const override { return 100; }

    // The depth update, then the trip.
    void Update() override;

    // The scene's group "car".
    static CCar* FindCar(qe::CScene* scene);
    void Setup(CGameWindow* window, CGameScene* scene, int32_t level, int32_t maxLevel);
    // Sets off with the money of the goods the scene took from the depot.
    void Send(int32_t money);
    // Home: the money is paid with flying coins.
    void OnBack();
    virtual void FinishTripNow();
    // The trip ends that many seconds from now.
    void SetRemainingTripTime(float seconds);
    void ShowArrow();

    bool IsOnTrip() const { return m_state == kOnTrip; }
    int32_t GetPhase() const { return m_phase; }
    int32_t GetElapsed() const { return m_elapsed; }
    float GetTripLength() const { return m_tripLength; }
    int32_t GetAwayDuration() const { return m_awayDuration; }
    int32_t GetBackDuration() const { return m_backDuration; }
    int32_t GetMoney() const { return m_money; }
    CArrowPointer* GetArrow() const { return m_arrow; }

protected:
    CCar(const CCar& other);

private:
    // Frames of the drive: phase changes, then the position.
    void StepPhase();
    void PlaceOnTrip();

    int32_t m_phase = kDrivingAway;
    int32_t m_money = 0;
    int32_t m_elapsed = 0;
    int32_t m_phaseTime = 0;
    int32_t m_backDuration = 2000;
    int32_t m_awayDuration = 2000;
    float m_tripLength = 0.0f;
    zj::gui::CBaseWidget* m_moneyWidget = nullptr;
    CArrowPointer* m_arrow = nullptr;
};

} // namespace game
