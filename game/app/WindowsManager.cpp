#include "game/app/WindowsManager.h"

#include "engine/app/Application.h"
#include "game/ui/Window.h"

namespace game {

namespace {
constexpr uint32_t kRemovedFlag = 8;
}

CWindowsManager::CWindowsManager() = default;
CWindowsManager::~CWindowsManager() = default;

void CWindowsManager::EnqueueWindow(ui::CWindow* window)
{
    if (window)
        m_queue.emplace_back(window);
}

void CWindowsManager::Update()
{
    zj::core::CApplication* application = zj::core::GetApplication();
    if (m_queue.empty() || !application)
        return;
    // Over the topmost window, not the root: a dialog already open stays and is covered,
    // so a popup it caused returns to it when it closes.
    const zj::gui::CWindowPtr top = application->GetTopmostWindow();
    if (!top || (top->GetFlags() & kRemovedFlag) != 0)
        return;
    if (const auto* gameTop = dynamic_cast<const ui::CWindow*>(top.get()); gameTop && gameTop->IsClosing())
        return;
    // The top window takes its own reference before the queue lets go of its one.
    const zj::gui::CWindowPtr window(m_queue.front().get());
    top->ShowModal(window);
    m_queue.pop_front();
}

} // namespace game
