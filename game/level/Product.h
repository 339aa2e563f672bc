#pragma once

// A product lying on the field (or falling onto it) until it is collected or lost.
#include "engine/core/Geometry.h"
#include "game/app/Value.h"
#include "game/level/GameObject.h"

#include <cstdint>

namespace game {

class CGameScene;

class CProduct : public CGameObject {
public:
    explicit CProduct(qe::CScene& scene);
    ~CProduct() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // Its "products.config" element.
    void SetConfig(const Value& config) { m_config = config; }
    const Value& GetConfig() const { return m_config; }
    int32_t GetId() const { return m_config["id"].AsInt(); }
    // Falls by parachute from (fromX, fromY) to (toX, toY) after the delay.
    virtual void StartParachuteDrop(float fromX, float fromY, float toX, float toY, int32_t delayMs);

protected:
    CProduct(const CProduct& other);

    Value m_config;
};

// A clone of the prototype "product" with the product's element, placed at point and added
// to the qe scene; null without the prototype.
CProduct* CreateProduct(CGameScene* scene, int32_t productId, const zj::misc::CVector2& point);

} // namespace game
