#pragma once

// A quest item dropped on the field for the player to pick up.
#include "game/app/Value.h"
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

} // namespace game
