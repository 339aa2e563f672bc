/*
 * Keeps the grass of the field: it plants tufts, hands out random points inside the polygon and
 * answers where grass is and how much. A touch leads through the well to PlantGrass, which makes
 * its tufts by PlantTuft; each one created joins m_tufts, the list that the searches, the cap and
 * the removal work on. A tuft leaves that list through OnGrassEaten or RemoveAllGrass. SetScene
 * has to run before points are asked for, because it fills the bounds they are drawn from.
 */
#include "game/level/AreaProduce.h"

#include "game/app/ConfigManager.h"
#include "game/level/FarmBuilding.h"
#include "game/level/GameScene.h"
#include "game/level/PetFood.h"
#include "game/level/Product.h"
#include "game/level/Well.h"
#include "game/profile/ShopRecords.h"
#include "game/ui/TextFormat.h"
#include "platform/crt/Rand.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"

#include <algorithm>

namespace game {

namespace {

// Offset from the centre tuft as fractions of that tuft's size, and the amount planted there.
struct Neighbour {
    float fx, fy;
    int32_t amount;
};

constexpr int32_t kCentreAmount = 28;
// With the centre, a full patch holds 28 + 4 * 11 + 4 * 7 = 100.
constexpr Neighbour kNeighbours[] = {{0.5f, 0.5f, 11}, {0.5f, -0.5f, 11}, {-0.5f, 0.5f, 11}, {-0.5f, -0.5f, 11},
    {0.85f, 0.0f, 7}, {-0.85f, 0.0f, 7}, {0.0f, 0.85f, 7}, {0.0f, -0.85f, 7}};
// Tries of a random point before the centre is taken, so that a field the polygon hardly
// covers never holds the frame.
constexpr int kRandomPointTries = 100;
constexpr float kAboveBottom = 50.0f;
constexpr int32_t kPlantingsCap = 30;

} // namespace

CAreaProduce::CAreaProduce(qe::CScene& scene) : qe::CAreaObject(scene)
{
}

CAreaProduce::CAreaProduce(const CAreaProduce& other) = default;
CAreaProduce::~CAreaProduce() = default;

std::unique_ptr<qe::CSceneObject> CAreaProduce::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CAreaProduce(*this));
}

void CAreaProduce::SetScene(CGameScene* scene)
{
    m_gameScene = scene;
    m_bounds = GetRect();
}

bool CAreaProduce::OnTouch(const platform::POINT& point)
{
    if (m_gameScene == nullptr)
        return true;
    CWell* well = m_gameScene->GetWell();
    if (m_gameScene->HasInfiniteWater() || (well != nullptr && well->UseWater())) {
        PlantGrass({static_cast<float>(point.x), static_cast<float>(point.y)}, true);
        m_gameScene->FireSceneEvent("plant grass");
    }
    return true;
}

bool CAreaProduce::Contains(const zj::misc::CVector2& point)
{
    return HitTest(platform::POINT{static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)});
}

CPetFood* CAreaProduce::PlantTuft(const zj::misc::CVector2& point, int32_t amount)
{
    CPetFood* tuft = CreateGrass(this, &GetScene(), point.x, point.y, amount);
    if (tuft != nullptr)
        m_tufts.push_back(tuft);
    return tuft;
}

void CAreaProduce::PlantGrass(const zj::misc::CVector2& point, bool withSound)
{
    // Counted before any tuft exists, so a patch whose centre fails counts too, while AddGrass
    // leaves the number alone.
    ++m_planted;
    CPetFood* centre = PlantTuft(point, kCentreAmount);
    if (centre == nullptr)
        return;
    const zj::misc::CVector2 size = centre->GetSize();
    for (const Neighbour& n : kNeighbours) {
        // Offsets are cut to whole numbers toward zero: for a tuft 50 wide, 0.85 gives 42 and
        // -0.85 gives -42.
        const zj::misc::CVector2 at{point.x + static_cast<float>(static_cast<int32_t>(n.fx * size.x)),
            point.y + static_cast<float>(static_cast<int32_t>(n.fy * size.y))};
        if (Contains(at))
            PlantTuft(at, n.amount);
    }
    if (withSound)
        PlaySoundOf("feeding");
    qe::CImageObject* splash = nullptr;
    // One splash object serves all plantings: it is moved and rewound, so a quick second planting
    // cuts the first splash short.
    if (GetScene().TryGetImageObject(zj::res::MakeKey("water_splashes"), &splash) && splash != nullptr) {
        splash->SetPosition(point.x, point.y);
        splash->ClearFlags(kUntouchableFlags);
        splash->SetZ(static_cast<float>(GetScene().GetSize().second));
        splash->RewindAnimation();
    }
}

void CAreaProduce::AddGrass(const zj::misc::CVector2& point, int32_t amount) { PlantTuft(point, amount); }

zj::misc::CVector2 CAreaProduce::GetCenter()
{
    return {m_bounds.x + m_bounds.width * 0.5f, m_bounds.y + m_bounds.height * 0.5f};
}

zj::misc::CVector2 CAreaProduce::RandomPoint(float height)
{
    const int32_t w = static_cast<int32_t>(m_bounds.width);
    const int32_t h = static_cast<int32_t>(height);
    // A whole size of 0 would make the remainders below divide by zero.
    if (w < 1 || h < 1)
        return GetCenter();
    for (int n = 0; n < kRandomPointTries; ++n) {
        // A width of 300 at x 100 draws 100 to 399; points outside the polygon are rejected by
        // Contains and drawn again.
        const float x = static_cast<float>(platform::crt::rand() % w) + m_bounds.x;
        const float y = static_cast<float>(platform::crt::rand() % h) + m_bounds.y;
        if (Contains({x, y}))
            return {x, y};
    }
    return GetCenter();
}

zj::misc::CVector2 CAreaProduce::GetRandomPoint() { return RandomPoint(m_bounds.height); }
// A height of 200 draws from the top 150 rows; the fallback is still the centre of the full
// bounds.
zj::misc::CVector2 CAreaProduce::GetRandomPointAboveBottom() { return RandomPoint(m_bounds.height - kAboveBottom); }

CPetFood* CAreaProduce::FindNearestGrass(const zj::misc::CVector2& point) const
{
    CPetFood* nearest = nullptr;
    float best = 0.0f;
    for (CPetFood* tuft : m_tufts) {
        const float distance = PointDistance(tuft->GetPosition(), point);
        if (nearest == nullptr || distance < best) {
            nearest = tuft;
            best = distance;
        }
    }
    return nearest;
}

bool CAreaProduce::HasGrass(const CPetFood* tuft) const
{
    // A listed tuft with nothing left on it does not count as grass.
    return tuft != nullptr && tuft->GetAmount() > 0 && std::find(m_tufts.begin(), m_tufts.end(), tuft) != m_tufts.end();
}

bool CAreaProduce::CanPlantGrass() const
{
    const profile::WellLevel* first = FindWellLevel(1);
    if (first == nullptr)
        return true;
    int64_t sum = 0;
    for (const CPetFood* tuft : m_tufts)
        sum += tuft->GetAmount();
    // For a count of 5 the cap is 150: a sum of 149 passes, 150 does not. Both sides are 64-bit,
    // so large amounts do not overflow.
    return sum < static_cast<int64_t>(kPlantingsCap) * first->count;
}

void CAreaProduce::RemoveAllGrass()
{
    for (CPetFood* tuft : m_tufts)
        GetScene().RemoveObject(tuft);
    m_tufts.clear();
}

void CAreaProduce::OnGrassEaten(CPetFood* tuft)
{
    const auto found = std::find(m_tufts.begin(), m_tufts.end(), tuft);
    // An unlisted tuft is ignored, so a repeated report cannot fire the event again.
    if (found == m_tufts.end())
        return;
    m_tufts.erase(found);
    if (m_tufts.empty() && m_gameScene != nullptr)
        m_gameScene->FireSceneEvent("grass is over");
}

CAreaProduce* FindAreaProduce(qe::CScene* scene)
{
    auto* field = scene != nullptr ? dynamic_cast<CAreaProduce*>(scene->GetAreaObject(zj::res::MakeKey("area_produce")))
                                   : nullptr;
    // Hands the field its own scene back for the sake of the bounds, which SetScene takes anew.
    if (field != nullptr)
        field->SetScene(field->GetGameScene());
    return field;
}

} // namespace game
