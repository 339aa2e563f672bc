#pragma once

// Widgets kept for reuse by recycling lists: a widget that scrolls out of view is given
// back and handed out again for the next item of the same type, instead of building a new
// one from its layout. The pool never resets, hides or detaches a widget; its user does.
#include "engine/gui/Widget.h"

#include <functional>
#include <map>
#include <vector>

namespace game::ui {

class CWidgetsPool {
public:
    using CTypeFunction = std::function<int(int key)>;

    explicit CWidgetsPool(CTypeFunction typeFunction);
    virtual ~CWidgetsPool();
    CWidgetsPool(const CWidgetsPool&) = delete;
    CWidgetsPool& operator=(const CWidgetsPool&) = delete;

    // A widget of the key's type: the one given back most recently, else a new one; null
    // without a type function or when none could be made.
    zj::gui::CWidgetPtr Acquire(int key);
    // Back onto its type's free list; a widget not handed out (or given back already) is ignored.
    void Release(const zj::gui::CWidgetPtr& widget);

protected:
    virtual zj::gui::CWidgetPtr CreateWidget(int key) = 0;

private:
    CTypeFunction m_typeFunction;
    std::map<int, std::vector<zj::gui::CWidgetPtr>> m_freeLists;
    std::map<zj::gui::CWidgetPtr, int> m_inUse;
};

// One type for every key, so all widgets share one free list.
class CSingleTypeWidgetsPool : public CWidgetsPool {
public:
    using CCreator = std::function<zj::gui::CWidgetPtr()>;

    explicit CSingleTypeWidgetsPool(CCreator creator);

protected:
    zj::gui::CWidgetPtr CreateWidget(int key) override;

private:
    CCreator m_creator;
};

// The caller's types; the creator is given the key itself, not its type.
class CMultiTypeWidgetsPool : public CWidgetsPool {
public:
    using CCreator = std::function<zj::gui::CWidgetPtr(int key)>;

    CMultiTypeWidgetsPool(CCreator creator, CTypeFunction typeFunction);

protected:
    zj::gui::CWidgetPtr CreateWidget(int key) override;

private:
    CCreator m_creator;
};

} // namespace game::ui
