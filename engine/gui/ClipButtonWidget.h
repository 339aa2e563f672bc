#pragma once

// A push button whose four states are animation clips: each state shows a clip widget
// part, two states naming one clip share one part. It has an optional label, three
// sounds, and sends "overed", "lost_over" and "pressed" to its parent.
#include "engine/core/KeyString.h"
#include "engine/gui/ClipWidget.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/Widget.h"

#include <functional>

namespace zj::gui {

class CClipButtonWidget : public CWidget {
public:
    static constexpr int kStateNormal = 0;
    static constexpr int kStateOver = 1;
    static constexpr int kStatePressed = 2;
    static constexpr int kStateDisabled = 3;
    static constexpr int kStateNone = 4;
    static constexpr int kStateCount = 4;
    static constexpr int kCursorHand = 101;

    explicit CClipButtonWidget(const zj::core::CKeyString& name);
    // The sounds, use alpha, callbacks and which states share a part; no parts, no label,
    // state none.
    CClipButtonWidget(const CClipButtonWidget& source);
    ~CClipButtonWidget() override;

    CVector2 GetContentSize() override;
    void OnDisabledChanged(bool disabled) override;
    bool OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass) override;
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnTap(const platform::POINT& point, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    bool HitTest(const platform::POINT& point) override;
    CBaseWidget* Clone() override { return new CClipButtonWidget(*this); }
    void BindParts(CBaseWidget* source) override;
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    // Hides the old state's part and shows the new one's, which plays from its start
    // unless the two states share it.
    void SetState(int state);
    // The press sound, "pressed" to the parent, then the pressed callback.
    void OnPressed();

    int GetState() const { return m_state; }
    const zj::misc::CRefPtr<CClipWidget>& GetPart(int state) const { return m_parts[state]; }
    const zj::misc::CRefPtr<CLabelWidget>& GetLabel() const { return m_label; }
    bool IsUsingAlpha() const { return m_useAlpha; }
    const zj::core::CKeyString& GetSoundOnPress() const { return m_soundOnPress; }
    const zj::core::CKeyString& GetSoundOnOver() const { return m_soundOnOver; }
    const zj::core::CKeyString& GetSoundOnDisabledPress() const { return m_soundOnDisabledPress; }

    std::function<void()> pressedCallback;
    std::function<void()> overCallback;
    std::function<void()> lostOverCallback;

private:
    CClipWidget* CurrentPart() const;
    bool IsInactive() const { return (GetFlags() & (kHidden | kDisabled)) != 0; }
    // The screen position has not changed since the last press or move.
    bool IsUnmoved();
    void SendToParent(const char* name);
    // The state an inactive or active button starts in; its part is shown even when the
    // state already has that value.
    void ShowStartState();
    void LoadLabel(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& buttonTemplate,
        const zj::core::CSettingsGroup& templates);
    void LoadParts(const zj::core::CSettingsGroup& buttonTemplate);

    int m_state = kStateNone;
    zj::misc::CRefPtr<CClipWidget> m_parts[kStateCount];
    // For each state, the earlier state whose part it shares, or -1; a copy shares again.
    int m_sharedWith[kStateCount] = {-1, -1, -1, -1};
    zj::misc::CRefPtr<CLabelWidget> m_label;
    CVector2 m_pressPosition{0, 0};
    bool m_useAlpha = false;
    zj::core::CKeyStringStorage<88> m_soundOnPress;
    zj::core::CKeyStringStorage<88> m_soundOnOver;
    zj::core::CKeyStringStorage<88> m_soundOnDisabledPress;
};

} // namespace zj::gui
