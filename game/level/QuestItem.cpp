/*
 * Puts a quest item on the field and takes it off again when the player taps it. CreateQuestItem
 * clones the scene's prototype, adds the clone to the scene, lets Init bind picture and game
 * scene, and only then registers it. A tap goes from OnTouch to Take, which ends in
 * RemoveFromScene, where m_removed keeps the collected notice to one per item.
 */
#include "game/level/QuestItem.h"

#include "game/app/ConfigManager.h"
#include "game/level/FarmBuilding.h"
#include "game/level/GameScene.h"
#include "game/level/Product.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"

namespace game {

namespace {

constexpr float kOverProducts = 10000.0f;

} // namespace

CQuestItem::CQuestItem(qe::CScene& scene) : CGameObject(scene)
{
}

// A copy is bound to nothing of the original's.
CQuestItem::CQuestItem(const CQuestItem& other) : CGameObject(other) {}
CQuestItem::~CQuestItem() = default;

std::unique_ptr<qe::CSceneObject> CQuestItem::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CQuestItem(*this));
}

bool CQuestItem::HitTest(const platform::POINT& point)
{
    const float side = CConfigManager::GetInstance()->GetMiscSettings()["game_scene"]["product_tap_radius"].AsFloat();
    return HitsTapSquare(*this, point, side);
}

// An item 40 high with no depth offset of its own gets 0 + 20 + 10000 = 10020.
float CQuestItem::GetDepthOffset() { return m_depthOffset + GetSize().y * 0.5f + kOverProducts; }

void CQuestItem::Init(const zj::misc::CVector2& point, const zj::core::CKeyString& picture, CGameScene* scene)
{
    if (scene == nullptr)
        return;
    qe::CImageObject* image = nullptr;
    if (!TryGetImageChild(zj::res::MakeKey("quest_item"), &image) || image == nullptr)
        return;
    m_image = image;
    m_gameScene = scene;
    m_image->SetImageId(picture);
    SetPosition(point.x, point.y);
    SetFlags(0);
    m_image->SetFlags(0);
    // The z is the image's lower edge, taken once picture and position are set: a centre at y 300
    // and a height of 40 give 320.
    SetZ(m_image->GetPosition().y + m_image->GetSize().y * 0.5f);
}

bool CQuestItem::Take()
{
    // Checked before the lock, so a refused tap leaves the item as it was.
    if (m_gameScene == nullptr || m_gameScene->GetGameWindow() == nullptr)
        return false;
    Lock();
    if (m_image != nullptr)
        m_image->SetAlpha(0.0f);
    PlayFarmSound("product_take");
    RemoveFromScene();
    return true;
}

void CQuestItem::RemoveFromScene()
{
    if (m_gameScene == nullptr || m_removed)
        return;
    // Set before the scene is told, so a second call made from inside OnQuestItemCollected stops
    // at the check above.
    m_removed = true;
    AddFlags(kFlagHidden);
    m_gameScene->OnQuestItemCollected(this);
    CGameObject::RemoveFromScene();
}

CQuestItem* CreateQuestItem(CGameScene* scene, const zj::core::CKeyString& picture, const zj::misc::CVector2& at)
{
    if (scene == nullptr || scene->GetScene() == nullptr)
        return nullptr;
    CQuestItem* item = CloneScenePrototype<CQuestItem>(scene, "quest_item");
    if (item == nullptr)
        return nullptr;
    scene->GetScene()->AddObject(item);
    item->Init(at, picture, scene);
    scene->AddQuestItem(item);
    return item;
}

} // namespace game
