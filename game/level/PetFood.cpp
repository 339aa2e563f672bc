/*
 * Shows how much of a grass tuft is left by switching between stage pictures. CreateGrass clones a
 * prototype, puts it on the scene and calls Init, which hides the stages and passes the amount to
 * SetAmount. That method swaps the picture or, at zero, takes the tuft off the field and the
 * scene.
 */
#include "game/level/PetFood.h"

#include "game/level/AreaProduce.h"
#include "game/level/GameScene.h"
#include "platform/crt/Rand.h"
#include "qe/ImageObject.h"

#include <algorithm>
#include <string>

namespace game {

namespace {

constexpr int32_t kStages = 7;
constexpr float kTuftDepthOffset = -200.0f;

zj::core::CKeyStringStorage<88> StageId(int32_t stage) { return zj::res::MakeKey("grass_" + std::to_string(stage + 1)); }

} // namespace

CPetFood::CPetFood(qe::CScene& scene) : CGameZObject(scene) { m_depthOffset = kTuftDepthOffset; }
CPetFood::CPetFood(const CPetFood& other) = default;
CPetFood::~CPetFood() = default;

std::unique_ptr<qe::CSceneObject> CPetFood::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CPetFood(*this));
}

float CPetFood::GetDepthOffset() { return m_depthOffset + GetSize().y * 0.5f; }

void CPetFood::Init(CAreaProduce* field, float x, float y, int32_t amount)
{
    m_field = field;
    // One draw serves the whole set of stages, so the tuft does not turn over when it is eaten
    // down to the next picture.
    const bool mirrored = (platform::crt::rand() & 1) != 0;
    for (int32_t stage = 0; stage < kStages; ++stage) {
        qe::CImageObject* child = nullptr;
        if (!TryGetImageChild(StageId(stage), &child) || child == nullptr)
            continue;
        child->AddFlags(kFlagHidden);
        child->SetFlipBits(mirrored ? child->GetFlipBits() | qe::CImageObject::kFlipH
                                    : child->GetFlipBits() & ~qe::CImageObject::kFlipH);
    }
    ClearFlags(kUntouchableFlags);
    SetPosition(x, y);
    SetAmount(amount);
}

void CPetFood::SetAmount(int32_t amount)
{
    if (amount <= 0) {
        if (m_field != nullptr)
            m_field->OnGrassEaten(this);
        GetScene().RemoveObject(this);
        return;
    }
    m_amount = amount;
    // The old stage is hidden before m_stage is overwritten, or two pictures would show at once.
    HideChild(StageId(m_stage));
    // An amount of 2 gives 14 / 20 = 0, 10 gives 3 and 18 gives 6; 20 would give 7, which the cap
    // holds at the last stage.
    m_stage = static_cast<int32_t>(std::min(6u, static_cast<uint32_t>(amount) * 7u / 20u));
    ShowChild(StageId(m_stage));
}

CPetFood* CreateGrass(CAreaProduce* field, qe::CScene* scene, float x, float y, int32_t amount)
{
    const std::string prototype = "grass" + std::to_string(platform::crt::rand() % 3 + 1);
    CPetFood* tuft = CloneScenePrototype<CPetFood>(scene, prototype);
    if (tuft == nullptr)
        return nullptr;
    scene->AddObject(tuft);
    tuft->Init(field, x, y, amount);
    return tuft;
}

} // namespace game
