/*
 * Runs a buying trip from payment to delivery. Setup must come first, since Send does nothing
 * without a game scene; Send stores the order, the start time and the home position, which
 * StartFlight turns into a chain of moves. The trip ends in Arrive, reached either from the
 * action's callback or from FinishFlightNow, and there the ordered units become falling products.
 * While the state is flying, Update rebuilds a chain that was asked to stop and Draw moves the
 * progress bar, both from m_flightStart.
 */
#include "game/level/Airplane.h"

#include "engine/core/Clock.h"
#include "engine/gui/BaseWidget.h"
#include "engine/res/KeyStringValue.h"
#include "game/level/GameScene.h"
#include "game/level/LevelModel.h"
#include "game/level/Product.h"
#include "game/level/SceneWidgets.h"
#include "game/profile/RandomRange.h"
#include "game/ui/GameWindow.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"
#include "qe/actions/DelayAction.h"
#include "qe/actions/MoveAction.h"
#include "qe/actions/SequenceAction.h"

#include <algorithm>

namespace game {

namespace {

constexpr int32_t kTransportAirplane = 2;
constexpr int32_t kAirplaneDialogEvent = 4;
constexpr float kDropStartY = -50.0f;

} // namespace

CAirplane::CAirplane(qe::CScene& scene) : CTransport(scene, kTransportAirplane, kAirplaneDialogEvent, false)
{
}

// The flight is the original's.
CAirplane::CAirplane(const CAirplane& other) : CTransport(other)
{
}

CAirplane::~CAirplane() = default;

std::unique_ptr<qe::CSceneObject> CAirplane::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CAirplane(*this));
}

CAirplane* CAirplane::FindAirplane(qe::CScene* scene)
{
    return scene != nullptr ? dynamic_cast<CAirplane*>(scene->GetGroupObject(zj::res::MakeKey("airplane"))) : nullptr;
}

void CAirplane::Setup(CGameScene* scene, int32_t level, int32_t maxLevel)
{
    if (scene == nullptr || scene->GetGameWindow() == nullptr)
        return;
    CGameWindow* window = scene->GetGameWindow();
    Keep(window, scene, level, maxLevel);
    m_progressIcon = window->FindChild(zj::res::MakeKey("plane_progress_icon"), true).get();
    SetUpTransport("upgrade_airplane_button", level);
    m_arrow = GetScene().GetImageObject(zj::res::MakeKey("airplane_arrow"));
    if (m_arrow != nullptr)
        m_arrow->SetZ(kOverlayDepth);
}

void CAirplane::SetLevel(int32_t level)
{
    CTransport::SetLevel(std::max(level, 1));
}

int32_t CAirplane::GetFlightMs() const
{
    // The conditional yields a temporary shared pointer, which the const reference keeps alive to
    // the end of the method.
    const std::shared_ptr<CLevelModel>& model = m_gameScene != nullptr ? m_gameScene->GetLevelModel() : nullptr;
    // Seconds become whole milliseconds, 2.5 giving 2500; without a scene or model the time is 0.
    const auto ms = static_cast<int32_t>((model ? model->GetAirplaneFlightTime(m_level) : 0.0f) * 1000.0f);
    return std::max(ms, 0);
}

int32_t CAirplane::GetOrderCost() const
{
    int32_t cost = 0;
    for (const ProductStack& stack : m_order) {
        // Three units at 20 add 60, while a stack marked as skipped is delivered without adding to
        // the cost.
        if (!stack.IsSkippedInOrderCost())
            cost += stack.count * stack.priceBuy;
    }
    return cost;
}

void CAirplane::Send(std::vector<ProductStack> order)
{
    if (m_gameScene == nullptr)
        return;
    m_state = kFlying;
    // Stored before GetOrderCost, which sums m_order.
    m_order = std::move(order);
    m_flightStart = Now();
    const int32_t flight = GetFlightMs();
    m_flightEnd = m_flightStart + flight;
    m_gameScene->ChangeMoney(-GetOrderCost(), true);
    ShowUpgradeWidget(false);
    StartProgress(static_cast<uint32_t>(flight));
    if (m_progressIcon != nullptr)
        m_progressIcon->SetFlags(m_progressIcon->GetFlags() & ~zj::gui::CBaseWidget::kHidden);
    // Must be taken before StartFlight, which uses it as both the first and the last point of the
    // route; a rebuilt flight keeps it.
    m_home = GetPosition();
    StartFlight();
    PlayConfigSound(m_config["out_sound"]);
}

void CAirplane::StartFlight()
{
    using namespace qe::actions;
    const zj::misc::CVector2 size = GetSize();
    const zj::misc::CVector2 away{m_home.x + size.x, GetWindowHeight() + size.y};
    // A fifth out, three fifths waiting and a fifth back: 10000 ms gives 2000 + 6000 + 2000. The
    // division drops the remainder, so 10004 ms also flies for 10000, up to 4 ms short of
    // m_flightEnd.
    const auto leg = static_cast<uint32_t>(GetFlightMs() / 5);
    zj::core::CClock* clock = GetOwner() != nullptr ? GetOwner()->GetClock() : nullptr;
    CActionPtr flight(new CSequenceAction(new CMoveAction(this, m_home, away, leg),
        new CDelayAction(3 * leg, clock), new CMoveAction(this, away, m_home, leg)));
    StopAction(m_flight);
    // Started at the recorded start, so that a rebuilt flight goes on where the dropped
    // one was.
    flight->Start(static_cast<uint32_t>(m_flightStart));
    m_flight = RunAction(flight.get(), &OnFlightFinished, false);
}

void CAirplane::OnFlightFinished(CActionClient* client)
{
    auto* self = static_cast<CAirplane*>(client);
    // Cleared before Arrive, so that the finished action can no longer be stopped or rebuilt.
    self->m_flight = nullptr;
    self->Arrive();
}

void CAirplane::Update()
{
    CFarmBuilding::Update();
    if (m_state == kFlying && m_flight && m_flight->IsStopRequested())
        StartFlight();
}

void CAirplane::Draw(zj::graphics::CRenderer& renderer)
{
    // The clamp keeps a clock behind the start from turning into a huge unsigned value.
    if (m_state == kFlying && m_progressBar != nullptr)
        m_progressBar->SetValue(static_cast<uint32_t>(std::max(Now() - m_flightStart, 0)));
    CFarmBuilding::Draw(renderer);
}

void CAirplane::FinishFlightNow()
{
    if (!m_flight)
        return;
    StopAction(m_flight);
    m_flight = nullptr;
    m_flightEnd = Now();
    SetPosition(m_home.x, m_home.y);
    Arrive();
}

void CAirplane::Arrive()
{
    m_state = kParked;
    HideProgress();
    if (m_progressIcon != nullptr)
        m_progressIcon->SetFlags(zj::gui::CBaseWidget::kHidden);
    const Value& range = m_config["product_drop_positions_range"];
    const float fromX = range["from_x"].AsFloat();
    const float toX = range["to_x"].AsFloat();
    const float fromY = range["from_y"].AsFloat();
    const float toY = range["to_y"].AsFloat();
    const int32_t maxDelay = m_config["product_drop_max_delay"].AsInt();
    for (const ProductStack& stack : m_order) {
        for (int32_t unit = 0; unit < stack.count; ++unit) {
            const float x1 = RandomInRangeF(fromX, toX);
            CProduct* product = m_gameScene != nullptr ? m_gameScene->CreateProduct(stack.GetId(), {x1, kDropStartY}) : nullptr;
            // The landing range reaches 100 further right than the configured one: for 200 to 600
            // it is 200 to 700, cut to whole numbers.
            const auto x2 = static_cast<float>(static_cast<int32_t>(RandomInRangeF(fromX, toX + 100.0f)));
            const int32_t delay = RandomInRange(0, maxDelay);
            const float y = RandomInRangeF(fromY, toY);
            // The same x2 for start and end makes the fall vertical, from one product height above
            // y 0.
            if (product != nullptr)
                product->StartParachuteDrop(x2, -product->GetSize().y, x2, y, delay);
        }
    }
    PlayConfigSound(m_config["came_sound"]);
    if (m_level < m_maxLevel)
        ShowUpgradeWidget(true);
}

} // namespace game
