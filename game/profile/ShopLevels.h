#pragma once

// The highest and the lowest level of a per-level list of the shop data.
#include "game/profile/ShopRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace game::profile {

// The first element whose level wins over every earlier one by better(candidate, best);
// null for an empty list.
template <class T, class Level, class Better>
const T* FindExtremeLevel(const std::vector<T>& levels, Level levelOf, Better better)
{
    const T* best = nullptr;
    for (const T& entry : levels) {
        if (best == nullptr || better(levelOf(entry), levelOf(*best)))
            best = &entry;
    }
    return best;
}

// The first element of the highest level; null for an empty list.
template <class T, class Level>
const T* FindMaxLevel(const std::vector<T>& levels, Level levelOf)
{
    return FindExtremeLevel(levels, levelOf, [](int32_t a, int32_t b) { return a > b; });
}

// The first element of the lowest level; null for an empty list.
template <class T, class Level>
const T* FindMinLevel(const std::vector<T>& levels, Level levelOf)
{
    return FindExtremeLevel(levels, levelOf, [](int32_t a, int32_t b) { return a < b; });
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

inline const AnimalLevel* GetMinUpgradeLevel(const std::vector<AnimalLevel>& levels)
{
    return FindMinLevel(levels, [](const AnimalLevel& entry) { return entry.level; });
}

inline UpgradeLevel* GetMinUpgradeLevel(const std::vector<std::unique_ptr<UpgradeLevel>>& levels)
{
    const std::unique_ptr<UpgradeLevel>* best =
        FindMinLevel(levels, [](const std::unique_ptr<UpgradeLevel>& entry) { return entry ? entry->level : INT32_MAX; });
    return best != nullptr ? best->get() : nullptr;
}

} // namespace game::profile
