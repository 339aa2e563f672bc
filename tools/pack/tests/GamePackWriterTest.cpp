/*
 * Checks the packs CGamePackWriter produces by reading them back with the engine's own pack code.
 * Files are added singly or as a folder, then written to memory or to disk; Entries verifies the
 * result and lists names and sizes in stored order for comparison. Names are folded to lower case
 * with forward slashes, and both the sort order and the collision check work on the folded form.
 */
#include "tools/pack/GamePackWriter.h"

#include "engine/core/TextConversion.h"
#include "engine/fs/GamePack.h"
#include "engine/fs/GamePackFormat.h"
#include "engine/fs/tests/FsTestSupport.h"
#include "tools/pack/tests/PackTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zj::tools {
namespace {

using Names = std::vector<std::string>;
using test::Bytes;
using test::BytesOf;

// The names and sizes of a written pack, in stored order, checked as a reader checks them.
std::vector<std::pair<std::string, uint32_t>> Entries(const Bytes& pack)
{
    // EXPECT is needed here, since the ASSERT macros return without a value and do not compile in
    // a function that returns one.
    EXPECT_EQ(fs::FindGamePackFaults(pack.data(), pack.size()), std::vector<std::string>{});
    std::vector<std::pair<std::string, uint32_t>> entries;
    const uint32_t count = fs::GamePackHeader::Decode(pack.data()).entryCount;
    for (uint32_t i = 0; i < count; ++i) {
        // Entries of fixed size follow the header directly, so entry i starts kSize * i bytes
        // behind it.
        const fs::GamePackEntry entry(pack.data() + fs::GamePackHeader::kSize + fs::GamePackEntry::kSize * i);
        const core::CKeyString& name = entry.GetName();
        entries.emplace_back(core::WideToUtf8(std::u16string_view(name.GetWideText(), name.GetLength())),
                             entry.GetSize());
    }
    return entries;
}

Bytes Written(const CGamePackWriter& writer)
{
    Bytes pack;
    std::string error;
    EXPECT_TRUE(writer.Write(&pack, &error)) << error;
    return pack;
}

TEST(GamePackWriter, StoresFoldedSlashedNamesInKeyStringOrder)
{
    CGamePackWriter writer;
    std::string error;
    // The files are added out of order, so the order read back is the writer's work. Names compare
    // by unsigned 16-bit units: U+00E9 is 233 and sorts after p, which is 112.
    ASSERT_TRUE(writer.AddFile(u"Packages\\Main.PKG", BytesOf("main"), &error)) << error;
    ASSERT_TRUE(writer.AddFile(u"b", BytesOf(""), &error)) << error;
    ASSERT_TRUE(writer.AddFile(u"\u00e9t\u00e9", BytesOf("summer"), &error)) << error;
    ASSERT_TRUE(writer.AddFile(u"a/b", BytesOf("ab"), &error)) << error;
    ASSERT_TRUE(writer.AddFile(u"a", BytesOf("a"), &error)) << error;
    const Bytes pack = Written(writer);
    using Entry = std::pair<std::string, uint32_t>;
    EXPECT_EQ(Entries(pack), (std::vector<Entry>{{"a", 1}, {"a/b", 2}, {"b", 0}, {"packages/main.pkg", 4},
                                                 {"\xc3\xa9t\xc3\xa9", 6}}))
        << "a prefix first, then unsigned units";
    EXPECT_EQ(fs::GamePackHeader::Decode(pack.data()).packSize, pack.size());
}

TEST(GamePackWriter, RefusesEmptyLongAndCollidingNames)
{
    CGamePackWriter writer;
    std::string error;
    EXPECT_FALSE(writer.AddFile(u"", BytesOf("x"), &error));
    // A name of 111 units is still accepted, one of 112 is not. Refused names leave no trace: of
    // the five calls, only this one and dir/File.txt count at the end.
    EXPECT_TRUE(writer.AddFile(std::u16string(111, u'n'), BytesOf("x"), &error)) << error;
    EXPECT_FALSE(writer.AddFile(std::u16string(112, u'm'), BytesOf("x"), &error));
    EXPECT_NE(error.find("112 units"), std::string::npos) << error;
    ASSERT_TRUE(writer.AddFile(u"dir/File.txt", BytesOf("x"), &error));
    // Folding turns this into dir/file.txt, which is already taken, though the data differs.
    EXPECT_FALSE(writer.AddFile(u"DIR\\file.TXT", BytesOf("y"), &error));
    EXPECT_NE(error.find("collides"), std::string::npos) << error;
    EXPECT_EQ(writer.GetFileCount(), 2u);
}

class GamePackWriterFolderTest : public fs::test::CFolderTest {};

TEST_F(GamePackWriterFolderTest, PacksEveryVisibleFileBelowAFolderAndOpensInAPack)
{
    const std::string root = PathOf("content");
    // Stored names start below root, so "content" is no part of them. The dot file and the dot
    // folder with what it holds must be left out.
    std::filesystem::create_directories(root + "/Sub/deeper");
    std::filesystem::create_directories(root + "/.hidden");
    fs::test::WriteText(root + "/top.txt", "top");
    fs::test::WriteText(root + "/Sub/Mixed.Case", "mixed");
    fs::test::WriteText(root + "/Sub/deeper/empty", "");
    fs::test::WriteText(root + "/.dotfile", "hidden");
    fs::test::WriteText(root + "/.hidden/inside", "hidden");
    CGamePackWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddFolder(root, &error)) << error;
    const std::string output = PathOf("out.pack");
    ASSERT_TRUE(writer.WriteFile(output, &error)) << error;

    using Entry = std::pair<std::string, uint32_t>;
    EXPECT_EQ(Entries(BytesOf(fs::test::ReadText(output))),
              (std::vector<Entry>{{"sub/deeper/empty", 0}, {"sub/mixed.case", 5}, {"top.txt", 3}}));
    fs::CGamePack pack;
    ASSERT_TRUE(pack.Open(fs::test::Wide(output), true));
    fs::CDataBlock block;
    // The lookup name is folded as well, so upper case finds sub/mixed.case.
    ASSERT_TRUE(pack.MapFile(fs::CGamePackName(u"SUB/MIXED.CASE"), &block));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data), block.size), "mixed");
    // No temporary file may stay beside the finished pack.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(GamePackWriterFolderTest, AFailedWriteLeavesNoFile)
{
    CGamePackWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddFile(u"x", BytesOf("x"), &error));
    EXPECT_FALSE(writer.WriteFile(PathOf("missing/out.pack"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(PathOf("missing")));
    EXPECT_FALSE(writer.AddFolder(PathOf("absent"), &error));

    fs::test::WriteText(PathOf("old.pack"), "old contents");
    // The writer still holds x after the failed write and the failed AddFolder, so this pack has
    // that one entry and nothing of the old text.
    ASSERT_TRUE(writer.WriteFile(PathOf("old.pack"), &error)) << error;
    EXPECT_EQ(Entries(BytesOf(fs::test::ReadText(PathOf("old.pack")))).size(), 1u) << "replaced whole";
}

} // namespace
} // namespace zj::tools
