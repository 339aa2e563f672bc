/*
 * Keeps one unowned pointer to the installed registry; the setter replaces it without deleting
 * anything.
 */
#include "engine/fs/PackageRegistry.h"

namespace zj::fs {

namespace {

IPackageRegistry* g_registry = nullptr;

} // namespace

void SetPackageRegistry(IPackageRegistry* registry)
{
    g_registry = registry;
}

IPackageRegistry* GetPackageRegistry()
{
    return g_registry;
}

} // namespace zj::fs
