/*
 * Runs an ItemDownloader against a local content server and checks the events it posts, the lists
 * it keeps, the files left on disk and the state it saves and restores. A recording owner supplies
 * the folders and collects the events, while the fixture fills in that owner before it creates and
 * initialises the downloader. Tests start an item with DownloadItem or ApplyState, then usually
 * call Update until an event reaches the owner. Take empties that record, so a test has to drain
 * the start event before it waits for the next one. The saved-state tests also pass XML through
 * State or build it by hand to imitate a restart.
 */
#include "downloadmgr/src/ItemDownloader.h"

#include "downloadmgr/src/IItemDownloaderOwner.h"
#include "downloadmgr/src/State.h"
#include "downloadmgr/tests/ContentServerFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <sstream>
#include <tuple>

namespace downloadmgr {
namespace {

using gemk::filesystem::Path;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// (code, version, item id) of a posted event.
using SDownloaderPosted = std::tuple<int, std::string, std::string>;

// Events pile up here in posting order until Take hands them over, so an exact match on the result
// also proves that nothing else was posted in between.
class CRecordingDownloaderOwner : public IItemDownloaderOwner {
public:
    Path GetDownloadFolder() const override { return downloadFolder; }
    Path GetInstallFolder() const override { return installFolder; }
    int GetBlocksCount() const override { return 1; }
    void PostEvent(const Event& event) override
    {
        // The attribute is not part of the recorded tuple, so it is checked here instead; an event
        // that carried one would fail the test that caused it.
        EXPECT_TRUE(event.attribute.empty());
        events.emplace_back(event.code, event.contentVersion, event.itemId);
    }

    // The events so far, forgotten.
    std::vector<SDownloaderPosted> Take() { return std::exchange(events, {}); }

    // Plain fields, so that a test can point the downloader at a folder of its own choice, such as
    // one that cannot be created.
    Path downloadFolder;
    Path installFolder;
    std::vector<SDownloaderPosted> events;
};

class CItemDownloaderTest : public test::CContentServerTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, and both folders are in the owner before the downloader is
        // built and Init is called, so neither step can read an empty path.
        CContentServerTest::SetUp();
        m_Owner.downloadFolder = DownloadFolder();
        m_Owner.installFolder = InstallFolder();
        m_Downloader = std::make_unique<ItemDownloader>(m_Owner);
        m_Downloader->Init();
    }

    // A file of the server's root, listed under the address the stand-in serves.
    ContentFile File(const std::string& name, const std::string& bytes, const std::string& relPath = "data")
    {
        // rel_path holds only the folder, and the file name comes from the URL: File("added.pak",
        // "added", "other/folder") is later listed as other\folder\added.pak.
        ContentFile file;
        file.rel_path = Path(relPath);
        file.url = m_Server.Url("/" + name);
        file.hash = Serve(name, bytes);
        file.size = static_cast<uint32_t>(bytes.size());
        return file;
    }

    // Builds a content with a single item. An empty file list still creates the entry, and the id
    // need not be the one a test later asks for.
    static Content List(const std::string& version, const std::string& id, std::list<ContentFile> files)
    {
        Content content;
        content.contentVersion = version;
        content.items[id] = std::move(files);
        return content;
    }

    // Updates until an event comes.
    std::vector<SDownloaderPosted> UpdateUntilEvent()
    {
        // Update runs before the check, so an event left over from DownloadItem would end the wait
        // after one round and be returned with whatever came later. Callers drain the start event
        // first.
        EXPECT_TRUE(WaitFor([&] {
            m_Downloader->Update();
            return !m_Owner.events.empty();
        }));
        return m_Owner.Take();
    }

    // Declared before the downloader, which is built with a reference to it: members are destroyed
    // in reverse order, so the owner outlives the downloader.
    CRecordingDownloaderOwner m_Owner;
    std::unique_ptr<ItemDownloader> m_Downloader;
};

// These refusals show only in the false return value: an empty id, an item in progress and an item
// already completed each leave the owner without an event.
TEST_F(CItemDownloaderTest, RefusedItemsPostNothing)
{
    const Content fresh = List("v2", "a", {File("a.pak", "aaaa")});
    EXPECT_FALSE(m_Downloader->DownloadItem("", Content(), fresh));
    EXPECT_THAT(m_Owner.Take(), IsEmpty());

    ASSERT_TRUE(m_Downloader->DownloadItem("a", Content(), fresh));
    EXPECT_THAT(m_Owner.Take(), ElementsAre(SDownloaderPosted{MESSAGE_DOWNLOAD_STARTED, "v2", "a"}));
    EXPECT_FALSE(m_Downloader->DownloadItem("a", Content(), fresh));
    // The refused second request is covered here as well, since an event from it would stand in
    // front of the completion and break the exact match.
    EXPECT_THAT(UpdateUntilEvent(), ElementsAre(SDownloaderPosted{MESSAGE_DOWNLOAD_COMPLETED, "v2", "a"}));
    // Also when completed.
    EXPECT_FALSE(m_Downloader->DownloadItem("a", Content(), fresh));
    EXPECT_THAT(m_Owner.Take(), IsEmpty());
    EXPECT_TRUE(m_Downloader->IsItemDownloaded("a"));
    EXPECT_THAT(m_Downloader->GetListOfDownloadedItems(), ElementsAre("a"));
}

// An id that the new content does not list is still accepted and started. It has no files to wait
// for, so a single Update completes it, and both events carry the version of the new content, v3.
TEST_F(CItemDownloaderTest, ItemAbsentFromTheNewContentCompletesAtTheNextUpdate)
{
    const Content fresh = List("v3", "other", {});
    ASSERT_TRUE(m_Downloader->DownloadItem("gone", Content(), fresh));
    EXPECT_THAT(m_Owner.Take(), ElementsAre(SDownloaderPosted{MESSAGE_DOWNLOAD_STARTED, "v3", "gone"}));
    EXPECT_FALSE(m_Downloader->Update());
    EXPECT_THAT(m_Owner.Take(), ElementsAre(SDownloaderPosted{MESSAGE_DOWNLOAD_COMPLETED, "v3", "gone"}));
    EXPECT_TRUE(m_Downloader->IsAllCompleted());
    EXPECT_FALSE(m_Downloader->IsDownloading());
}

TEST_F(CItemDownloaderTest, OnlyChangedFilesAreFetched)
{
    const ContentFile same = File("same.pak", "unchanged");
    const ContentFile changed = File("changed.pak", "new bytes");
    // Path, URL and size equal those of the new entry, so the differing hash alone is what makes
    // this file count as changed.
    ContentFile before = changed;
    before.hash = test::Sha1Hex("old bytes");
    const ContentFile added = File("added.pak", "added", "other/folder");
    ContentFile moved = same;
    moved.rel_path = Path(std::string("elsewhere"));
    const Content current = List("v1", "item", {same, before});
    const Content fresh = List("v2", "item", {same, changed, added});

    // An id given twice is counted twice: changed.pak has 9 bytes and added.pak 5, so the sum is 2
    // * 14 = 28. The unchanged file adds nothing.
    EXPECT_EQ(m_Downloader->GetUpdatesSize({"item", "item"}, current, fresh),
        2 * static_cast<int32_t>(changed.size + added.size));
    ASSERT_TRUE(m_Downloader->DownloadItem("item", current, fresh));
    // Only files to be fetched are listed, in the order of the new content and with backslashes as
    // separators, whichever way rel_path was written.
    EXPECT_THAT(m_Downloader->GetListOfDownloadingFiles("item"),
        ElementsAre(Path(std::string("data\\changed.pak")), Path(std::string("other\\folder\\added.pak"))));
    EXPECT_THAT(m_Downloader->GetListOfItems(), ElementsAre("item"));
    EXPECT_TRUE(m_Downloader->IsDownloading());
    // Drops the start event, which would otherwise satisfy the wait on the next line.
    m_Owner.Take();
    EXPECT_THAT(UpdateUntilEvent(), ElementsAre(SDownloaderPosted{MESSAGE_DOWNLOAD_COMPLETED, "v2", "item"}));
    EXPECT_THAT(m_Server.GetsOf("/same.pak"), IsEmpty());
    EXPECT_EQ(m_Server.GetsOf("/changed.pak").size(), 1u);
    EXPECT_EQ(m_Server.GetsOf("/added.pak").size(), 1u);
    // A completed item can still be queried, and its totals cover the two fetched files only, not
    // the unchanged one.
    const ItemDownloader::Item item = m_Downloader->GetItem("item");
    EXPECT_EQ(item.completedCount, 2u);
    EXPECT_EQ(item.completedSize, changed.size + added.size);

    // A file at another place counts as changed, although its hash is the same.
    EXPECT_EQ(m_Downloader->GetUpdatesSize({"item"}, List("v1", "item", {moved}), List("v2", "item", {same})),
        static_cast<int32_t>(same.size));
}

// The extras are signed distances from the needed bytes, so one case can sit exactly on the limit,
// one byte above it or one below.
struct SSpaceCase {
    const char* name;
    int64_t downloadExtra; // free space of the download volume minus the needed bytes
    int64_t installExtra;
    bool fits;
};

class CFreeSpace : public CItemDownloaderTest, public ::testing::WithParamInterface<SSpaceCase> {};

// The two counted files need 1000 + 500 = 1500 bytes. The 700 bytes of three.pak stay out of the
// sum because a file with its name is already in the download folder.
TEST_P(CFreeSpace, MustExceedTheNeededBytesOnBothVolumes)
{
    const ContentFile first = File("one.pak", std::string(1000, 'x'));
    const ContentFile second = File("two.pak", std::string(500, 'y'));
    // A file already at its shared-queue name is not counted.
    const ContentFile present = File("three.pak", std::string(700, 'z'));
    m_Tree.Folder("dl");
    // The name is derived from the plain URL. The file holds 7 bytes rather than 700, so its
    // presence is what matters here, not its size or content.
    m_Tree.File("dl/" + filedownloader::FileNameForUrl(present.url).GetUtf8String(), "partial");
    const uint64_t needed = 1500;
    // A negative extra is converted to unsigned and wraps in the addition, which still gives the
    // intended value: 1500 + (-1) is 1499.
    m_Files->SetFree(InstallFolder(), needed + GetParam().downloadExtra, needed + GetParam().installExtra);

    const Content fresh = List("v9", "big", {first, second, present});
    // Unlike a refused id, a lack of space returns false and also posts an event, in place of the
    // start event. The item is not kept in the list.
    EXPECT_EQ(m_Downloader->DownloadItem("big", Content(), fresh), GetParam().fits);
    EXPECT_THAT(m_Owner.Take(), ElementsAre(SDownloaderPosted{
                                    GetParam().fits ? MESSAGE_DOWNLOAD_STARTED : ERROR_NOT_ENOUGH_FREE_SPACE, "v9", "big"}));
    EXPECT_EQ(m_Downloader->GetListOfItems().size(), GetParam().fits ? 1u : 0u);
}

// An extra of 0 on either volume must fail, which pins the comparison as strict: 1500 free bytes
// are not enough for 1500 needed, but 1501 are.
INSTANTIATE_TEST_SUITE_P(Items, CFreeSpace,
    ::testing::Values(SSpaceCase{"BothLarger", 1, 1, true}, SSpaceCase{"DownloadVolumeEqual", 0, 1, false},
        SSpaceCase{"InstallVolumeEqual", 1, 0, false}, SSpaceCase{"InstallVolumeSmaller", 1, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// One file fails while the other is still on its way. The whole item then ends with a single error
// event, yet the bytes already received for the other file stay on disk.
TEST_F(CItemDownloaderTest, OneFailedFileDropsTheItemAndKeepsTheOthersPartialFiles)
{
    const ContentFile slow = File("slow.pak", test::Payload(200000, 5));
    ContentFile missing = File("missing.pak", "x");
    // File has served the bytes under missing.pak; only the address in the list is changed, to one
    // that the server does not have.
    missing.url = m_Server.Url("/not-there.pak");
    // The timing matters: the pauses stretch the large transfer so that it is still incomplete
    // when the failing request gets its answer after 500 ms.
    m_Server.SetOverrides(R"({"files": {"/slow.pak": {"pause_ms": 20}, "/not-there.pak": {"delay_ms": 500}}})");
    ASSERT_TRUE(m_Downloader->DownloadItem("item", Content(), List("v1", "item", {slow, missing})));
    // Read now, because the failed item leaves the list and its temporary path could not be looked
    // up afterwards.
    const Path slowTemp = m_Downloader->GetItem("item").files.front().tempFile;
    m_Owner.Take();

    EXPECT_THAT(UpdateUntilEvent(), ElementsAre(SDownloaderPosted{ERROR_DOWNLOAD, "v1", "item"}));
    EXPECT_THAT(m_Downloader->GetListOfItems(), IsEmpty());
    EXPECT_THAT(m_Downloader->GetListOfDownloadedItems(), IsEmpty());
    EXPECT_TRUE(m_Tree.Has("dl/" + slowTemp.GetFileName().GetUtf8String()));
}

TEST_F(CItemDownloaderTest, RefusedQueueRequestEndsTheItemWithAnError)
{
    // A plain file takes the place of the parent folder, so blocked/dl cannot be created and the
    // queue has to refuse the request. The fixture's downloader already has a usable folder, hence
    // the separate owner and downloader.
    m_Tree.File("blocked", "a file where the folder should be");
    CRecordingDownloaderOwner owner;
    owner.downloadFolder = Path(m_Tree / "blocked/dl");
    owner.installFolder = InstallFolder();
    ItemDownloader downloader(owner);
    downloader.Init();
    ASSERT_TRUE(downloader.DownloadItem("item", Content(), List("v1", "item", {File("f.pak", "f")})));
    // DownloadItem still returns true; the refusal only surfaces in the first Update. Nothing was
    // taken in between, so both events are expected together and in order.
    EXPECT_TRUE(downloader.Update());
    EXPECT_THAT(owner.Take(),
        ElementsAre(SDownloaderPosted{MESSAGE_DOWNLOAD_STARTED, "v1", "item"}, SDownloaderPosted{ERROR_DOWNLOAD, "v1", "item"}));
}

TEST_F(CItemDownloaderTest, ProgressSumsItemsAndIsZeroForAnUnknownId)
{
    const ContentFile a = File("pa.pak", test::Payload(3000, 1));
    const ContentFile b = File("pb.pak", test::Payload(5000, 2));
    // The stalled file keeps item b unfinished with no bytes received, so the sums below are fixed
    // numbers.
    m_Server.SetOverrides(R"({"files": {"/pb.pak": {"stall": true}}})");
    ASSERT_TRUE(m_Downloader->DownloadItem("a", Content(), List("v1", "a", {a})));
    ASSERT_TRUE(m_Downloader->DownloadItem("b", Content(), List("v1", "b", {b})));
    m_Owner.Take();
    EXPECT_THAT(UpdateUntilEvent(), ElementsAre(SDownloaderPosted{MESSAGE_DOWNLOAD_COMPLETED, "v1", "a"}));

    // Starting from 1 makes sure that the call really writes its results; later calls overwrite
    // the values of the call before.
    uint64_t downloaded = 1;
    uint64_t total = 1;
    // An empty id sums over the items, including the completed one: 3000 + 0 bytes received out of
    // 3000 + 5000 = 8000.
    m_Downloader->GetProgress("", downloaded, total);
    EXPECT_EQ(downloaded, 3000u);
    EXPECT_EQ(total, 8000u);
    m_Downloader->GetProgress("a", downloaded, total);
    EXPECT_EQ(downloaded, 3000u);
    EXPECT_EQ(total, 3000u);
    m_Downloader->GetProgress("nobody", downloaded, total);
    EXPECT_EQ(downloaded, 0u);
    EXPECT_EQ(total, 0u);

    EXPECT_TRUE(m_Queue->m_BoolOption);
    // Item b is still downloading, so the option keeps its value and the attempt is only logged.
    // Once b is cancelled the same call takes effect, although the completed item a is still
    // there.
    m_Downloader->EnableBackgroundDownloading(false);
    EXPECT_TRUE(m_Queue->m_BoolOption);
    const auto records = m_Log.Records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const auto& record) {
        return record.level == 2u && record.text == "Can not enable/disable background downloading at this time.";
    }));
    // Cancelling posts no event, which the last check of this test relies on.
    m_Downloader->CancelItemDownloading("b", true);
    m_Downloader->EnableBackgroundDownloading(false);
    EXPECT_FALSE(m_Queue->m_BoolOption);
    EXPECT_THAT(m_Owner.Take(), IsEmpty());
}

// ---- state ----

const char kItemOne[] = R"(<item id="one" version="v1" is_completed="true" completed_count="0" completed_size="0"/>)";

// One saved state, with the single error it should log and the number of items that should
// survive.
struct SDownloaderApplyCase {
    const char* name;
    std::string items;   // children of "downloader"
    std::string message; // the error record; empty: none
    size_t restored;     // items in the list afterwards
};

class CApplyState : public CItemDownloaderTest, public ::testing::WithParamInterface<SDownloaderApplyCase> {};

// A state is applied as a whole: one missing attribute, on an item or on one of its files, leaves
// no item restored and no request in the queue.
TEST_P(CApplyState, RestoresAllOrNothing)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(("<downloader>" + GetParam().items + "</downloader>").c_str()));
    m_Downloader->ApplyState(document.child("downloader"));
    // Both lists are added up, so an item wrongly kept in either of them would show.
    EXPECT_EQ(m_Downloader->GetListOfItems().size() + m_Downloader->GetListOfDownloadedItems().size(),
        GetParam().restored);
    std::vector<std::string> errors;
    for (const auto& record : m_Log.Records()) {
        // Collects the records of level 2 and compares the full list, so a second error after the
        // first would fail the case too.
        if (record.level == 2u)
            errors.push_back(record.text);
    }
    EXPECT_EQ(errors, GetParam().message.empty() ? std::vector<std::string>()
                                                 : std::vector<std::string>{GetParam().message});
    // A discarded state must not leave downloads running that belong to no item.
    if (GetParam().restored == 0) {
        EXPECT_THAT(m_Queue->Requests(), IsEmpty());
    }
}

// The file attributes shared by the cases. rel_path and temp_file are left out, and each case adds
// only one of them, so that the other is the one missing.
const std::string kFileTail = R"(url="https://127.0.0.1:1/f.pak" hash="00" size="4" downloaded="0" attr="a")";

// The messages say "is empty", but the last case shows that only an absent attribute is refused:
// present attributes with empty values restore one item, even with an empty id.
INSTANTIATE_TEST_SUITE_P(Items, CApplyState,
    ::testing::Values(
        SDownloaderApplyCase{"SecondItemWithoutVersion",
            std::string(kItemOne) + R"(<item id="two" is_completed="false" completed_count="0" completed_size="0"/>)",
            "version attribute is empty. State for item two can not be applied", 0},
        SDownloaderApplyCase{"ItemWithoutId", R"(<item version="v" is_completed="0" completed_count="0" completed_size="0"/>)",
            "id attribute is empty. State for item can not be applied", 0},
        SDownloaderApplyCase{"FileWithoutTempFile",
            std::string(kItemOne) + R"(<item id="two" version="v" is_completed="false" completed_count="0" )"
                + R"(completed_size="0"><file rel_path="x\y" )" + kFileTail + "/></item>",
            "temp_file attribute is empty. State for file x\\y in item two can not be applied", 0},
        SDownloaderApplyCase{"FileWithoutRelPath",
            R"(<item id="two" version="v" is_completed="false" completed_count="0" completed_size="0"><file )"
                + kFileTail + R"( temp_file="t"/></item>)",
            "rel_path attribute is empty. State for file in item two can not be applied", 0},
        SDownloaderApplyCase{"EmptyValuesArePresent",
            R"(<item id="" version="" is_completed="" completed_count="" completed_size=""/>)", "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The file element has no "completed" attribute. That is no error, unlike a missing temp_file: the
// file counts as unfinished and is requested again.
TEST_F(CItemDownloaderTest, FileWithoutCompletedIsQueuedAgain)
{
    const ContentFile file = File("again.pak", "again");
    pugi::xml_document document;
    pugi::xml_node item = document.append_child("downloader").append_child("item");
    item.append_attribute("id") = "r";
    item.append_attribute("version") = "v5";
    // pugixml reads "no" as false, so the item comes back as unfinished.
    item.append_attribute("is_completed") = "no";
    item.append_attribute("completed_count") = "0";
    item.append_attribute("completed_size") = "0";
    pugi::xml_node element = item.append_child("file");
    for (const auto& [name, value] : std::vector<std::pair<const char*, std::string>>{{"rel_path", "d"},
             {"url", file.url}, {"hash", file.hash}, {"size", "5"}, {"downloaded", "0"}, {"attr", ""},
             {"temp_file", "stale"}})
        element.append_attribute(name) = value.c_str();
    m_Downloader->ApplyState(document.child("downloader"));
    EXPECT_THAT(m_Downloader->GetListOfItems(), ElementsAre("r"));
    // The stale name from the state has to give way to the one derived from the URL actually
    // requested, or the item would look for its bytes in the wrong place.
    EXPECT_EQ(m_Downloader->GetItem("r").files.front().tempFile.GetFileName().GetUtf8String(),
        filedownloader::FileNameForUrl(m_Queue->Requests().at(0).url).GetUtf8String());
    // Only the completion is expected, so restoring an item posts no second start event.
    EXPECT_THAT(UpdateUntilEvent(), ElementsAre(SDownloaderPosted{MESSAGE_DOWNLOAD_COMPLETED, "v5", "r"}));
}

TEST_F(CItemDownloaderTest, SavedStateIsWrittenInOrderAndKeepsSizesOfFourGiBAndMore)
{
    // 5 * 2^30 = 5368709120 does not fit in 32 bits; cut down to that width it would come back as
    // 1073741824.
    const uint64_t fiveGiB = 5ull << 30;
    m_Tree.Folder("dl");
    // The path lies inside the download folder, which a completed file needs in order to stay
    // completed when the state is applied.
    const std::string temporary = Path(m_Tree / "dl/t").GetAnsiString();
    pugi::xml_document written;
    ASSERT_TRUE(written.load_string(
        (R"(<downloader><item id="big" version="v7" is_completed="true" completed_count="1" completed_size=")"
            + std::to_string(fiveGiB)
            + R"("><file rel_path="a\b" url="u" hash="h" size="3" downloaded="3" attr="x&amp;y" temp_file=")" + temporary
            + R"(" completed="true"/></item></downloader>)")
            .c_str()));
    m_Downloader->ApplyState(written.child("downloader"));
    EXPECT_EQ(m_Downloader->GetItem("big").completedSize, fiveGiB);

    pugi::xml_document document;
    pugi::xml_node downloader = document.append_child("config").append_child("item_manager").append_child("downloader");
    m_Downloader->SaveState(downloader);
    State state;
    state.SetPath(Path(m_Tree / "config.xml"));
    state.Save(document);
    const std::string text = m_Tree.Read("config.xml");
    // Pins the exact text, including the attribute order, the tabs and the escaping of "x&y", so
    // any change to the saved format shows up here.
    EXPECT_EQ(text, "<?xml version=\"1.0\"?>\n<config>\n\t<item_manager>\n\t\t<downloader>\n"
                    "\t\t\t<item id=\"big\" version=\"v7\" is_completed=\"true\" completed_count=\"1\" "
                    "completed_size=\"5368709120\">\n"
                    "\t\t\t\t<file rel_path=\"a\\b\" url=\"u\" hash=\"h\" size=\"3\" downloaded=\"3\" attr=\"x&amp;y\" "
                    "temp_file=\"" + temporary + "\" completed=\"true\" />\n"
                    "\t\t\t</item>\n\t\t</downloader>\n\t</item_manager>\n</config>\n");

    // The last leg of the round trip: the saved file is loaded into a fresh downloader, which must
    // arrive at the same size and completion.
    pugi::xml_document loaded;
    state.Load(loaded);
    ItemDownloader restarted(m_Owner);
    restarted.Init();
    restarted.ApplyState(loaded.child("config").child("item_manager").child("downloader"));
    EXPECT_EQ(restarted.GetItem("big").completedSize, fiveGiB);
    EXPECT_TRUE(restarted.IsItemDownloaded("big"));
}

// A completed file that the state places outside the download folder is downloaded again.
TEST_F(CItemDownloaderTest, CompletedFileOutsideTheDownloadFolderIsNotTrusted)
{
    m_Tree.Folder("dl");
    // The content has 8 bytes, matching the size and downloaded values below, so the size gives no
    // reason to reject the file.
    m_Tree.File("outside", "precious");
    // Three ways to leave the folder: a relative path that climbs out, an absolute path elsewhere,
    // and an absolute path that begins with the download folder but climbs out again. Comparing
    // only the start of the path would accept the third.
    for (const std::string& place : {std::string("../../outside"), Path(m_Tree / "outside").GetAnsiString(),
             Path(m_Tree / "dl/../outside").GetAnsiString()}) {
        SCOPED_TRACE(place);
        pugi::xml_document written;
        pugi::xml_node item = written.append_child("downloader").append_child("item");
        for (const auto& [name, value] : {std::pair<const char*, const char*>{"id", "i"}, {"version", "v"},
                 {"is_completed", "true"}, {"completed_count", "1"}, {"completed_size", "8"}})
            item.append_attribute(name) = value;
        pugi::xml_node file = item.append_child("file");
        for (const auto& [name, value] : {std::pair<const char*, const char*>{"rel_path", "a"}, {"url", "u"},
                 {"hash", "h"}, {"size", "8"}, {"downloaded", "8"}, {"attr", ""}, {"temp_file", place.c_str()},
                 {"completed", "true"}})
            file.append_attribute(name) = value;
        ItemDownloader restored(m_Owner);
        restored.ApplyState(written.child("downloader"));
        // The item's own is_completed="true" does not help: one file in the wrong place is enough
        // to make the item unfinished, and the outside file must keep its content.
        EXPECT_FALSE(restored.IsItemDownloaded("i"));
        EXPECT_EQ(m_Tree.Read("outside"), "precious");
    }
}

TEST_F(CItemDownloaderTest, DownloadSurvivesARestartPartWay)
{
    const std::string bytes = test::Payload(400000, 11);
    const ContentFile file = File("resume.pak", bytes);
    // "first" limits the slowdown to the first request, so the transfer can be interrupted part
    // way while the resumed one runs at full speed.
    m_Server.SetOverrides(R"({"files": {"/resume.pak": {"pause_ms": 5, "first": 1}}})");
    ASSERT_TRUE(m_Downloader->DownloadItem("r", Content(), List("v1", "r", {file})));
    uint64_t downloaded = 0;
    uint64_t total = 0;
    // Update is not called while waiting, so the item is saved as unfinished, with more than 20000
    // of its 400000 bytes received.
    ASSERT_TRUE(WaitFor([&] {
        m_Downloader->GetProgress("r", downloaded, total);
        return downloaded > 20000;
    }));

    State state;
    state.SetPath(Path(m_Tree / "config.xml"));
    {
        pugi::xml_document document;
        pugi::xml_node node = document.append_child("config").append_child("item_manager").append_child("downloader");
        m_Downloader->SaveState(node);
        state.Save(document);
    }
    // The program ends: the downloader and its private queue go, the partial file stays.
    m_Downloader.reset();
    m_Owner.Take();

    pugi::xml_document loaded;
    state.Load(loaded);
    // Init comes before ApplyState because applying the state puts the unfinished file straight
    // into the queue.
    m_Downloader = std::make_unique<ItemDownloader>(m_Owner);
    m_Downloader->Init();
    m_Downloader->ApplyState(loaded.child("config").child("item_manager").child("downloader"));
    EXPECT_THAT(UpdateUntilEvent(), ElementsAre(SDownloaderPosted{MESSAGE_DOWNLOAD_COMPLETED, "v1", "r"}));

    const std::vector<std::string> gets = m_Server.GetsOf("/resume.pak");
    // Guards the access to gets[1]. The first request asks for the whole file, and the second must
    // carry a range, which shows that the download went on instead of starting over.
    ASSERT_GE(gets.size(), 2u);
    EXPECT_EQ(gets[0].find("Range:"), std::string::npos);
    EXPECT_NE(gets[1].find(" Range: bytes="), std::string::npos) << gets[1];
    const Path temp = m_Downloader->GetItem("r").files.front().tempFile;
    // Comparing all bytes proves that the part from before the restart and the resumed part join
    // without a gap or overlap; the completed size likewise counts the whole file.
    EXPECT_EQ(m_Tree.Read("dl/" + temp.GetFileName().GetUtf8String()), bytes);
    EXPECT_EQ(m_Downloader->GetItem("r").completedSize, bytes.size());
}

} // namespace
} // namespace downloadmgr
