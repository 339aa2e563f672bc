#pragma once

// The small interface elements that farm objects show inside the level scene: progress
// bars over houses, the well and the transports, buttons drawn in the scene, the arrow
// that points at an object, and the plain balance object.
#include "engine/core/Color.h"
#include "game/app/Value.h"
#include "game/level/GameObject.h"
#include "qe/ImageObject.h"

#include <cstdint>
#include <string>

namespace zj::fonts {
class CFont;
}

namespace game {

// A bar image clipped to its value's share of a background, filling from the left
// (direction 0 or 2) or from the bottom (1). Its children "background" and "bar" are
// bound by the copy that the scene makes of the prototype.
class CSceneProgressBar : public CBaseObject {
public:
    explicit CSceneProgressBar(qe::CScene& scene);
    ~CSceneProgressBar() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    // The background's position, so that a move (the base's relative one) brings the
    // background onto the target.
    zj::misc::CVector2 GetPosition() const override;
    void Draw(zj::graphics::CRenderer& renderer) override;

    // At most the maximum.
    void SetValue(uint32_t value);
    // The value is not clamped again.
    void SetMaximum(uint32_t maximum) { m_maximum = maximum; }
    // Kept for the owner.
    void SetLevel(int32_t level) { m_level = level; }
    uint32_t GetValue() const { return m_value; }
    uint32_t GetMaximum() const { return m_maximum; }
    int32_t GetLevel() const { return m_level; }
    int32_t GetDirection() const { return m_direction; }

protected:
    CSceneProgressBar(const CSceneProgressBar& other);
    // The value's share of the maximum.
    float Fraction() const { return static_cast<float>(m_value) / static_cast<float>(m_maximum); }

    int32_t m_direction = 0;
    qe::CImageObject* m_background = nullptr;
    qe::CImageObject* m_bar = nullptr;
    uint32_t m_value = 0;
    uint32_t m_maximum = 0;
    int32_t m_level = 0;
};

// Fills from the bottom, with a gloss over the whole bar once the value is above 0.
class CHouseProgressBar : public CSceneProgressBar {
public:
    explicit CHouseProgressBar(qe::CScene& scene);
    ~CHouseProgressBar() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    void Draw(zj::graphics::CRenderer& renderer) override;

protected:
    CHouseProgressBar(const CHouseProgressBar& other);

    qe::CImageObject* m_gloss = nullptr;
};

// Fills from the bottom, with the fill price's money icon and the water icon.
class CWellProgressBar : public CSceneProgressBar {
public:
    explicit CWellProgressBar(qe::CScene& scene);
    ~CWellProgressBar() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    void Draw(zj::graphics::CRenderer& renderer) override;

    // Shows or hides the money back and the water icon together.
    void ShowMoneyIcon(bool show);

protected:
    CWellProgressBar(const CWellProgressBar& other);

    qe::CImageObject* m_moneyBack = nullptr;
    qe::CImageObject* m_waterIcon = nullptr;
    qe::CImageObject* m_gloss = nullptr;
};

// A button's label, laid out in a box at an offset from the button's top-left corner.
struct SceneButtonText {
    // Justification bits.
    static constexpr int32_t kLeft = 1;
    static constexpr int32_t kCentreX = 2;
    static constexpr int32_t kRight = 8;
    static constexpr int32_t kCentreY = 4;
    static constexpr int32_t kTop = 16;
    static constexpr int32_t kBottom = 32;

    // "text", "x", "y", "width", "height", "scale", "font" and "justification", then the layout.
    void Load(const Value& config);
    void SetBoxSize(float w, float h);
    void SetText(const std::u16string& newText);
    // The measured size and the draw offset for the justification; nothing without a font.
    void Layout();
    void Draw(zj::graphics::CRenderer& renderer, const zj::misc::CVector2& anchor) const;
    // The bits of a justification text ("center_x", "right", "center_y", "bottom").
    static int32_t ParseJustification(const std::string& text);

    std::u16string text;
    float x = 0, y = 0;
    float width = 0, height = 0;
    float textX = 0, textY = 0;
    float textWidth = 0, textHeight = 0;
    int32_t justification = kLeft | kTop;
    float scale = 1.0f;
    zj::fonts::CFont* font = nullptr;
    zj::graphics::CColor color{0xFFFFFFFFu};
};

// A button drawn in the scene: its image "<id>_image" (frame 0 enabled, 3 disabled) and
// a label; a tap is taken while it is enabled.
class CSceneButton : public CBaseObject {
public:
    explicit CSceneButton(qe::CScene& scene);
    ~CSceneButton() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;
    // The image's position, the anchor of the base's relative move.
    zj::misc::CVector2 GetPosition() const override;
    bool OnTouch(const platform::POINT& point) override;
    void Draw(zj::graphics::CRenderer& renderer) override;

    // Binds the image, loads the label from config's "label" into the image's box, enables.
    virtual void Setup(const zj::core::CKeyString& id, const Value& config);

    void SetDisabled(bool disabled);
    void SetText(const std::u16string& text) { m_text.SetText(text); }
    bool IsDisabled() const { return m_disabled; }
    qe::CImageObject* GetImage() const { return m_image; }
    const SceneButtonText& GetText() const { return m_text; }

protected:
    CSceneButton(const CSceneButton& other);

    bool m_disabled = false;
    qe::CImageObject* m_image = nullptr;
    SceneButtonText m_text;
};

// The arrow that points at an object; shown with fade it stays opaque for misc.config's
// "arrow_pointer" "show_time" ms, then fades out over "hide_time" ms on the owner's clock.
class CArrowPointer : public qe::CImageObject, public CActionClient {
public:
    explicit CArrowPointer(qe::CScene& scene);
    ~CArrowPointer() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // The level scene's action part; null unbinds.
    void SetScene(IActionListOwner* owner);
    // Shown and opaque; with fade (and an owner) the fade starts over.
    void Show(bool fade);
    // Hidden; a running fade is dropped.
    void Hide();
    static void OnFadeFinished(CActionClient* client);

    const qe::actions::CActionPtr& GetFadeAction() const { return m_fade; }

protected:
    CArrowPointer(const CArrowPointer& other);

private:
    void DropFade();

    qe::actions::CActionPtr m_fade;
    IActionListOwner* m_scene = nullptr;
};

// A game object with one number.
class CBalance : public CGameObject {
public:
    explicit CBalance(qe::CScene& scene);
    ~CBalance() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t value) { m_value = value; }

protected:
    CBalance(const CBalance& other);

    int32_t m_value = 0;
};

} // namespace game
