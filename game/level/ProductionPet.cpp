/*
 * Runs the animals that make products on a timer: a common base keeps the due time and the tap
 * reaction, one kind drops its product by itself and has to eat, the other waits for a tap.
 * LoadConfig reads the period and OnLanded puts the animal in play; before that the Update methods
 * do no more than the base. For the eating kind m_eatState steers each frame: hunger sends it to
 * grass, OnMoveFinished starts a bite, OnBiteFinished repeats it or lets it roam, and food at zero
 * can lead to Die. Bites and death share m_eatAction, so the old action is stopped before a new
 * one starts.
 */
#include "game/level/ProductionPet.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/graphics/Renderer.h"
#include "game/app/GameAccessors.h"
#include "game/level/AreaProduce.h"
#include "game/level/GameScene.h"
#include "game/level/LevelModel.h"
#include "game/level/PetFood.h"
#include "game/level/Product.h"
#include "game/profile/ClientShop.h"
#include "platform/crt/Rand.h"
#include "qe/ImageObject.h"
#include "qe/actions/AlphaAction.h"
#include "qe/actions/DelayAction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game {

using zj::misc::CVector2;

namespace {

// Applies to walking speed and animation alike, both for a hungry animal and for one running from
// a tap.
constexpr float kHungrySpeedFactor = 2.0f;
// A lower bound for y: an eating place further up the screen is moved down to it.
constexpr float kLowestEatY = 550.0f;
// Longer periods are no different to a level: it ends before.
constexpr int32_t kMaxProductionPeriod = 86400;

zj::sound::CBaseAudioManager* Audio() { return zj::sound::GetAudioManager(); }

float Distance(const CVector2& a, const CVector2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

// ---- CProductionPet

CProductionPet::CProductionPet(qe::CScene& scene) : CPet(scene)
{
}

// The copy plays none of the original's sounds.
CProductionPet::CProductionPet(const CProductionPet& other)
    : CPet(other), m_lastUpdate(other.m_lastUpdate), m_nextProduction(other.m_nextProduction),
      m_productionPeriod(other.m_productionPeriod)
{
}

CProductionPet::~CProductionPet() = default;

std::unique_ptr<qe::CSceneObject> CProductionPet::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CProductionPet(*this));
}

// Takes two lookups: the shop's animal gives the current level, and that level gives the record.
// The result is zeroed first, so a caller may ignore the return value and work with zeros.
bool CProductionPet::FindLevelRecord(profile::AnimalLevel& out) const
{
    out = profile::AnimalLevel{};
    profile::CClientShop* shop = GetShopClient();
    const profile::ShopAnimal* animal = shop != nullptr ? shop->FindAnimal(GetId()) : nullptr;
    const profile::AnimalLevel* level = animal != nullptr ? shop->FindAnimalLevel(GetId(), animal->level) : nullptr;
    if (level == nullptr)
        return false;
    out = *level;
    return true;
}

void CProductionPet::LoadConfig(const Value& config)
{
    CPet::LoadConfig(config);
    profile::AnimalLevel record;
    if (FindLevelRecord(record)) {
        const float period = std::clamp(record.productionPeriod, 0.0f, static_cast<float>(kMaxProductionPeriod));
        // A NaN fails both comparisons of the clamp and comes through unchanged, and converting it
        // to an integer would be undefined. It becomes 0, which means no production.
        m_productionPeriod = std::isfinite(period) ? static_cast<int32_t>(period) : 0;
    }
    ScheduleNextProduction();
    Lock();
}

// The schedule made while loading is replaced here, so the wait for the first product counts from
// the landing. Setting m_lastUpdate keeps the time before the landing out of the first hunger
// step.
void CProductionPet::OnLanded()
{
    CPet::OnLanded();
    m_inPlay = true;
    m_lastUpdate = GetNow();
    ScheduleNextProduction();
    ResumeWalking();
    Unlock();
}

// The draw of 0 to 49 gives 75 to 124 percent of the scaled period. With a period of 20 s, a
// multiplier of 100 and a draw of 10, the wait is 20000 * 100 / 100 * 85 / 100 = 17000 ms. A
// negative multiplier counts as 0, and without a level model it is 100.
void CProductionPet::ScheduleNextProduction()
{
    // Without a period no product is ever due (and no draw is taken).
    if (m_productionPeriod <= 0)
        return;
    const std::shared_ptr<CLevelModel>* model = m_gameScene != nullptr ? &m_gameScene->GetLevelModel() : nullptr;
    const int64_t multiplier = model != nullptr && *model ? std::max((*model)->GetMultiplier(), 0) : 100;
    // 64 bits are needed: the longest period is 86400000 ms, and a multiplier of 25 would already
    // take the product past the 32-bit range.
    const int64_t periodMs = static_cast<int64_t>(m_productionPeriod) * 1000;
    const int64_t wait = periodMs * multiplier / 100 * (75 + platform::crt::rand() % 50) / 100;
    const int64_t next = GetNow() + wait;
    m_nextProduction = static_cast<int32_t>(std::min<int64_t>(next, std::numeric_limits<int32_t>::max()));
}

// The due test is a strict comparison, so the product comes once the clock has moved past this
// value. Without a period it still never comes.
void CProductionPet::ProduceNow() { m_nextProduction = GetNow(); }

int CProductionPet::GetProductId() const { return m_config["product"].AsInt(); }
int CProductionPet::GetGoalId() const { return m_config["goal"].AsInt(); }

void CProductionPet::LeavePlay() { m_inPlay = false; }

// The stored handle doubles as the "is playing" mark, with -1 for none. StopHungrySound has to
// reset it, or the sound could not be started again.
void CProductionPet::StartHungrySound()
{
    if (m_hungrySound != -1)
        return;
    m_hungrySound = PlayConfigSound("hungry_sound");
}

void CProductionPet::StopHungrySound()
{
    if (m_hungrySound == -1)
        return;
    if (zj::sound::CBaseAudioManager* audio = Audio())
        audio->Stop(m_hungrySound, 0);
    m_hungrySound = -1;
}

void CProductionPet::Startle()
{
    if (m_startled)
        return;
    StopAction();
    StopHungrySound();
    // Set before OnStartled, because that override decides whether the state lasts: the base
    // clears the flag at once, while the grass eater leaves it set until its run ends.
    m_startled = true;
    OnStartled();
}

void CProductionPet::OnStartled() { m_startled = false; }

// Tries the receivers in a fixed order and stops at the first that takes the tap. Only a tap
// nobody wanted startles the animal, and a second one during the run goes on to the well or the
// grass.
bool CProductionPet::OnTouch(const platform::POINT& point)
{
    if (m_gameScene == nullptr) {
        Startle();
        return true;
    }
    if (m_gameScene->GetGrassPriority()) {
        CAreaProduce* field = m_gameScene->GetAreaProduce();
        if (field != nullptr && field->OnTouch(point))
            return true;
    }
    if (m_gameScene->PassTapToEnemyOrBee(point))
        return true;
    if (m_startled)
        m_gameScene->TouchWellOrGrass(point);
    else
        Startle();
    return true;
}

// The next product is scheduled even when none could be created; otherwise the animal would stay
// due and try again every frame.
void CProductionPet::Produce(const CVector2& point)
{
    const int productId = GetProductId();
    if (m_gameScene == nullptr)
        return;
    if (CProduct* product = m_gameScene->CreateProduct(productId, point))
        product->OnProduced();
    ScheduleNextProduction();
    m_gameScene->MaybeDropBonusItem();
}

// ---- CDeadProductionPet

CDeadProductionPet::CDeadProductionPet(qe::CScene& scene)
    : CProductionPet(scene), m_bar(zj::res::MakeKey("animal_progress")),
      m_barBack(zj::res::MakeKey("animal_progress_back"))
{
}

// The copy has its own bar and none of the original's eating.
CDeadProductionPet::CDeadProductionPet(const CDeadProductionPet& other)
    : CProductionPet(other), m_grassPerBite(other.m_grassPerBite), m_deathSound(other.m_deathSound),
      m_bar(other.m_bar), m_barBack(other.m_barBack), m_food(other.m_food), m_foodMaximum(other.m_foodMaximum),
      m_hungerThreshold(other.m_hungerThreshold), m_hungerRate(other.m_hungerRate)
{
}

// The running action reports back through a pointer to this object, so it has to be stopped before
// the object goes.
CDeadProductionPet::~CDeadProductionPet()
{
    StopEatAction();
    StopHungrySound();
    if (zj::sound::CBaseAudioManager* audio = Audio(); audio != nullptr && !zj::res::KeyText(m_deathSound).empty())
        audio->StopSound(m_deathSound, 0);
}

std::unique_ptr<qe::CSceneObject> CDeadProductionPet::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CDeadProductionPet(*this));
}

void CDeadProductionPet::LoadConfig(const Value& config)
{
    CProductionPet::LoadConfig(config);
    profile::AnimalLevel record;
    // The return value can be ignored: without a record all the figures are 0, so food and maximum
    // start at 0 and nothing drains.
    FindLevelRecord(record);
    const auto finite = [](float value) { return std::isfinite(value) ? value : 0.0f; };
    m_foodMaximum = finite(record.hungryValue);
    m_food = m_foodMaximum;
    m_hungerThreshold = finite(record.hungryThreshold);
    // The record counts per second, the update in milliseconds: a speed of 5 becomes 0.005 per ms,
    // or 1 unit of food in 200 ms.
    m_hungerRate = finite(record.hungrySpeed) / 1000.0f;
    m_grassPerBite = m_config["grass"].AsInt();
    const std::string sound = m_config["die_sound"].AsString();
    m_deathSound = sound.empty() ? zj::res::CAssetKey() : zj::res::MakeKey(sound);
}

CPetFood* CDeadProductionPet::GetGrassTarget() const { return m_grassTarget.GetAs<CPetFood>(); }

CPetFood* CDeadProductionPet::FindNearestGrass() const
{
    CAreaProduce* field = m_gameScene != nullptr ? m_gameScene->GetAreaProduce() : nullptr;
    return field != nullptr ? field->FindNearestGrass(GetPosition()) : nullptr;
}

// Asks the field rather than trusting the pointer, since a tuft can be gone from the field while
// an animal is still heading for it.
bool CDeadProductionPet::HasGrass(const CPetFood* tuft) const
{
    CAreaProduce* field = m_gameScene != nullptr ? m_gameScene->GetAreaProduce() : nullptr;
    return tuft != nullptr && field != nullptr && field->HasGrass(tuft);
}

void CDeadProductionPet::Update()
{
    CPet::Update();
    if (!IsInPlay() || m_gameScene == nullptr)
        return;
    const int32_t now = GetNow();
    const int32_t elapsed = now - m_lastUpdate;
    m_lastUpdate = now;
    if (m_gameScene->IsFrozen() || !m_gameScene->CanPetsProduce())
        m_nextProduction += GetClockDelta();
    if (IsProductionDue()) {
        Produce(GetPosition());
        m_gameScene->FireSceneEvent("product produced", Value(GetProductId()));
    }
    // Food drains only while roaming or startled. An animal on its way to grass or eating cannot
    // starve.
    if (m_eatState == kRoaming || m_eatState == kStartled) {
        UpdateHunger(elapsed);
        // UpdateHunger may have just started the death, and the steps below must not send the
        // animal off again.
        if (m_eatState == kDead)
            return;
    }
    if (m_eatState == kGoingToGrass && !UpdateGoingToGrass())
        return;
    if ((m_eatState == kRoaming || m_eatState == kStartled) && m_hungry)
        LookForGrass();
    UpdateHungerBar();
}

// Food stops at 0. In the first mission the animal then stays hungry instead of dying. Crossing
// the threshold is handled once, guarded by m_hungry; repeating it would restart the walk every
// frame.
void CDeadProductionPet::UpdateHunger(int32_t elapsed)
{
    if (!m_gameScene->AreGoalsComplete() && !m_gameScene->IsFrozen()) {
        m_food = std::max(m_food - m_hungerRate * static_cast<float>(elapsed), 0.0f);
    }
    const std::shared_ptr<CLevelModel>& model = m_gameScene->GetLevelModel();
    if (m_food <= 0.0f && model && model->IsPastFirstMission()) {
        Die();
        return;
    }
    if (m_food < m_hungerThreshold && !m_hungry) {
        StopAction();
        m_hungry = true;
        SetSpeed(GetBaseSpeed() * kHungrySpeedFactor);
        SetAnimationFactor(kHungrySpeedFactor);
        ResumeWalking();
    }
}

// Drops a target that is gone, then considers the nearest tuft. A valid target is given up only if
// it is more than 1.5 times as far and the gap exceeds the animal's width plus height, which stops
// it wavering between similar tufts. For a size of 60 by 40, 400 against 200 switches (400 > 300,
// 200 > 100), while 240 against 150 does not, as the gap of 90 is under 100.
bool CDeadProductionPet::UpdateGoingToGrass()
{
    if (!HasGrass(GetGrassTarget()))
        m_grassTarget.Reset();
    CPetFood* target = GetGrassTarget();
    CPetFood* nearest = FindNearestGrass();
    if (nearest != nullptr && nearest != target) {
        bool take = target == nullptr;
        if (!take) {
            const CVector2 at = GetPosition();
            const float toNearest = Distance(at, nearest->GetPosition());
            const float toTarget = Distance(at, target->GetPosition());
            const CVector2 size = GetSize();
            take = std::fabs(toTarget) > std::fabs(1.5f * toNearest) &&
                   std::fabs(toTarget - toNearest) > size.x + size.y;
        }
        if (take)
            GoToGrass(nearest);
    }
    if (GetGrassTarget() != nullptr)
        return true;
    // m_hungry stays set, so the next frame's Update looks for grass again from the roaming state.
    StopAction();
    StopEating();
    return false;
}

// Without grass the animal calms down only if its food is above the threshold, as after a partial
// meal. At exactly the threshold it stays hungry and calls.
void CDeadProductionPet::LookForGrass()
{
    if (CPetFood* nearest = FindNearestGrass()) {
        m_eatState = kGoingToGrass;
        GoToGrass(nearest);
    } else if (m_food > m_hungerThreshold) {
        m_hungry = false;
    } else {
        StartHungrySound();
    }
}

void CDeadProductionPet::GoToGrass(CPetFood* tuft)
{
    StopAction();
    m_grassTarget = qe::CObjectHandle(tuft);
    // The picture facing the tuft is the one shown on the walk there, so its height is used to
    // work out where to stop.
    WalkTo(GetEatPoint(*tuft, GetDirectionPicture(GetDirectionTo(tuft->GetPosition()))));
}

// Returns to roaming after a meal, a lost tuft or a startled run. Hunger and speed are left alone;
// a full meal resets those in OnBiteFinished first.
void CDeadProductionPet::StopEating()
{
    m_lastUpdate = GetNow();
    m_eatState = kRoaming;
    ResumeWalking();
}

CVector2 CDeadProductionPet::GetEatPoint(const CPetFood& tuft, const qe::CImageObject* picture) const
{
    const CVector2 at = tuft.GetPosition();
    const CVector2 size = tuft.GetSize();
    const float pictureHeight = picture != nullptr ? picture->GetSize().y : 0.0f;
    // Lines up the lower edges of animal and tuft, positions being centres. A tuft at y 600, 40
    // high, and a picture 100 high give 600 - 30 = 570, and both end at 620. A picture 160 high
    // would give 540, which is raised to 550.
    float y = at.y - (pictureHeight - size.y) / 2;
    // Written as a negated comparison so that a NaN also ends up at the limit.
    if (!(y >= kLowestEatY))
        y = kLowestEatY;
    const CVector2 left{at.x - size.x / 2, y};
    const CVector2 right{at.x + size.x / 2, y};
    const CVector2 from = GetPosition();
    return Distance(from, left) < Distance(from, right) ? left : right;
}

// What the end of a walk means depends on m_eatState: a bite at the tuft, the end of a startled
// run, or simply the next stretch of roaming.
void CDeadProductionPet::OnMoveFinished()
{
    StopAction();
    switch (m_eatState) {
    case kGoingToGrass:
        StopHungrySound();
        Bite();
        break;
    case kRoaming:
        if (m_hungry)
            StartHungrySound();
        ResumeWalking();
        break;
    case kStartled:
        m_startled = false;
        StopEating();
        break;
    default:
        ResumeWalking();
        break;
    }
}

// Runs on arrival and again after each bite, so the tuft is checked every time: it may have been
// eaten up or removed since. If it is gone, the animal roams and, still hungry, searches again.
void CDeadProductionPet::Bite()
{
    CPetFood* tuft = GetGrassTarget();
    if (!HasGrass(tuft)) {
        m_grassTarget.Reset();
        StopEating();
        return;
    }
    StopAction();
    qe::CImageObject* previous = GetPicture();
    const CVector2 eatPoint = GetEatPoint(*tuft, previous);
    // The animal stands at one side edge of the tuft; a tuft centre to the right of that edge
    // means it has to face right.
    qe::CImageObject* eating = GetNamedPicture(tuft->GetPosition().x > eatPoint.x ? "_eat_right" : "_eat_left");
    const float previousY = previous != nullptr ? previous->GetPosition().y : GetPosition().y;
    const float previousHeight = previous != nullptr ? previous->GetSize().y : 0.0f;
    const float x = GetPosition().x;
    SetPicture(eating);
    int32_t length = 0;
    if (eating != nullptr) {
        // Keeps the feet in place when the pictures differ in height. From y 500 and height 100 to
        // a picture 80 high, the new y is 500 - (80 - 100) / 2 = 510, and the lower edge stays at
        // 550.
        eating->SetPosition(x, previousY - (eating->GetSize().y - previousHeight) / 2);
        eating->RewindAnimation();
        length = std::max(eating->GetAnimationLength(), 0);
    }

    m_eatState = kEating;
    StopEatAction();
    zj::core::CClock* clock = GetOwner() != nullptr ? GetOwner()->GetClock() : nullptr;
    // The bite lasts one pass of the eating animation, on the scene's clock. Without a picture the
    // delay is 0, yet the completion still arrives through the same callback.
    m_eatAction = RunAction(new qe::actions::CDelayAction(static_cast<uint32_t>(length), clock), &OnBiteThunk);

    const int32_t amount = tuft->GetAmount();
    const int32_t rest = std::max(amount - m_grassPerBite, 0);
    // Only what the tuft really loses is credited: 20 left with a bite of 30 gives 20 food and an
    // empty tuft, 100 left gives 30 food and leaves 70. The food counts from the start of the
    // bite.
    m_food += static_cast<float>(amount - rest);
    // An emptied tuft is forgotten here, so if the animal is not full yet, the next Bite finds no
    // target and ends the meal.
    if (rest == 0)
        m_grassTarget.Reset();
    tuft->SetAmount(rest);
}

void CDeadProductionPet::OnBiteThunk(CActionClient* client) { static_cast<CDeadProductionPet*>(client)->OnBiteFinished(); }

void CDeadProductionPet::OnBiteFinished()
{
    m_eatAction = nullptr;
    if (m_eatState != kEating)
        return;
    if (m_gameScene != nullptr)
        m_gameScene->FireSceneEvent("eat grass", Value(GetId()));
    // Bites follow one another until the maximum is reached, not just the hunger threshold. Any
    // surplus from the last bite is cut off below.
    if (m_food < m_foodMaximum) {
        Bite();
        return;
    }
    m_hungry = false;
    m_food = m_foodMaximum;
    SetSpeed(GetBaseSpeed());
    SetAnimationFactor(1.0f);
    StopEating();
}

void CDeadProductionPet::Die()
{
    StopHungrySound();
    StopAction();
    // Set before the fade starts: Update then skips hunger and grass, and taps no longer startle
    // the animal.
    m_eatState = kDead;
    ShowPicture("_death_left");
    qe::CImageObject* picture = GetPicture();
    StopEatAction();
    if (picture != nullptr) {
        picture->RewindAnimation();
        const auto length = static_cast<uint32_t>(std::max(picture->GetAnimationLength(), 0));
        // Fades out over the length of the death animation; OnDeathFinished removes the animal
        // afterwards. With no picture, a delay of 0 leads to the same completion.
        m_eatAction = RunAction(new qe::actions::CAlphaAction(picture, 1.0f, 0.0f, length), &OnDeathThunk);
    } else {
        m_eatAction = RunAction(new qe::actions::CDelayAction(0, GetOwner() != nullptr ? GetOwner()->GetClock() : nullptr),
            &OnDeathThunk);
    }
    if (zj::sound::CBaseAudioManager* audio = Audio(); audio != nullptr && !zj::res::KeyText(m_deathSound).empty()) {
        constexpr int kKeep = zj::sound::CBaseAudioManager::kKeepTypeValue;
        audio->Play(m_deathSound, kKeep, kKeep, kKeep, kKeep, kKeep);
    }
}

void CDeadProductionPet::OnDeathThunk(CActionClient* client)
{
    static_cast<CDeadProductionPet*>(client)->OnDeathFinished();
}

void CDeadProductionPet::OnDeathFinished()
{
    m_eatAction = nullptr;
    // The scene hears of the death while the animal is still on it; removal comes last.
    if (m_gameScene != nullptr)
        m_gameScene->OnAnimalDied(this);
    RemoveFromScene();
}

void CDeadProductionPet::StopEatAction()
{
    // The member is emptied before the stop, so anything the stop sets off finds no eating action
    // in progress.
    const qe::actions::CActionPtr action = std::move(m_eatAction);
    m_eatAction = nullptr;
    CActionClient::StopAction(action);
}

// A hungry animal ignores the tap, so neither its search for grass nor its meal is interrupted.
// The state is read from m_startled afterwards, because OnStartled may have cleared it.
void CDeadProductionPet::Startle()
{
    if (m_eatState == kDead || m_hungry)
        return;
    StopEatAction();
    CProductionPet::Startle();
    m_eatState = m_startled ? kStartled : kRoaming;
}

// Unlike the base it leaves m_startled set; OnMoveFinished clears it when the run ends.
void CDeadProductionPet::OnStartled()
{
    SetSpeed(GetBaseSpeed() * kHungrySpeedFactor);
    SetAnimationFactor(kHungrySpeedFactor);
    m_lastUpdate = GetNow();
    ResumeWalking();
}

// Positions are centres, rectangles start at the top left. For a picture at (300, 400), 100 high,
// and a bar of 60 by 10, the rectangle starts at (270, 440) and ends at 450, the picture's lower
// edge.
void CDeadProductionPet::UpdateHungerBar()
{
    const qe::CImageObject* picture = GetPicture();
    const CVector2 at = picture != nullptr ? picture->GetPosition() : GetPosition();
    const float height = picture != nullptr ? picture->GetSize().y : GetSize().y;
    for (zj::graphics::CImage* image : {&m_barBack, &m_bar}) {
        const zj::graphics::CTexelRect source = image->GetSourceRect();
        const auto w = static_cast<float>(source.width);
        const auto h = static_cast<float>(source.height);
        image->SetRect({at.x - w / 2, at.y + height / 2 - h, w, h});
    }
}

void CDeadProductionPet::Draw(zj::graphics::CRenderer& renderer)
{
    CPet::Draw(renderer);
    if (!IsInPlay())
        return;
    m_barBack.Draw(renderer);
    // Without a food maximum there is no share to show.
    if (!(m_foodMaximum > 0.0f))
        return;
    const zj::graphics::CRectF& rect = m_bar.GetRect();
    // The bar is cut off, not squeezed: 30 of 120 food shows the left quarter, 15 of 60 units
    // wide. The clamp covers food above the maximum during the last bite.
    const float share = std::clamp(m_food / m_foodMaximum, 0.0f, 1.0f);
    const float right = rect.x + rect.width * share;
    const float bottom = rect.y + rect.height;
    const CVector2 corners[4] = {{rect.x, rect.y}, {right, rect.y}, {right, bottom}, {rect.x, bottom}};
    // The saved state confines the clip to this bar; without restoring it, later drawing would be
    // cut as well.
    renderer.PushState();
    renderer.ClipToRect(corners);
    m_bar.Draw(renderer);
    renderer.PopState();
}

// ---- CBeeProductionPet

CBeeProductionPet::CBeeProductionPet(qe::CScene& scene) : CProductionPet(scene)
{
}

// The icon is a child of the original.
CBeeProductionPet::CBeeProductionPet(const CBeeProductionPet& other) : CProductionPet(other) {}
CBeeProductionPet::~CBeeProductionPet() = default;

std::unique_ptr<qe::CSceneObject> CBeeProductionPet::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CBeeProductionPet(*this));
}

// Being due only shows the icon; the product itself is made in OnTouch, so the hive waits as long
// as it takes. Without the icon child a tap still works.
void CBeeProductionPet::Update()
{
    CPet::Update();
    if (!IsInPlay())
        return;
    m_lastUpdate = GetNow();
    if (!IsProductionDue())
        return;
    m_readyIcon = GetImageChild(zj::res::MakeKey("bee_icon_ready"));
    if (m_readyIcon == nullptr)
        return;
    m_readyIcon->ClearFlags(kFlagHidden);
    const CVector2 at = GetPosition();
    m_readyIcon->SetPosition(at.x, at.y);
}

// An untaken tap returns false, so the caller can tell that the hive did not use it. Produce
// schedules the next product, which ends the due state and keeps Update from showing the icon
// again until then.
bool CBeeProductionPet::OnTouch(const platform::POINT&)
{
    if (!IsProductionDue())
        return false;
    const CVector2 at = GetPosition();
    Produce({at.x, at.y + 50.0f});
    if (m_readyIcon != nullptr)
        m_readyIcon->AddFlags(kFlagHidden);
    return true;
}

} // namespace game
