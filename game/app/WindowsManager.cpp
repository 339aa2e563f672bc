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
    const zj::gui::CWindowPtr root = application->GetRootWidget();
    if (!root || (root->GetFlags() & kRemovedFlag) != 0)
        return;
    if (const auto* gameRoot = dynamic_cast<const ui::CWindow*>(root.get()); gameRoot && gameRoot->IsClosing())
        return;
    // The root takes its own reference before the queue lets go of its one.
    const zj::gui::CWindowPtr window(m_queue.front().get());
    root->ShowModal(window);
    m_queue.pop_front();
}

} // namespace game
