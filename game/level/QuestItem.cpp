#include "game/level/QuestItem.h"

#include "game/level/GameScene.h"

namespace game {

CQuestItem::CQuestItem(qe::CScene& scene) : CGameObject(scene)
{
}

CQuestItem::CQuestItem(const CQuestItem& other) = default;
CQuestItem::~CQuestItem() = default;

std::unique_ptr<qe::CSceneObject> CQuestItem::Clone() const
{
    return std::unique_ptr<qe::CSceneObject>(new CQuestItem(*this));
}

CQuestItem* CreateQuestItem(CGameScene* scene, const zj::core::CKeyString&, const zj::misc::CVector2& at)
{
    CQuestItem* item = CloneScenePrototype<CQuestItem>(scene, "quest_item");
    if (item == nullptr)
        return nullptr;
    item->SetPosition(at.x, at.y);
    scene->GetScene()->AddObject(item);
    scene->AddQuestItem(item);
    return item;
}

} // namespace game
