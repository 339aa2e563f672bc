/*
 * Flies a coin picture from one point to another and calls back once it is gone. CreateCoinEffect
 * puts a clone in the scene, gives it an owner and the callback, then starts Fly, which runs the
 * sinus path, the spin and the fade as one parallel action. The end of that action leads through
 * OnFlightFinished to OnFlightEnd, which takes the coin off the scene and runs the callback.
 */
#include "game/level/CoinObject.h"

#include "game/level/GameScene.h"
#include "game/level/SinusMoveAction.h"
#include "platform/crt/Rand.h"
#include "qe/Scene.h"
#include "qe/actions/AlphaAction.h"
#include "qe/actions/DelayAction.h"
#include "qe/actions/ParallelAction.h"
#include "qe/actions/RotateAction.h"
#include "qe/actions/SequenceAction.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

constexpr float kCoinDepthOffset = 1000.0f;
constexpr uint32_t kBasePeriod = 2000;

} // namespace

CCoinObject::CCoinObject(qe::CScene& scene) : qe::CImageObject(scene) {}
// A copy flies nothing of the original's.
CCoinObject::CCoinObject(const CCoinObject& other) : qe::CImageObject(other), CActionClient(other) {}
CCoinObject::~CCoinObject() = default;

std::unique_ptr<qe::CSceneObject> CCoinObject::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CCoinObject(*this));
}

void CCoinObject::Update()
{
    qe::CImageObject::Update();
    SetZ(kCoinDepthOffset + GetPosition().y);
}

void CCoinObject::Fly(const zj::misc::CVector2& from, const zj::misc::CVector2& to, int32_t durationMs)
{
    // A negative duration becomes 0 here, before the cast to unsigned could turn it into a huge
    // one.
    m_durationMs = std::max(durationMs, 0);
    const auto ms = static_cast<uint32_t>(m_durationMs);
    // The fade in takes one sixth, full alpha three and the fade out two: 1200 ms gives 200, 600
    // and 400. The division rounds down, so the fade may end up to 5 ms before the flight.
    const uint32_t sixth = ms / 6;
    ClearFlags(kHiddenFlags);
    const zj::misc::CVector2 size = GetSize();
    // The side of a square with the picture's area: 40 by 90 gives 60.
    m_amplitude = static_cast<uint32_t>(std::sqrt(std::max(size.x * size.y, 0.0f)));
    m_period = kBasePeriod + static_cast<uint32_t>(platform::crt::rand() % 1000);
    m_angle = platform::crt::rand() % 720 - 360;
    IActionListOwner* owner = GetOwner();
    zj::core::CClock* clock = owner != nullptr ? owner->GetClock() : nullptr;
    auto* fade = new qe::actions::CSequenceAction(new qe::actions::CAlphaAction(this, 0.0f, 1.0f, sixth),
        new qe::actions::CDelayAction(3 * sixth, clock), new qe::actions::CAlphaAction(this, 1.0f, 0.0f, 2 * sixth));
    m_flight = RunAction(new qe::actions::CParallelAction(new CSinusMoveAction(this, from, to, m_amplitude, m_period, ms, clock),
                             new qe::actions::CRotateAction(this, m_angle, ms), fade),
        &OnFlightFinished);
}

void CCoinObject::OnFlightFinished(CActionClient* client) { static_cast<CCoinObject*>(client)->OnFlightEnd(); }

void CCoinObject::OnFlightEnd()
{
    m_flight = nullptr;
    GetScene().RemoveObject(this);
    // Moved out first: the call may start another coin or end the level.
    std::function<void()> done = std::move(m_onDone);
    // A moved-from std::function has unspecified content, hence the explicit reset.
    m_onDone = nullptr;
    if (done)
        done();
}

CCoinObject* CreateCoinEffect(CGameScene* scene, const zj::misc::CVector2& from, const zj::misc::CVector2& to,
    int32_t durationMs, std::function<void()> onDone)
{
    if (scene == nullptr)
        return nullptr;
    CCoinObject* coin = CloneScenePrototype<CCoinObject>(scene, "coin_fx");
    if (coin == nullptr) {
        scene->RunAfter(new qe::actions::CDelayAction(static_cast<uint32_t>(std::max(durationMs, 0)), scene->GetClock()),
            std::move(onDone));
        return nullptr;
    }
    coin->SetPosition(from.x, from.y);
    scene->GetScene()->AddObject(coin);
    // The owner has to be set before Fly, which takes the clock for its actions from it.
    coin->SetOwner(scene);
    coin->SetOnDone(std::move(onDone));
    coin->Fly(from, to, durationMs);
    return coin;
}

} // namespace game
