#pragma once

// The base of the game's own widgets: the engine widget with a nine-slice background
// behind its children, a turn and mirror about its centre, named string properties for the
// code, a minimum layout size, and a look that may come from a template element of a GUI
// asset (loaded over the layout's own element).
#include "engine/gui/Widget.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace game::ui {

class CImage;

class CWidget : public zj::gui::CWidget {
public:
    CWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    // The state without the background, which a deep copy finds again among its children.
    CWidget(const CWidget& source);
    ~CWidget() override;
    CWidget& operator=(const CWidget&) = delete;

    zj::gui::CBaseWidget* Clone() override { return new CWidget(*this); }
    void BindParts(zj::gui::CBaseWidget* source) override;
    void SetSizeEx(float width, float height, bool deep) override;
    void SetSize(float width, float height) override;
    // The game's attributes around the engine widget's load, then the template source's
    // element over it, the properties and the minimum size.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // The widget and its children turned and mirrored about the centre.
    void Render(zj::graphics::CRenderer& renderer) override;

    // The first call makes the child "background_widget" and takes its picture's size; later
    // calls change only the picture.
    virtual void SetBackground(const zj::core::CKeyString& imageId);
    // "0x" and hexadecimal digits (held to 32 bits), or a decimal held to the 32-bit limits.
    virtual void ParseIntValue(const char* text, int32_t& out);

    // "" when there is none.
    std::string GetProperty(const std::string& name) const;
    // Derived classes name their template in their constructors, before the layout loads.
    void SetTemplateSource(const std::string& assetName, const std::string& templateId,
        const std::string& elementName);

    // The helpers of game/ui/WidgetPath.h with this widget as the root.
    void ShowChild(const std::string& name, bool recursive);
    void HideChild(const std::string& name, bool recursive);
    void DisableChild(const std::string& name, bool recursive);
    void SetChildImage(const std::string& name, const zj::core::CKeyString& imageId, bool recursive);
    void SetChildText(const std::string& name, const std::u16string& text, bool recursive);
    void SetChildTextUtf8(const std::string& name, const std::string& text, bool recursive);
    void SetChildNumber(const std::string& name, int32_t value, bool recursive);

    CImage* GetBackground() const { return m_background; }
    float GetAngle() const { return m_angle; }
    bool GetFlipH() const { return m_flipH; }
    bool GetFlipV() const { return m_flipV; }
    // x, y, width, height in source pixels.
    const int32_t* GetScale9Rect() const { return m_scale9Rect; }

protected:
    // The kit's classes scale by the mirror factors (a pressed button) and turn.
    float m_mirrorX = 1;
    float m_mirrorY = 1;
    bool m_flipH = false;
    bool m_flipV = false;
    float m_angle = 0;

private:
    struct CTemplateSource {
        std::string assetName;
        std::string templateId;
        std::string elementName;
    };

    const zj::core::CSettingsGroup* LoadTemplate(const zj::core::CSettingsGroup& templates);

    CImage* m_background = nullptr;
    int32_t m_scale9Rect[4] = {0, 0, 0, 0};
    std::map<std::string, std::string> m_properties;
    std::unique_ptr<CTemplateSource> m_templateSource;
};

} // namespace game::ui
