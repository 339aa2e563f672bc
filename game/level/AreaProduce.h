#pragma once

// The grass field: the polygon where grass is planted and animals walk, and the tufts
// planted on it.
#include "engine/core/Geometry.h"
#include "engine/graphics/RenderTypes.h"
#include "qe/AreaObject.h"

#include <cstdint>
#include <vector>

namespace game {

class CGameScene;
class CPetFood;

class CAreaProduce : public qe::CAreaObject {
public:
    explicit CAreaProduce(qe::CScene& scene);
    ~CAreaProduce() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    // Plants a patch when the well gives water (or the tutorial's water is endless);
    // always taken.
    bool OnTouch(const platform::POINT& point) override;

    // A patch of nine tufts around the point, those outside the polygon left out.
    virtual void PlantGrass(const zj::misc::CVector2& point, bool withSound);
    // One tuft of the amount at the point.
    void AddGrass(const zj::misc::CVector2& point, int32_t amount);
    // The centre of the area's bounds.
    virtual zj::misc::CVector2 GetCenter();
    // A point of the field; the centre for a field without width or height, or when no
    // try of a bounded number hits the polygon.
    virtual zj::misc::CVector2 GetRandomPoint();
    // The same, 50 above the bottom of the bounds.
    zj::misc::CVector2 GetRandomPointAboveBottom();
    // The nearest tuft, the first of equals; null without tufts.
    CPetFood* FindNearestGrass(const zj::misc::CVector2& point) const;
    bool HasGrass(const CPetFood* tuft) const;
    // The grass on the field is below 30 plantings of a level-1 well.
    bool CanPlantGrass() const;
    void RemoveAllGrass();
    // The tuft is gone; the last one tells the scene.
    void OnGrassEaten(CPetFood* tuft);

    // The bounds are taken from the polygon here.
    void SetScene(CGameScene* scene);
    CGameScene* GetGameScene() const { return m_gameScene; }
    const std::vector<CPetFood*>& GetTufts() const { return m_tufts; }
    const zj::graphics::CRectF& GetBounds() const { return m_bounds; }
    // Patches planted so far.
    int32_t GetPlantedCount() const { return m_planted; }

protected:
    CAreaProduce(const CAreaProduce& other);

private:
    CPetFood* PlantTuft(const zj::misc::CVector2& point, int32_t amount);
    zj::misc::CVector2 RandomPoint(float height);
    bool Contains(const zj::misc::CVector2& point);

    std::vector<CPetFood*> m_tufts;
    zj::graphics::CRectF m_bounds{0, 0, 0, 0};
    CGameScene* m_gameScene = nullptr;
    int32_t m_planted = 0;
};

// The scene's area "area_produce" as the field, its bounds taken; null without it.
CAreaProduce* FindAreaProduce(qe::CScene* scene);

} // namespace game
