#pragma once

#include "engine/graphics/RenderTypes.h"
#include "qe/SceneObject.h"

#include <vector>

namespace qe {

// A polygon of the level: hit-tested by its outline, drawn only as a debug outline.
class CAreaObject : public CSceneObject {
public:
    // Smallest and largest x and y of the points.
    struct CBounds {
        float minX, minY, maxX, maxY;
    };

    explicit CAreaObject(CScene& scene);
    ~CAreaObject() override;

    // The common step, then the payload and a copy of its points.
    void LoadFromRecord(const uint8_t* record);

    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;
    void Update() override {}
    // Whether the point lies inside the polygon or on a counted edge of its outline.
    bool HitTest(const platform::POINT& point) override;
    uint32_t GetType() const override { return kTypeArea; }
    std::unique_ptr<CSceneObject> Clone() const override;
    // Moves every point so that their mean lands on (x, y).
    void SetPosition(float x, float y) override;
    // The mean of the points.
    zj::misc::CVector2 GetPosition() const override;
    zj::misc::CVector2 GetSize() const override;
    void SetSize(float, float) override {}
    float GetAngle() const override { return 0; }
    void SetAngle(float) override {}
    bool FinishLoading() override { return true; }
    void Unload() override {}
    // The outline and a square at the centre, only with the setting "debug_render".
    void Draw(zj::graphics::CRenderer& renderer) override;

    CBounds GetBounds() const;
    // The bounds as x, y, width, height.
    zj::graphics::CRectF GetRect() const;
    const std::vector<zj::misc::CVector2>& GetPoints() const { return m_points; }
    void SetPoints(std::vector<zj::misc::CVector2> points) { m_points = std::move(points); }

    // "debug_render" is read once per process; tests read it again after this.
    static void ForgetDebugRenderSettingForTests();

protected:
    // Shares the payload, copies the points.
    CAreaObject(const CAreaObject& other);

private:
    const uint8_t* m_payload = nullptr;
    std::vector<zj::misc::CVector2> m_points;
};

} // namespace qe
