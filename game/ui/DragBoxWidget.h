#pragma once

// A game window that shows a row of pages inside the engine's drag box "table" and lets
// the player change the page by dragging, by the arrow buttons "slide_left" and
// "slide_right", or by the page buttons "page1", "page2", ...; the optional marker
// "active" follows the button of the active page. The pages are the children
// "window_1", "window_2", ... of the drag box's inner box. The window holds no page
// content: a derived window fills each page through SetupPage and may follow every page
// change through its page callback.
#include "engine/gui/DragBoxWidget.h"
#include "game/ui/Window.h"

#include <cstdint>

namespace game {

class CDragBoxWidget : public ui::CWindow {
public:
    using CPageCallback = void (*)(CDragBoxWidget* window, zj::gui::CWidget* page);

    // No owner: the derived window loads its layout and then calls InitPages.
    explicit CDragBoxWidget(const zj::core::CKeyString& name);
    ~CDragBoxWidget() override;

    // The game window's handling first; then "pressed" from an arrow or a page button.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // The engine window's own routing, so the drag box under the finger moves the content.
    bool OnPan(const platform::POINT& point, float velocity, int32_t state, int pass) override;
    // Once the content has moved and come to rest, the page the drag box reports becomes
    // active, snapped onto when the rest is off a page boundary; the arrows follow the
    // active page every frame.
    void Update() override;

    // Fills one page; number is the one ending the page's name (1-based), not the index.
    virtual void SetupPage(int32_t number, zj::gui::CWidget* page);
    // SetupPage for the content's children in order, at most the page count of them.
    virtual void SetupPages();

    // Binds the window to its loaded layout and opens the page of index first at once.
    void InitPages(int32_t count, int32_t first);
    // With jump, the drag box puts the page at its start at once; without, nothing moves.
    // The page callback hears of every change that lands on an existing page.
    void SetActivePage(int32_t index, bool jump);
    // The decimal number at the start of the text after the widget's last '_' (the whole
    // name without one); 0 without digits or without a widget.
    static int32_t GetPageNumber(const zj::gui::CBaseWidget* widget);

    int32_t GetActivePage() const { return m_activePage; }
    int32_t GetPageCount() const { return m_pageCount; }
    zj::gui::CDragBoxWidget* GetTable() const { return m_table.get(); }
    zj::gui::CWidget* GetContent() const { return m_content.get(); }
    const zj::misc::CVector2& GetPageSize() const { return m_pageSize; }

private:
    // The arrow of that name hidden and disabled, or shown and enabled.
    void SetArrowBlocked(const char* name, bool blocked);

    zj::misc::CRefPtr<zj::gui::CDragBoxWidget> m_table;
    zj::gui::CWidgetPtr m_content;
    int32_t m_activePage = 0;
    int32_t m_pageCount = 0;
    zj::misc::CVector2 m_lastPosition{0, 0};
    zj::misc::CVector2 m_pageSize{0, 0};
    zj::misc::CVector2 m_settledPosition{0, 0};

protected:
    // Set by the derived window; null hears nothing.
    CPageCallback m_pageCallback = nullptr;
};

} // namespace game
