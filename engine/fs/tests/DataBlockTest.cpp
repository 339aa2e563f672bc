/*
 * Runs CDataBlock::Release on blocks of different kinds and compares each block before and after.
 * Make takes the bytes from a source that suits the kind, and the parameterised test then checks
 * the result, the fields and, for a mapped file, the file manager's mapping pool. Plain tests
 * cover a null block and blocks without data.
 */
#include "engine/fs/DataBlock.h"
#include "engine/fs/FileManager.h"
#include "engine/fs/tests/FsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace zj::fs {
namespace {

// Where a case's bytes come from, so that a wrong free shows under the sanitizers.
enum class Source { HeapArray, MappedFile, Borrowed, CHeap };

// Kind and source are separate, so that a kind which must not free its bytes can be paired with
// static memory.
struct ReleaseCase {
    const char* name;
    uint32_t kind;
    Source source;
    core::Result result;
    // False when Release has to leave all three fields as they were.
    bool zeroed;
};

// Static storage, so any attempt to free it is an error in itself.
uint8_t g_borrowed[16];

class DataBlockRelease : public test::CFolderTest, public ::testing::WithParamInterface<ReleaseCase> {
protected:
    CDataBlock Make(const ReleaseCase& c)
    {
        CDataBlock block;
        switch (c.source) {
        case Source::HeapArray:
            block.data = new uint8_t[16]();
            break;
        case Source::MappedFile: {
            const std::string path = PathOf("mapped.bin");
            test::WriteText(path, "0123456789abcdef");
            EXPECT_TRUE(GetFileManager().MapFile(test::Wide(path), &block));
            break;
        }
        case Source::Borrowed:
            block.data = g_borrowed;
            break;
        case Source::CHeap:
            block.data = static_cast<uint8_t*>(std::calloc(16, 1));
            break;
        }
        // The mapped file holds 16 characters, so this size is right for every source. Setting the
        // kind afterwards replaces whatever MapFile stored with the kind under test.
        block.size = 16;
        block.kind = c.kind;
        return block;
    }
};

TEST_P(DataBlockRelease, FreesByKindAndZeroes)
{
    const ReleaseCase& c = GetParam();
    CDataBlock block = Make(c);
    // A copy of the fields, not of the bytes; after the release its pointer is compared but not
    // read.
    const CDataBlock before = block;
    EXPECT_EQ(CDataBlock::Release(&block), c.result);
    if (c.zeroed) {
        EXPECT_EQ(block.data, nullptr);
        EXPECT_EQ(block.size, 0u);
        EXPECT_EQ(block.kind, 0u);
    } else {
        EXPECT_EQ(block.data, before.data);
        EXPECT_EQ(block.size, before.size);
        EXPECT_EQ(block.kind, before.kind);
    }
    if (c.source == Source::MappedFile) {
        // Zeroed fields alone would not show that the mapping ended; a used count of 0 shows that
        // its pool record was given back.
        EXPECT_EQ(GetFileManager().GetMappingPool().GetUsedCount(), 0u);
    }
}

// MappingView, ArchiveData and the unknown kind 9 point at static memory and still expect success,
// so Release has to zero them without freeing.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DataBlockRelease,
    ::testing::Values(ReleaseCase{"NotOwned", kBlockNotOwned, Source::Borrowed, core::kErrorInvalidData, false},
                      ReleaseCase{"HeapArray", kBlockHeapArray, Source::HeapArray, core::kResultOk, true},
                      ReleaseCase{"MappedFile", kBlockMappedFile, Source::MappedFile, core::kResultOk, true},
                      ReleaseCase{"MappingView", kBlockMappingView, Source::Borrowed, core::kResultOk, true},
                      ReleaseCase{"CHeap", kBlockCHeap, Source::CHeap, core::kResultOk, true},
                      ReleaseCase{"ArchiveData", kBlockArchiveData, Source::Borrowed, core::kResultOk, true},
                      ReleaseCase{"UnknownKind", 9, Source::Borrowed, core::kResultOk, true}),
    [](const ::testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.name); });

TEST(DataBlock, NullBlockIsRefused)
{
    EXPECT_EQ(CDataBlock::Release(nullptr), core::kErrorNull);
}

TEST(DataBlock, ABlockWithoutDataIsZeroedWhateverItsKind)
{
    for (uint32_t kind : {0u, 1u, 2u, 4u}) {
        // The size of 12 without data is there to show that size is cleared although there is
        // nothing to free.
        CDataBlock block{nullptr, 12, kind};
        EXPECT_EQ(CDataBlock::Release(&block), core::kResultOk);
        EXPECT_EQ(block.size, 0u);
        EXPECT_EQ(block.kind, 0u);
    }
}

} // namespace
} // namespace zj::fs
