#include "engine/gui/WidgetPrefetcher.h"

#include "engine/gui/Widget.h"

namespace zj::gui {

bool CWidgetPrefetcher::Start(CBaseWidget* widget)
{
    Clear();
    if (widget != nullptr)
        Collect(*widget);
    m_position = 0;
    m_done = m_widgets.empty();
    return m_done;
}

void CWidgetPrefetcher::Collect(CBaseWidget& root)
{
    // An explicit stack: a hostile layout may nest deeper than the call stack allows.
    std::vector<CBaseWidget*> pending{&root};
    while (!pending.empty()) {
        CBaseWidget* widget = pending.back();
        pending.pop_back();
        m_widgets.emplace_back(widget);
        const CBaseWidget::CChildList& children = widget->GetChildIterator();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (((*child)->GetFlags() & (CBaseWidget::kHidden | CBaseWidget::kRemoved)) == 0)
                pending.push_back(child->get());
        }
    }
}

bool CWidgetPrefetcher::Step()
{
    if (m_done || m_position >= m_widgets.size())
        return m_done;
    // Held across the call: preparing may change the tree the list was taken from.
    const zj::misc::CRefPtr<CBaseWidget> widget = m_widgets[m_position];
    if (widget->PrepareResources() && ++m_position >= m_widgets.size()) {
        m_done = true;
        Clear();
    }
    return m_done;
}

void CWidgetPrefetcher::Clear()
{
    m_widgets.clear();
    m_position = 0;
}

} // namespace zj::gui
