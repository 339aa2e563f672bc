/*
 * Stops a layout load whose templates contain themselves, nest too deeply or make too many
 * widgets. CTemplateExpansion spans a load and CNode one node being loaded, both working on a
 * state kept per thread, while CountWidget adds up widgets made inside templates. The first
 * failure is logged and stays set until the next outermost load, so Allowed answers false for
 * everything in between.
 */
#include "engine/gui/TemplateExpansion.h"

#include "engine/core/Log.h"
#include "engine/res/KeyStringValue.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zj::gui {

using zj::core::CSettingsGroup;

namespace {

struct CExpansionState {
    int loads = 0;
    bool failed = false;
    size_t widgets = 0;
    std::vector<const CSettingsGroup*> nodes;     // being loaded, outermost first
    std::vector<const CSettingsGroup*> templates; // entered, outermost first
};

thread_local CExpansionState g_state;

// The child of templates that node lies in, or null.
const CSettingsGroup* TemplateOf(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    const CSettingsGroup* at = &node;
    while (at != nullptr && at->GetParent() != &templates)
        at = at->GetParent();
    return at;
}

void Fail(const CSettingsGroup& at, const char* reason)
{
    if (g_state.failed)
        return;
    g_state.failed = true;
    const std::string name(zj::res::KeyText(at.GetName()));
    const std::string& id = at.GetAttribute(zj::res::MakeKey("id"));
    zj::core::GetLog().Write("gui", 3, "The layout is not loaded: template %s '%s' %s", name.c_str(), id.c_str(),
        reason);
}

} // namespace

// Only the outermost load resets the failure and the count, so nested loads share one limit.
CTemplateExpansion::CTemplateExpansion() : m_opened(g_state.loads == 0 && g_state.nodes.empty())
{
    ++g_state.loads;
    if (m_opened) {
        g_state.failed = false;
        g_state.widgets = 0;
    }
}

CTemplateExpansion::~CTemplateExpansion()
{
    --g_state.loads;
}

bool CTemplateExpansion::Failed() { return g_state.failed; }

CTemplateExpansion::CNode::CNode(const CSettingsGroup& node, const CSettingsGroup& templates)
{
    // A direct child of the node being loaded belongs to what is already entered. Without this
    // test, the inner elements of a template would count as the template loading itself.
    const bool child = !g_state.nodes.empty() && node.GetParent() == g_state.nodes.back();
    // Pushed before any return, because the destructor pops it unconditionally.
    g_state.nodes.push_back(&node);
    if (g_state.failed || child)
        return;
    const CSettingsGroup* entered = TemplateOf(node, templates);
    if (entered == nullptr)
        return;
    if (std::find(g_state.templates.begin(), g_state.templates.end(), entered) != g_state.templates.end()) {
        Fail(*entered, "is loaded within itself");
        return;
    }
    if (g_state.templates.size() >= kMaxDepth) {
        Fail(*entered, "nests templates more than 16 deep");
        return;
    }
    g_state.templates.push_back(entered);
    m_entered = true;
    CountWidget(); // the widget loading the template is made from it
}

CTemplateExpansion::CNode::~CNode()
{
    g_state.nodes.pop_back();
    if (m_entered)
        g_state.templates.pop_back();
}

bool CTemplateExpansion::CNode::Allowed() const { return !g_state.failed; }

bool CTemplateExpansion::CountWidget()
{
    // Widgets written directly in a layout, outside templates, are not counted.
    if (g_state.templates.empty())
        return !g_state.failed;
    if (++g_state.widgets > kMaxWidgets)
        Fail(*g_state.templates.back(), "makes more than 10000 widgets");
    return !g_state.failed;
}

} // namespace zj::gui
