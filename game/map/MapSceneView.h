#pragma once

// The world map's camera: the vertical scroll offset and the scale, which areas are on the
// screen (telling the map scene when one comes or goes), the refusal to move into an area
// that is not open yet, the limit that shows only a part of the first closed area, the
// clipped drawing of the visible areas with all overlays above them, and the taps routed
// to the area under the finger. Map heights run upward from the bottom of area 0.
#include "engine/core/Geometry.h"

#include <functional>
#include <utility>
#include <vector>

namespace zj::graphics {
class CRenderer;
}
namespace qe {
class CSceneObject;
}

namespace game {

class CMapScene;

class CMapSceneView {
public:
    using AreaCallback = std::function<void(unsigned)>;

    // Reads map.config "config" "effects".
    explicit CMapSceneView(CMapScene* mapScene);
    virtual ~CMapSceneView() = default;

    virtual void Render(zj::graphics::CRenderer& renderer);
    // The map scene, then every area.
    virtual void Update();
    // True when an overlay or an open area took the tap.
    virtual bool OnTap(int x, int y);

    void SetScreenSize(const zj::misc::IntVector& size);
    // Horizontal placement and scale from area 0 and its work area.
    void InitLayout();
    void SetScale(float scale);
    // Only the requested y counts; clamped to the open part and refused while an area on
    // the way is not open (unless the map is being built).
    void SetPosition(const zj::misc::IntVector& position);
    zj::misc::IntVector GetPosition() const { return {m_offsetX, m_offsetY}; }
    void ScrollToStart();
    // The change of offset that centres the object vertically; with limit, no farther
    // than the allowed start of the first closed area.
    zj::misc::IntVector GetScrollDeltaTo(const qe::CSceneObject& object, bool limit) const;
    // How far the top edge went into the closed area, as a share of the allowed part.
    float GetClosedRatio() const;
    // (widest area, sum of the unscaled heights).
    zj::misc::IntVector GetMapSize() const;
    std::vector<unsigned> GetVisibleScenes(int top, float scale) const;
    void UpdateVisibleScenes(int top, float scale);
    const std::vector<unsigned>& GetVisible() const { return m_visible; }

    void SetSceneShownCallback(AreaCallback callback) { m_shown = std::move(callback); }
    void SetSceneHiddenCallback(AreaCallback callback) { m_hidden = std::move(callback); }

    float GetScale() const { return m_scaleY; }
    // The map height of the screen's top edge.
    int TopEdge() const;

private:
    size_t AreaCount() const;
    // The unscaled scene size of area i; (0, 0) without a scene.
    zj::misc::IntVector SceneSize(size_t index) const;
    int ScaledHeight(size_t index, float scale) const;
    int ScaledHeight(size_t index) const { return ScaledHeight(index, m_scaleY); }
    // The index of the first closed area, or the area count.
    size_t FirstClosed() const;
    // Whether an area spanning [s, s + h) holds the top edge a or the bottom edge.
    bool HoldsTop(int s, int h, int a) const { return s < a && a <= s + h; }
    bool HoldsBottom(int s, int h, int a) const { return s <= a - m_height && a - m_height < s + h; }
    void RenderPass(zj::graphics::CRenderer& renderer, bool overlay);

    CMapScene* m_mapScene;
    std::vector<unsigned> m_visible;
    int m_offsetX = 0;
    int m_offsetY = 0;
    int m_width = 0;
    int m_height = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    AreaCallback m_shown;
    AreaCallback m_hidden;
    float m_maxPartOfScreen = 0.0f;
    float m_correctionForBlocker = 0.0f;
};

} // namespace game
