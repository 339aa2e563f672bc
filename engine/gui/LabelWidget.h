#pragma once

// A widget that shows a text in a font: justified in the label, optionally over a
// background colour, underlined, laid out over several lines, and scaled so that it
// fits the label. The font scale is applied through the widget's transform, so the text
// is laid out in the label's size divided by the scale. Texts are measured with the
// current renderer's text render.
#include "engine/core/Color.h"
#include "engine/graphics/TextRender.h"
#include "engine/gui/Widget.h"

#include <cstdint>
#include <string>

namespace zj::fonts {
class CFont;
}

namespace zj::gui {

class CLabelWidget : public CWidget {
public:
    // Automatic scale modes.
    static constexpr int32_t kAutoScaleOff = 0;
    static constexpr int32_t kAutoScaleFull = 1;  // the scale that fits
    static constexpr int32_t kAutoScaleMinor = 2; // at most the reference scale
    static constexpr int32_t kAutoScaleMajor = 3; // at least the reference scale

    static constexpr float kMinFontScale = 0.1f;
    static constexpr float kMaxFontScale = 100.0f;

    // The font is the fonts factory's and outlives the label.
    CLabelWidget(zj::fonts::CFont* font, const std::u16string& text, const zj::core::CKeyString& name, int32_t layer,
        uint32_t eventMask);
    CLabelWidget();
    CLabelWidget(const CLabelWidget& source);

    CBaseWidget* Clone() override { return new CLabelWidget(*this); }
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    CVector2 GetContentSize() override;
    void Render(zj::graphics::CRenderer& renderer) override;
    bool PrepareResources() override;
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    // "$" and a number become that localised string; then the scale is fitted again.
    void SetText(const std::u16string& text);
    // Taken as it is, without a new scale; true when the text holds a space.
    bool AssignText(const std::u16string& text);
    const std::u16string& GetText() const { return m_text; }

    // Held to 0.1 .. 100 and swapped for the old scale in the transform.
    void SetFontScale(float scale);
    // Turns the automatic scale off first.
    void SetFixedFontScale(float scale);
    float GetFontScale() const { return m_fontScale; }
    float GetReferenceScale() const { return m_referenceScale; }
    // -1, 0, 1: left, centre, right and top, middle, bottom; other values give no flag.
    void SetJustification(int horizontal, int vertical);
    uint32_t GetJustification() const { return m_justification; }
    void SetMultiLine(bool on) { m_multiLine = on; }
    bool IsMultiLine() const { return m_multiLine; }
    void SetShowTextFrame(bool on) { m_showTextFrame = on; }
    void SetTextBackgroundColor(const zj::graphics::CColor& color) { m_textBackground = color; }
    const zj::graphics::CColor& GetTextBackgroundColor() const { return m_textBackground; }
    bool IsUnderlined() const { return m_underline; }
    int32_t GetAutoScaleMode() const { return m_autoScaleMode; }
    bool IsAdvancedAutoScale() const { return m_advanced; }
    bool IsAdaptiveMultiLine() const { return m_adaptive; }
    zj::fonts::CFont* GetFont() const { return m_font; }

    // The text's box at a scale: the size divided by it, less the insets.
    zj::graphics::CTextBox GetTextArea(float scale) const;
    zj::graphics::CTextBox GetScaledTextArea() const { return GetTextArea(m_fontScale); }
    // The text's size laid out at a scale, in the label's local units; (0, 0) without a
    // font or a renderer.
    CVector2 MeasureTextExtent(float scale);
    // The size becomes the content size (exact), or grows to it.
    void FitSizeToText(bool exact);
    // Fits the font scale to the label by the automatic scale mode.
    void UpdateAutoScale();

private:
    // The multi-line layout applies; when adaptive only to a text with a space.
    bool MultiLineInEffect() const { return m_multiLine && (!m_adaptive || m_hasSpace); }
    void StoreText(std::u16string text);
    // The automatic scale attributes of one node.
    void ReadAutoScale(const zj::core::CSettingsGroup& node);
    // The area the text is drawn in: moved so that a middle text's capitals are centred.
    zj::graphics::CTextBox PlaceText(const zj::graphics::CTextBox& area);
    // What is left of the available area when the text is laid out at a scale.
    double Remainder(double area, float scale);

    std::u16string m_text;
    zj::fonts::CFont* m_font = nullptr;
    zj::graphics::CColor m_textBackground{0};
    uint32_t m_justification = 0;
    float m_fontScale = 1.0f;
    float m_referenceScale = 1.0f;
    bool m_multiLine = false;
    bool m_showTextFrame = false;
    bool m_underline = false;
    int32_t m_autoScaleMode = kAutoScaleOff;
    bool m_advanced = false;
    bool m_adaptive = false;
    bool m_hasSpace = false;
};

} // namespace zj::gui
