#pragma once

// The highest level of a per-level list of the shop data.
#include "game/profile/ShopRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace game::profile {

// The first element of the highest level; null for an empty list.
template <class T, class Level>
const T* FindMaxLevel(const std::vector<T>& levels, Level levelOf)
{
    const T* best = nullptr;
    for (const T& entry : levels) {
        if (best == nullptr || levelOf(entry) > levelOf(*best))
            best = &entry;
    }
    return best;
}

inline const AnimalLevel* GetMaxUpgradeLevel(const std::vector<AnimalLevel>& levels)
{
    return FindMaxLevel(levels, [](const AnimalLevel& entry) { return entry.level; });
}

inline UpgradeLevel* GetMaxUpgradeLevel(const std::vector<std::unique_ptr<UpgradeLevel>>& levels)
{
    const std::unique_ptr<UpgradeLevel>* best =
        FindMaxLevel(levels, [](const std::unique_ptr<UpgradeLevel>& entry) { return entry ? entry->level : INT32_MIN; });
    return best != nullptr ? best->get() : nullptr;
}

} // namespace game::profile
