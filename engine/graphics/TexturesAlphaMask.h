#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/res/AssetData.h"

namespace zj::res {

class CAlphamasksFactory;
class CXmlAlphamasks;

// Builds the alpha bindump of an "Alphamasks" asset when it is packed.
class CTexturesAlphaMask {
public:
    // For each image of masks in list order: the record of its cache file, else the mask
    // computed from frame 0 of its texture (loaded for the build and released again when
    // it was not loaded before). The records, sorted by id, become the bindump that
    // replaces the blocks of data as its one heap block. 0, or kErrorAssetNotFound when
    // an image could not be had or read (logged; the bindump does not know it).
    static zj::core::Result BuildInformationFile(const CAlphamasksFactory& factory, const CXmlAlphamasks& masks,
                                                 CAssetData* data);
};

} // namespace zj::res
