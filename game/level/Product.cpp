/*
 * Runs a product from its appearance on the field until it is stored, stolen or lost. Update
 * counts m_lifeLeft down and moves m_state from lying to warning to lost, while a tap leads
 * through OnTouch to Take and a flight to the depot. The blink and that flight share
 * m_currentAction; a parachute fall has its own m_landingAction, so both must be stopped when the
 * product is taken or leaves. RemoveFromScene is the common end of these paths and does its work
 * once.
 */
#include "game/level/Product.h"

#include "game/app/ConfigManager.h"
#include "game/level/AreaProduce.h"
#include "game/level/Depot.h"
#include "game/level/FarmBuilding.h"
#include "game/level/GameScene.h"
#include "game/level/Parachute.h"
#include "game/profile/RandomRange.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"
#include "qe/actions/AlphaAction.h"
#include "qe/actions/MoveAction.h"
#include "qe/actions/ParallelAction.h"
#include "qe/actions/RotateAction.h"
#include "qe/actions/ScaleAction.h"
#include "qe/actions/SequenceAction.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace game {

namespace {

constexpr float kParachuteSpeed = 0.2f;
constexpr float kStolenScale = 0.01f;
constexpr int32_t kStolenDegrees = 1600;
// The height at which a stolen product's flight ends; the flight first rises above it, to a y
// between 25 and 50.
constexpr float kStolenTopY = 100.0f;

const Value& Settings() { return CConfigManager::GetInstance()->GetProductsSettings(); }

// A uniform move at the speed as a timed one, whose time starts with the move itself and
// not when it was made (the fall waits for its delay first).
qe::actions::CMoveAction* MoveAtSpeed(qe::CSceneObject* object, const zj::misc::CVector2& from,
    const zj::misc::CVector2& to, float speed)
{
    const double length = std::hypot(static_cast<double>(to.x - from.x), static_cast<double>(to.y - from.y));
    // The speed is in pixels per millisecond: 300 pixels at 0.2 take 1500 ms. The caller must keep
    // a speed of zero out, as Take does.
    return new qe::actions::CMoveAction(object, from, to, qe::actions::DurationFromMilliseconds(length / speed));
}

} // namespace

void PlaySoundOf(const char* key) { PlayConfigSound(CConfigManager::GetInstance()->GetSoundSettings()[key]); }

qe::actions::CAction* MakeWarningBlink(qe::CSceneObject* object, int32_t ms)
{
    // Negative times are raised to zero before the casts below; as unsigned numbers they would
    // become a blink of weeks.
    const int32_t period = std::max(SecondsToMs(Settings()["blink_time"]), 0);
    return new qe::actions::CAlphaAction(object, 1.0f, 0.4f, static_cast<uint32_t>(std::max(ms, 0)),
        static_cast<uint32_t>(period));
}

// Fractions of a millisecond are cut off, so 1.5 gives 1500 but 0.0005 gives 0, which Init takes
// for a life without end.
int32_t SecondsToMs(const Value& seconds) { return static_cast<int32_t>(seconds.AsFloat() * 1000.0f); }

bool HitsTapSquare(const qe::CSceneObject& object, const platform::POINT& point, float side)
{
    if (object.HasFlag(qe::CSceneObject::kHiddenFlags))
        return false;
    const zj::misc::CVector2 at = object.GetPosition();
    const float left = at.x - side * 0.5f;
    const float top = at.y - side * 0.5f;
    const float px = static_cast<float>(point.x);
    const float py = static_cast<float>(point.y);
    // The left and top edges belong to the square, the right and bottom ones do not: a side of 80
    // around x = 100 takes 60 up to just below 140.
    return left <= px && px < left + side && top <= py && py < top + side;
}

CProduct::CProduct(qe::CScene& scene) : CGameObject(scene)
{
}

// A copy shares nothing that runs: its actions and parachute are the original's.
CProduct::CProduct(const CProduct& other)
    : CGameObject(other), m_config(other.m_config), m_state(other.m_state), m_stolen(other.m_stolen),
      m_gameScene(other.m_gameScene), m_tapRadius(other.m_tapRadius), m_lifeLeft(other.m_lifeLeft)
{
}

CProduct::~CProduct() = default;

std::unique_ptr<qe::CSceneObject> CProduct::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CProduct(*this));
}

float CProduct::GetDepthOffset() { return m_depthOffset + GetSize().y * 0.5f; }

void CProduct::Init(CGameScene* scene, int32_t productId, const zj::misc::CVector2& point)
{
    m_gameScene = scene;
    SetOwner(scene);
    m_config = CConfigManager::GetInstance()->GetProduct(productId);
    m_image = nullptr;
    // The picture is looked up anew for the product's kind. It may be missing, so later uses of
    // m_image test it for null.
    if (!TryGetImageChild(zj::res::MakeKey("product_" + m_config["game"].AsString()), &m_image))
        m_image = nullptr;
    SetPosition(point.x, point.y);
    SetFlags(0);
    if (m_image != nullptr)
        m_image->SetFlags(0);
    const int32_t life = SecondsToMs(Settings()["life_time"]);
    // An endless life needs its own state, because Update reads kLying with no life left as a life
    // that has run out.
    m_state = life < 1 ? kLyingForever : kLying;
    m_lifeLeft = life < 1 ? 0 : life;
    m_currentAction = nullptr;
    if (m_image != nullptr)
        SetZ(m_image->GetPosition().y + m_image->GetSize().y * 0.5f);
    if (Settings().HasKey("tap_radius"))
        m_tapRadius = Settings()["tap_radius"].AsInt();
}

void CProduct::Update()
{
    CGameZObject::Update();
    // A stolen product is lost already; its life would lose it twice.
    if (m_gameScene == nullptr || m_gameScene->IsFrozen() || m_stolen)
        return;
    // Held at zero, so that a long frame cannot step over the comparisons with 0 below.
    if (m_lifeLeft > 0)
        m_lifeLeft = std::max(m_lifeLeft - GetClockDelta(), 0);
    if (m_state == kLying && m_lifeLeft == 0) {
        // This sets a new m_lifeLeft for the warning. Even a warning of no time lasts until the
        // next update, since the loss is in the other branch.
        StartWarning(0);
    } else if (m_state == kWarning && m_lifeLeft == 0) {
        // The loss is reported first, as RemoveFromScene makes the level scene forget the product.
        m_gameScene->OnProductLost(this);
        RemoveFromScene();
    }
}

void CProduct::SetCurrentAction(qe::actions::CAction* action, FinishFunction finish)
{
    StopAction(m_currentAction);
    m_currentAction = RunAction(action, finish);
}

void CProduct::StartWarning(int32_t elapsedMs)
{
    StopAction(m_currentAction);
    m_currentAction = nullptr;
    m_state = kWarning;
    // Time already spent is taken off: a warning of 5 seconds with 2000 ms elapsed leaves 3000 ms,
    // and one with 6000 ms elapsed leaves none. The blink below gets the same remaining time.
    m_lifeLeft = std::max(SecondsToMs(Settings()["warning_time"]) - elapsedMs, 0);
    if (m_image != nullptr)
        SetCurrentAction(MakeWarningBlink(m_image, m_lifeLeft), &OnWarningFinished);
}

void CProduct::OnWarningFinished(CActionClient* client) { static_cast<CProduct*>(client)->OnWarningEnd(); }

void CProduct::OnProduced()
{
    PlaySoundOf("product_produce");
    Unlock();
    if (m_gameScene != nullptr)
        m_gameScene->AddLyingProduct(this);
}

bool CProduct::Take()
{
    CDepot* depot = m_gameScene != nullptr ? m_gameScene->GetDepot() : nullptr;
    // The depot must accept the unit before anything here changes. On a refusal the product keeps
    // its state, its life and its blink, and OnTouch can offer the tap to something else.
    if (depot == nullptr || depot->StoreProduct(GetId(), 1) <= 0) {
        PlaySoundOf("action_fail");
        return false;
    }
    Lock();
    m_state = kTaken;
    // Update has no branch for kTaken, so a life of zero does not count as a loss during the
    // flight.
    m_lifeLeft = 0;
    StopAction(m_currentAction);
    m_currentAction = nullptr;
    // The blink may have been stopped while the picture was half faded.
    if (m_image != nullptr)
        m_image->SetAlpha(1.0f);
    const zj::misc::CVector2 target = depot->GetPosition();
    // A landing action still set means the product was caught in the air. Its landing will not
    // come to list it as lying, so that is done here, before DropParachute clears the mark.
    if (m_landingAction)
        m_gameScene->AddLyingProduct(this);
    DropParachute();
    // Without a speed the flight would never end and the stored unit never show.
    const float speed = Settings()["speed"].AsFloat();
    const zj::misc::CVector2 from = GetPosition();
    // A move of no time still ends in OnFlightFinished, so Store is reached with either kind of
    // move.
    SetCurrentAction(speed > 0.0f ? MoveAtSpeed(this, from, target, speed)
                                  : new qe::actions::CMoveAction(this, from, target, uint32_t{0}),
        &OnFlightFinished);
    PlaySoundOf("product_take");
    m_gameScene->ForgetProduct(this);
    return true;
}

void CProduct::OnFlightFinished(CActionClient* client) { static_cast<CProduct*>(client)->Store(); }

void CProduct::Store()
{
    if (m_gameScene != nullptr)
        m_gameScene->StoreProduct(this);
    RemoveFromScene();
}

void CProduct::StartParachuteDrop(float fromX, float fromY, float toX, float toY, int32_t delayMs)
{
    // A product already hanging on a parachute ignores a second drop.
    if (m_parachute != nullptr)
        return;
    m_parachute = CreateParachute(&GetScene());
    const float height = GetSize().y;
    const float chuteHalf = m_parachute != nullptr ? m_parachute->GetSize().y * 0.5f : 0.0f;
    SetPosition(fromX, fromY);
    SetDepthFromY(false);
    // The depth is fixed to that of the landing place, so the product is sorted during the whole
    // fall as if it already lay there.
    SetZ(toY + height * 0.5f);
    SetFlags(0);
    if (m_parachute != nullptr) {
        // The parachute's centre goes half its height above the product: at y = 50 a parachute 120
        // high is put at -10.
        m_parachute->SetPosition(fromX, fromY - chuteHalf);
        m_parachute->SetDepthFromY(false);
        m_parachute->SetZ(GetZ() - 1.0f);
        m_parachute->SetFlags(0);
    }
    StopAction(m_currentAction);
    m_currentAction = nullptr;
    const int32_t life = SecondsToMs(Settings()["life_time"]);
    m_state = life > 0 ? kLying : kLyingForever;
    // The delay is added to the life, so waiting for the drop costs none of it: 10 seconds and a
    // delay of 500 ms give 10500. The fall itself does count.
    m_lifeLeft = life > 0 ? life + std::max(delayMs, 0) : 0;
    PlaySoundOf("product_parachute");
    qe::actions::CAction* fall = MoveAtSpeed(this, {fromX, fromY}, {toX, toY}, kParachuteSpeed);
    if (m_parachute != nullptr) {
        // Both moves cover the same distance at the same speed, so the parachute and the product
        // arrive together.
        fall = new qe::actions::CParallelAction(
            MoveAtSpeed(m_parachute, m_parachute->GetPosition(), {toX, toY - chuteHalf}, kParachuteSpeed), fall);
    }
    StopAction(m_landingAction);
    // Kept apart from m_currentAction, so a warning that starts in the air does not stop the fall.
    m_landingAction = RunActionAfterDelay(fall, &OnFallFinished, static_cast<uint32_t>(std::max(delayMs, 0)));
    if (m_gameScene != nullptr)
        m_gameScene->AddFallingProduct(this);
}

void CProduct::OnFallFinished(CActionClient* client) { static_cast<CProduct*>(client)->OnParachuteLanded(); }

void CProduct::OnParachuteLanded()
{
    PlaySoundOf("product_landing");
    if (m_parachute != nullptr)
        m_parachute->RemoveFromScene();
    m_parachute = nullptr;
    if (m_gameScene != nullptr)
        m_gameScene->AddLyingProduct(this);
    // From here on Take sees a product that has landed.
    m_landingAction = nullptr;
}

// Ends a fall without its landing. RemoveFromScene calls this for products that never fell too, so
// it must accept an empty action and no parachute.
void CProduct::DropParachute()
{
    StopAction(m_landingAction);
    m_landingAction = nullptr;
    if (m_parachute != nullptr)
        m_parachute->RemoveFromScene();
    m_parachute = nullptr;
}

void CProduct::Steal()
{
    // Set first: from now on Update leaves the life alone and OnTouch refuses taps. The loss is
    // reported at the start of the flight, not at its end.
    m_stolen = true;
    if (m_gameScene != nullptr)
        m_gameScene->OnProductLost(this);
    PlaySoundOf("product_steal");
    const std::pair<int32_t, int32_t> size = GetScene().GetSize();
    const int32_t w = size.first;
    const int32_t swing = RandomInRange(w / 6, w / 4);
    // The product stays in its half of the screen. With a width of 1200 the swing is drawn from
    // 200 to 300, so one at x = 900 heads for 800 to 900 and one at x = 300 for 300 to 400.
    const float x = static_cast<float>(GetPosition().x > static_cast<float>(w / 2) ? w / 2 + swing : w / 2 - swing);
    const float top = static_cast<float>(100 - RandomInRange(50, 75));
    // An animation of no time would divide by zero: its moves take no time and no
    // acceleration, and the product goes in the next frame.
    const int32_t total = std::max(CConfigManager::GetInstance()->GetPetsSettings()["attacked_anim_time"].AsInt(), 0);
    // A time of 1000 ms gives half = 500 and squared = 500000; a product at y = 600 then gets a1 =
    // 500 / 500000 = 0.001.
    const double half = total / 2.0;
    const double squared = 2.0 * half * half;
    const float a1 = total > 0 ? static_cast<float>((GetPosition().y - kStolenTopY) / squared) : 0.0f;
    const float a2 = total > 0 ? static_cast<float>((kStolenTopY - top) / squared) : 0.0f;
    const auto ms = static_cast<uint32_t>(total);
    const auto halfMs = static_cast<uint32_t>(total * 0.5);
    auto* flight = new qe::actions::CSequenceAction(
        new qe::actions::CMoveAction(this, GetPosition(), {x, top}, halfMs, 0.0f, a1),
        new qe::actions::CMoveAction(this, {x, top}, {x, kStolenTopY}, halfMs, 0.0f, a2));
    // This action is not kept in m_currentAction, so stopping that one leaves the theft running.
    RunAction(new qe::actions::CParallelAction(new qe::actions::CScaleAction(this, kStolenScale, ms),
                  new qe::actions::CRotateAction(this, kStolenDegrees, ms), flight),
        &OnTheftFinished);
}

void CProduct::OnTheftFinished(CActionClient* client) { static_cast<CProduct*>(client)->Remove(); }

void CProduct::Remove() { RemoveFromScene(); }

bool CProduct::OnTouch(const platform::POINT& point)
{
    if (m_stolen)
        return false;
    // While grass has priority the field is asked first, and a tap it uses does not collect the
    // product.
    if (m_gameScene != nullptr && m_gameScene->GetGrassPriority()) {
        CAreaProduce* field = m_gameScene->GetAreaProduce();
        if (field != nullptr && field->OnTouch(point))
            return true;
    }
    if (Take())
        return true;
    // A product the depot refuses does not swallow the tap.
    return m_gameScene != nullptr && m_gameScene->PassTapToEnemyOrBee(point);
}

bool CProduct::HitTest(const platform::POINT& point)
{
    // The setting is used as the full side of the square, so 80 reaches 40 to each side.
    return HitsTapSquare(*this, point, static_cast<float>(m_tapRadius));
}

void CProduct::RemoveFromScene()
{
    if (m_state == kRemoved)
        return;
    // Marked before the clean-up, so a further call, even one made from the steps below, returns
    // at once.
    m_state = kRemoved;
    StopAction(m_currentAction);
    m_currentAction = nullptr;
    // A product gone while it falls takes its parachute along; its landing never comes.
    DropParachute();
    AddFlags(kFlagHidden);
    // For a taken product this is the second call, after the one in Take, so ForgetProduct must
    // accept a product it no longer knows.
    if (m_gameScene != nullptr)
        m_gameScene->ForgetProduct(this);
    CGameObject::RemoveFromScene();
}

CProduct* CreateProduct(CGameScene* scene, int32_t productId, const zj::misc::CVector2& point)
{
    CProduct* product = CloneScenePrototype<CProduct>(scene, "product");
    if (product != nullptr) {
        scene->GetScene()->AddObject(product);
        // Init leaves the product out of the level scene's lying and falling lists; OnProduced or
        // StartParachuteDrop enters it there.
        product->Init(scene, productId, point);
    }
    return product;
}

} // namespace game
