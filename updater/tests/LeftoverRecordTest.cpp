/*
 * Checks the record that remembers files of a folder by relative path, size and SHA-256. The
 * fixture gives each test a fresh folder with two files and a record path beside it. The tests
 * save and reload a record, feed it damaged text, and let DropUncheckedFiles clear the folder of
 * what the record does not vouch for. Entries are named with backslashes, while paths on disk use
 * slashes.
 */
#include "updater/LeftoverRecord.h"

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::os::test::CTestFolder;
using platform::os::test::ReadText;
using platform::os::test::WriteText;
using updater::CLeftoverRecord;
using updater::DropUncheckedFiles;

class LeftoverRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir(Folder().c_str(), 0700), 0);
        ASSERT_EQ(mkdir((Folder() + "/sub").c_str(), 0700), 0);
        WriteText(Folder() + "/a.txt", "alpha");
        // The explicit length keeps the zero byte inside the content; the literal alone would end
        // at the first "b".
        WriteText(Folder() + "/sub/b.bin", std::string("b\0b", 3));
    }

    std::string Folder() const { return m_root / "pkg"; }
    std::string RecordPath() const { return m_root / "pkg.files"; }

    CTestFolder m_root;
};

TEST_F(LeftoverRecordTest, SavedRecordReadsBackAndMatchesUnchangedFiles)
{
    CLeftoverRecord record;
    ASSERT_TRUE(record.AddFile(Folder(), "a.txt"));
    ASSERT_TRUE(record.AddFile(Folder(), "sub\\b.bin"));
    EXPECT_FALSE(record.AddFile(Folder(), "missing.txt"));
    // A folder is refused like a missing file, and neither leaves an entry: the loaded record
    // below has exactly two.
    EXPECT_FALSE(record.AddFile(Folder(), "sub"));
    ASSERT_TRUE(record.Save(RecordPath()));

    CLeftoverRecord loaded;
    ASSERT_TRUE(loaded.Load(RecordPath()));
    ASSERT_EQ(loaded.Files().size(), 2u);
    EXPECT_EQ(loaded.Files().at("a.txt").size, 5u);
    // The SHA-256 of "alpha".
    EXPECT_EQ(loaded.Files().at("a.txt").sha256, "8ed3f6ad685b959ead7022518e1af76cd816f8e8ec7ccdda1ed4018e8f2223f8");
    EXPECT_TRUE(loaded.Matches(Folder(), "a.txt"));
    EXPECT_TRUE(loaded.Matches(Folder(), "sub\\b.bin"));
    // The new text also has five bytes, so the size still agrees and only the digest can tell the
    // difference.
    WriteText(Folder() + "/a.txt", "alphA");
    EXPECT_FALSE(loaded.Matches(Folder(), "a.txt"));
    EXPECT_FALSE(loaded.Matches(Folder(), "other.txt"));
}

TEST_F(LeftoverRecordTest, DamagedRecordsLoadEmpty)
{
    // A digest of the right length, so that in the rows using it the size or the path is the only
    // thing wrong.
    const std::string digest(64, 'a');
    // The last text opens 100000 nested arrays, so loading must fail cleanly on extreme depth
    // instead of exhausting the stack.
    for (const std::string& text :
         {std::string("not json"), std::string("{\"files\": {}}"), std::string("[]"),
          "{\"files\": [{\"path\": \"a.txt\", \"size\": -1, \"sha256\": \"" + digest + "\"}]}",
          "{\"files\": [{\"path\": 7, \"size\": 5, \"sha256\": \"" + digest + "\"}]}",
          std::string("{\"files\": [{\"path\": \"a.txt\", \"size\": 5, \"sha256\": \"abc\"}]}"),
          std::string(100000, '[')}) {
        WriteText(RecordPath(), text);
        CLeftoverRecord record;
        EXPECT_FALSE(record.Load(RecordPath())) << text.substr(0, 80);
        EXPECT_TRUE(record.IsEmpty());
    }
    CLeftoverRecord missing;
    EXPECT_FALSE(missing.Load(m_root / "none.files"));
}

TEST_F(LeftoverRecordTest, DropUncheckedFilesKeepsOnlyRecordedUnchangedFiles)
{
    CLeftoverRecord record;
    ASSERT_TRUE(record.AddFile(Folder(), "a.txt"));
    ASSERT_TRUE(record.AddFile(Folder(), "sub\\b.bin"));
    ASSERT_TRUE(record.AddFile(Folder(), "a.txt")); // recorded twice: one entry
    // Changed after it was recorded, so the entry no longer matches and the file must go.
    WriteText(Folder() + "/sub/b.bin", "changed");
    WriteText(Folder() + "/extra.exe", "unchecked");
    // The target lies outside the folder: removing the link must not follow it and touch this
    // file.
    WriteText(m_root / "target", "target");
    ASSERT_EQ(symlink((m_root / "target").c_str(), (Folder() + "/link").c_str()), 0);
    // The byte 0x82 alone is not valid UTF-8. Unlike "sub", this folder is expected to go as a
    // whole, and the result names the folder but not the file in it.
    ASSERT_EQ(mkdir((Folder() + "/caf\x82").c_str(), 0700), 0);
    WriteText(Folder() + "/caf\x82/inside.txt", "inside");

    const std::vector<std::string> dropped = DropUncheckedFiles(Folder(), &record);
    EXPECT_EQ(dropped, (std::vector<std::string>{"caf\x82", "extra.exe", "link", "sub\\b.bin"}));
    EXPECT_EQ(ReadText(Folder() + "/a.txt"), "alpha");
    EXPECT_EQ(ReadText(m_root / "target"), "target");
    EXPECT_LT(platform::os::test::ModeOf(Folder() + "/caf\x82"), 0);
    EXPECT_LT(platform::os::test::ModeOf(Folder() + "/sub/b.bin"), 0);
    EXPECT_GE(platform::os::test::ModeOf(Folder() + "/sub"), 0); // folders stay
    // The entry of the changed file leaves the record together with the file, so record and folder
    // agree again.
    ASSERT_EQ(record.Files().size(), 1u);
    EXPECT_EQ(record.Files().count("a.txt"), 1u);
}

} // namespace
