/*
 * Hands out widgets by type and takes them back for reuse, so a new one is built only when its
 * type has no spare. Acquire gets the type from the type function and records it in m_inUse, where
 * Release looks it up to choose the free list. The derived classes supply the creator.
 */
#include "game/ui/WidgetsPool.h"

#include <utility>

namespace game::ui {

CWidgetsPool::CWidgetsPool(CTypeFunction typeFunction) : m_typeFunction(std::move(typeFunction)) {}

CWidgetsPool::~CWidgetsPool() = default;

zj::gui::CWidgetPtr CWidgetsPool::Acquire(int key)
{
    if (!m_typeFunction)
        return nullptr;
    const int type = m_typeFunction(key);
    std::vector<zj::gui::CWidgetPtr>& freeList = m_freeLists[type];
    zj::gui::CWidgetPtr widget;
    if (freeList.empty()) {
        widget = CreateWidget(key);
    } else {
        widget = std::move(freeList.back());
        freeList.pop_back();
    }
    // A creator that made nothing leaves nothing to give back.
    if (widget)
        m_inUse[widget] = type;
    return widget;
}

void CWidgetsPool::Release(const zj::gui::CWidgetPtr& widget)
{
    const auto found = m_inUse.find(widget);
    if (found == m_inUse.end())
        return;
    // The free list takes its reference before the in-use entry drops its own, so the widget stays
    // held throughout.
    m_freeLists[found->second].push_back(found->first);
    m_inUse.erase(found);
}

CSingleTypeWidgetsPool::CSingleTypeWidgetsPool(CCreator creator)
    : CWidgetsPool([](int) { return 0; }), m_creator(std::move(creator))
{
}

zj::gui::CWidgetPtr CSingleTypeWidgetsPool::CreateWidget(int)
{
    return m_creator ? m_creator() : nullptr;
}

CMultiTypeWidgetsPool::CMultiTypeWidgetsPool(CCreator creator, CTypeFunction typeFunction)
    : CWidgetsPool(std::move(typeFunction)), m_creator(std::move(creator))
{
}

zj::gui::CWidgetPtr CMultiTypeWidgetsPool::CreateWidget(int key)
{
    return m_creator ? m_creator(key) : nullptr;
}

} // namespace game::ui
