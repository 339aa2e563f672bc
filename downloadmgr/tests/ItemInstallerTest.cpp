/*
 * Drives an ItemInstaller against a temporary folder tree and checks the events it posts, the
 * files it moves or deletes, and the XML state it writes and reads back. The fixture builds
 * downloaded items whose bytes wait under "dl", queues them with AddItem or restores them with
 * ApplyState, and then calls Update step by step. A recording owner gathers the events, and Take
 * empties that record, so an expectation covers just what was posted since the last Take. The
 * parameterised suites further down cover incomplete state, targets and temporary files outside
 * their folders, and the comparison of paths by IsPathInsideFolder.
 */
#include "downloadmgr/src/ItemInstaller.h"

#include "downloadmgr/src/IItemDownloaderOwner.h"
#include "gemkplatform/src/filesystem/FileManager.h"
#include "gemkplatform/testing/TestEntry.h"
#include "gemkplatform/tests/support/LogCapture.h"
#include "gemkplatform/tests/support/TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace downloadmgr {
namespace {

using gemk::filesystem::Path;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// (code, version, item id, attribute) of a posted event.
using SInstallerPosted = std::tuple<int, std::string, std::string, std::string>;

// Keeps the posted events in their order instead of passing them on. The folders are plain public
// fields because the fixture knows them only in SetUp, after this object has been built.
class CRecordingInstallerOwner : public IItemDownloaderOwner {
public:
    Path GetDownloadFolder() const override { return downloadFolder; }
    Path GetInstallFolder() const override { return installFolder; }
    int GetBlocksCount() const override { return 1; }
    void PostEvent(const Event& event) override
    {
        // The third slot depends on the code: it is the item's id for started, completed and
        // failed items, but the target's path for MESSAGE_INSTALL_FILE.
        events.emplace_back(event.code, event.contentVersion, event.itemId, event.attribute);
    }

    // The exchange leaves an empty vector behind, so events checked once cannot show up in a later
    // expectation.
    std::vector<SInstallerPosted> Take() { return std::exchange(events, {}); }

    Path downloadFolder;
    Path installFolder;
    std::vector<SInstallerPosted> events;
};

class CItemInstallerTest : public ::testing::Test {
protected:
    // Both folders are created before their paths go to the owner, and before a test body can
    // queue or restore an item.
    void SetUp() override
    {
        m_Tree.Folder("dl");
        m_Tree.Folder("install");
        m_Owner.downloadFolder = Path(m_Tree / "dl");
        m_Owner.installFolder = Path(m_Tree / "install");
    }

    // A listed file at rel_path (below the install folder) named by its address.
    static ContentFile Listed(const std::string& relPath, const std::string& name, const std::string& attr = "")
    {
        ContentFile file;
        file.rel_path = Path(relPath);
        // The name goes into the address alone and rel_path holds just the folder, so the target's
        // file name comes from the address: rel_path "d" with name "kept.pak" is installed as
        // "d\kept.pak".
        file.url = "https://127.0.0.1:1/files/" + name;
        file.hash = "00";
        file.attr = attr;
        return file;
    }

    // A downloaded file: its bytes wait in the download folder.
    ItemDownloader::ItemFile Downloaded(const std::string& relPath, const std::string& name, const std::string& bytes,
        const std::string& attr = "")
    {
        ItemDownloader::ItemFile file;
        // Assigning through the base reference fills just the ContentFile part of the download
        // record; the members that ItemFile adds are set separately below.
        static_cast<ContentFile&>(file) = Listed(relPath, name, attr);
        // The "temp_" prefix makes the waiting file's name differ from the target's, so a passing
        // test shows that the move also renames.
        m_Tree.File("dl/temp_" + name, bytes);
        file.tempFile = Path(m_Tree / ("dl/temp_" + name));
        file.completed = true;
        return file;
    }

    // Restores one unfinished item "x" of one file from the installer's state.
    void ApplyOneFile(const std::string& tempName, const std::string& path, bool deletion)
    {
        pugi::xml_document document;
        pugi::xml_node file = document.append_child("installer").append_child("item");
        file.append_attribute("id") = "x";
        file.append_attribute("is_completed") = "false";
        file.append_attribute("has_error") = "false";
        file.append_attribute("need_delete") = "false";
        // The handle moves on from the item node to its new child, so the attributes appended from
        // here on belong to the file and not to the item.
        file = file.append_child("file");
        file.append_attribute("temp_name") = tempName.c_str();
        file.append_attribute("path") = path.c_str();
        file.append_attribute("attr") = "";
        file.append_attribute("need_delete") = deletion ? "true" : "false";
        file.append_attribute("is_completed") = "false";
        // ApplyState gets the "installer" node itself, the same node that SaveState fills, and not
        // the document around it.
        m_Installer.ApplyState(document.child("installer"));
    }

    // Builds an item as a finished download would leave it: marked completed, with a completed
    // count equal to its number of files.
    static ItemDownloader::Item Item(const std::string& id, const std::string& version,
        std::list<ItemDownloader::ItemFile> files)
    {
        ItemDownloader::Item item;
        item.id = id;
        item.version = version;
        item.files = std::move(files);
        item.isCompleted = true;
        // Counts item.files and not the parameter, which has been moved from two lines earlier.
        item.completedCount = static_cast<uint32_t>(item.files.size());
        return item;
    }

    // Builds a content list with a single item. Tests compare two such lists, the current and the
    // fresh one, to steer which files count as dropped; a default Content lists nothing.
    static Content List(const std::string& version, const std::string& id, std::list<ContentFile> files)
    {
        Content content;
        content.contentVersion = version;
        content.items[id] = std::move(files);
        return content;
    }

    // The target's path text as the events carry it.
    std::string Target(const std::string& relative) const
    {
        // Callers write the relative part with backslashes, as in "e\f\added.pak", because the
        // result is compared as text with the path in the event.
        return (m_Owner.installFolder / relative).GetAnsiString();
    }

    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const auto& record : m_Log.Records()) {
            // Level 2 is the level of the error records. Records of other levels are passed over,
            // so they cannot upset the exact comparisons in the tests.
            if (record.level == 2u)
                errors.push_back(record.text);
        }
        return errors;
    }

    // Declared first, so it is built before the other members and destroyed after them; records
    // made while they are set up or torn down fall within its lifetime.
    const gemk::testing::CLogCapture m_Log{0xffffffffu};
    gemk::testing::CTempTree m_Tree;
    gemk::testing::CScopedTestEntry m_Entry;
    CRecordingInstallerOwner m_Owner;
    // Must stay below m_Owner: members are built in order of declaration, and the installer takes
    // the owner in its constructor.
    ItemInstaller m_Installer{m_Owner};
};

TEST_F(CItemInstallerTest, DroppedFileIsDeletedBeforeTheNewFilesMoveIn)
{
    m_Tree.Folder("install/d");
    m_Tree.File("install/d/kept.pak", "old kept");
    m_Tree.File("install/d/dropped.pak", "old dropped");
    // "dropped.pak" is in the current list but not in the fresh one, which makes it a deletion.
    // "kept.pak" is in both, so its old bytes are simply replaced by the move.
    const Content current = List("v1", "a", {Listed("d", "kept.pak"), Listed("d", "dropped.pak")});
    const Content fresh = List("v2", "a", {Listed("d", "kept.pak"), Listed("e\\f", "added.pak")});
    ASSERT_TRUE(m_Installer.AddItem(
        Item("a", "v2", {Downloaded("d", "kept.pak", "new kept", "k"), Downloaded("e\\f", "added.pak", "added", "n")}),
        current, fresh));
    EXPECT_THAT(m_Owner.Take(), ElementsAre(SInstallerPosted{MESSAGE_INSTALL_STARTED, "v2", "a", ""}));
    // The 9s are values the installer would not report here, so the checks below show that
    // GetProgress writes both outputs.
    uint64_t done = 9;
    uint64_t all = 9;
    m_Installer.GetProgress("a", done, all);
    EXPECT_EQ(done, 0u);
    // Deletions count as work too: one deletion and two moves make 3.
    EXPECT_EQ(all, 3u);

    // A single Update carries out the deletion and both moves of the item; completing it is left
    // to the next call.
    EXPECT_TRUE(m_Installer.Update());
    // No event for the deletion.
    EXPECT_THAT(m_Owner.Take(), ElementsAre(SInstallerPosted{MESSAGE_INSTALL_FILE, "v2", Target("d\\kept.pak"), "k"},
                                    SInstallerPosted{MESSAGE_INSTALL_FILE, "v2", Target("e\\f\\added.pak"), "n"}));
    EXPECT_FALSE(m_Tree.Has("install/d/dropped.pak"));
    EXPECT_EQ(m_Tree.Read("install/d/kept.pak"), "new kept");
    EXPECT_EQ(m_Tree.Read("install/e/f/added.pak"), "added");
    EXPECT_FALSE(m_Tree.Has("dl/temp_kept.pak"));
    m_Installer.GetProgress("", done, all);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(all, 3u);
    EXPECT_THAT(m_Installer.GetListOfItems(), ElementsAre("a"));
    // All three files are dealt with, yet the item stays in the list and the installer stays busy
    // until the next Update reports the completion.
    EXPECT_TRUE(m_Installer.IsInstalling());

    EXPECT_TRUE(m_Installer.Update());
    EXPECT_THAT(m_Owner.Take(), ElementsAre(SInstallerPosted{MESSAGE_INSTALL_COMPLETED, "v2", "a", ""},
                                    SInstallerPosted{MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED, "v2", "", ""}));
    EXPECT_THAT(m_Installer.GetCompletedItems(), ElementsAre("a"));
    EXPECT_FALSE(m_Installer.IsInstalling());
    // With nothing left to do, Update returns false and posts nothing.
    EXPECT_FALSE(m_Installer.Update());
    EXPECT_THAT(m_Owner.Take(), IsEmpty());
}

TEST_F(CItemInstallerTest, NewItemHasNoDeletionsAndAMissingFileCountsAsDeleted)
{
    m_Tree.File("install/other.pak", "not ours");
    // "a" is new to the current content: nothing of it is deleted.
    const Content current = List("v1", "b", {Listed("", "other.pak")});
    // The current list knows only "b", so "other.pak" is no leftover of "a". The count below is
    // therefore 1, for the move of "a.pak" alone.
    ASSERT_TRUE(m_Installer.AddItem(Item("a", "v2", {Downloaded("", "a.pak", "a")}), current, Content()));
    uint64_t done = 0;
    uint64_t all = 0;
    m_Installer.GetProgress("a", done, all);
    EXPECT_EQ(all, 1u);

    // "b" loses a file that is not on disk: its deletion is done all the same.
    ASSERT_TRUE(m_Installer.AddItem(Item("b", "v2", {}), List("v1", "b", {Listed("", "gone.pak")}), Content()));
    m_Installer.GetProgress("b", done, all);
    // Item "b" brings no files, and the fresh list is empty, so its one listed file "gone.pak"
    // counts as dropped: 0 moves and 1 deletion.
    EXPECT_EQ(all, 1u);
    // Discards the events posted by the two AddItem calls, so that the list below starts with the
    // first step.
    m_Owner.Take();
    // a moves, a completes, b deletes, b completes.
    for (int step = 0; step < 4; ++step)
        EXPECT_TRUE(m_Installer.Update());
    // Four steps also give four events, but not one each: the move of "a" posts 1, its completion
    // 1, the deletion for "b" none, and the completion of "b" 2, because it is the last item.
    EXPECT_THAT(m_Owner.Take(), ElementsAre(SInstallerPosted{MESSAGE_INSTALL_FILE, "v2", Target("a.pak"), ""},
                                    SInstallerPosted{MESSAGE_INSTALL_COMPLETED, "v2", "a", ""},
                                    SInstallerPosted{MESSAGE_INSTALL_COMPLETED, "v2", "b", ""},
                                    SInstallerPosted{MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED, "v2", "", ""}));
    EXPECT_EQ(m_Tree.Read("install/other.pak"), "not ours");
    EXPECT_THAT(m_Installer.GetCompletedItems(), ElementsAre("a", "b"));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(CItemInstallerTest, FolderAtTheTargetIsReplacedByTheFile)
{
    m_Tree.Folder("install/d");
    // The target of "x.pak" is taken by a folder that is not empty, so making room for the file
    // means removing a whole subtree.
    m_Tree.Folder("install/d/x.pak");
    m_Tree.Folder("install/d/x.pak/inner");
    m_Tree.File("install/d/x.pak/inner/deep.txt", "deep");
    // A file where a folder of the way must be is replaced too.
    m_Tree.File("install/e", "a file in the way");
    ASSERT_TRUE(m_Installer.AddItem(
        Item("a", "v1", {Downloaded("d", "x.pak", "bytes"), Downloaded("e\\g", "y.pak", "more")}), Content(), Content()));
    EXPECT_TRUE(m_Installer.Update());
    EXPECT_FALSE(m_Tree.IsFolder("install/d/x.pak"));
    EXPECT_EQ(m_Tree.Read("install/d/x.pak"), "bytes");
    EXPECT_EQ(m_Tree.Read("install/e/g/y.pak"), "more");
    EXPECT_THAT(Errors(), IsEmpty());
}

// Checks the rhythm of Update over two items: the two files of "a" move in one step, its
// completion takes a step of its own, and only then does "b" begin.
TEST_F(CItemInstallerTest, ItemsInstallOneAfterTheOtherAndCompleteOneStepLater)
{
    ASSERT_TRUE(m_Installer.AddItem(Item("a", "v1", {Downloaded("", "a1", "1"), Downloaded("", "a2", "2")}),
        Content(), Content()));
    ASSERT_TRUE(m_Installer.AddItem(Item("b", "v1", {Downloaded("", "b1", "3")}), Content(), Content()));
    m_Owner.Take();
    // Each step's codes.
    const std::vector<std::vector<int>> steps = {{MESSAGE_INSTALL_FILE, MESSAGE_INSTALL_FILE},
        {MESSAGE_INSTALL_COMPLETED}, {MESSAGE_INSTALL_FILE},
        {MESSAGE_INSTALL_COMPLETED, MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED}, {}};
    for (const std::vector<int>& expected : steps) {
        // Pairing an empty code list with a false return holds here only because neither item has
        // deletions; a step that just deletes returns true while posting nothing.
        EXPECT_EQ(m_Installer.Update(), !expected.empty());
        std::vector<int> codes;
        for (const SInstallerPosted& posted : m_Owner.Take())
            codes.push_back(std::get<0>(posted));
        EXPECT_EQ(codes, expected);
    }
    EXPECT_TRUE(m_Installer.IsAllCompleted());
}

TEST_F(CItemInstallerTest, FailedMoveDropsTheItemInTheSameStepWithoutRollingBack)
{
    m_Tree.File("install/dropped.pak", "old");
    ItemDownloader::Item item = Item("a", "v2", {Downloaded("", "first.pak", "first"), Downloaded("", "second.pak", "s")});
    // The second file's download has gone.
    item.files.back().tempFile = Path(m_Tree / "dl/vanished");
    ASSERT_TRUE(m_Installer.AddItem(item, List("v1", "a", {Listed("", "dropped.pak")}), Content()));
    ASSERT_TRUE(m_Installer.AddItem(Item("b", "v2", {Downloaded("", "b.pak", "b")}), Content(), Content()));
    m_Owner.Take();

    EXPECT_TRUE(m_Installer.Update());
    // Both events come from one Update: the first file has moved and been announced when the
    // second one fails, and the item's error follows at once.
    EXPECT_THAT(m_Owner.Take(), ElementsAre(SInstallerPosted{MESSAGE_INSTALL_FILE, "v2", Target("first.pak"), ""},
                                    SInstallerPosted{ERROR_INSTALL, "v2", "a", ""}));
    const std::shared_ptr<gemk::filesystem::FileManagerGeneric> files = m_Entry->GetFileManager();
    // The log names the target in the form UnmapPath gives, unlike the events, which carry the
    // path as the install folder spells it.
    EXPECT_THAT(Errors(), ElementsAre("Install file failed: "
                                      + files->UnmapPath(m_Owner.installFolder / "second.pak").GetAnsiString()));
    // What was done before the failure stays done: the old file is gone and "first.pak" is in
    // place. Only the item itself leaves the list.
    EXPECT_FALSE(m_Tree.Has("install/dropped.pak"));
    EXPECT_EQ(m_Tree.Read("install/first.pak"), "first");
    EXPECT_THAT(m_Installer.GetListOfItems(), ElementsAre("b"));

    // The next item goes on; the failed id may be queued again.
    EXPECT_TRUE(m_Installer.Update());
    EXPECT_EQ(m_Tree.Read("install/b.pak"), "b");
    // "b" has moved its file but has not completed, so its id is still taken. "a" was dropped by
    // the failure, so its id is free and it joins at the end.
    EXPECT_FALSE(m_Installer.AddItem(Item("b", "v2", {}), Content(), Content()));
    EXPECT_TRUE(m_Installer.AddItem(Item("a", "v2", {}), Content(), Content()));
    EXPECT_THAT(m_Installer.GetListOfItems(), ElementsAre("b", "a"));
}

TEST_F(CItemInstallerTest, AddingAfterEverythingCompletedStartsAFreshList)
{
    ASSERT_TRUE(m_Installer.AddItem(Item("a", "v1", {}), Content(), Content()));
    EXPECT_FALSE(m_Installer.AddItem(Item("a", "v1", {}), Content(), Content()));
    // An item without files or deletions needs no step for moving, so the first Update completes
    // it.
    EXPECT_TRUE(m_Installer.Update());
    EXPECT_THAT(m_Installer.GetCompletedItems(), ElementsAre("a"));
    // Every item completed: the list is emptied first, so the same id is taken again.
    EXPECT_TRUE(m_Installer.AddItem(Item("a", "v2", {}), Content(), Content()));
    EXPECT_THAT(m_Installer.GetCompletedItems(), IsEmpty());
    EXPECT_THAT(m_Installer.GetListOfItems(), ElementsAre("a"));
    // "a" is still unfinished at this point; after the abort it no longer counts as open work.
    m_Installer.AbortInstall();
    EXPECT_TRUE(m_Installer.IsAllCompleted());
    EXPECT_FALSE(m_Installer.IsInstalling());
}

// ---- state ----

TEST_F(CItemInstallerTest, StateIsWrittenInOrderAndRestoredWithoutVersions)
{
    m_Tree.File("install/dropped.pak", "old");
    ASSERT_TRUE(m_Installer.AddItem(Item("done", "v1", {Downloaded("", "done.pak", "d")}), Content(), Content()));
    // Two calls are needed, one to move the file and one to complete the item. Without the second,
    // the list would not be fully completed and the next AddItem would not start a fresh one.
    m_Installer.Update();
    m_Installer.Update();
    ASSERT_TRUE(m_Installer.AddItem(Item("open", "v1", {Downloaded("x", "open.pak", "o", "a&b")}),
        List("v0", "open", {Listed("", "dropped.pak")}), Content()));
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("installer");
    m_Installer.SaveState(node);
    std::ostringstream text;
    // Raw format without a declaration puts the whole state on one line, which can then be
    // compared as a single string.
    document.save(text, "", pugi::format_raw | pugi::format_no_declaration);
    const std::string dl = Path(m_Tree / "dl").GetAnsiString();
    const std::string install = m_Owner.installFolder.GetAnsiString();
    // "done" was emptied away by the second AddItem.
    EXPECT_EQ(text.str(), "<installer><item id=\"open\" is_completed=\"false\" has_error=\"false\" need_delete=\"false\">"
                          "<file temp_name=\"\" path=\"" + install + "\\dropped.pak\" attr=\"\" need_delete=\"true\" "
                          "is_completed=\"false\"/><file temp_name=\"" + dl + "\\temp_open.pak\" path=\"" + install
                              + "\\x\\open.pak\" attr=\"a&amp;b\" need_delete=\"false\" is_completed=\"false\"/>"
                                "</item></installer>");

    // After a restart the item comes back without its version.
    ItemInstaller restored(m_Owner);
    restored.ApplyState(document.child("installer"));
    EXPECT_THAT(restored.GetListOfItems(), ElementsAre("open"));
    m_Owner.Take();
    restored.Update();
    restored.Update();
    // The first Update deletes silently and moves "open.pak"; the second completes the item. The
    // version slots are empty because the state has none to restore.
    EXPECT_THAT(m_Owner.Take(), ElementsAre(SInstallerPosted{MESSAGE_INSTALL_FILE, "", Target("x\\open.pak"), "a&b"},
                                    SInstallerPosted{MESSAGE_INSTALL_COMPLETED, "", "open", ""},
                                    SInstallerPosted{MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED, "", "", ""}));
    EXPECT_FALSE(m_Tree.Has("install/dropped.pak"));
    EXPECT_EQ(m_Tree.Read("install/x/open.pak"), "o");
}

TEST_F(CItemInstallerTest, CompletedItemIsRestoredWithoutFilesAndOthersGoOnWhereTheyStopped)
{
    m_Tree.File("dl/second", "2");
    const std::string install = m_Owner.installFolder.GetAnsiString();
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(
        ("<installer><item id=\"c\" is_completed=\"1\" has_error=\"no\" need_delete=\"yes\">"
         "<file temp_name=\"t\" path=\"" + install + "\\t\" attr=\"\" need_delete=\"false\" is_completed=\"true\"/></item>"
         "<item id=\"o\" is_completed=\"false\" has_error=\"false\" need_delete=\"false\">"
         "<file temp_name=\"" + Path(m_Tree / "dl/first").GetAnsiString() + "\" path=\"" + install
            + "\\first\" attr=\"\" need_delete=\"false\" is_completed=\"true\"/>"
              "<file temp_name=\"" + Path(m_Tree / "dl/second").GetAnsiString() + "\" path=\"" + install
            + "\\second\" attr=\"\" need_delete=\"false\" is_completed=\"false\"/></item></installer>")
            .c_str()));
    m_Installer.ApplyState(document.child("installer"));
    uint64_t done = 9;
    uint64_t all = 9;
    m_Installer.GetProgress("c", done, all);
    // The completed item comes back without its file entry, so its progress is 0 of 0 and not 1 of
    // 1.
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(all, 0u);
    m_Installer.GetProgress("o", done, all);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(all, 2u);
    EXPECT_THAT(m_Installer.GetCompletedItems(), ElementsAre("c"));
    EXPECT_THAT(m_Installer.GetListOfItems(), ElementsAre("o"));

    // The file already moved is not tried again.
    m_Installer.Update();
    // "dl/first" was never created, so another attempt at the first file would fail the item. The
    // single event and the empty error list show that only "second" was moved.
    EXPECT_THAT(m_Owner.Take(), ElementsAre(SInstallerPosted{MESSAGE_INSTALL_FILE, "", install + "\\second", ""}));
    EXPECT_EQ(m_Tree.Read("install/second"), "2");
    EXPECT_THAT(Errors(), IsEmpty());

    pugi::xml_document saved;
    pugi::xml_node node = saved.append_child("installer");
    m_Installer.SaveState(node);
    const pugi::xml_node first = saved.child("installer").child("item");
    // The flag was read from "yes" and is written back in the normal form "true". The file entry
    // dropped on loading is absent from the saved state as well.
    EXPECT_STREQ(first.attribute("need_delete").value(), "true");
    EXPECT_FALSE(first.child("file"));
}

struct SInstallerApplyCase {
    const char* name;
    std::string items;   // children of "installer"
    std::string message; // the error record
};

// Adds only the parameter interface, because the fixture already derives from ::testing::Test;
// deriving from TestWithParam would bring in that base a second time.
class CInstallerApplyState : public CItemInstallerTest, public ::testing::WithParamInterface<SInstallerApplyCase> {};

TEST_P(CInstallerApplyState, MissingAttributeEmptiesTheList)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(("<installer>" + GetParam().items + "</installer>").c_str()));
    // An item queued before the restore shows that a bad state leaves nothing behind, neither this
    // item nor the sound ones read from the document.
    ASSERT_TRUE(m_Installer.AddItem(Item("before", "v1", {}), Content(), Content()));
    m_Installer.ApplyState(document.child("installer"));
    EXPECT_THAT(m_Installer.GetListOfItems(), IsEmpty());
    EXPECT_THAT(m_Installer.GetCompletedItems(), IsEmpty());
    EXPECT_THAT(Errors(), ElementsAre(GetParam().message));
}

// A complete item that the cases put before or after the broken one, so that a partly applied list
// would be noticed.
const std::string kGood = R"(<item id="good" is_completed="false" has_error="false" need_delete="false"/>)";
const std::string kItemHead = R"(<item id="i" is_completed="false" has_error="false" need_delete="false">)";

// Builds an item whose one file lacks the named attribute. The others are present but mostly
// empty, so the cases show that only absence is refused: FileWithout("attr") has an empty path,
// yet the error is about attr. Only temp_name has a value, "tmp", as the messages quote it.
std::string FileWithout(const std::string& name)
{
    std::string text = "<file";
    for (const char* attribute : {"temp_name", "path", "attr", "need_delete", "is_completed"}) {
        if (attribute != name)
            text += std::string(" ") + attribute + (std::string(attribute) == "temp_name" ? "=\"tmp\"" : "=\"\"");
    }
    return kItemHead + text + "/></item>";
}

// Each message names as much as has been read by then: no id when the id is absent, the item when
// one of its flags is, and also the file's temp_name once that is known.
INSTANTIATE_TEST_SUITE_P(Items, CInstallerApplyState,
    ::testing::Values(
        SInstallerApplyCase{"ItemWithoutId", kGood + R"(<item is_completed="0" has_error="0" need_delete="0"/>)",
            "id attribute is empty. State for item can not be applied"},
        SInstallerApplyCase{"ItemWithoutIsCompleted", kGood + R"(<item id="i" has_error="0" need_delete="0"/>)",
            "is_completed attribute is empty. State for item i can not be applied"},
        SInstallerApplyCase{"ItemWithoutHasError", R"(<item id="i" is_completed="0" need_delete="0"/>)",
            "has_error attribute is empty. State for item i can not be applied"},
        SInstallerApplyCase{"ItemWithoutNeedDelete", R"(<item id="i" is_completed="0" has_error="0"/>)",
            "need_delete attribute is empty. State for item i can not be applied"},
        SInstallerApplyCase{"FileWithoutTempName", kGood + FileWithout("temp_name"),
            "temp_name attribute is empty. State for file in item i can not be applied"},
        SInstallerApplyCase{"FileWithoutPath", FileWithout("path"),
            "path attribute is empty. State for file tmp in item i can not be applied"},
        SInstallerApplyCase{"FileWithoutAttr", FileWithout("attr"),
            "attr attribute is empty. State for file tmp in item i can not be applied"},
        SInstallerApplyCase{"FileWithoutNeedDelete", FileWithout("need_delete"),
            "need_delete attribute is empty. State for file tmp in item i can not be applied"},
        SInstallerApplyCase{"FileWithoutIsCompleted", FileWithout("is_completed") + kGood,
            "is_completed attribute is empty. State for file tmp in item i can not be applied"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- targets outside the install folder ----

struct SOutsideCase {
    const char* name;
    bool deletion;
    std::string path; // below the tree's root
};

class CInstallerOutside : public CItemInstallerTest, public ::testing::WithParamInterface<SOutsideCase> {};

TEST_P(CInstallerOutside, TargetOutsideTheInstallFolderIsNeverTouched)
{
    m_Tree.File("victim", "precious");
    m_Tree.File("dl/payload", "evil");
    ApplyOneFile(GetParam().deletion ? "" : Path(m_Tree / "dl/payload").GetAnsiString(),
        Path(m_Tree / GetParam().path).GetAnsiString(), GetParam().deletion);
    // A refused target still counts as a step, so Update returns true, and the item fails with
    // ERROR_INSTALL in that same call.
    EXPECT_TRUE(m_Installer.Update());
    EXPECT_THAT(m_Owner.Take(), ElementsAre(SInstallerPosted{ERROR_INSTALL, "", "x", ""}));
    EXPECT_EQ(m_Tree.Read("victim"), "precious");
    EXPECT_EQ(m_Tree.Read("dl/payload"), "evil");
}

// In "install/a/../../victim" the first ".." cancels "a" and the second cancels "install", which
// leaves "victim" beside the folder. "install2/victim" begins with the same letters as the install
// folder but is a different folder, so comparing text prefixes would not be enough.
INSTANTIATE_TEST_SUITE_P(Paths, CInstallerOutside,
    ::testing::Values(SOutsideCase{"DeleteBesideTheFolder", true, "victim"},
        SOutsideCase{"DeleteThroughDotDot", true, "install/a/../../victim"},
        SOutsideCase{"MoveThroughDotDot", false, "install/../victim"},
        SOutsideCase{"MoveOntoTheFolderItself", false, "install"},
        SOutsideCase{"MoveIntoASiblingWithTheSamePrefix", false, "install2/victim"}),
    [](const auto& info) { return std::string(info.param.name); });

class CInstallerOutsideTemporary : public CItemInstallerTest, public ::testing::WithParamInterface<std::string> {};

// The downloaded file the state names is moved only from the download folder.
TEST_P(CInstallerOutsideTemporary, IsRefusedAndLeftWhereItIs)
{
    m_Tree.File("outside", "precious");
    // The link lies in the download folder while the file it points to does not, so looking at the
    // path's text alone would accept it.
    m_Tree.Link(m_Tree / "outside", "dl/link");
    std::string place = GetParam();
    // The root of the tree is known only at run time, so parameters starting with "tree:" have
    // those five characters cut off and the rest put below the root. Others go into the state
    // unchanged.
    if (place.rfind("tree:", 0) == 0)
        place = Path(m_Tree / place.substr(5)).GetAnsiString();
    ApplyOneFile(place, Path(m_Tree / "install/taken").GetAnsiString(), false);
    // Started after the state has been applied, so that the first record it holds comes from
    // Update.
    const gemk::testing::CLogCapture capture(gemk::log::Level::Error);
    EXPECT_TRUE(m_Installer.Update());
    EXPECT_THAT(m_Owner.Take(), ElementsAre(SInstallerPosted{ERROR_INSTALL, "", "x", ""}));
    EXPECT_EQ(m_Tree.Read("outside"), "precious");
    EXPECT_FALSE(m_Tree.Has("install/taken"));
    ASSERT_FALSE(capture.Records().empty());
    EXPECT_EQ(capture.Records()[0].text.rfind("Downloaded file outside the download folder:", 0), 0u);
}

// "tree:dl" is the download folder itself, which does not count as lying inside it.
INSTANTIATE_TEST_SUITE_P(Places, CInstallerOutsideTemporary,
    ::testing::Values("../../outside", "tree:outside", "tree:dl/../outside", "tree:dl/link", "tree:dl"));

struct SInsideCase {
    const char* folder;
    const char* path;
    bool inside;
};

class CPathInside : public ::testing::TestWithParam<SInsideCase> {};

// Checks the comparison on its own, with plain path text and without any files.
TEST_P(CPathInside, ResolvesDotSegmentsBeforeComparing)
{
    EXPECT_EQ(IsPathInsideFolder(Path(std::string(GetParam().folder)), Path(std::string(GetParam().path))),
        GetParam().inside);
}

// Dot segments are resolved first: "/a/b/c/../../../a/b/c" climbs to the root and returns to
// "/a/b/c", so it is inside, while "/a/b/c/.." ends at the folder itself and is not. Whole
// segments are compared, so "/a/bc" is outside "/a/b". A backslash separates segments as a slash
// does, and a relative path is not inside an absolute folder.
INSTANTIATE_TEST_SUITE_P(Paths, CPathInside,
    ::testing::Values(SInsideCase{"/a/b", "/a/b/c", true}, SInsideCase{"/a/b", "/a/b/./c/../d", true},
        SInsideCase{"/a/b", "/a/b", false}, SInsideCase{"/a/b", "/a/b/c/..", false},
        SInsideCase{"/a/b", "/a/bc", false}, SInsideCase{"/a/b", "/a/b/../c", false},
        SInsideCase{"/a/b", "a/b/c", false}, SInsideCase{"a", "a\\x", true}, SInsideCase{"", "x", false},
        SInsideCase{"/a/./b/", "/a/b/c", true}, SInsideCase{"/a/b", "/a/b/c/../../../a/b/c", true}));

} // namespace
} // namespace downloadmgr
