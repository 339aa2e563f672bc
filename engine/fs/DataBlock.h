#pragma once

#include "engine/core/ResultCodes.h"

#include <cstdint>

namespace zj::fs {

// Who owns a data block's bytes, which decides how CDataBlock::Release frees them.
enum DataBlockKind : uint32_t {
    kBlockNotOwned = 0,    // somebody else's bytes; Release refuses them
    kBlockHeapArray = 1,   // new uint8_t[]
    kBlockMappedFile = 2,  // CFileManager::MapFile
    kBlockMappingView = 3, // a view into a mapping owned elsewhere; never freed on its own
    kBlockCHeap = 4,       // malloc
    kBlockArchiveData = 5, // CFileManager::MapFromArchive
};

// The bytes of a file or resource, their size and their ownership kind.
struct CDataBlock {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t kind = kBlockNotOwned;

    // Frees the bytes by kind and zeroes the block. kErrorNull for a null block;
    // kErrorInvalidData for data of kind 0, which is left as it is.
    static core::Result Release(CDataBlock* block);
};

} // namespace zj::fs
