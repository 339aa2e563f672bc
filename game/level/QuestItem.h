#pragma once

// A quest item dropped on the field for the player to pick up.
#include "game/app/Value.h"
#include "engine/core/Geometry.h"
#include "engine/core/KeyString.h"
#include "game/level/GameObject.h"

namespace game {

class CQuestItem : public CGameObject {
public:
    explicit CQuestItem(qe::CScene& scene);
    ~CQuestItem() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    const Value& GetConfig() const { return m_config; }

protected:
    CQuestItem(const CQuestItem& other);

    Value m_config;
};

class CGameScene;

// A clone of the scene's "quest_item" showing the picture at the point, on the scene and in
// its quest-items set; null without the prototype.
CQuestItem* CreateQuestItem(CGameScene* scene, const zj::core::CKeyString& picture, const zj::misc::CVector2& at);

} // namespace game
