/*
 * Gives a block's bytes back through whichever allocator or file manager call its kind names, then
 * resets the block to empty.
 */
#include "engine/fs/DataBlock.h"

#include "engine/fs/FileManager.h"

#include <cstdlib>

namespace zj::fs {

core::Result CDataBlock::Release(CDataBlock* block)
{
    if (block == nullptr)
        return core::kErrorNull;
    // Kind 0 is refused only while data is set, so releasing an already emptied block returns
    // kResultOk again.
    if (block->data != nullptr) {
        switch (block->kind) {
        case kBlockNotOwned:
            return core::kErrorInvalidData;
        case kBlockHeapArray:
            delete[] block->data;
            break;
        case kBlockMappedFile:
            GetFileManager().UnmapFile(block);
            break;
        case kBlockCHeap:
            std::free(const_cast<uint8_t*>(block->data));
            break;
        case kBlockArchiveData:
            GetFileManager().UnmapArchiveData(block);
            break;
        default: // views and unknown kinds own nothing
            break;
        }
    }
    *block = CDataBlock();
    return core::kResultOk;
}

} // namespace zj::fs
