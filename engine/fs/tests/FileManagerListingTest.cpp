/*
 * Checks which entries CFileManager::ListFiles returns, in what order, and which searches it logs
 * as failed. SetUp builds one tree with mixed case, hidden names and links, and the List helper
 * turns the results into paths relative to its root, so that a whole listing can be compared at
 * once. Tests that look at raw paths, kinds or appended results call ListFiles directly. The
 * expected lists are ordered, so a change in sorting or traversal breaks them.
 */
#include "engine/fs/FileManager.h"
#include "engine/fs/tests/FsTestSupport.h"

#include "engine/core/TextConversion.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zj::fs {
namespace {

using test::CLogWatch;
using test::LogLine;

// A tree with hidden entries, a link to a folder inside it and one that points back up.
class FileManagerListing : public test::CFolderTest {
protected:
    // The names are created out of order and in both cases, so a sorted and case-blind result
    // cannot come about by creation order.
    void SetUp() override
    {
        m_root = PathOf("tree");
        test::MakeFolder(m_root);
        for (const char* file : {"b.txt", "A.TXT", "c.dat", ".hidden.txt"})
            test::WriteText(m_root + "/" + file, "x");
        test::MakeFolder(m_root + "/sub1");
        test::WriteText(m_root + "/sub1/x.txt", "x");
        test::MakeFolder(m_root + "/sub1/deeper");
        test::WriteText(m_root + "/sub1/deeper/y.txt", "x");
        test::MakeFolder(m_root + "/sub2");
        test::WriteText(m_root + "/sub2/z.txt", "x");
        test::MakeFolder(m_root + "/.hiddendir");
        test::WriteText(m_root + "/.hiddendir/h.txt", "x");
        test::MakeLink(m_root + "/sub2", m_root + "/link2");
        // Leads from sub1 back to the tree's root. A listing that entered links would go round
        // through tree, sub1 and up again and again.
        test::MakeLink("..", m_root + "/sub1/up");
    }

    // Each entry as (path relative to the root, is a folder).
    std::vector<std::pair<std::string, bool>> List(const std::u16string& mask, bool recursive, bool filesOnly,
                                                   const std::string& folderSuffix = "")
    {
        // folderSuffix changes only where the search starts; the results are still given relative
        // to m_root. Starting at "/sub2" therefore yields "sub2/z.txt".
        std::vector<FileEntry> entries;
        GetFileManager().ListFiles(&entries, test::Wide(m_root + folderSuffix), mask, recursive, filesOnly);
        std::vector<std::pair<std::string, bool>> result;
        const std::string prefix = m_root + "/";
        for (const FileEntry& entry : entries) {
            std::string path = core::ToUtf8(entry.path);
            EXPECT_EQ(path.compare(0, prefix.size(), prefix), 0) << path;
            // kFileEntryFolder is the only flag bit an entry may carry here.
            EXPECT_EQ(entry.flags & ~kFileEntryFolder, 0u);
            result.emplace_back(path.substr(prefix.size()), (entry.flags & kFileEntryFolder) != 0);
        }
        return result;
    }

    // Has no slash at the end; List adds one to form the prefix it cuts off.
    std::string m_root;
};

using Listing = std::vector<std::pair<std::string, bool>>;

// The matches of a folder come before those of its subfolders, and each subfolder is finished,
// deeper levels included, before the next begins. So sub1/deeper/y.txt precedes sub2/z.txt. The
// subfolders are searched although their names do not match "*.txt", and .hidden.txt and
// .hiddendir never appear.
TEST_F(FileManagerListing, OwnMatchesFirstThenEachSubfolderDepthFirst)
{
    EXPECT_EQ(List(u"*.txt", true, false),
              (Listing{{"A.TXT", false}, {"b.txt", false}, {"sub1/x.txt", false}, {"sub1/deeper/y.txt", false},
                       {"sub2/z.txt", false}}));
}

// link2 and sub1/up point to folders and carry the folder flag, yet nothing below them is listed:
// there is no link2/z.txt. Files and folders of one level are sorted together by name, which puts
// sub1/deeper and sub1/up before sub1/x.txt.
TEST_F(FileManagerListing, FoldersAreListedWithTheirFlagButLinksAreNotEntered)
{
    EXPECT_EQ(List(u"*", true, false),
              (Listing{{"A.TXT", false},
                       {"b.txt", false},
                       {"c.dat", false},
                       {"link2", true},
                       {"sub1", true},
                       {"sub2", true},
                       {"sub1/deeper", true},
                       {"sub1/up", true},
                       {"sub1/x.txt", false},
                       {"sub1/deeper/y.txt", false},
                       {"sub2/z.txt", false}}));
}

// Links to folders are left out as well, since they count as folders.
TEST_F(FileManagerListing, FilesOnlyListsNoFolderButStillRecurses)
{
    EXPECT_EQ(List(u"*", true, true),
              (Listing{{"A.TXT", false},
                       {"b.txt", false},
                       {"c.dat", false},
                       {"sub1/x.txt", false},
                       {"sub1/deeper/y.txt", false},
                       {"sub2/z.txt", false}}));
}

TEST_F(FileManagerListing, WithoutRecursionOnlyTheFolderItself)
{
    EXPECT_EQ(List(u"*.dat", false, false), (Listing{{"c.dat", false}}));
    // "?" stands for exactly one character, so "?.*" takes A.TXT, b.txt and c.dat but not link2.
    // The slash after the folder must not be doubled, or the relative paths would begin with a
    // slash.
    EXPECT_EQ(List(u"?.*", false, true, "/"), (Listing{{"A.TXT", false}, {"b.txt", false}, {"c.dat", false}}));
}

TEST_F(FileManagerListing, MasksIgnoreCase)
{
    EXPECT_EQ(List(u"*.TXT", false, false), List(u"*.txt", false, false));
    EXPECT_EQ(List(u"C.DAT", false, false), (Listing{{"c.dat", false}}));
}

TEST_F(FileManagerListing, NoMatchGivesAnEmptyListAndALoggedSearch)
{
    CLogWatch log;
    EXPECT_TRUE(List(u"*.none", false, false).empty());
    // A search without a match is logged as a failure with number 2, although the folder itself
    // exists.
    EXPECT_EQ(log.Count(LogLine("CFileManager", 3,
                                "FindFirstFileW for path and mask \"" + m_root + "/*.none\". GetLastError = 2")),
              1);
}

TEST_F(FileManagerListing, TheLoggedSearchHasOneSeparatorBeforeTheMask)
{
    CLogWatch log;
    std::vector<FileEntry> entries;
    GetFileManager().ListFiles(&entries, test::Wide(m_root + "/"), u"*.none", false, false);
    // The folder is missing and the call is recursive, so there is a second search with "*" for
    // subfolders. The mask search ends in "*.none", and the count of one below picks out just the
    // subfolder search.
    GetFileManager().ListFiles(&entries, test::Wide(m_root + "/missing/"), u"*.none", true, false);
    EXPECT_EQ(log.Count("FindFirstFileW for path and mask \"" + m_root + "/*.none\". GetLastError = 2\n"), 1)
        << log.Text();
    EXPECT_EQ(log.Count("FindFirstFileW for path and mask \"" + m_root + "/missing/*\". GetLastError = 2\n"), 1)
        << log.Text();
    // Both folders were passed with a slash at the end, so a second separator would show up here.
    EXPECT_EQ(log.Count("//"), 0) << log.Text();
}

TEST_F(FileManagerListing, AMissingFolderLogsBothSearches)
{
    CLogWatch log;
    std::vector<FileEntry> entries;
    GetFileManager().ListFiles(&entries, test::Wide(m_root + "/missing"), u"*", true, false);
    EXPECT_TRUE(entries.empty());
    // With "*" as the mask, the search for matches and the search for subfolders log the same
    // text, hence two.
    EXPECT_EQ(log.Count("FindFirstFileW for path and mask \"" + m_root + "/missing/*\". GetLastError = 2\n"), 2);
}

TEST_F(FileManagerListing, AnEmptyFolderIsNotAFailedSearch)
{
    test::MakeFolder(m_root + "/sub2/empty");
    CLogWatch log;
    // The recursion enters the empty folder and finds nothing there, but with "*" that is not
    // logged. Compare "*.none" above, where finding no match is.
    EXPECT_EQ(List(u"*", true, true, "/sub2"), (Listing{{"sub2/z.txt", false}}));
    EXPECT_EQ(log.Text(), "");
}

TEST_F(FileManagerListing, EntriesKeepTheFolderKindAndText)
{
    std::vector<FileEntry> entries;
    // Kind 3 and the backslash are chosen to be recognisable. Each entry takes over the folder's
    // kind and its text unchanged; only the separator that ListFiles adds is a forward slash.
    GetFileManager().ListFiles(&entries, CPath(test::Wide(m_root + "\\sub2").GetText(), 3), u"*", false, false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path.GetKind(), 3);
    EXPECT_EQ(core::ToUtf8(entries[0].path), m_root + "\\sub2/z.txt");
}

TEST_F(FileManagerListing, AnEmptyFolderMeansTheCurrentOne)
{
    CFileManager& files = GetFileManager();
    ASSERT_TRUE(files.SetCurrentFolder(test::Wide(m_root)));
    std::vector<FileEntry> entries;
    files.ListFiles(&entries, CPath(), u"*.dat", false, false);
    ASSERT_EQ(entries.size(), 1u);
    // An empty folder is searched as ".", and that shows in the returned path.
    EXPECT_EQ(core::ToUtf8(entries[0].path), "./c.dat");
}

TEST_F(FileManagerListing, NamesThatAreNotUtf8AreSkipped)
{
    // The byte 0xFF cannot occur in UTF-8, so this name has no UTF-16 form. It ends in .txt, so it
    // is left out because of its encoding and not because of the mask.
    const std::string bad = m_root + "/sub2/bad\xff.txt";
    const int fd = ::open(bad.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(List(u"*.txt", false, false, "/sub2"), (Listing{{"sub2/z.txt", false}}));
}

TEST_F(FileManagerListing, ResultsAreAppendedToTheList)
{
    // Starts with one entry already in the list. ListFiles must keep it and add behind it, so
    // callers that reuse a list have to clear it themselves.
    std::vector<FileEntry> entries(1);
    GetFileManager().ListFiles(&entries, test::Wide(m_root), u"*.dat", false, false);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(core::ToUtf8(entries[1].path), m_root + "/c.dat");
}

} // namespace
} // namespace zj::fs
