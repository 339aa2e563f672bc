/*
 * Tests how CFileAccessList chooses proxies for mapping and listing, and how the proxy table and
 * the default list are built. The fixture lays out two real folders that both hold both.pack, with
 * different texts, so the mapped text tells which proxy answered. Cases select by list order, by
 * the path's location kind or by an explicit index, and compare listings in full, order and
 * duplicates included. Some use the process-wide default list, which TearDown destroys so that no
 * case inherits it.
 */
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/fs/tests/FsTestSupport.h"

#include "engine/core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zj::fs {
namespace {

// A "shared" and a "working" folder; the working one is the current folder, and the
// list holds the shared-folder proxy, then the working-folder proxy.
class FileAccessListTest : public test::CFolderTest {
protected:
    void SetUp() override
    {
        m_shared = PathOf("shared");
        m_working = PathOf("working");
        test::MakeFolder(m_shared);
        test::MakeFolder(m_working);
        test::WriteText(m_shared + "/both.pack", "from shared");
        test::WriteText(m_working + "/both.pack", "from working");
        test::WriteText(m_shared + "/shared-only.pack", "s");
        test::WriteText(m_working + "/working-only.pack", "w");
        test::WriteText(m_working + "/other.txt", "o");
        // A folder whose own name matches "*.pack": a listing has to leave it out and yet, when
        // recursive, find the file inside it.
        test::MakeFolder(m_working + "/folder.pack");
        test::WriteText(m_working + "/folder.pack/inner.pack", "i");
        // The working proxy's base is "./", so it follows the current folder; without this call
        // its files would not be found.
        ASSERT_TRUE(GetFileManager().SetCurrentFolder(test::Wide(m_working)));
        // The order matters to the cases below: position 0 is the shared folder and position 1 the
        // working one.
        m_list.Add(std::make_shared<CFapCommonAppDataDir>(test::Wide(m_shared)));
        m_list.Add(std::make_shared<CFapWorkingDir>());
    }
    void TearDown() override
    {
        // Runs before the base class cleans up, so the process-wide list does not carry over into
        // the next case.
        DestroyDefaultFileAccessList();
        CFolderTest::TearDown();
    }

    // The mapped text, or "<none>".
    std::string Map(const CPath& path, int32_t index = -1)
    {
        CDataBlock block;
        // The default index of -1 lies outside the list, which means that the whole list is
        // searched.
        if (!m_list.MapFile(path, &block, index))
            return "<none>";
        // The text is copied before the release, because the block's bytes are gone after it.
        std::string text(reinterpret_cast<const char*>(block.data), block.size);
        CDataBlock::Release(&block);
        return text;
    }

    // Nothing found, nothing mapped, nothing listed.
    static void ExpectAnswersNothing(CFileAccessProxy& proxy)
    {
        CDataBlock block;
        EXPECT_FALSE(proxy.Exists(CPath(u"both.pack", 0)));
        // Nothing is mapped when this holds, so the block needs no release.
        EXPECT_FALSE(proxy.MapFile(CPath(u"both.pack", 0), &block));
        std::vector<FileEntry> entries;
        proxy.ListFiles(&entries, CPath(), u"*", true);
        EXPECT_TRUE(entries.empty());
    }

    static std::vector<std::string> Names(const std::vector<FileEntry>& entries)
    {
        std::vector<std::string> names;
        for (const FileEntry& entry : entries) {
            // Checked for each listing that passes through here: entries come back with kind 0
            // even when the query's folder named another kind.
            EXPECT_EQ(entry.path.GetKind(), 0);
            EXPECT_EQ(entry.flags, 0u);
            names.push_back(core::ToUtf8(entry.path));
        }
        return names;
    }

    std::string m_shared;
    std::string m_working;
    CFileAccessList m_list;
};

using NameList = std::vector<std::string>;

// A file missing from the shared folder is still found in the working one, as the search goes on
// after a proxy without it.
TEST_F(FileAccessListTest, TheSharedFolderShadowsTheWorkingFolder)
{
    EXPECT_EQ(Map(CPath(u"both.pack", 0)), "from shared");
    EXPECT_EQ(Map(CPath(u"working-only.pack", 0)), "w");
    EXPECT_EQ(Map(CPath(u"shared-only.pack", 0)), "s");
    EXPECT_EQ(Map(CPath(u"missing.pack", 0)), "<none>");
}

TEST_F(FileAccessListTest, ListingGivesTheSharedMatchesFirstWithDuplicates)
{
    std::vector<FileEntry> entries;
    m_list.ListFiles(&entries, CPath(), u"*.pack", true);
    // The shared both.pack does not hide the working one in a listing, unlike in mapping. The
    // folder folder.pack is absent although its name matches, and its inner file comes after the
    // files beside it.
    EXPECT_EQ(Names(entries), (NameList{m_shared + "/both.pack", m_shared + "/shared-only.pack", "./both.pack",
                                     "./working-only.pack", "./folder.pack/inner.pack"}));
}

TEST_F(FileAccessListTest, AnAbsolutePathIsMappedWhateverTheListHolds)
{
    // With no proxy in the list, success can only come from the absolute path itself.
    const CFileAccessList empty;
    CDataBlock block;
    ASSERT_TRUE(empty.MapFile(test::Wide(m_shared + "/shared-only.pack"), &block));
    EXPECT_EQ(block.size, 1u);
    CDataBlock::Release(&block);
    // Index 0 names the shared proxy, yet the absolute path still leads to the working folder's
    // file.
    EXPECT_EQ(Map(test::Wide(m_working + "/both.pack"), 0), "from working");

    std::vector<FileEntry> entries;
    empty.ListFiles(&entries, test::Wide(m_shared), u"shared*", false);
    EXPECT_EQ(Names(entries), (NameList{m_shared + "/shared-only.pack"}));
}

TEST_F(FileAccessListTest, ALocationKindPicksTheProxyAtThatPosition)
{
    // A kind selects one position without falling back: shared-only.pack exists at position 0 but
    // is not found through kind 1. Kind 4 lies past the two proxies and finds nothing.
    EXPECT_EQ(Map(CPath(u"both.pack", 1)), "from working");
    EXPECT_EQ(Map(CPath(u"shared-only.pack", 1)), "<none>");
    EXPECT_EQ(Map(CPath(u"both.pack", 4)), "<none>");

    std::vector<FileEntry> entries;
    m_list.ListFiles(&entries, CPath(u"", 4), u"*.pack", false);
    EXPECT_TRUE(entries.empty());
    // Listing appends, so the same vector can be used again here because the query before left it
    // empty. Without recursion inner.pack is missing.
    m_list.ListFiles(&entries, CPath(u"", 1), u"*.pack", false);
    EXPECT_EQ(Names(entries), (NameList{"./both.pack", "./working-only.pack"}));
}

// Index and kind differ when out of range: an index past the end falls back to the whole list,
// while a kind past the end answers nothing.
TEST_F(FileAccessListTest, AnIndexPicksOneProxy)
{
    EXPECT_EQ(Map(CPath(u"both.pack", 0), 1), "from working");
    EXPECT_EQ(Map(CPath(u"both.pack", 0), 0), "from shared");
    EXPECT_EQ(Map(CPath(u"both.pack", 4), 1), "from working"); // the index comes before the kind
    EXPECT_EQ(Map(CPath(u"both.pack", 0), 2), "from shared");  // out of range: the whole list
}

TEST_F(FileAccessListTest, GetProxyOutsideTheListIsEmpty)
{
    EXPECT_EQ(m_list.GetSize(), 2);
    EXPECT_EQ(m_list.GetProxy(-1), nullptr);
    EXPECT_EQ(m_list.GetProxy(2), nullptr);
    ASSERT_NE(m_list.GetProxy(1), nullptr);
    // GetProxy takes a position in this list, whereas GetKind gives the proxy's own location
    // constant.
    EXPECT_EQ(m_list.GetProxy(1)->GetKind(), kLocationWorkingDir);
}

TEST_F(FileAccessListTest, ListFilesInFollowsTheOrderOfItsIndices)
{
    std::vector<FileEntry> entries;
    // Proxy 1 is named twice and asked twice, so its file appears twice; neither the indices nor
    // the results are made unique.
    m_list.ListFilesIn(&entries, CPath(), u"both*", false, {1, 0, 1});
    EXPECT_EQ(Names(entries), (NameList{"./both.pack", m_shared + "/both.pack", "./both.pack"}));
}

TEST_F(FileAccessListTest, ListFilesThroughAsksOneProxy)
{
    std::vector<FileEntry> entries;
    CFileAccessList::ListFilesThrough(m_list.GetProxy(0), &entries, CPath(), u"*", false);
    EXPECT_EQ(Names(entries), (NameList{m_shared + "/both.pack", m_shared + "/shared-only.pack"}));
    // A null proxy adds nothing and leaves the vector alone, so the two entries from the call
    // before remain.
    CFileAccessList::ListFilesThrough(nullptr, &entries, CPath(), u"*", false);
    EXPECT_EQ(entries.size(), 2u);
}

TEST_F(FileAccessListTest, ADataFolderProxyWithoutBaseAnswersNothing)
{
    test::CLogWatch log;
    // Braces keep this a variable; with parentheses around CPath() it would declare a function.
    CFapAppDataDir appData{CPath()};
    CFapCommonAppDataDir commonAppData{CPath()};
    ExpectAnswersNothing(appData);
    ExpectAnswersNothing(commonAppData);
    EXPECT_EQ(log.Text(), ""); // the file manager was not even asked
}

TEST_F(FileAccessListTest, FolderProxiesJoinTheirBase)
{
    const auto shared = m_list.GetProxy(0);
    EXPECT_TRUE(shared->Exists(CPath(u"both.pack", 0)));
    EXPECT_FALSE(shared->Exists(CPath(u"working-only.pack", 0)));
    CFapUnspecified unspecified(kLocationUnspecified);
    // This proxy has an empty base, so the full path reaches the file system without anything put
    // before it.
    EXPECT_TRUE(unspecified.Exists(test::Wide(m_shared + "/both.pack")));
    EXPECT_TRUE(unspecified.GetBase().GetText().empty());
}

TEST_F(FileAccessListTest, TheProxyTableIsMadeOnce)
{
    CreateFileAccessProxies();
    const auto working = GetFileAccessProxy(kLocationWorkingDir);
    // The second call must keep the existing proxies: the pointer compared next would differ if
    // the table were built again.
    CreateFileAccessProxies();
    EXPECT_EQ(GetFileAccessProxy(kLocationWorkingDir), working);
    for (int32_t kind = 0; kind < kLocationCount; ++kind) {
        const auto proxy = GetFileAccessProxy(kind);
        ASSERT_NE(proxy, nullptr) << kind;
        EXPECT_EQ(proxy->GetKind(), kind);
    }
    // Valid kinds run from 0 to kLocationCount - 1, and one step outside either end gives null.
    EXPECT_EQ(GetFileAccessProxy(-1), nullptr);
    EXPECT_EQ(GetFileAccessProxy(kLocationCount), nullptr);
    // The cast reaches GetBase, which the general proxy type is not used for here. This base is
    // also why working files are listed as "./name".
    EXPECT_EQ(std::dynamic_pointer_cast<CFapFileManager>(working)->GetBase().GetText(), u"./");
}

TEST_F(FileAccessListTest, ArchiveProxiesAnswerNothing)
{
    const int32_t numbers[] = {0, 1, 2};
    for (int32_t kind : {kLocationApk, kLocationMainObb, kLocationPatchObb}) {
        const auto proxy = std::dynamic_pointer_cast<CFapAndroid>(GetFileAccessProxy(kind));
        ASSERT_NE(proxy, nullptr);
        // Subtracting kLocationApk turns the kind into an index from 0 to 2, which works only
        // while the three archive kinds stay consecutive and in this order.
        EXPECT_EQ(proxy->GetArchiveNumber(), numbers[kind - kLocationApk]);
        ExpectAnswersNothing(*proxy);
    }
}

TEST_F(FileAccessListTest, TheDefaultListHoldsTheSharedThenTheWorkingProxy)
{
    CFileAccessList& list = GetDefaultFileAccessList();
    // Compares addresses: repeated calls have to return the same list, not an equal one.
    EXPECT_EQ(&GetDefaultFileAccessList(), &list);
    ASSERT_EQ(list.GetSize(), 2);
    // The default list shares its proxies with the table, so a base given to a table proxy takes
    // effect in the list as well.
    EXPECT_EQ(list.GetProxy(0), GetFileAccessProxy(kLocationCommonAppData));
    EXPECT_EQ(list.GetProxy(1), GetFileAccessProxy(kLocationWorkingDir));
    // Until the settings give the shared proxy a base, only the working folder answers.
    CDataBlock block;
    ASSERT_TRUE(list.MapFile(CPath(u"both.pack", 0), &block));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data), block.size), "from working");
    CDataBlock::Release(&block);
    std::vector<FileEntry> entries;
    list.ListFiles(&entries, CPath(), u"*.pack", false);
    EXPECT_EQ(Names(entries), (NameList{"./both.pack", "./working-only.pack"}));

    // Destroying the list leaves the proxy table alone: the next GetDefaultFileAccessList call
    // builds a new list around the same working proxy. BuildDefaultFileAccessList fills a separate
    // list with the same number of proxies.
    DestroyDefaultFileAccessList();
    CFileAccessList rebuilt;
    BuildDefaultFileAccessList(&rebuilt);
    EXPECT_EQ(rebuilt.GetSize(), 2);
    EXPECT_EQ(GetDefaultFileAccessList().GetProxy(1), GetFileAccessProxy(kLocationWorkingDir));
}

} // namespace
} // namespace zj::fs
