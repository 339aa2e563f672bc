#include "game/level/QuestItem.h"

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

} // namespace game
