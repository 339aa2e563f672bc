#pragma once

#include "engine/fs/DataBlock.h"

#include <cstdint>

namespace zj::res {

// The data of one asset handed to its factory with the description: up to two blocks,
// the contents of the files the description names. Blocks of a binary package are views
// into its data (never freed on their own); blocks of a collection are file mappings.
struct CAssetData {
    static constexpr uint32_t kMaxBlocks = 2;

    uint32_t blockCount = 0;
    zj::fs::CDataBlock blocks[kMaxBlocks];

    // Releases every block by its kind; the count becomes 0.
    void ReleaseBlocks();
};

} // namespace zj::res
