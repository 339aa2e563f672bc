/*
 * Keeps one process-wide host pointer, null until set and not owned.
 */
#include "engine/gui/GuiHost.h"

namespace zj::gui {

namespace {

IGuiHost* g_host = nullptr;

} // namespace

void SetGuiHost(IGuiHost* host)
{
    g_host = host;
}

IGuiHost* GetGuiHost()
{
    return g_host;
}

} // namespace zj::gui
