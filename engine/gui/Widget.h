#pragma once

// The base of leaf and container widgets: a drawing layer, an event mask, anchor flags
// and a focus mark. Named events and focus requests go up to the parent.
#include "engine/gui/BaseWidget.h"

namespace zj::gui {

class CWidget : public CBaseWidget {
public:
    // Anchor flags: the edges that keep their distance to the parent's edges.
    static constexpr uint32_t kAnchorLeft = 1;
    static constexpr uint32_t kAnchorRight = 2;
    static constexpr uint32_t kAnchorTop = 4;
    static constexpr uint32_t kAnchorBottom = 8;

    CWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    CWidget(const CWidget& source);

    CVector2 GetScreenPosition(bool toScreen) override;
    void SetFocusedWidget(CBaseWidget* widget) override;
    void OnEvent(const char* name, CBaseWidget* sender) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    CBaseWidget* Clone() override { return new CWidget(*this); }

    virtual void SetFocused(bool focused) { m_focused = focused; }
    virtual void OnParentResized(float oldWidth, float oldHeight);

    int32_t GetLayer() const { return m_layer; }
    void SetLayer(int32_t layer);
    // This widget's mask ORed with its whole subtree's.
    uint32_t GetEventMask() const;
    uint32_t GetOwnEventMask() const { return m_eventMask; }
    uint32_t GetAnchorFlags() const { return m_anchorFlags; }
    void SetAnchorFlags(uint32_t flags) { m_anchorFlags = flags; }
    bool IsFocused() const { return m_focused; }

private:
    int32_t m_layer;
    uint32_t m_eventMask;
    uint32_t m_anchorFlags = kAnchorLeft | kAnchorTop;
    bool m_focused = false;
};

} // namespace zj::gui
