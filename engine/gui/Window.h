#pragma once

// The engine's concrete window: loaded from a named window template, with a tiled
// background part, an optional tooltip label over its own background, open and close
// sounds, show and hide effects, dragging with the pointer, and a size rounded so that a
// tiled background holds whole tiles.
#include "engine/gui/BaseWindow.h"

#include <string>

namespace zj::gui {

class CImageWidget;
class CLabelWidget;

class CWindow : public CBaseWindow {
public:
    // The background part's name among the children.
    static constexpr const char* kBackgroundPartName = "__zj_window_background";

    CWindow();
    // The settings are copied and the tooltip parts deep-cloned; the background part is
    // found again by BindParts.
    CWindow(const CWindow& source);
    ~CWindow() override;

    // With tile steps and a background part, the middle third of the background is made
    // a whole number of tiles, which may enlarge the size.
    void SetSize(float width, float height) override;
    // The background image's pixel size.
    CVector2 GetContentSize() override;
    bool OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass) override;
    // A pass-0 press inside a moveable window that no child took starts a drag.
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // Prepares the tooltip parts, which are not children.
    bool PrepareResources() override;
    // The tooltip over everything the window drew.
    void Render(zj::graphics::CRenderer& renderer) override;
    // Places the tooltip background under the label.
    void Update() override;
    void BindParts(CBaseWidget* source) override;
    void ShowModal(const CWindowPtr& window) override { CBaseWindow::ShowModal(window); }
    void CloseModal() override { CBaseWindow::CloseModal(); }
    // The open sound, and the show effect the first time.
    void Show() override;
    // The close sound, and the hide effect once it could be made.
    bool Hide() override;
    CWindowPtr CloneWindow() override { return CWindowPtr(new CWindow(*this)); }
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    // The tooltip with the text, centred on the point (window space) with its top there,
    // kept inside the window.
    void ShowToolTip(const platform::POINT& point, const std::u16string& text);
    void HideToolTip();

    CImageWidget* GetBackgroundPart() const { return m_background.get(); }
    CImageWidget* GetToolTipBackground() const { return m_toolTipBackground.get(); }
    CLabelWidget* GetToolTipLabel() const { return m_toolTipLabel.get(); }
    // Left, right, top, bottom.
    const int32_t* GetToolTipBackgroundInsets() const { return m_toolTipInsets; }
    bool IsMoveable() const { return m_moveable; }
    void SetMoveable(bool moveable) { m_moveable = moveable; }
    bool IsDragging() const { return m_dragging; }
    const zj::core::CKeyString& GetShowEffectName() const { return m_showEffect; }
    const zj::core::CKeyString& GetHideEffectName() const { return m_hideEffect; }
    const zj::core::CKeyString& GetOpenSound() const { return m_openSound; }
    const zj::core::CKeyString& GetCloseSound() const { return m_closeSound; }
    int32_t GetTileStepX() const { return m_tileStepX; }
    int32_t GetTileStepY() const { return m_tileStepY; }

private:
    // The tooltip parts from the template.
    void LoadToolTip(const zj::core::CSettingsGroup& windowTemplate, const zj::core::CSettingsGroup& templates);

    zj::misc::CRefPtr<CImageWidget> m_background;
    zj::misc::CRefPtr<CImageWidget> m_toolTipBackground;
    int32_t m_toolTipInsets[4] = {0, 0, 0, 0};
    zj::misc::CRefPtr<CLabelWidget> m_toolTipLabel;
    bool m_moveable = true;
    bool m_dragging = false;
    CVector2 m_grabPoint{0, 0};
    zj::res::CAssetKey m_showEffect;
    zj::res::CAssetKey m_hideEffect;
    zj::res::CAssetKey m_openSound;
    zj::res::CAssetKey m_closeSound;
    int32_t m_tileStepX = 0;
    int32_t m_tileStepY = 0;
};

} // namespace zj::gui
