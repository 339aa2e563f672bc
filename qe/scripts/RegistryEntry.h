#pragma once

#include <utility>

namespace qe::scripts {

// Stores value under key in a registry's map, replacing an earlier entry, and returns
// that entry (an empty value when there was none); an empty value removes the key.
template <class Map, class Key, class Value>
Value ReplaceEntry(Map& map, const Key& key, Value value)
{
    const auto found = map.find(key);
    Value previous = found != map.end() ? std::move(found->second) : Value();
    if (value)
        map[key] = std::move(value);
    else if (found != map.end())
        map.erase(found);
    return previous;
}

} // namespace qe::scripts
