#pragma once

// A row (or column) of tab buttons, each with a panel: pressing a tab button shows its
// panel and hides the one shown before. "panel_selected" goes to the parent. A tab
// widget is never copied: its Clone gives null.
#include "engine/gui/ButtonWidget.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/Widget.h"

#include <utility>
#include <vector>

namespace zj::gui {

class CTabWidget : public CWidget {
public:
    using CButtonPtr = zj::misc::CRefPtr<CButtonWidget>;
    using CPanelPtr = zj::misc::CRefPtr<CWidget>;

    CTabWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);

    // (0, 0) without tabs; otherwise the last panel with its button beside or above it.
    CVector2 GetContentSize() override;
    // Passed on to the parent; "pressed" of a tab button selects its panel.
    void OnEvent(const char* name, CBaseWidget* sender) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    CBaseWidget* Clone() override { return nullptr; }
    // "panel_selected" to the parent.
    virtual void OnAction();
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    // Shows the panel of that tab; an index outside the tabs or the shown one does nothing.
    void SelectPanel(int32_t index);
    int32_t GetSelected() const { return m_selected; }
    size_t GetTabCount() const { return m_tabs.size(); }
    const CButtonPtr& GetButton(size_t index) const { return m_tabs[index].first; }
    const CPanelPtr& GetPanel(size_t index) const { return m_tabs[index].second; }
    const zj::misc::CRefPtr<CImageWidget>& GetBack() const { return m_back; }
    bool IsAlignedLeft() const { return m_alignLeft; }

private:
    // The layer of an unselected tab button: earlier tabs above later ones.
    int32_t ButtonLayer(size_t index) const { return static_cast<int32_t>(m_tabs.size() + 2 - index); }
    void LoadTabs(const zj::core::CSettingsGroup& tabs, const zj::core::CSettingsGroup& tabTemplate,
        const zj::core::CSettingsGroup& templates, const CInsets& insets, float space);
    void SizePanels();
    void PlaceBack();

    zj::misc::CRefPtr<CImageWidget> m_back;
    std::vector<std::pair<CButtonPtr, CPanelPtr>> m_tabs;
    int32_t m_selected = -1;
    float m_tabOffsetLeft = 0;
    float m_tabOffsetRight = 0;
    float m_tabOffsetBottom = 0;
    bool m_alignLeft = false;
};

} // namespace zj::gui
