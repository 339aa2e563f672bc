/*
 * Carves allocations out of a linked chain of malloc blocks, first fit, and frees them only all
 * together.
 */
#include "engine/core/BlockChain.h"

#include <cstdlib>
#include <new>

namespace zj::core {

void* AllocateFromBlockChain(CMemoryBlock** chain, uint32_t blockSize, uint32_t size)
{
    if (size > BlockChainUsableSize(blockSize))
        return nullptr;
    CMemoryBlock** link = chain;
    // Ends on the null link itself when no block fits, so a new block is appended even to an empty
    // chain.
    for (; *link != nullptr; link = &(*link)->next) {
        if ((*link)->freeBytes >= size)
            break;
    }
    if (*link == nullptr) {
        void* memory = std::malloc(blockSize);
        if (memory == nullptr)
            return nullptr;
        *link = new (memory) CMemoryBlock{nullptr, BlockChainUsableSize(blockSize)};
    }
    CMemoryBlock* block = *link;
    // The free bytes are the block's tail, so a chain needs the same blockSize in each call: 1024
    // with 100 free gives offset 924.
    auto* address = reinterpret_cast<unsigned char*>(block) + (blockSize - block->freeBytes);
    block->freeBytes -= size;
    return address;
}

void FreeBlockChain(CMemoryBlock** chain)
{
    while (*chain != nullptr) {
        // Read first, as the link lies in the freed memory.
        CMemoryBlock* next = (*chain)->next;
        std::free(*chain);
        *chain = next;
    }
}

} // namespace zj::core
