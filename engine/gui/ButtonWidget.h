#pragma once

// The push button: four state images cut from one image strip, an optional label, three
// sounds, a hover and press state machine with a cross-fade between the state images,
// and the event "pressed" sent to the parent. Scroll bars, combo boxes and tabs build
// buttons of their own through the constructor.
#include "engine/core/Color.h"
#include "engine/core/KeyString.h"
#include "engine/graphics/Image.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/Widget.h"

#include <functional>
#include <string>

namespace zj::core {
class CTimer;
}

namespace zj::gui {

class CButtonWidget : public CWidget {
public:
    static constexpr int kStateNormal = 0;
    static constexpr int kStateOver = 1;
    static constexpr int kStatePressed = 2;
    static constexpr int kStateDisabled = 3;
    static constexpr int kStateCount = 4;
    static constexpr int kCursorHand = 101;

    // The label may be null.
    CButtonWidget(const zj::graphics::CImage& image, CLabelWidget* label, const zj::core::CKeyString& name,
        int32_t layer, uint32_t eventMask);
    // The sounds, mask, tile steps, switches, callbacks and label colours; no parts, no
    // label and no fade.
    CButtonWidget(const CButtonWidget& source);
    ~CButtonWidget() override;

    void SetSize(float width, float height) override;
    CVector2 GetContentSize() override;
    bool OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass) override;
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnDoubleClick(const platform::POINT& point, uint32_t modifiers, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    bool HitTest(const platform::POINT& point) override;
    void Update() override;
    CBaseWidget* Clone() override { return new CButtonWidget(*this); }
    void BindParts(CBaseWidget* source) override;
    // The press sound, the pressed callback, then "pressed" to the parent.
    virtual void OnAction();
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    void SetDisabled(bool disabled);
    void SetText(const std::u16string& text);
    // Shows base and target, runs the fade towards the target and gives the label the
    // base's colour.
    void SetStates(int base, int target);
    // Cuts the state parts from the image strip by the states mask; false without texture.
    bool SetStatesImage(const zj::graphics::CImage& image);

    int GetState() const { return m_state; }
    const zj::misc::CRefPtr<CImageWidget>& GetPart(int state) const { return m_parts[state]; }
    const zj::misc::CRefPtr<CLabelWidget>& GetLabel() const { return m_label; }
    const zj::graphics::CColor& GetLabelColor(int state) const { return m_labelColors[state]; }
    float GetFadeTime() const { return m_fadeTime; }
    zj::core::CTimer* GetFadeTimer() const { return m_fadeTimer; }
    const zj::core::CKeyString& GetStatesMask() const { return m_statesMask; }
    bool IsUsingAlpha() const { return m_useAlpha; }

    std::function<void()> pressedCallback;
    std::function<void()> overCallback;
    std::function<void()> lostOverCallback;

private:
    void SendToParent(const char* name);
    void ShowOnly(int state);
    // The local point lies on an opaque pixel of the normal image.
    bool HitTestAlpha(const platform::POINT& point);

    int m_state = kStateNormal;
    zj::misc::CRefPtr<CImageWidget> m_parts[kStateCount];
    zj::misc::CRefPtr<CLabelWidget> m_label;
    zj::graphics::CColor m_labelColors[kStateCount] = {zj::graphics::CColor(0xFFFFFFFFu),
        zj::graphics::CColor(0xFFFFFFFFu), zj::graphics::CColor(0xFFFFFFFFu), zj::graphics::CColor(0xFFFFFFFFu)};
    float m_fadeTime = 0;
    zj::core::CTimer* m_fadeTimer = nullptr;
    int m_fadeBase = kStateNormal;
    int m_fadeTarget = kStateOver;
    zj::core::CKeyStringStorage<88> m_soundOnPress;
    zj::core::CKeyStringStorage<88> m_soundOnOver;
    zj::core::CKeyStringStorage<88> m_soundOnDisabledPress;
    zj::core::CKeyStringStorage<24> m_statesMask;
    int32_t m_tileStepX = 0;
    int32_t m_tileStepY = 0;
    bool m_useAlpha = false;
    bool m_useTiling = true;
    CVector2 m_pressPosition{0, 0};
};

using CButtonWidgetPtr = zj::misc::CRefPtr<CButtonWidget>;

} // namespace zj::gui
