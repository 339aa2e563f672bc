/*
 * Gives back the package loads an owner has collected when its list is destroyed. Packages and
 * generations are parallel arrays, so each change must touch both at the same index.
 */
#include "engine/res/HeldPackages.h"

#include "engine/core/Log.h"
#include "engine/res/Package.h"
#include "engine/res/PackageHost.h"

namespace zj::res {

CHeldPackages::~CHeldPackages()
{
    const IPackageHost* host = GetPackageHost();
    for (size_t i = 0; i < m_packages.size(); ++i) {
        // The lock keeps the package alive until its Release returns; a package listed twice is
        // released once per load.
        const std::shared_ptr<CPackage> package = m_packages[i].lock();
        if (package == nullptr)
            continue;
        if (host != nullptr && m_generations[i] != host->GetLoadGeneration()) {
            zj::core::GetLog().Write("res", 2, "Package '%s' was released by the resource system already",
                                     package->GetId().GetText());
            continue;
        }
        package->Release(false, true);
    }
}

void CHeldPackages::DropDeadPackages()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_packages.size(); ++i) {
        if (m_packages[i].expired())
            continue;
        // kept never passes i, so entries move forward in place and keep their order.
        m_packages[kept] = m_packages[i];
        m_generations[kept] = m_generations[i];
        ++kept;
    }
    m_packages.resize(kept);
    m_generations.resize(kept);
}

} // namespace zj::res
