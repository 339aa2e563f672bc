#pragma once

#include <cstdint>

namespace zj::core {

// Header of one heap block of a block chain; the block's remaining bytes are handed out.
struct CMemoryBlock {
    CMemoryBlock* next;
    uint32_t freeBytes;
};

// Bytes of a block of blockSize that requests can use.
constexpr uint32_t BlockChainUsableSize(uint32_t blockSize)
{
    return blockSize > sizeof(CMemoryBlock) ? blockSize - static_cast<uint32_t>(sizeof(CMemoryBlock)) : 0;
}

// A first-fit bump allocator over a chain of blocks of blockSize bytes that never gives
// memory back: the first block (from *chain) with size free bytes serves the request,
// upward from its header and byte-aligned (callers round up to their alignment); when
// none has room a new block is appended at the end. Null for a request larger than
// BlockChainUsableSize (blockSize) or when the heap is exhausted.
void* AllocateFromBlockChain(CMemoryBlock** chain, uint32_t blockSize, uint32_t size);

// Frees every block of the chain and empties it (for owners that do end).
void FreeBlockChain(CMemoryBlock** chain);

} // namespace zj::core
