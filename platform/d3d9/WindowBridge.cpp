/*
 * Keeps the process's one bridge pointer in an atomic, without owning it; null means none
 * registered.
 */
#include "platform/d3d9/WindowBridge.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<IWindowBridge*> g_bridge{nullptr};
} // namespace

void RegisterWindowBridge(IWindowBridge* bridge)
{
    g_bridge.store(bridge);
}

IWindowBridge* GetWindowBridge()
{
    return g_bridge.load();
}

} // namespace platform
