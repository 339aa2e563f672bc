#include "game/map/MapSceneItem.h"

namespace game {

void CMapSceneItem::RunAction(qe::actions::CAction* action, qe::actions::ActionCallback callback, void* user)
{
    m_actions.Add(action, callback, user, true);
}

void CMapSceneItem::Update()
{
    m_actions.Update();
}

bool CMapSceneItem::IsFirstMission(int32_t /*level*/) const
{
    return false;
}

} // namespace game
