/*
 * Checks an allocator that carves byte ranges out of a linked chain of fixed-size blocks. The
 * tests call it on the fixture's chain head and compare the returned addresses with the block they
 * should come from, which pins down the layout: a header first, then bytes handed out upward, with
 * new blocks linked at the end.
 */
#include "engine/core/BlockChain.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using zj::core::AllocateFromBlockChain;
using zj::core::CMemoryBlock;

constexpr uint32_t kBlockSize = 256;
// The counts in the tests below, such as 40 left after 200, hold for a header of 16 bytes: 256 -
// 16 = 240.
constexpr uint32_t kHeader = sizeof(CMemoryBlock);

class BlockChain : public ::testing::Test {
protected:
    // Frees whatever the test built, so a test must leave m_chain intact and needs no cleanup of
    // its own.
    void TearDown() override { zj::core::FreeBlockChain(&m_chain); }

    void* Allocate(uint32_t size) { return AllocateFromBlockChain(&m_chain, kBlockSize, size); }

    size_t BlockCount() const
    {
        size_t count = 0;
        for (const CMemoryBlock* block = m_chain; block != nullptr; block = block->next)
            ++count;
        return count;
    }

    const CMemoryBlock* Block(size_t index) const
    {
        const CMemoryBlock* block = m_chain;
        while (index-- > 0)
            block = block->next;
        return block;
    }

    static const unsigned char* Start(const CMemoryBlock* block) { return reinterpret_cast<const unsigned char*>(block); }

    CMemoryBlock* m_chain = nullptr;
};

TEST_F(BlockChain, ServesExactlyTheUsableSizeAndNoMore)
{
    // One byte too many is refused without making a block, so the chain head stays null.
    EXPECT_EQ(Allocate(kBlockSize - kHeader + 1), nullptr);
    EXPECT_EQ(m_chain, nullptr);
    auto* whole = static_cast<unsigned char*>(Allocate(kBlockSize - kHeader));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole, Start(m_chain) + kHeader);
    std::memset(whole, 0xAB, kBlockSize - kHeader); // the whole block is ours: AddressSanitizer checks
    EXPECT_EQ(m_chain->freeBytes, 0u);
}

TEST_F(BlockChain, HandsOutUpwardByteAligned)
{
    auto* first = static_cast<unsigned char*>(Allocate(3));
    auto* second = static_cast<unsigned char*>(Allocate(5));
    EXPECT_EQ(first, Start(m_chain) + kHeader);
    EXPECT_EQ(second, first + 3);
    EXPECT_EQ(m_chain->freeBytes, kBlockSize - kHeader - 8);
}

TEST_F(BlockChain, FirstFitFromEarlierBlocksAndNewBlocksAtTheEnd)
{
    void* a = Allocate(200); // block 0 keeps 40
    void* b = Allocate(100); // block 0 is too full: block 1 keeps 140
    ASSERT_EQ(BlockCount(), 2u);
    EXPECT_EQ(a, Start(Block(0)) + kHeader);
    EXPECT_EQ(b, Start(Block(1)) + kHeader);

    void* c = Allocate(30); // fits back in block 0
    EXPECT_EQ(c, Start(Block(0)) + kHeader + 200);
    EXPECT_EQ(BlockCount(), 2u);

    const CMemoryBlock* firstBlock = Block(0);
    const CMemoryBlock* secondBlock = Block(1);
    // After c, block 0 has 10 bytes left and block 1 has 140.
    void* d = Allocate(150); // neither has room: a third block after the second
    ASSERT_EQ(BlockCount(), 3u);
    EXPECT_EQ(Block(0), firstBlock);
    EXPECT_EQ(Block(1), secondBlock);
    EXPECT_EQ(d, Start(Block(2)) + kHeader);
}

TEST_F(BlockChain, BlockSmallerThanItsHeaderServesNothing)
{
    EXPECT_EQ(AllocateFromBlockChain(&m_chain, kHeader, 1), nullptr);
    // 4 is smaller than the header itself; subtracting the header in unsigned arithmetic would
    // wrap to a huge size, and the request must still be refused.
    EXPECT_EQ(AllocateFromBlockChain(&m_chain, 4, 1), nullptr);
    EXPECT_EQ(m_chain, nullptr);
}

} // namespace
