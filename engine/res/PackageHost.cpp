/*
 * Stores one host pointer that it does not own: setting another overwrites it and deletes nothing.
 */
#include "engine/res/PackageHost.h"

namespace zj::res {

namespace {

IPackageHost*& Host()
{
    static IPackageHost* host = nullptr;
    return host;
}

} // namespace

void SetPackageHost(IPackageHost* host)
{
    Host() = host;
}

IPackageHost* GetPackageHost()
{
    return Host();
}

} // namespace zj::res
