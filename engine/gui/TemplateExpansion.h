#pragma once

// The bounds on what one load makes from templates. Widgets load template nodes as their
// own (a button's label, a combo box's parts, an edit field's scroll bars), and a
// template may hold widgets that name templates again: a template being loaded is not
// entered again, templates nest at most kMaxDepth deep, and at most kMaxWidgets widgets
// are made from them. Past a bound the load fails, the template is named in the log, and
// every layout load of it makes nothing.
#include "engine/core/SettingsGroup.h"

#include <cstddef>

namespace zj::gui {

class CTemplateExpansion {
public:
    static constexpr size_t kMaxDepth = 16;
    static constexpr size_t kMaxWidgets = 10000;

    // Opens a load unless one is open already, in which case it is part of that one.
    CTemplateExpansion();
    ~CTemplateExpansion();
    CTemplateExpansion(const CTemplateExpansion&) = delete;
    CTemplateExpansion& operator=(const CTemplateExpansion&) = delete;

    // A bound was passed in the load this belongs to.
    static bool Failed();

    // One node loaded by a layout box, for as long as the box loads it. A node that is
    // not a child of the node loading it and lies inside templates enters its template.
    class CNode {
    public:
        CNode(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates);
        ~CNode();
        CNode(const CNode&) = delete;
        CNode& operator=(const CNode&) = delete;

        // False once the load has failed: the node makes nothing.
        bool Allowed() const;

    private:
        bool m_entered = false;
    };

    // Counts a widget made while a template is being loaded; false past the bound.
    static bool CountWidget();

private:
    bool m_opened;
};

} // namespace zj::gui
