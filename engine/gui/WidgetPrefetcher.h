#pragma once

// A preparation walk over a widget tree: the widget and its visible descendants,
// depth-first in child order, each asked to prepare its resources until it reports them
// ready, one widget per step, so that a tree that is slow to prepare spreads its work
// over frames.
#include "engine/gui/BaseWidget.h"

#include <vector>

namespace zj::gui {

class CWidgetPrefetcher {
public:
    CWidgetPrefetcher() = default;
    ~CWidgetPrefetcher() { Clear(); }
    CWidgetPrefetcher(const CWidgetPrefetcher&) = delete;
    CWidgetPrefetcher& operator=(const CWidgetPrefetcher&) = delete;

    // Collects widget (whatever its flags) and every descendant that is neither hidden
    // nor removed; the subtree of a skipped widget is skipped too. Modal children are not
    // children. Returns the done flag: true only for a null widget.
    bool Start(CBaseWidget* widget);
    // Asks the current widget to prepare its resources and moves to the next one when it
    // answers true; after the last one the walk is done and the references go. Returns
    // the done flag.
    bool Step();
    // Releases every reference.
    void Clear();

    bool IsDone() const { return m_done; }
    size_t GetCount() const { return m_widgets.size(); }

private:
    void Collect(CBaseWidget& widget);

    std::vector<zj::misc::CRefPtr<CBaseWidget>> m_widgets;
    size_t m_position = 0;
    bool m_done = false;
};

} // namespace zj::gui
