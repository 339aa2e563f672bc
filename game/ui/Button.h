#pragma once

// The game's push button: a game widget whose look is its picture child "image_button" and
// its caption "text_button". A press counts only when the release comes inside and the
// button has not moved on the screen since the press (a list scrolled under the finger).
// Pressed it draws scaled; named effects of "effects.config" give it an idle pulse, a press
// animation and a continuous bounce. A press plays its sound, calls its callback and sends
// "pressed" to the parent.
#include "engine/graphics/Image.h"
#include "game/ui/Widget.h"

#include <functional>
#include <memory>
#include <string>

namespace game {
class ButtonBounce;
class ButtonPulse;
class ButtonPressScale;
} // namespace game

namespace game::ui {

class CImage;

class CButton : public CWidget {
public:
    enum State : int32_t {
        kNormal = 0,
        kHover = 1,
        kPressed = 2,
        kStateDisabled = 3,
    };

    // Also gets every mouse move and release in the second input pass.
    CButton(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    CButton(const CButton&) = delete;
    ~CButton() override;

    // Not cloned: the effect values are not copyable.
    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    void SetSizeEx(float width, float height, bool deep) override;
    void SetSize(float width, float height) override;
    // A layout box never sizes a button by its content.
    zj::misc::CVector2 GetContentSize() override { return {0, 0}; }
    bool OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass) override;
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnMouseUp(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    bool OnDoubleClick(const platform::POINT& point, uint32_t modifiers, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // The background's or the picture's test when there is one; else the size, both far
    // edges included.
    bool HitTest(const platform::POINT& point) override;
    void Render(zj::graphics::CRenderer& renderer) override;
    // Steps the effects by the frame's elapsed seconds.
    void Update() override;

    virtual std::u16string GetText();
    // String references ("$12") expanded.
    virtual void SetText(const std::u16string& text);
    virtual zj::graphics::CImage GetImage();
    virtual void SetImageObject(const zj::graphics::CImage& image);
    virtual void SetImage(const zj::core::CKeyString& imageId);
    // 3 while the button or an ancestor is disabled or an ancestor hidden.
    virtual int32_t GetState();
    virtual void Press();
    virtual bool IsEnabled();
    virtual void Enable();
    virtual void Disable();
    // The press sound, the callback, then "pressed" to the parent.
    virtual void OnPressed();

    // An empty function clears it.
    void SetOnPress(std::function<void()> callback) { m_onPress = std::move(callback); }

    int32_t GetStoredState() const { return m_state; }
    float GetPressScale() const { return m_pressScale; }
    float GetPressAnchorX() const { return m_pressAnchorX; }
    float GetPressAnchorY() const { return m_pressAnchorY; }
    const ButtonBounce* GetBounce() const { return m_bounce.get(); }
    const ButtonPulse* GetIdlePulse() const { return m_idle.get(); }
    const ButtonPressScale* GetPressRuntime() const { return m_pressRuntime.get(); }
    bool HasIdleParameters() const { return m_idleParams != nullptr; }
    bool HasPressParameters() const { return m_pressParams != nullptr; }
    bool HasReleaseParameters() const { return m_releaseParams != nullptr; }
    const zj::core::CKeyString& GetPressSound() const { return m_pressSound; }
    bool IsDoubleClickEnabled() const { return m_doubleClick; }
    float GetXFactor() const { return m_mirrorX; }
    float GetYFactor() const { return m_mirrorY; }
    // The idle pulse's factors, or 1 without one.
    float GetPulseXFactor() const;
    float GetPulseYFactor() const;

    struct CIdleParams {
        float time = 0;
        float vertical = 0;
        float horizontal = 0;
        float delay = 0;
    };
    struct CScaleParams {
        float delay = 0;
        float time = 0;
        float scaleLow = 0;
        float scaleHigh = 0;
    };

private:
    // Replaces any running pulse; the first start begins at the delay, restarts at 0.
    void StartIdlePulse(bool first);
    void BeginPress(bool storePosition);
    bool SameScreenPosition();
    void DrawScaled(zj::graphics::CRenderer& renderer, float sx, float sy, const zj::misc::CVector2& point);
    CImage* Picture() const { return m_picture; }

    int32_t m_state = kNormal;
    CImage* m_picture = nullptr;
    float m_pressScale = 0.9f;
    float m_pressAnchorX = 0.5f;
    float m_pressAnchorY = 0.5f;
    std::unique_ptr<ButtonBounce> m_bounce;
    std::unique_ptr<ButtonPulse> m_idle;
    std::unique_ptr<CIdleParams> m_idleParams;
    std::unique_ptr<ButtonPressScale> m_pressRuntime;
    std::unique_ptr<CScaleParams> m_pressParams;
    std::unique_ptr<CScaleParams> m_releaseParams;
    std::function<void()> m_onPress;
    zj::core::CKeyStringStorage<88> m_pressSound;
    float m_pressX = kNoPosition;
    float m_pressY = kNoPosition;
    bool m_doubleClick = false;

    static constexpr float kNoPosition = -1000000.0f;
};

} // namespace game::ui
