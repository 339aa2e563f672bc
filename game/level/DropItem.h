#pragma once

// A bonus item dropped on the grass: a tap collects it, or it fades away.
#include "engine/core/Geometry.h"
#include "game/app/Value.h"
#include "game/level/GameObject.h"

namespace game {

class CGameScene;

class CDropItem : public CGameObject {
public:
    explicit CDropItem(qe::CScene& scene);
    ~CDropItem() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    void SetFadeTime(float seconds) { m_fadeSeconds = seconds; }
    float GetFadeTime() const { return m_fadeSeconds; }
    const Value& GetConfig() const { return m_config; }

protected:
    CDropItem(const CDropItem& other);

    Value m_config;
    float m_fadeSeconds = 0.0f;
};

// A clone of the prototype "drop_item" at point, added to the qe scene and to the level
// scene's drop items; null without the prototype.
CDropItem* CreateDropItem(CGameScene* scene, const zj::misc::CVector2& point, float fadeSeconds);

} // namespace game
