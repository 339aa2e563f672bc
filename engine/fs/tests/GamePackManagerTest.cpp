/*
 * Checks how the game pack manager finds packs through the default access list, looks up and lists
 * their files, and registers the packages inside them. Tests write pack files below a shared and a
 * working folder, call Init, and then map packs by hand through InitAndMap or as part of
 * RegisterPackages. Lookups go through mapped packs, so a pack that is known but not mapped finds
 * nothing. The manager, the access list, the file manager and the package registry are shared by
 * the whole process, which is why TearDown and the registry's destructor reset them between tests.
 */
#include "engine/fs/GamePackManager.h"

#include "engine/core/TextConversion.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/fs/PackageRegistry.h"
#include "engine/fs/tests/FsTestSupport.h"
#include "engine/fs/tests/GamePackTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace zj::fs {
namespace {

using Names = std::vector<std::string>;
using test::Text;

CGamePackId Id(const std::string& text)
{
    CGamePackId id;
    id.Assign(core::CKeyString::kNarrow, text.c_str());
    return id;
}

// Takes a package's bytes as its id; bytes starting with "bad" are refused. Unregistering
// answers what the test set for the id (0 by default).
class CRecordingRegistry : public IPackageRegistry {
public:
    // The registry is installed for exactly as long as the object lives, so where a test declares
    // it decides which calls find a registry.
    CRecordingRegistry() { SetPackageRegistry(this); }
    ~CRecordingRegistry() override { SetPackageRegistry(nullptr); }

    core::Result RegisterPackageData(const CDataBlock& block, core::CKeyString* outId) override
    {
        const std::string bytes(reinterpret_cast<const char*>(block.data), block.size);
        // Recorded before the check below, so refused bytes show up in registered as well.
        registered.push_back(bytes);
        kinds.push_back(block.kind);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (bytes.rfind("bad", 0) == 0)
            return core::kErrorInvalidData;
        outId->Assign(core::CKeyString::kNarrow, bytes.c_str());
        return core::kResultOk;
    }

    core::Result UnregisterPackageId(const core::CKeyString& id) override
    {
        // The id is noted whatever the answer will be, so the tests can see each attempt,
        // including those that report the package as still in use.
        unregistered.push_back(Text(id));
        const auto answer = answers.find(Text(id));
        return answer != answers.end() ? answer->second : core::kResultOk;
    }

    Names registered;
    std::vector<uint32_t> kinds;
    Names unregistered;
    std::map<std::string, core::Result> answers;
};

// A working folder (the current folder) and a shared folder, with the default access
// list holding the shared-folder proxy, then the working-folder proxy.
class GamePackManagerTest : public test::CFolderTest {
protected:
    void SetUp() override
    {
        test::MakeFolder(m_shared);
        test::MakeFolder(m_working);
        // The working-folder packs are then found under relative paths, which is why the expected
        // log lines say "./broken.pack" and not the full path.
        ASSERT_TRUE(GetFileManager().SetCurrentFolder(test::Wide(m_working)));
        CFileAccessList list;
        // The order of the list decides which pack wins when two share an id: the shared folder
        // comes first, so its game.pack is kept and the one in the working folder is dropped.
        list.Add(std::make_shared<CFapCommonAppDataDir>(test::Wide(m_shared)));
        list.Add(std::make_shared<CFapWorkingDir>());
        GetDefaultFileAccessList() = list;
    }
    void TearDown() override
    {
        // The manager goes first because its packs hold mappings from the file manager's pool, and
        // the base class destroys the file manager last.
        DestroyGamePackManager();
        DestroyDefaultFileAccessList();
        CFolderTest::TearDown();
    }

    void WritePack(const std::string& path, const test::PackFiles& files)
    {
        test::WriteText(path, test::AsText(test::PackBytes(files)));
    }

    // Opens the working folder's packs and maps the named ones.
    void InitAndMap(const Names& packs)
    {
        GetGamePackManager().Init();
        // Init leaves the packs unmapped, so each one a test wants to read is mapped here. A
        // failed ASSERT ends this helper only; the calling test goes on.
        for (const std::string& pack : packs) {
            ASSERT_NE(GetGamePackManager().GetPack(Id(pack)), nullptr) << pack;
            ASSERT_TRUE(GetGamePackManager().GetPack(Id(pack))->Map()) << pack;
        }
    }

    static std::string Mapped(const std::u16string& path)
    {
        CDataBlock block;
        if (!GetGamePackManager().MapFile(CPath(path), &block))
            return "<none>";
        EXPECT_EQ(block.kind, kBlockMappingView);
        return std::string(reinterpret_cast<const char*>(block.data), block.size);
    }

    // Names are kept in the order the manager reports them and are not sorted, so comparing with
    // an expected list checks the order too.
    static Names Listed(const std::u16string& folder, const std::u16string& mask, bool recursive)
    {
        std::vector<FileEntry> entries;
        GetGamePackManager().ListFiles(&entries, CPath(folder), mask, recursive);
        Names names;
        for (const FileEntry& entry : entries)
            names.push_back(core::ToUtf8(entry.path));
        return names;
    }

    // The base class is built before these members, so the test's folder already exists when
    // PathOf is called.
    const std::string m_shared = PathOf("shared");
    const std::string m_working = PathOf("working");
};

TEST_F(GamePackManagerTest, InitKeepsTheFirstPackOfAnIdAndSkipsInvalidOnes)
{
    WritePack(m_shared + "/game.pack", {{"from", "shared"}});
    WritePack(m_working + "/game.pack", {{"from", "working"}});
    test::MakeFolder(m_working + "/sub");
    // Lies one level down, so it is found only if Init searches subfolders.
    WritePack(m_working + "/sub/music.pack", {{"song", "la"}});
    test::WriteText(m_working + "/broken.pack", "not a pack at all");
    test::WriteText(m_working + "/other.txt", "not listed");
    test::CLogWatch log;

    GetGamePackManager().Init();

    EXPECT_TRUE(GetGamePackManager().Contains(Id("game.pack")));
    EXPECT_TRUE(GetGamePackManager().Contains(Id("music.pack")));
    EXPECT_FALSE(GetGamePackManager().Contains(Id("broken.pack")));
    EXPECT_EQ(log.Count(test::LogLine("res", 3, "Gamepack 'game.pack' has non unique id")), 1) << log.Text();
    EXPECT_EQ(log.Count(test::LogLine("gamepack", 3, "./broken.pack is invalid")), 1) << log.Text();
    EXPECT_EQ(log.Count(test::LogLine("GamePackManager", 3, "can't init gamepack ./broken.pack")), 1) << log.Text();
    // Counts by prefix, whatever the message: the broken pack is the one complaint on this
    // channel, since the duplicate id is reported on "res" and other.txt is not reported at all.
    EXPECT_EQ(log.Count("][GamePackManager][3]: "), 1) << log.Text();
    EXPECT_EQ(Mapped(u"from"), "<none>") << "packs are verified at start-up, then let go";

    ASSERT_TRUE(GetGamePackManager().GetPack(Id("game.pack"))->Map());
    // The contents tell which of the two files was kept under the id.
    EXPECT_EQ(Mapped(u"from"), "shared");
}

// Init must search folders that hold no pack without logging failures, and must leave failure
// logging switched on for later searches.
TEST_F(GamePackManagerTest, FoldersWithoutPacksAreNoFailureAndTheSwitchComesBack)
{
    test::MakeFolder(m_working + "/packages");
    test::MakeFolder(m_working + "/project");
    test::WriteText(m_working + "/project/notes.txt", "no pack here");
    test::CLogWatch log;
    GetGamePackManager().Init();
    EXPECT_EQ(log.Count("][CFileManager][3]: "), 0) << log.Text();
    EXPECT_TRUE(GetFileManager().IsFailureLogging());

    std::vector<FileEntry> entries;
    GetFileManager().ListFiles(&entries, test::Wide(m_working + "/packages"), u"*.pack", false, true);
    // The count was 0 after Init and the same watch is still running, so this one line comes from
    // the search just made.
    EXPECT_EQ(log.Count("][CFileManager][3]: "), 1) << "other searches still report";
}

TEST_F(GamePackManagerTest, PathsAreFoldedAndSlashedOnALocalCopy)
{
    // A name has room for 112 units including its terminator, so 111 is the longest that can be
    // stored and 112 must be refused, not cut short.
    const std::string longest(111, 'n');
    WritePack(m_working + "/game.pack", {{"a/b.pkg", "b"}, {longest, "long"}});
    InitAndMap({"game.pack"});
    const CPath path(u"A\\B.PKG");
    EXPECT_TRUE(GetGamePackManager().Exists(path));
    // The lookup folded case and slashes to find "a/b.pkg", yet the caller's path still reads as
    // it was written.
    EXPECT_EQ(path.GetText(), u"A\\B.PKG");
    EXPECT_EQ(Mapped(u"A\\B.PKG"), "b");
    EXPECT_EQ(Mapped(core::Utf8ToWide(longest)), "long");
    EXPECT_FALSE(GetGamePackManager().Exists(CPath(std::u16string(112, u'n'))));
    EXPECT_EQ(Mapped(std::u16string(112, u'n')), "<none>");
    EXPECT_FALSE(GetGamePackManager().Exists(CPath(u"a/c.pkg")));
}

// Pack b is mapped before pack a, but "same" is answered by a: the order of the ids counts, not
// the order of mapping.
TEST_F(GamePackManagerTest, TheFirstMappedPackInIdOrderAnswers)
{
    WritePack(m_working + "/b.pack", {{"only-b", "b"}, {"same", "from b"}});
    WritePack(m_working + "/a.pack", {{"same", "from a"}});
    WritePack(m_working + "/c.pack", {{"only-c", "c"}});
    InitAndMap({"b.pack", "a.pack"});
    EXPECT_EQ(Mapped(u"same"), "from a");
    EXPECT_EQ(Mapped(u"only-b"), "b");
    EXPECT_EQ(Mapped(u"only-c"), "<none>") << "packs that are not mapped are not searched";
    EXPECT_EQ(GetGamePackManager().FindPack(CGamePackName(u"only-b")), GetGamePackManager().GetPack(Id("b.pack")));
    // Listing does not merge equal names. Pack a gives "same", then pack b gives "only-b" and
    // "same"; pack c is not mapped and adds nothing.
    EXPECT_EQ(Listed(u"", u"*", true), (Names{"same", "only-b", "same"}));
}

struct ListCase {
    const char* name;
    std::u16string folder;
    std::u16string mask;
    bool recursive;
    Names expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* out)
{
    *out << c.name;
}


class GamePackListTest : public GamePackManagerTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(GamePackListTest, Lists)
{
    WritePack(m_working + "/game.pack", {{"a/b/y", "1"}, {"a/x", "2"}, {"a/y.pkg", "3"}, {"c", "4"}});
    InitAndMap({"game.pack"});
    EXPECT_EQ(Listed(GetParam().folder, GetParam().mask, GetParam().recursive), GetParam().expected);
}

// With "/" and a mask of 10 units this makes 111 units, which leaves room for the terminator; with
// 11 units it makes 112, one too many.
const std::u16string kFolder100(100, u'f');

// Folder and mask are joined into one pattern. Without recursion, "*y" in "a" finds nothing:
// "a/y.pkg" ends in g and "a/b/y" lies a level deeper. With recursion "a/b/y" matches. "A" and
// "*.PKG" still find "a/y.pkg" because the manager folds case before matching.
INSTANTIATE_TEST_SUITE_P(
    Folders, GamePackListTest,
    ::testing::Values(ListCase{"FolderOnly", u"a", u"*", false, {"a/x", "a/y.pkg"}},
                      ListCase{"FolderRecursive", u"a", u"*", true, {"a/b/y", "a/x", "a/y.pkg"}},
                      ListCase{"MaskNotRecursive", u"a", u"*y", false, {}},
                      ListCase{"MaskRecursive", u"a", u"*y", true, {"a/b/y"}},
                      ListCase{"TrailingSlash", u"a/", u"*", false, {"a/x", "a/y.pkg"}},
                      ListCase{"TrailingBackslash", u"a\\", u"*", false, {"a/x", "a/y.pkg"}},
                      ListCase{"UpperCaseFolder", u"A", u"*.PKG", false, {"a/y.pkg"}},
                      ListCase{"Root", u"", u"*", false, {"c"}},
                      ListCase{"Dot", u".", u"*", false, {"c"}},
                      ListCase{"RootRecursive", u"", u"*", true, {"a/b/y", "a/x", "a/y.pkg", "c"}},
                      ListCase{"Subfolder", u"a\\b", u"?", false, {"a/b/y"}},
                      ListCase{"FolderOf112", std::u16string(112, u'a'), u"*", true, {}},
                      // 100 + "/" + 11 units make a pattern that does not fit 112 units.
                      ListCase{"PatternTooLong", kFolder100, u"12345678901", true, {}},
                      ListCase{"PatternJustFits", kFolder100, u"1234567890", true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GamePackManagerTest, RegistersEveryPackageInEntryOrderAndUnregistersThemLikewise)
{
    WritePack(m_working + "/game.pack",
              {{"readme.txt", "not a package"}, {"root.pkg", "pkg-root"}, {"sub/inner.pkg", "pkg-inner"}});
    GetGamePackManager().Init();
    CRecordingRegistry registry;

    ASSERT_TRUE(GetGamePackManager().RegisterPackages(Id("game.pack")));
    EXPECT_EQ(registry.registered, (Names{"pkg-root", "pkg-inner"}));
    // The registry is handed views into the mapping, so the pack has to stay mapped for as long as
    // a package is registered.
    EXPECT_EQ(registry.kinds, (std::vector<uint32_t>{kBlockMappingView, kBlockMappingView}));
    CGamePack& pack = *GetGamePackManager().GetPack(Id("game.pack"));
    ASSERT_EQ(pack.GetRegisteredIds().size(), 2u);
    EXPECT_EQ(Text(pack.GetRegisteredIds()[0]), "pkg-root");
    EXPECT_EQ(Text(pack.GetRegisteredIds()[1]), "pkg-inner");
    EXPECT_TRUE(pack.IsMapped()) << "the packages read from the mapping";

    // Once no id is left in the queue, the manager also unmaps the pack that RegisterPackages had
    // mapped.
    EXPECT_EQ(GetGamePackManager().UnregisterPackages(Id("game.pack")), core::kResultOk);
    EXPECT_EQ(registry.unregistered, (Names{"pkg-root", "pkg-inner"}));
    EXPECT_TRUE(pack.GetRegisteredIds().empty());
    EXPECT_FALSE(pack.IsMapped());
}

// One refused package does not fail the call as a whole. Its empty id keeps its place, so a.pkg is
// at index 0 and b.pkg at index 1, and unregistering passes over the empty one.
TEST_F(GamePackManagerTest, ARefusedPackageQueuesAnEmptyIdThatNeedsNoUnregistering)
{
    WritePack(m_working + "/game.pack", {{"a.pkg", "bad bytes"}, {"b.pkg", "pkg-b"}});
    GetGamePackManager().Init();
    CRecordingRegistry registry;
    ASSERT_TRUE(GetGamePackManager().RegisterPackages(Id("game.pack")));
    CGamePack& pack = *GetGamePackManager().GetPack(Id("game.pack"));
    ASSERT_EQ(pack.GetRegisteredIds().size(), 2u);
    EXPECT_EQ(pack.GetRegisteredIds()[0].GetLength(), 0u);
    EXPECT_EQ(GetGamePackManager().UnregisterPackages(Id("game.pack")), core::kResultOk);
    EXPECT_EQ(registry.unregistered, (Names{"pkg-b"}));
    EXPECT_FALSE(pack.IsMapped());
}

// Unmapping while a package is in use would pull the bytes from under it, so the manager reports
// the notice and leaves the pack mapped for a later try.
TEST_F(GamePackManagerTest, APackageStillInUseKeepsThePackMappedUntilItHasGone)
{
    WritePack(m_working + "/game.pack", {{"a.pkg", "pkg-a"}, {"b.pkg", "pkg-b"}, {"c.pkg", "pkg-c"}});
    GetGamePackManager().Init();
    CRecordingRegistry registry;
    ASSERT_TRUE(GetGamePackManager().RegisterPackages(Id("game.pack")));
    CGamePack& pack = *GetGamePackManager().GetPack(Id("game.pack"));
    registry.answers["pkg-b"] = core::kNoticeStillInUse;
    test::CLogWatch log;

    EXPECT_EQ(GetGamePackManager().UnregisterPackages(Id("game.pack")), core::kNoticeStillInUse);
    // The refusal for pkg-b does not stop the loop; pkg-c is still unregistered after it.
    EXPECT_EQ(registry.unregistered, (Names{"pkg-a", "pkg-b", "pkg-c"}));
    EXPECT_TRUE(pack.IsMapped());
    EXPECT_TRUE(GetGamePackManager().Exists(CPath(u"b.pkg")));
    // Ids that went are taken off the queue and only pkg-b remains, so the next call does not
    // unregister the others twice.
    ASSERT_EQ(pack.GetRegisteredIds().size(), 1u);
    EXPECT_EQ(Text(pack.GetRegisteredIds()[0]), "pkg-b");
    EXPECT_EQ(log.Count("][GamePackManager][3]: gamepack 'game.pack' stays mapped"), 1) << log.Text();

    registry.answers.clear();
    // Emptied so that the list below shows the second attempt alone.
    registry.unregistered.clear();
    EXPECT_EQ(GetGamePackManager().UnregisterPackages(Id("game.pack")), core::kResultOk);
    EXPECT_EQ(registry.unregistered, (Names{"pkg-b"}));
    EXPECT_FALSE(pack.IsMapped());
}

// An id the registry no longer knows cannot be using the mapping, so this error is treated as
// success and the pack is unmapped.
TEST_F(GamePackManagerTest, PackagesThatLeftTheRegistryElsewhereCountAsGone)
{
    WritePack(m_working + "/game.pack", {{"a.pkg", "pkg-a"}});
    GetGamePackManager().Init();
    CRecordingRegistry registry;
    ASSERT_TRUE(GetGamePackManager().RegisterPackages(Id("game.pack")));
    registry.answers["pkg-a"] = core::kErrorPackageNotRegistered;
    EXPECT_EQ(GetGamePackManager().UnregisterPackages(Id("game.pack")), core::kResultOk);
    EXPECT_FALSE(GetGamePackManager().GetPack(Id("game.pack"))->IsMapped());
}

TEST_F(GamePackManagerTest, RegisteringNeedsARegistryAndAKnownPack)
{
    WritePack(m_working + "/game.pack", {{"a.pkg", "pkg-a"}});
    GetGamePackManager().Init();
    test::CLogWatch log;
    // No registry is installed at this point, so the call fails with one log line and does not
    // leave the pack mapped.
    EXPECT_FALSE(GetGamePackManager().RegisterPackages(Id("game.pack")));
    EXPECT_EQ(log.Count("][GamePackManager][3]: "), 1) << log.Text();
    EXPECT_FALSE(GetGamePackManager().GetPack(Id("game.pack"))->IsMapped());

    CRecordingRegistry registry;
    EXPECT_FALSE(GetGamePackManager().RegisterPackages(Id("other.pack")));
    // An unknown pack has nothing to unregister, which counts as done, whereas registering it is a
    // failure.
    EXPECT_EQ(GetGamePackManager().UnregisterPackages(Id("other.pack")), core::kResultOk);
    EXPECT_TRUE(registry.registered.empty());
}

TEST_F(GamePackManagerTest, TheGamePackProxyForwardsToTheManager)
{
    WritePack(m_working + "/game.pack", {{"dir/file.txt", "text"}});
    InitAndMap({"game.pack"});
    // The cast gives null if another kind of proxy is installed for this location, which the next
    // line catches.
    const auto proxy = std::dynamic_pointer_cast<CFapGamePackManager>(GetFileAccessProxy(kLocationGamePacks));
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(proxy->Exists(CPath(u"DIR/file.txt")));
    CDataBlock block;
    ASSERT_TRUE(proxy->MapFile(CPath(u"dir\\file.txt"), &block));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data), block.size), "text");
    std::vector<FileEntry> entries;
    proxy->ListFiles(&entries, CPath(u"dir"), u"*.txt", false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path.GetText(), u"dir/file.txt");
}

TEST_F(GamePackManagerTest, DestroyingTheManagerReleasesEveryMapping)
{
    WritePack(m_working + "/game.pack", {{"x", "1"}});
    // Taken before Init, so the count of one more below also shows that Init's own check of the
    // pack left no second mapping behind.
    const size_t before = GetFileManager().GetMappingPool().GetUsedCount();
    InitAndMap({"game.pack"});
    EXPECT_EQ(GetFileManager().GetMappingPool().GetUsedCount(), before + 1);
    DestroyGamePackManager();
    EXPECT_EQ(GetFileManager().GetMappingPool().GetUsedCount(), before);
    // The manager answering here has not run Init since the old one was destroyed, so it knows no
    // packs.
    EXPECT_FALSE(GetGamePackManager().Contains(Id("game.pack")));
}

} // namespace
} // namespace zj::fs
