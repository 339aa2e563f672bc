/*
 * Keeps one process-wide loader pointer in an atomic, so it can be set and read without a lock.
 */
#include "platform/d3d9/ShaderProgram.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<IShaderProgramLoader*> g_loader{nullptr};
} // namespace

void RegisterShaderProgramLoader(IShaderProgramLoader* loader)
{
    g_loader.store(loader);
}

IShaderProgramLoader* GetShaderProgramLoader()
{
    return g_loader.load();
}

} // namespace platform
