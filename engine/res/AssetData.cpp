/*
 * Releases each block that holds data, whatever blockCount says, then zeroes the count.
 */
#include "engine/res/AssetData.h"

namespace zj::res {

void CAssetData::ReleaseBlocks()
{
    for (zj::fs::CDataBlock& block : blocks) {
        if (block.data != nullptr)
            zj::fs::CDataBlock::Release(&block);
    }
    blockCount = 0;
}

} // namespace zj::res
