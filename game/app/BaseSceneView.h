#pragma once

// Places a game scene inside the level screen: a scale and an offset map scene units to
// the renderer's design pixels. The view draws the scene through that mapping, forwards
// updates and taps, and converts points both ways; the drawing and the two conversions
// agree.
#include "engine/core/Geometry.h"

namespace zj::graphics {
class CRenderer;
}

namespace game {

class CBaseScene;

class CBaseSceneView {
public:
    // The scene is not owned.
    explicit CBaseSceneView(CBaseScene* scene);
    virtual ~CBaseSceneView() = default;

    virtual void Render(zj::graphics::CRenderer& renderer);
    virtual void Update();
    // A tap at a screen point, handed to the scene in its units.
    virtual bool Input(const zj::misc::CVector2& point);
    virtual zj::misc::CVector2 SceneToScreen(const zj::misc::CVector2& point) const;
    virtual zj::misc::CVector2 ScreenToScene(const zj::misc::CVector2& point) const;

    // Design pixels; no refit.
    void SetTargetSize(int width, int height);
    // Stores the mode (1: fit the safe rectangle) and refits.
    void SetFitMode(int mode);
    // Fits the scene's safe rectangle into the target. Without a scene, or when a size
    // that would divide is 0 (a target flagged removed reads as 0 x 0), nothing changes.
    void Refit();

    int GetOffsetX() const { return m_offsetX; }
    int GetOffsetY() const { return m_offsetY; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    int GetFitMode() const { return m_fitMode; }

private:
    CBaseScene* m_scene;
    int m_offsetX = 0;
    int m_offsetY = 0;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    int m_fitMode = 0;
};

} // namespace game
