#include "engine/res/HeldPackages.h"

#include "engine/res/Package.h"

namespace zj::res {

CHeldPackages::~CHeldPackages()
{
    for (const std::weak_ptr<CPackage>& held : m_packages) {
        if (const std::shared_ptr<CPackage> package = held.lock())
            package->Release(false, true);
    }
}

} // namespace zj::res
