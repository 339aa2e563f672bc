#pragma once

// The grass field: the polygon where grass is planted and animals walk.
#include "engine/core/Geometry.h"
#include "qe/AreaObject.h"

namespace game {

class CGameScene;

class CAreaProduce : public qe::CAreaObject {
public:
    explicit CAreaProduce(qe::CScene& scene);
    ~CAreaProduce() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // Grass at the point; the count of plantings is kept.
    virtual void PlantGrass(const zj::misc::CVector2& point, bool withSound);
    // The centre of the area's bounds.
    virtual zj::misc::CVector2 GetCenter();
    int32_t GetPlantedCount() const { return m_planted; }

    void SetScene(CGameScene* scene) { m_gameScene = scene; }
    CGameScene* GetGameScene() const { return m_gameScene; }
    // A point of the field.
    virtual zj::misc::CVector2 GetRandomPoint();

protected:
    CAreaProduce(const CAreaProduce& other);

    CGameScene* m_gameScene = nullptr;
    int32_t m_planted = 0;
};

} // namespace game
