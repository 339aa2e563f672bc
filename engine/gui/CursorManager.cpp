#include "engine/gui/CursorManager.h"

#include "engine/gui/GuiHost.h"
#include "platform/window/WinUserTypes.h"

#include <memory>

namespace zj::gui {

namespace {

std::unique_ptr<CCursorManager>& Singleton()
{
    static std::unique_ptr<CCursorManager> manager;
    return manager;
}

} // namespace

CCursorManager& CCursorManager::Instance()
{
    if (!Singleton())
        Singleton().reset(new CCursorManager());
    return *Singleton();
}

void CCursorManager::Destroy()
{
    Singleton().reset();
}

void CCursorManager::ApplyCursor()
{
    if (IGuiHost* host = GetGuiHost())
        host->SetCursorShape(m_cursorId, CCursorName(), true);
}

void CCursorManager::Render(zj::graphics::CRenderer& /*renderer*/)
{
}

} // namespace zj::gui
