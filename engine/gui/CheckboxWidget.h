#pragma once

// A two-state box: a box image with a check mark over it, grey variants of both for the
// disabled widget, a text label left or right of the box, an optional fade of the mark,
// and the event "check_changed". The box toggles on the press.
#include "engine/core/KeyString.h"
#include "engine/graphics/Image.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/Widget.h"

#include <string>

namespace zj::core {
class CTimer;
}

namespace zj::fonts {
class CFont;
}

namespace zj::gui {

class CCheckboxWidget : public CWidget {
public:
    static const zj::core::CKeyStringStorage<88> kPartBox;
    static const zj::core::CKeyStringStorage<88> kPartCheck;
    static const zj::core::CKeyStringStorage<88> kPartGrayBox;
    static const zj::core::CKeyStringStorage<88> kPartGrayCheck;
    static const zj::core::CKeyStringStorage<88> kPartLabel;

    // The font is the fonts factory's and outlives the checkbox.
    CCheckboxWidget(const zj::graphics::CImage& box, const zj::graphics::CImage& mark, zj::fonts::CFont* font,
        const std::u16string& text, const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    // Ticked, indent, sounds and check time; no parts.
    CCheckboxWidget(const CCheckboxWidget& source);
    ~CCheckboxWidget() override;

    CVector2 GetContentSize() override;
    bool OnMouseMove(const platform::POINT& point, uint32_t modifiers, int pass) override;
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    void Render(zj::graphics::CRenderer& renderer) override;
    void Update() override;
    CBaseWidget* Clone() override { return new CCheckboxWidget(*this); }
    void BindParts(CBaseWidget* source) override;
    // "check_changed" to the parent.
    virtual void OnAction();
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    void SetCheck(bool ticked, bool notify);
    bool IsChecked() const { return m_ticked != 0; }
    bool IsTextOnRight() const { return m_textOnRight != 0; }
    int32_t GetCheckTime() const { return m_checkTime; }
    zj::core::CTimer* GetMarkTimer() const { return m_markTimer; }
    const zj::misc::CRefPtr<CImageWidget>& GetBox() const { return m_box; }
    const zj::misc::CRefPtr<CImageWidget>& GetMark() const { return m_mark; }
    const zj::misc::CRefPtr<CImageWidget>& GetGrayBox() const { return m_grayBox; }
    const zj::misc::CRefPtr<CImageWidget>& GetGrayMark() const { return m_grayMark; }
    const zj::misc::CRefPtr<CLabelWidget>& GetLabel() const { return m_label; }

private:
    void ArrangeParts();
    // Swaps in the grey parts while disabled and back when enabled.
    void RefreshParts();
    void SendToParent(const char* name);

    int m_over = 0;
    int m_ticked = 0;
    zj::misc::CRefPtr<CImageWidget> m_box;
    zj::misc::CRefPtr<CImageWidget> m_mark;
    zj::misc::CRefPtr<CImageWidget> m_grayBox;
    zj::misc::CRefPtr<CImageWidget> m_grayMark;
    zj::misc::CRefPtr<CLabelWidget> m_label;
    int m_textOnRight = 1;
    float m_indent = 0;
    zj::core::CKeyStringStorage<88> m_soundOnCheck;
    zj::core::CKeyStringStorage<88> m_soundOnCheckTrue;
    zj::core::CKeyStringStorage<88> m_soundOnCheckFalse;
    zj::core::CTimer* m_markTimer = nullptr;
    int32_t m_checkTime = 0;
};

} // namespace zj::gui
