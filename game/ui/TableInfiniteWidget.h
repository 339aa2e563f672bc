#pragma once

// Vertical lists scrolled by dragging, with a dead zone, a speed limit and a decelerating
// fling. The infinite table shows any number of equally high rows through only as many
// recycled cells (from a widget pool) as fit plus one; the extended table makes one widget
// per item up front, each with its own height. Both draw their rows inside a container
// clipped to the table.
#include "game/ui/Widget.h"
#include "game/ui/WidgetsPool.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace game::ui {

// The drag and fling that both tables share; the table gives its offset and its own
// scroll update.
class CTableDrag {
public:
    using CScrollUpdate = std::function<void()>;
    struct CPan {
        platform::POINT point;
        float velocity;
        int32_t state;
        int pass;
    };

    // The table's pan: offered to its children first; a table that cannot scroll takes it
    // without effect. True when consumed.
    bool OnPan(CWidget& table, bool scrollable, const CPan& pan, float& offset, const CScrollUpdate& scroll);
    // One fling step when due: at most every 20 ms, decelerating at 200 pixels per second².
    void Fling(float& offset, const CScrollUpdate& scroll);
    void Stop() { m_speed = 0; }

    float GetSpeed() const { return m_speed; }
    bool IsDragging() const { return m_dragging; }

private:
    // The pan that the children declined, on a scrollable table.
    bool Drag(const platform::POINT& point, int32_t state, float& offset, const CScrollUpdate& scroll);
    static int32_t Now();
    void Sample(const platform::POINT& point, int32_t now);

    float m_directionX = 0;
    float m_directionY = 0;
    float m_speed = 0;
    bool m_started = false;
    bool m_dragging = false;
    int32_t m_sampleTime = 0;
    platform::POINT m_samplePoint{0, 0};
    platform::POINT m_lastPoint{0, 0};
};

class CTableInfiniteWidget : public CWidget {
public:
    using CFillFunction = std::function<void(const zj::gui::CWidgetPtr& cell, int index)>;
    using CCellFunction = std::function<zj::gui::CWidgetPtr()>;
    using CItemFunction = std::function<zj::gui::CWidgetPtr(int index)>;
    using CTypeFunction = std::function<int(int index)>;

    CTableInfiniteWidget();
    ~CTableInfiniteWidget() override;

    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    bool OnPan(const platform::POINT& point, float velocity, int32_t state, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    void Update() override;

    // Each replaces the pool (deleting the old one) and the fill function, builds a new
    // container and measures the row height on a cell for item 0.
    void SetMultiTypePool(CItemFunction itemFunction, CTypeFunction typeFunction, CFillFunction fill);
    void SetSingleTypePool(CCellFunction cellFunction, CFillFunction fill);
    // A scrollable table keeps its offset, unless focus asks for row focusIndex in the middle
    // (the last row: the end of the list).
    void SetItemCount(int count, int focusIndex, bool focus);
    void FillCells();
    void StopFling();
    // A cell from the pool for the index, at the back or the front of the cells; null when
    // the pool gives none.
    zj::gui::CWidgetPtr GetCell(int index, bool atBack);
    void ReleaseCell(const zj::gui::CWidgetPtr& cell);
    // Recycles the cells that left the table into the rows that entered it.
    void UpdateScroll();
    void ClampOffset();
    void FillCell(const zj::gui::CWidgetPtr& cell, int index);
    void LayoutCells();
    // Forgets the cells without giving them back: the owner rebuilding the table has
    // dropped the container and its cells already.
    void ClearWidgetItemList();

    const std::deque<zj::gui::CWidgetPtr>& GetCells() const { return m_cells; }
    const zj::misc::CRefPtr<CWidget>& GetContainer() const { return m_container; }
    float GetOverlap() const { return m_overlap; }
    float GetOffset() const { return m_offset; }
    float GetMinimumOffset() const { return m_minimumOffset; }
    float GetFirstOffset() const { return m_firstOffset; }
    float GetRowHeight() const { return m_rowHeight; }
    int GetCellCountLimit() const { return m_cellCountLimit; }
    bool IsScrollable() const { return m_scrollable; }
    float GetSpeed() const { return m_drag.GetSpeed(); }

private:
    void SetPool(std::unique_ptr<CWidgetsPool> pool, CFillFunction fill);
    void BuildContainer();
    void MeasureRowHeight();
    void RecycleDown(int count, int first);
    void RecycleUp(int count, int first);
    // The index of the first cell's item.
    int FirstIndex() const;

    CFillFunction m_fill;
    float m_overlap = 0;
    zj::misc::CRefPtr<CWidget> m_container;
    float m_rowHeight = 0;
    int m_cellCountLimit = 1;
    std::deque<zj::gui::CWidgetPtr> m_cells;
    CTableDrag m_drag;
    float m_offset = 0;
    bool m_scrollable = false;
    float m_minimumOffset = 0;
    float m_firstOffset = 0;
    int m_itemCount = 0;
    float m_contentHeight = 0;
    std::unique_ptr<CWidgetsPool> m_pool;
};

class CTableInfiniteWidgetEx : public CWidget {
public:
    using CItemFunction = std::function<zj::gui::CWidgetPtr(int index)>;

    CTableInfiniteWidgetEx();
    ~CTableInfiniteWidgetEx() override;

    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    bool OnPan(const platform::POINT& point, float velocity, int32_t state, int pass) override;
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    void Update() override;

    // Makes every item with the function, stacked from the top, shown and enabled; a second
    // call starts from an empty list (removing the old container is the owner's step).
    void Setup(int count, CItemFunction itemFunction);

    const std::vector<zj::gui::CWidgetPtr>& GetItems() const { return m_items; }
    const std::vector<float>& GetItemHeights() const { return m_itemHeights; }
    const zj::misc::CRefPtr<CWidget>& GetContainer() const { return m_container; }
    float GetOverlap() const { return m_overlap; }
    float GetOffset() const { return m_offset; }
    float GetMinimumOffset() const { return m_minimumOffset; }
    bool IsScrollable() const { return m_scrollable; }
    float GetSpeed() const { return m_drag.GetSpeed(); }

private:
    // The offset held in its range, every item stacked from it by its current height.
    void UpdateScroll();

    CItemFunction m_itemFunction;
    float m_overlap = 0;
    std::vector<float> m_itemHeights;
    std::vector<zj::gui::CWidgetPtr> m_items;
    CTableDrag m_drag;
    float m_offset = 0;
    bool m_scrollable = false;
    float m_minimumOffset = 0;
    zj::misc::CRefPtr<CWidget> m_container;
};

} // namespace game::ui
