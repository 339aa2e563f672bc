#pragma once

#include "engine/core/KeyString.h"
#include "engine/res/ResourceManager.h"

namespace zj::res {

// The on-demand lookup of the factories that keep their assets in a map by id: the
// stored entry, else the asset is loaded through the resource manager and the map
// searched again. Null for an empty id or when the asset cannot be loaded.
template <class Map>
const typename Map::mapped_type* FindOrLoadResource(const Map& map, const zj::core::CKeyString& id)
{
    if (id.GetLength() == 0)
        return nullptr;
    auto found = map.find(id);
    if (found == map.end()) {
        if (CResourceManager* manager = GetResourceManager())
            manager->LoadAsset(id);
        found = map.find(id);
    }
    return found != map.end() ? &found->second : nullptr;
}

} // namespace zj::res
