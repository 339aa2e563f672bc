#pragma once

// The airplane that buys goods: paid at once, it flies off the screen, comes back after
// the flight time of its level and drops the ordered units by parachute onto the field.
#include "game/level/Transport.h"
#include "game/level/ProductStack.h"

#include <cstdint>
#include <vector>

namespace zj::gui {
class CBaseWidget;
}

namespace game {

class CAirplane : public CTransport {
public:
    static constexpr int32_t kFlying = kTravelling;

    explicit CAirplane(qe::CScene& scene);
    ~CAirplane() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    int32_t GetUpgradeType() const override { return 101; }

    // The depth update, then a flight the action list dropped is built again.
    void Update() override;
    // The flight's progress on the bar, then the plain draw.
    void Draw(zj::graphics::CRenderer& renderer) override;
    // Back home: the order is dropped onto the field.
    virtual void Arrive();
    // A level of 0 or less counts as 1.
    void SetLevel(int32_t level) override;

    // The scene's group "airplane".
    static CAirplane* FindAirplane(qe::CScene* scene);
    // Nothing without a scene or its game window.
    void Setup(CGameScene* scene, int32_t level, int32_t maxLevel);
    // Takes off with the order, which is paid at once.
    void Send(std::vector<ProductStack> order);
    // Out, a wait of three times as long, and back, from the recorded flight start.
    void StartFlight();
    virtual void FinishFlightNow();
    // The price of the order's units that count.
    int32_t GetOrderCost() const;

    const std::vector<ProductStack>& GetOrder() const { return m_order; }
    int32_t GetFlightStart() const { return m_flightStart; }
    int32_t GetFlightEnd() const { return m_flightEnd; }
    const qe::actions::CActionPtr& GetFlightAction() const { return m_flight; }
    qe::CImageObject* GetArrow() const { return m_arrow; }

protected:
    CAirplane(const CAirplane& other);

private:
    static void OnFlightFinished(CActionClient* client);
    // The flight time of the level in ms; a negative one (server data) counts as 0.
    int32_t GetFlightMs() const;

    std::vector<ProductStack> m_order;
    int32_t m_flightStart = 0;
    int32_t m_flightEnd = 0;
    qe::actions::CActionPtr m_flight;
    qe::CImageObject* m_arrow = nullptr;
    zj::gui::CBaseWidget* m_progressIcon = nullptr;
};

} // namespace game
