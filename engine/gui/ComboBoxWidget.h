#pragma once

// A drop-down choice: a label that shows the chosen line, a button at its right, a back
// image under the label and a list that opens below them. The list is open when it is
// neither hidden nor disabled.
#include "engine/core/KeyString.h"
#include "engine/gui/ButtonWidget.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/ListWidget.h"
#include "engine/gui/Widget.h"

namespace zj::gui {

class CComboBoxWidget : public CWidget {
public:
    CComboBoxWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    // The sounds; the parts come back through BindParts.
    CComboBoxWidget(const CComboBoxWidget& source);

    // The height is the button's, plus the list's while it is open.
    void SetSize(float width, float height) override;
    CVector2 GetContentSize() override;
    void OnEvent(const char* name, CBaseWidget* sender) override;
    bool OnMouseDown(const platform::POINT& point, uint32_t button, uint32_t modifiers, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    CBaseWidget* Clone() override { return new CComboBoxWidget(*this); }
    void BindParts(CBaseWidget* source) override;
    // "line_selected" to the parent.
    virtual void OnAction();
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    // Opens the list below the button ("list_showed" to the parent) or closes it.
    void ShowList(bool open);
    bool IsListOpen() const;
    const zj::misc::CRefPtr<CLabelWidget>& GetLabel() const { return m_label; }
    const zj::misc::CRefPtr<CButtonWidget>& GetButton() const { return m_button; }
    const zj::misc::CRefPtr<CImageWidget>& GetBack() const { return m_back; }
    const CListWidgetPtr& GetList() const { return m_list; }

private:
    void SendToParent(const char* name);
    bool Inside(const CBaseWidget* part, const platform::POINT& point) const;

    zj::misc::CRefPtr<CLabelWidget> m_label;
    zj::misc::CRefPtr<CButtonWidget> m_button;
    zj::misc::CRefPtr<CImageWidget> m_back;
    CListWidgetPtr m_list;
    zj::core::CKeyStringStorage<88> m_openSound;
    zj::core::CKeyStringStorage<88> m_selectSound;
};

} // namespace zj::gui
