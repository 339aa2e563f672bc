#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zj::res {

class CPackage;

// The packages one owner has loaded, held weakly (the resource manager owns them): every
// package loaded into the list counts one load, and destroying the list gives each load
// back, incrementally, for the packages that still exist. Each load carries the package
// host's load generation it was made in; one made before the host dropped every load is
// no longer this list's to give back.
class CHeldPackages {
public:
    CHeldPackages() = default;
    ~CHeldPackages();
    CHeldPackages(const CHeldPackages&) = delete;
    CHeldPackages& operator=(const CHeldPackages&) = delete;

    void Add(const std::shared_ptr<CPackage>& package, uint32_t generation)
    {
        m_packages.push_back(package);
        m_generations.push_back(generation);
    }
    const std::vector<std::weak_ptr<CPackage>>& GetPackages() const { return m_packages; }
    // Forgets the entries of packages that no longer exist.
    void DropDeadPackages();

private:
    std::vector<std::weak_ptr<CPackage>> m_packages;
    std::vector<uint32_t> m_generations; // one per package
};

// A holder list as the resource manager hands it around.
using CHolderList = std::shared_ptr<CHeldPackages>;

} // namespace zj::res
