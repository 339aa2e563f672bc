#pragma once

// A window onto a larger content area. The children live in one content widget, which
// the camera maps into the view with a scale and a position: dragging pans the content
// under the finger, pinching zooms about the pinch centre, and the camera keeps the
// content covering the view between a minimum and a maximum scale.
#include "engine/core/Matrix3.h"
#include "engine/gui/Widget.h"
#include "engine/misc/pid/Pid.h"

#include <cstdint>

namespace zj::gui {

class CViewCamera {
public:
    static constexpr int32_t kModeFill = 0;
    static constexpr int32_t kModeWorkArea = 1;
    static constexpr int32_t kModeScale = 2;

    // Translation by -position, then the scale, then translation by half the view size.
    zj::misc::CMatrix3 GetTransform(bool clearDirty);
    zj::misc::CMatrix3 BuildTransform(const CVector2& position, const CVector2& scale) const;
    // A view point in content space, through the inverse of the current transform.
    CVector2 ScreenToContent(const CVector2& point) const;
    // Holds scale between the larger of the minimum and the fit, and the maximum; true
    // when it changed.
    bool ClampScale(CVector2& scale) const;
    // Moves position so that the content covers the view where it is large enough.
    void ClampPosition(CVector2& position, bool useDestinationScale) const;
    void Pan(const CVector2& delta, bool immediate);
    void Zoom(const CVector2& point, float factor, bool immediate);
    void Fit(bool immediate);
    // Steps the controllers; the transform is dirty while one runs.
    void Update();

    bool dirty = false;
    int32_t scaleMode = kModeFill;
    CVector2 viewSize{1024, 768};
    CVector2 contentSize{1024, 768};
    float workArea[4] = {0, 0, 1024, 768};
    zj::misc::CPidPoint scale{{1, 1}, {0.005f, 0.005f, 0.005f, 0.01f, 0, 0, 100}};
    zj::misc::CPidPoint position{{512, 384}, {0.005f, 0.01f, 0.01f, 2.0f, 0, 0, 100}};
    CVector2 minScale{1, 1};
    CVector2 maxScale{1, 1};
};

class CViewWidget : public CWidget {
public:
    CViewWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    // The camera with copied controllers; the content widget is found again by BindParts.
    CViewWidget(const CViewWidget& source);
    ~CViewWidget() override;

    bool OnPinch(const platform::POINT& point, float scale, int32_t value, int32_t state, int pass) override;
    bool OnPan(const platform::POINT& point, float velocity, int32_t state, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    void Update() override;
    CBaseWidget* Clone() override { return new CViewWidget(*this); }
    void BindParts(CBaseWidget* source) override;

    CViewCamera& GetCamera() { return m_camera; }
    const CWidgetPtr& GetContentWidget() const { return m_content; }

private:
    void ReadCamera(const zj::core::CSettingsGroup& node);

    CViewCamera m_camera;
    float m_lastPinchScale = 1;
    CVector2 m_lastPanPoint{0, 0};
    CWidgetPtr m_content;
};

} // namespace zj::gui
