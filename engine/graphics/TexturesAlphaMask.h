#pragma once

#include "engine/core/KeyString.h"
#include "engine/core/ResultCodes.h"
#include "engine/fs/Path.h"
#include "engine/res/AssetData.h"

#include <string>

namespace zj::res {

class CAlphamasksFactory;
class CXmlAlphamasks;
struct CAlphaMaskRecord;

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

    enum class ECacheFile { kMissing, kDamaged, kTaken };
    // The record of an image's cache file (one record and its runs) for the image id,
    // whatever id the file holds. Its sizes are checked against the file before anything
    // is read for them; kDamaged says why in *fault.
    static ECacheFile ReadCacheFile(const zj::fs::CPath& path, const zj::core::CKeyString& id,
                                    CAlphaMaskRecord* record, std::string* fault);
};

} // namespace zj::res
