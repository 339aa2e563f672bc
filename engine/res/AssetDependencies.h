#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/res/KeyStringValue.h"

#include <vector>

namespace zj::res {

// The asset ids an object needs, in the order it names them (duplicates kept).
using CAssetIdList = std::vector<CAssetKey>;

// An object that can name the assets it needs: images, clips, fonts, particle systems,
// widgets, scene objects, and the factories for their loaded assets.
class IAssetDependencies {
public:
    virtual ~IAssetDependencies() = default;

    // Appends the ids of the assets needed by the asset id (or by the object itself for an
    // empty id) to list; 0, or an error code.
    virtual zj::core::Result GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id) = 0;
};

} // namespace zj::res
