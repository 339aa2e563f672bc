/*
 * Drives the download manager through whole life cycles: fetching lists, downloading, installing,
 * updating, uninstalling and picking up again from a state file. A test publishes a content tree
 * on the server, or writes list and state files where the manager looks for them, and then calls
 * Init. From there Update is the motor: it delivers at most one queued event per call to
 * CRecordingHandler, and UpdateUntil and Drain call it repeatedly and hand back what arrived.
 * Tests compare those events with the manager's queries, the files on disk and the server's
 * request log. Files must be in place before Init, because that is when they are read.
 */
#include "downloadmgr/src/DownloadManager.h"

#include "downloadmgr/tests/ContentServerFixture.h"

#include <gmock/gmock.h>

#include <map>
#include <sstream>
#include <tuple>

namespace downloadmgr {
namespace {

using gemk::filesystem::Path;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// (code, version, item id) of a delivered event.
using SDelivered = std::tuple<int, std::string, std::string>;

struct SEvent {
    int code = 0;
    std::string version;
    std::string id;
    std::string attribute;
};

// Keeps the events in the order of delivery. The list has no lock, so it relies on events arriving
// on the thread that calls Update, which is also the one reading it.
class CRecordingHandler : public EventHandler {
public:
    void OnEvent(std::shared_ptr<IDownloadManager> manager, int32_t code, const std::string& contentVersion,
        const std::string& itemId, const std::string& attribute) override
    {
        // A handler is handed the manager with each event, so a null one is a failure wherever it
        // occurs.
        EXPECT_TRUE(manager);
        events.push_back(SEvent{code, contentVersion, itemId, attribute});
    }

    std::vector<SEvent> events;
};

std::vector<int> Codes(const std::vector<SEvent>& events)
{
    std::vector<int> codes;
    for (const SEvent& event : events)
        codes.push_back(event.code);
    return codes;
}

// Leaves out the attribute; tests that care about it look at the event itself.
std::vector<SDelivered> Triples(const std::vector<SEvent>& events)
{
    std::vector<SDelivered> triples;
    for (const SEvent& event : events)
        triples.emplace_back(event.code, event.version, event.id);
    return triples;
}

// One file of a published item.
struct SFile {
    // Folder below the install folder, with forward slashes; empty puts the file directly into it.
    std::string relPath;
    std::string name;
    std::string bytes;
    // Free text that comes back as the attribute of the file's MESSAGE_INSTALL_FILE event.
    std::string attr;
};

// A published content version: item id to files.
using STree = std::map<std::string, std::vector<SFile>>;

// The manager is made in SetUp but not initialised, so that each test can first lay out lists,
// state files and overrides.
class CDownloadManagerTest : public test::CContentServerTest {
protected:
    void SetUp() override
    {
        // The base goes first, so the entry already hands out recording queues by the time a
        // manager exists.
        CContentServerTest::SetUp();
        m_Handler = std::make_shared<CRecordingHandler>();
        m_Manager = MakeManager();
    }

    void TearDown() override
    {
        // The manager ends before the base prints the log, so after a failure its last messages
        // are among the lines shown.
        m_Manager.reset();
        CContentServerTest::TearDown();
    }

    // Also used to play a restart of the program: a test drops m_Manager, makes another here and
    // calls Init on the same folders. The handler stays the same, so the events of both managers
    // land in one list.
    std::shared_ptr<DownloadManager> MakeManager()
    {
        auto manager = std::make_shared<DownloadManager>();
        manager->SetEventHandler(m_Handler);
        return manager;
    }

    Folders TestFolders() const
    {
        // The first folder holds the temporary files and the new list, "contentCache_tmp.xml"; the
        // last holds the current list, "contentCache.xml", and the state file, "config.xml".
        return Folders{DownloadFolder(), InstallFolder(), Path(m_Tree / "state")};
    }

    // The last argument is the background downloading flag, which ends up in the queue's bool
    // option.
    void Init(uint32_t blocks = 1) { m_Manager->Init(m_Server.Url(""), m_Key, TestFolders(), blocks, true); }

    // Writes a file of the tree, making its folders.
    void Put(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(m_Tree / name).parent_path());
        m_Tree.File(name, bytes);
    }

    // Serves the bytes below the server's root; their SHA-1.
    std::string ServeAt(const std::string& name, const std::string& bytes) const
    {
        // Unlike Serve of the base, this makes the folders on the way, which the nested paths of
        // lists and content files need.
        Put("root/" + name, bytes);
        return test::Sha1Hex(bytes);
    }

    static std::string Escaped(const std::string& text)
    {
        // Escapes what would break a double-quoted attribute. Going character by character keeps
        // the ampersand of an entity just added from being escaped again.
        std::string escaped;
        for (const char c : text) {
            if (c == '"')
                escaped += "&quot;";
            else if (c == '&')
                escaped += "&amp;";
            else if (c == '<')
                escaped += "&lt;";
            else
                escaped += c;
        }
        return escaped;
    }

    // The list document of a version; its files are served below "files/<version>/<item>".
    std::string ListDocument(const std::string& version, const STree& tree, const std::string& userData = "ud")
    {
        // Building the text also writes the version's files below the server's root. The result
        // depends on nothing but the arguments and the port, and the map sorts the items by id, so
        // a second call gives the same text and can be compared with a cached list. Version, id
        // and user data are inserted unescaped and must be plain.
        std::ostringstream xml;
        xml << "<downloadable_content version=\"" << version << "\" min_client=\"\" user_data=\"" << userData
            << "\">\n";
        for (const auto& [id, files] : tree) {
            xml << " <item id=\"" << id << "\">\n";
            for (const SFile& file : files) {
                // Uses the file's name without its folder, as in "files/1/alpha/same.txt", so
                // names have to be unique within an item, even across folders.
                const std::string path = "files/" + version + "/" + id + "/" + file.name;
                const std::string hash = ServeAt(path, file.bytes);
                // The address contains the version, so an unchanged file has a new address in the
                // next list while its hash and size stay the same.
                xml << "  <file rel_path=\"" << Escaped(file.relPath) << "\" url=\"" << m_Server.Url("/" + path)
                    << "\" hash=\"" << hash << "\" size=\"" << file.bytes.size() << "\" attr=\""
                    << Escaped(file.attr) << "\"/>\n";
            }
            xml << " </item>\n";
        }
        xml << "</downloadable_content>\n";
        return xml.str();
    }

    // Serves the version's files, its list and the version answer naming it.
    void Publish(const std::string& version, const STree& tree)
    {
        // The names end in the three parts of m_Key. Publishing again replaces the list and the
        // version answer, while the files of earlier versions stay available in their own folders.
        ServeAt("XML/ContentUpdate_a_b_c.xml", ListDocument(version, tree));
        ServeAt("XML/MaxContentVersion_a_b_c.xml", "<version value=\"" + version + "\"/>");
    }

    // Puts the version's list where the manager keeps its current list.
    void CacheCurrentList(const std::string& version, const STree& tree)
    {
        // ListDocument serves the files too, so items of a cached list can be downloaded without
        // Publish.
        Put("state/contentCache.xml", ListDocument(version, tree));
    }

    // Updates until the handler gets the code (for the item id, when one is given); every
    // event delivered meanwhile.
    std::vector<SEvent> UpdateUntil(int code, const std::string* id = nullptr)
    {
        // Events already recorded don't count as a match, yet Take still returns them along with
        // the new ones.
        const size_t start = m_Handler->events.size();
        // EXPECT is used because ASSERT can't return from a function with a result. After a
        // timeout the events gathered so far are still returned, so the caller's comparison shows
        // what did arrive.
        EXPECT_TRUE(WaitFor([&] {
            m_Manager->Update();
            for (size_t i = start; i < m_Handler->events.size(); ++i) {
                // A null id accepts any item. A pointer to an empty string is stricter: it asks
                // for an event that names no item, which is how the end of a whole update is told
                // from that of one item.
                if (m_Handler->events[i].code == code && (id == nullptr || m_Handler->events[i].id == *id))
                    return true;
            }
            return false;
        })) << "no event " << code;
        return Take();
    }

    // Updates until the queue is empty; the events delivered meanwhile.
    std::vector<SEvent> Drain()
    {
        // Update returns true while more events are queued, so the call that ends the loop may
        // have delivered one as well. This doesn't wait for background work; use UpdateUntil for
        // that.
        while (m_Manager->Update()) {
        }
        return Take();
    }

    // Leaves the handler's list empty, so the next comparison starts from nothing.
    std::vector<SEvent> Take() { return std::exchange(m_Handler->events, {}); }

    // The install folder's files, relative path to bytes.
    std::map<std::string, std::string> InstalledFiles() const
    {
        std::map<std::string, std::string> files;
        const std::filesystem::path root(m_Tree / "install");
        // A missing folder means that nothing has been installed; iterating over it would throw.
        if (!std::filesystem::exists(root))
            return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            // Folders are skipped, and generic_string gives forward slashes, so the keys match
            // those of Expected.
            if (entry.is_regular_file())
                files[std::filesystem::relative(entry.path(), root).generic_string()] =
                    m_Tree.Read("install/" + std::filesystem::relative(entry.path(), root).generic_string());
        }
        return files;
    }

    // Builds the same map as InstalledFiles from a tree: folder "data/sub" and name "same.txt"
    // give "data/sub/same.txt", and an empty folder gives the bare name. If two items share a
    // path, the one with the later id wins.
    static std::map<std::string, std::string> Expected(const STree& tree)
    {
        std::map<std::string, std::string> files;
        for (const auto& [id, list] : tree) {
            for (const SFile& file : list)
                files[(file.relPath.empty() ? "" : file.relPath + "/") + file.name] = file.bytes;
        }
        return files;
    }

    // Downloads and installs an item of the current list; the events of both.
    void DownloadAndInstall(const std::string& id)
    {
        // Each stage is awaited before the next, since InstallItem refuses an item that has not
        // been downloaded. A failed ASSERT leaves this helper, not the calling test.
        ASSERT_TRUE(m_Manager->DownloadItem(id));
        UpdateUntil(MESSAGE_DOWNLOAD_COMPLETED);
        ASSERT_TRUE(m_Manager->InstallItem(id));
        UpdateUntil(MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED);
        // Throws away what is left, so the caller's next comparison sees just its own events.
        Drain();
    }

    // The order counts: the parts are joined as "_a_b_c" in the names of the documents on the
    // server.
    const ContentListKey m_Key{"a", "b", "c"};
    std::shared_ptr<CRecordingHandler> m_Handler;
    std::shared_ptr<DownloadManager> m_Manager;
};

// The item "alpha" has three files of 10, 3 and 4 bytes, 17 in total, and "beta" has one of 8.
// Tests check these sums, so changing a text here changes their numbers.
const STree kVersion1 = {
    {"alpha", {{"data", "one.txt", "one, first", "r"}, {"data", "two.txt", "two", ""}, {"data/sub", "same.txt", "same", ""}}},
    {"beta", {{"", "top.txt", "beta top", "x"}}},
};
// Against version 1 this has one of each case: "one.txt" changes to 11 bytes, "three.txt" is new
// with 1 byte, "two.txt" is gone, and "same.txt" and all of "beta" stay. An update therefore
// fetches 12 bytes in two files.
const STree kVersion2 = {
    {"alpha", {{"data", "one.txt", "one, second", "r"}, {"data/sub", "same.txt", "same", ""}, {"data", "three.txt", "3", ""}}},
    {"beta", {{"", "top.txt", "beta top", "x"}}},
};

TEST_F(CDownloadManagerTest, CachedListInitialisesAtOnce)
{
    // Written before Init, which reads the cached list during the call and is therefore ready
    // without an Update.
    CacheCurrentList("1", kVersion1);
    Init();
    EXPECT_TRUE(m_Manager->IsInitialized());
    EXPECT_THAT(Triples(Drain()), ElementsAre(SDelivered{MESSAGE_CUR_CONTENT_LIST_LOADED, "", ""}));
    EXPECT_EQ(m_Manager->GetContentVersion(), "1");
    EXPECT_EQ(m_Manager->GetContentUserData(), "ud");
    EXPECT_THAT(m_Manager->GetAvailableItems(false), ElementsAre("alpha", "beta"));
    // An empty request log shows that the cached list was enough.
    EXPECT_THAT(m_Server.GetsOf("/XML/ContentUpdate_a_b_c.xml"), IsEmpty());
}

TEST_F(CDownloadManagerTest, WithoutACacheTheListIsFetched)
{
    Publish("1", kVersion1);
    Init();
    // Without a cached list Init just starts the fetch; the manager becomes ready when an Update
    // takes the downloaded list.
    EXPECT_FALSE(m_Manager->IsInitialized());
    // The missing cache is reported as an error first, but it doesn't end the start: the fetched
    // list follows.
    EXPECT_THAT(Codes(UpdateUntil(MESSAGE_CUR_CONTENT_LIST_LOADED)),
        ElementsAre(ERROR_LOAD_CONTENT_LIST_CACHE, MESSAGE_INTERNAL_CUR_CONTENT_LIST_DOWNLOADED,
            MESSAGE_CUR_CONTENT_LIST_LOADED));
    EXPECT_TRUE(m_Manager->IsInitialized());
    EXPECT_EQ(m_Manager->GetContentVersion(), "1");
}

TEST_F(CDownloadManagerTest, DownloadAndInstallAnItem)
{
    CacheCurrentList("1", kVersion1);
    Init();
    Drain();
    ASSERT_TRUE(m_Manager->DownloadItem("alpha"));
    // The item counts as in progress as soon as DownloadItem returns, before any Update.
    EXPECT_TRUE(m_Manager->IsInProgress(Downloading));
    EXPECT_THAT(m_Manager->GetListOfItemsInProgress(Downloading), ElementsAre("alpha"));
    EXPECT_THAT(Triples(UpdateUntil(MESSAGE_DOWNLOAD_COMPLETED)),
        ElementsAre(SDelivered{MESSAGE_DOWNLOAD_STARTED, "1", "alpha"}, SDelivered{MESSAGE_DOWNLOAD_COMPLETED, "1", "alpha"}));
    EXPECT_TRUE(m_Manager->IsDownloadingCompleted("alpha"));
    EXPECT_THAT(m_Manager->GetListOfDownloadedItems(), ElementsAre("alpha"));
    const ItemProgress downloaded = m_Manager->GetProgress("alpha", Downloading);
    // Download progress is counted in bytes: 10 + 3 + 4.
    EXPECT_EQ(downloaded.total, 17u);
    EXPECT_EQ(downloaded.done, 17u);
    EXPECT_FLOAT_EQ(downloaded.progress, 1.0f);

    ASSERT_TRUE(m_Manager->InstallItem("alpha"));
    const std::vector<SEvent> events = UpdateUntil(MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED);
    // Three file events for the three files of "alpha", so index 0 is the start, 1 to 3 are the
    // files and 4 is the item's completion.
    EXPECT_THAT(Codes(events), ElementsAre(MESSAGE_INSTALL_STARTED, MESSAGE_INSTALL_FILE, MESSAGE_INSTALL_FILE,
                                   MESSAGE_INSTALL_FILE, MESSAGE_INSTALL_COMPLETED, MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED));
    // In an install's file event the id carries the full target path, not the item.
    EXPECT_EQ(events[1].id, (InstallFolder() / "data\\one.txt").GetAnsiString());
    EXPECT_EQ(events[1].attribute, "r");
    EXPECT_EQ(events[4].id, "alpha");
    EXPECT_TRUE(m_Manager->IsItemInstalled("alpha"));
    EXPECT_THAT(m_Manager->GetListOfInstalledItems(), ElementsAre("alpha"));
    // Installing takes the item off the list of downloaded ones.
    EXPECT_THAT(m_Manager->GetListOfDownloadedItems(), IsEmpty());
    STree alpha = {{"alpha", kVersion1.at("alpha")}};
    EXPECT_EQ(InstalledFiles(), Expected(alpha));
    const ItemProgress installed = m_Manager->GetProgress("alpha", Installing);
    // Install progress is counted in files, so the same item that had 17 bytes now has a total of
    // 3.
    EXPECT_EQ(installed.done, 3u);
    EXPECT_EQ(installed.total, 3u);
    EXPECT_FLOAT_EQ(installed.progress, 1.0f);
    // A kind that is neither Downloading nor Installing gets zeros and empty lists instead of an
    // error.
    const ItemProgress other = m_Manager->GetProgress("alpha", static_cast<ProcessKind>(2));
    EXPECT_EQ(other.total, 0u);
    EXPECT_FLOAT_EQ(other.progress, 0.0f);
    EXPECT_FALSE(m_Manager->IsInProgress(static_cast<ProcessKind>(2)));
    EXPECT_THAT(m_Manager->GetListOfItemsInProgress(static_cast<ProcessKind>(2)), IsEmpty());
}

TEST_F(CDownloadManagerTest, BackgroundDownloadingReachesTheQueue)
{
    CacheCurrentList("1", kVersion1);
    m_Manager->Init(m_Server.Url(""), m_Key, TestFolders(), 1, false);
    ASSERT_TRUE(m_Queue);
    // The recording queue starts with true, so false shows that Init passed its flag on.
    EXPECT_FALSE(m_Queue->m_BoolOption);
    m_Manager->EnableBackgroundDownloading(true);
    EXPECT_TRUE(m_Queue->m_BoolOption);
    // Refused while an item downloads.
    m_Server.SetOverrides(R"({"files": {"/files/1/beta/top.txt": {"stall": true}}})");
    // The stalled answer keeps the item downloading, so the next call arrives in the middle of a
    // download and leaves the option as it was.
    ASSERT_TRUE(m_Manager->DownloadItem("beta"));
    m_Manager->EnableBackgroundDownloading(false);
    EXPECT_TRUE(m_Queue->m_BoolOption);
}


TEST_F(CDownloadManagerTest, CheckUpdatesWithNothingInstalledAsksNoServer)
{
    CacheCurrentList("1", kVersion1);
    // Version 2 is on offer, so a manager that did ask the server would find an update.
    Publish("2", kVersion2);
    Init();
    Drain();
    // With no installed item there is nothing to update, and the answer comes from local data,
    // with the current version.
    m_Manager->CheckUpdates();
    EXPECT_THAT(Triples(Drain()), ElementsAre(SDelivered{MESSAGE_UPDATE_NOT_AVAILABLE, "1", ""}));
    EXPECT_THAT(m_Server.GetsOf("/XML/MaxContentVersion_a_b_c.xml"), IsEmpty());
}

TEST_F(CDownloadManagerTest, FullUpdateBringsTheInstallFolderToTheNewVersion)
{
    Publish("1", kVersion1);
    Init();
    UpdateUntil(MESSAGE_CUR_CONTENT_LIST_LOADED);
    DownloadAndInstall("alpha");
    DownloadAndInstall("beta");
    // Checks the starting point, so that a later mismatch can be put down to the update.
    EXPECT_EQ(InstalledFiles(), Expected(kVersion1));

    // Replaces the list and the version answer while the manager is running, as a new release on
    // the server would.
    Publish("2", kVersion2);
    m_Manager->CheckUpdates();
    EXPECT_THAT(Triples(UpdateUntil(MESSAGE_UPDATE_AVAILABLE)),
        ElementsAre(SDelivered{MESSAGE_INTERNAL_NEW_CONTENT_LIST_DOWNLOADED, "", ""},
            SDelivered{MESSAGE_UPDATE_AVAILABLE, "2", ""}));
    EXPECT_EQ(m_Manager->GetNewContentVersion(), "2");
    // one.txt changed and three.txt is new; same.txt is kept.
    EXPECT_EQ(m_Manager->GetUpdatesSize(), 11u + 1u);

    ASSERT_TRUE(m_Manager->DownloadUpdates());
    EXPECT_TRUE(m_Manager->IsUpdateInProgress());
    const std::string whole;
    // Waits for the completion without an item id, which belongs to the update as a whole; the
    // completions of single items carry an id.
    std::vector<SEvent> downloads = UpdateUntil(MESSAGE_DOWNLOAD_COMPLETED, &whole);
    // An item's own completion taken after the last one was seen falls into the waiting
    // state, where everything is delivered; it comes before the update's own.
    downloads.erase(std::remove_if(downloads.begin(), downloads.end(), [](const SEvent& event) {
        return event.code == MESSAGE_DOWNLOAD_COMPLETED && !event.id.empty() && event.version == "2";
    }), downloads.end());
    EXPECT_THAT(Triples(downloads),
        ElementsAre(SDelivered{MESSAGE_DOWNLOAD_STARTED, "2", ""}, SDelivered{MESSAGE_DOWNLOAD_COMPLETED, "2", ""}));
    EXPECT_TRUE(m_Manager->IsUpdateDownloaded());
    // The item "beta" is listed although nothing of it changed: an item with no file to fetch
    // still goes through the update.
    EXPECT_THAT(m_Manager->GetListOfDownloadedItems(), ElementsAre("alpha", "beta"));

    ASSERT_TRUE(m_Manager->InstallUpdates());
    const std::vector<SEvent> events = UpdateUntil(MESSAGE_INSTALL_COMPLETED);
    // Two file events, for "one.txt" and "three.txt". Neither the kept "same.txt" nor the removal
    // of "two.txt" is reported.
    const std::vector<int> codes = {MESSAGE_INSTALL_STARTED, MESSAGE_INSTALL_FILE, MESSAGE_INSTALL_FILE,
        MESSAGE_INSTALL_COMPLETED};
    EXPECT_THAT(Codes(events), ElementsAreArray(codes));
    for (const SEvent& event : events)
        EXPECT_EQ(event.version, "2");
    // After a successful update no separate "all installed" event reaches the handler, unlike
    // after a single item's install.
    EXPECT_THAT(Drain(), IsEmpty());

    EXPECT_EQ(InstalledFiles(), Expected(kVersion2));
    // The new list gives "same.txt" another address, so a missing request shows that the installed
    // copy was recognised by something other than the address.
    EXPECT_THAT(m_Server.GetsOf("/files/2/alpha/same.txt"), IsEmpty());
    EXPECT_FALSE(m_Manager->IsUpdateInProgress());
    EXPECT_EQ(m_Manager->GetContentVersion(), "2");
    // The published list has become the current one byte for byte.
    EXPECT_EQ(m_Tree.Read("state/contentCache.xml"), m_Tree.Read("root/XML/ContentUpdate_a_b_c.xml"));
    EXPECT_THAT(m_Manager->GetListOfInstalledItems(), ElementsAre("alpha", "beta"));
    pugi::xml_document state;
    ASSERT_TRUE(state.load_file((m_Tree / "state/config.xml").c_str()));
    // State 0 stands for no update, so a restart now would have nothing to resume.
    EXPECT_STREQ(state.child("config").child("item_manager").attribute("update_state").value(), "0");
}

TEST_F(CDownloadManagerTest, FailedUpdateDownloadReportsWithoutItemAndEndsTheUpdate)
{
    Publish("1", kVersion1);
    Init();
    UpdateUntil(MESSAGE_CUR_CONTENT_LIST_LOADED);
    DownloadAndInstall("alpha");
    Publish("2", kVersion2);
    // Just one of the two changed files is missing on the server, which is enough to end the whole
    // update.
    m_Server.SetOverrides(R"({"files": {"/files/2/alpha/three.txt": {"status": 404}}})");

    // There was no CheckUpdates before, so the manager fetches the new list itself and its arrival
    // comes first among the events.
    ASSERT_TRUE(m_Manager->DownloadUpdates());
    EXPECT_THAT(Triples(UpdateUntil(ERROR_DOWNLOAD)),
        ElementsAre(SDelivered{MESSAGE_INTERNAL_NEW_CONTENT_LIST_DOWNLOADED, "", ""},
            SDelivered{MESSAGE_DOWNLOAD_STARTED, "2", ""}, SDelivered{ERROR_DOWNLOAD, "2", ""}));
    EXPECT_FALSE(m_Manager->IsUpdateInProgress());
    EXPECT_FALSE(m_Manager->IsInProgress(Downloading));
    // The list and the installed files are still those of version 1: a failed download touches
    // neither.
    EXPECT_EQ(m_Manager->GetContentVersion(), "1");
    EXPECT_EQ(InstalledFiles(), Expected({{"alpha", kVersion1.at("alpha")}}));
}

// The first byte a logged request asked for; 0 without a range.
uint64_t RangeStart(const std::string& line)
{
    const std::string key = " Range: bytes=";
    const size_t at = line.find(key);
    // The conversion stops at the first character that is no digit, so a range of "bytes=20480-"
    // gives 20480.
    return at == std::string::npos ? 0 : std::stoull(line.substr(at + key.size()));
}

// Writes a state file of the item manager's element.
std::string StateFile(const std::string& itemManager)
{
    return "<?xml version=\"1.0\"?>\n<config>" + itemManager + "</config>\n";
}

TEST_F(CDownloadManagerTest, UninstallReportsEveryFileAndAnItemTheListLacks)
{
    CacheCurrentList("1", kVersion1);
    Init();
    Drain();
    DownloadAndInstall("beta");
    ASSERT_TRUE(m_Manager->UninstallItem("beta"));
    const std::string top = (InstallFolder() / "top.txt").GetAnsiString();
    // Drain is enough here, because uninstalling needs no background work to wait for.
    const std::vector<SEvent> events = Drain();
    EXPECT_THAT(Triples(events), ElementsAre(SDelivered{MESSAGE_UNINSTALL_STARTED, "1", "beta"},
                                     SDelivered{MESSAGE_UNINSTALL_FILE, "1", "beta"},
                                     SDelivered{MESSAGE_UNINSTALL_COMPLETED, "1", "beta"}));
    // The path is in the attribute and the item in the id, the other way round from an install's
    // file event.
    EXPECT_EQ(events[1].attribute, top);
    EXPECT_THAT(InstalledFiles(), IsEmpty());
    EXPECT_FALSE(m_Manager->IsItemInstalled("beta"));
    // The first call has taken the item off the installed ones, so a second is refused.
    EXPECT_FALSE(m_Manager->UninstallItem("beta"));

    // An installed item the current list no longer has.
    m_Manager.reset();
    // Written after the old manager is gone, as a manager keeps its own state in this file. The id
    // is in neither list, so the manager can't tell which files belong to it.
    Put("state/config.xml", StateFile("<item_manager update_state=\"0\"><item id=\"gone\"/></item_manager>"));
    m_Manager = MakeManager();
    Init();
    Drain();
    ASSERT_TRUE(m_Manager->UninstallItem("gone"));
    // The error doesn't stop the uninstall: completion follows, and the item leaves the installed
    // ones.
    EXPECT_THAT(Triples(Drain()), ElementsAre(SDelivered{MESSAGE_UNINSTALL_STARTED, "1", "gone"},
                                      SDelivered{ERROR_UNINSTALL, "1", "gone"},
                                      SDelivered{MESSAGE_UNINSTALL_COMPLETED, "1", "gone"}));
    EXPECT_THAT(m_Manager->GetListOfInstalledItems(), IsEmpty());
}

struct SLateEvent {
    int code;
    std::string version;
    bool delivered;
};

TEST_F(CDownloadManagerTest, ReportsOfAnAbandonedUpdateAreDropped)
{
    CacheCurrentList("1", kVersion1);
    // The manager knows of a new list but no update is running, so a report with version "2" can
    // only stem from an update that was given up.
    Put("dl/contentCache_tmp.xml", ListDocument("2", kVersion2));
    Init();
    Drain();
    ASSERT_EQ(m_Manager->GetNewContentVersion(), "2");
    // Both the code and the version decide. Download and install reports of version 2 are dropped,
    // the same completion for version 1 gets through, and so do list errors and uninstall reports
    // of version 2.
    const SLateEvent cases[] = {
        {MESSAGE_DOWNLOAD_STARTED, "2", false},
        {MESSAGE_DOWNLOAD_COMPLETED, "2", false},
        {ERROR_NOT_ENOUGH_FREE_SPACE, "2", false},
        {MESSAGE_INSTALL_FILE, "2", false},
        {ERROR_INSTALL, "2", false},
        {MESSAGE_DOWNLOAD_COMPLETED, "1", true},
        {ERROR_PARSE_CONTENT_LIST, "2", true},
        {MESSAGE_UNINSTALL_STARTED, "2", true},
    };
    for (const SLateEvent& late : cases) {
        m_Manager->PostEvent(Event{late.code, late.version, "alpha", ""});
        // One event is posted per round, so the count is 1 or 0; draining also leaves the queue
        // empty for the next case.
        EXPECT_EQ(Drain().size(), late.delivered ? 1u : 0u) << late.code << " " << late.version;
    }
}

TEST_F(CDownloadManagerTest, InstallUpdatesIsRefusedWhileDownloading)
{
    CacheCurrentList("1", kVersion1);
    Publish("2", kVersion2);
    // An installed item is needed, as DownloadUpdates has nothing to do without one.
    Put("state/config.xml", StateFile("<item_manager update_state=\"0\"><item id=\"alpha\"/></item_manager>"));
    Init();
    Drain();
    // The new list's arrival is acted on only when Update takes it.
    ASSERT_TRUE(m_Manager->DownloadUpdates());
    // The update counts as running from the call on, even before the new list has been taken, so
    // everything that would interfere with it is refused.
    EXPECT_FALSE(m_Manager->InstallUpdates());
    EXPECT_FALSE(m_Manager->DownloadUpdates());
    EXPECT_FALSE(m_Manager->DownloadItem("beta"));
    EXPECT_FALSE(m_Manager->UninstallItem("alpha"));
    EXPECT_TRUE(m_Manager->IsUpdateInProgress());
    // The refused calls have not disturbed the update: its download still starts.
    UpdateUntil(MESSAGE_DOWNLOAD_STARTED);
}

TEST_F(CDownloadManagerTest, CachedNewListOfTheCurrentVersionIsNoUpdate)
{
    CacheCurrentList("1", kVersion1);
    // The cached new list has the version of the current one, so there is nothing to update to.
    Put("dl/contentCache_tmp.xml", ListDocument("1", kVersion1));
    Put("state/config.xml", StateFile("<item_manager update_state=\"0\"><item id=\"alpha\"/></item_manager>"));
    Init();
    Drain();
    // The call itself succeeds; that there is no update is told by the event, not by the result.
    ASSERT_TRUE(m_Manager->DownloadUpdates());
    EXPECT_THAT(Triples(Drain()), ElementsAre(SDelivered{MESSAGE_UPDATE_NOT_AVAILABLE, "1", ""}));
    EXPECT_FALSE(m_Manager->IsUpdateInProgress());
    // The list in the download folder was used, so none was requested.
    EXPECT_THAT(m_Server.GetsOf("/XML/ContentUpdate_a_b_c.xml"), IsEmpty());
    // The update is not stuck: it may be asked for again.
    EXPECT_TRUE(m_Manager->DownloadUpdates());
}

TEST_F(CDownloadManagerTest, PausedManagerDeliversEventsButDoesNotAdvance)
{
    CacheCurrentList("1", kVersion1);
    Init();
    Drain();
    ASSERT_TRUE(m_Manager->DownloadItem("beta"));
    m_Manager->StopProgress();
    // Pausing stops the work but not the delivery, so both the start and the pause itself are
    // reported.
    EXPECT_THAT(Codes(Drain()), ElementsAre(MESSAGE_DOWNLOAD_STARTED, MESSAGE_PROGRESS_STOPPED));
    // The file arrives in the background, but without the tick nobody takes it.
    ASSERT_TRUE(WaitFor([&] { return m_Manager->GetProgress("beta", Downloading).done == 8; }));
    // The last byte may be counted slightly before the download is finished. The pause gives it
    // time to end, so that the silence below isn't just a matter of being early.
    std::this_thread::sleep_for(50ms);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(m_Manager->Update());
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_FALSE(m_Manager->IsDownloadingCompleted("beta"));
    m_Manager->ResumeProgress();
    // The finished file is noticed only now, after the report of the resume.
    EXPECT_THAT(Codes(UpdateUntil(MESSAGE_DOWNLOAD_COMPLETED)),
        ElementsAre(MESSAGE_PROGRESS_RESUMED, MESSAGE_DOWNLOAD_COMPLETED));
}

TEST_F(CDownloadManagerTest, OneEventPerUpdate)
{
    // Posting and delivery work on a manager that was never initialised.
    m_Manager->PostEvent(Event{MESSAGE_PROGRESS_STOPPED, "", "", ""});
    m_Manager->PostEvent(Event{MESSAGE_INTERNAL_UPDATE_DOWNLOAD_ERROR, "7", "item", ""});
    m_Manager->PostEvent(Event{MESSAGE_UNINSTALL_COMPLETED, "", "x", ""});
    // The result tells whether more events wait after this one: with three posted it is true,
    // true, false, and the third call still delivers.
    EXPECT_TRUE(m_Manager->Update());
    EXPECT_TRUE(m_Manager->Update());
    EXPECT_FALSE(m_Manager->Update());
    EXPECT_THAT(Triples(Take()), ElementsAre(SDelivered{MESSAGE_PROGRESS_STOPPED, "", ""},
                                     SDelivered{ERROR_DOWNLOAD, "7", ""},
                                     SDelivered{MESSAGE_UNINSTALL_COMPLETED, "", "x"}));
    EXPECT_FALSE(m_Manager->Update());
    EXPECT_THAT(Take(), IsEmpty());
}

// keepsItem is false for codes whose item id is dropped on delivery.
struct STranslation {
    int posted;
    int delivered;
    bool keepsItem;
};

TEST_F(CDownloadManagerTest, UpdateCodesAreTranslated)
{
    // Starts and completions keep the item they were posted with, while the three failures lose
    // it, because they end the update as a whole.
    const STranslation cases[] = {
        {MESSAGE_INTERNAL_UPDATE_DOWNLOAD_STARTED, MESSAGE_DOWNLOAD_STARTED, true},
        {MESSAGE_INTERNAL_UPDATE_DOWNLOAD_COMPLETED, MESSAGE_DOWNLOAD_COMPLETED, true},
        {MESSAGE_INTERNAL_UPDATE_DOWNLOAD_ERROR, ERROR_DOWNLOAD, false},
        {MESSAGE_INTERNAL_UPDATE_NOT_ENOUGH_FREE_SPACE, ERROR_NOT_ENOUGH_FREE_SPACE, false},
        {MESSAGE_INTERNAL_UPDATE_INSTALL_STARTED, MESSAGE_INSTALL_STARTED, true},
        {MESSAGE_INTERNAL_UPDATE_INSTALL_COMPLETED, MESSAGE_INSTALL_COMPLETED, true},
        {MESSAGE_INTERNAL_UPDATE_INSTALL_ERROR, ERROR_INSTALL, false},
    };
    for (const STranslation& translation : cases) {
        // Version and attribute pass through unchanged, which the checks below rely on for each
        // case.
        m_Manager->PostEvent(Event{translation.posted, "9", "item", "attr"});
        const std::vector<SEvent> events = Drain();
        ASSERT_EQ(events.size(), 1u) << translation.posted;
        EXPECT_EQ(events[0].code, translation.delivered);
        EXPECT_EQ(events[0].version, "9");
        EXPECT_EQ(events[0].id, translation.keepsItem ? "item" : "");
        EXPECT_EQ(events[0].attribute, "attr");
    }
}

TEST_F(CDownloadManagerTest, WithoutAHandlerEventsStillAct)
{
    CacheCurrentList("1", kVersion1);
    Init();
    // Taken away before the first Update, so not even the event queued by Init is recorded.
    m_Manager->SetEventHandler(nullptr);
    Drain();
    ASSERT_TRUE(m_Manager->DownloadItem("beta"));
    // With no handler there are no events to wait for, so the loops poll the manager's state
    // instead of calling UpdateUntil.
    ASSERT_TRUE(WaitFor([&] {
        m_Manager->Update();
        return m_Manager->IsDownloadingCompleted("beta");
    }));
    ASSERT_TRUE(m_Manager->InstallItem("beta"));
    // Taking the install's start lets the downloader forget the item.
    ASSERT_TRUE(WaitFor([&] {
        m_Manager->Update();
        return m_Manager->IsItemInstalled("beta");
    }));
    Drain();
    EXPECT_THAT(m_Manager->GetListOfDownloadedItems(), IsEmpty());
    // The fixture still holds the old handler; its empty list shows that the manager no longer
    // calls it.
    EXPECT_THAT(m_Handler->events, IsEmpty());
}

// One operation before initialisation and the record it writes (0: none).
struct SGuarded {
    const char* name;
    // Calls without a result return true here, which leaves the log record as their check.
    std::function<bool(IDownloadManager&)> call; // true when the result is the default
    uint32_t level;
};

// Operations differ in how they turn down a call before Init: most write one record, while some
// return their default silently, DownloadUpdates among them.
TEST_F(CDownloadManagerTest, OperationsBeforeInitialisation)
{
    const SGuarded cases[] = {
        {"DownloadItem", [](IDownloadManager& m) { return !m.DownloadItem("alpha"); }, 2},
        {"InstallItem", [](IDownloadManager& m) { return !m.InstallItem("alpha"); }, 2},
        {"CheckUpdates", [](IDownloadManager& m) { m.CheckUpdates(); return true; }, 2},
        {"DownloadUpdates", [](IDownloadManager& m) { return !m.DownloadUpdates(); }, 0},
        {"InstallUpdates", [](IDownloadManager& m) { return !m.InstallUpdates(); }, 2},
        {"GetUpdatesSize", [](IDownloadManager& m) { return m.GetUpdatesSize() == 0; }, 2},
        {"Cleanup", [](IDownloadManager& m) { return !m.Cleanup(); }, 2},
        {"CancelItemDownloading", [](IDownloadManager& m) { m.CancelItemDownloading("alpha", true); return true; }, 2},
        {"CancelAllDownloads", [](IDownloadManager& m) { m.CancelAllDownloads(true); return true; }, 2},
        {"GetListOfDownloadedItems", [](IDownloadManager& m) { return m.GetListOfDownloadedItems().empty(); }, 2},
        {"GetListOfInstalledItems", [](IDownloadManager& m) { return m.GetListOfInstalledItems().empty(); }, 2},
        {"IsDownloadingCompleted", [](IDownloadManager& m) { return !m.IsDownloadingCompleted("alpha"); }, 2},
        {"GetListOfDownloadingFiles", [](IDownloadManager& m) { return m.GetListOfDownloadingFiles("alpha").empty(); }, 2},
        {"UninstallItem", [](IDownloadManager& m) { return !m.UninstallItem("alpha"); }, 2},
        {"GetItemSize", [](IDownloadManager& m) { return m.GetItemSize("alpha") == 0; }, 0x40},
        {"GetAvailableItems", [](IDownloadManager& m) { return m.GetAvailableItems(false).empty(); }, 0x40},
        {"IsItemAvailable", [](IDownloadManager& m) { return !m.IsItemAvailable("alpha", true); }, 0x40},
        {"IsUpdateInProgress", [](IDownloadManager& m) { return !m.IsUpdateInProgress(); }, 0},
        {"GetItemFiles", [](IDownloadManager& m) { return m.GetItemFiles("alpha", false).empty(); }, 0},
        {"IsInProgress", [](IDownloadManager& m) { return !m.IsInProgress(Installing); }, 0},
        {"GetContentVersion", [](IDownloadManager& m) { return m.GetContentVersion().empty(); }, 0},
    };
    for (const SGuarded& guarded : cases) {
        // A fresh capture per case starts with no records, and its mask lets through just the two
        // levels the table expects.
        const gemk::testing::CLogCapture log(0x40 | 2);
        EXPECT_TRUE(guarded.call(*m_Manager)) << guarded.name;
        const std::vector<gemk::testing::SCapturedRecord> records = log.Records();
        if (guarded.level == 0) {
            EXPECT_THAT(records, IsEmpty()) << guarded.name;
            continue;
        }
        ASSERT_EQ(records.size(), 1u) << guarded.name;
        EXPECT_EQ(records[0].level, guarded.level) << guarded.name;
        // Level 2 has the short text, while 0x40 comes from a check that also names the condition
        // it expected.
        EXPECT_EQ(records[0].text, guarded.level == 2 ? "Not initialized"
                                                      : "Can't work while not initialized (Expected: "
                                                        "m_ItemManager.IsInitialized())")
            << guarded.name;
    }
    // None of the calls above has left an event in the queue.
    EXPECT_FALSE(m_Manager->Update());
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(CDownloadManagerTest, IntegerValueIsKeptAcrossInit)
{
    EXPECT_EQ(m_Manager->GetIntValue(), 0);
    // Set before Init on purpose: initialising must not put the value back to 0.
    m_Manager->SetIntValue(7);
    CacheCurrentList("1", kVersion1);
    Init();
    EXPECT_EQ(m_Manager->GetIntValue(), 7);
}

TEST_F(CDownloadManagerTest, StateFileListsItsPartsInOrder)
{
    CacheCurrentList("1", kVersion1);
    Init();
    Drain();
    DownloadAndInstall("alpha");
    // Downloaded but not installed, so the state file has something to hold in each of its three
    // parts.
    ASSERT_TRUE(m_Manager->DownloadItem("beta"));
    UpdateUntil(MESSAGE_DOWNLOAD_COMPLETED);

    pugi::xml_document state;
    ASSERT_TRUE(state.load_file((m_Tree / "state/config.xml").c_str()));
    const pugi::xml_node manager = state.child("config").child("item_manager");
    // Collects the attribute names in document order, so the comparisons below check order as well
    // as presence.
    const auto names = [](const pugi::xml_node& node) {
        std::vector<std::string> found;
        for (const pugi::xml_attribute attribute : node.attributes())
            found.push_back(attribute.name());
        return found;
    };
    std::vector<std::string> children;
    for (const pugi::xml_node child : manager.children())
        children.push_back(child.name());
    // A single "item" at this level: it stands for the installed "alpha", while "beta" is found
    // inside the downloader's element.
    EXPECT_THAT(children, ElementsAre("downloader", "installer", "item"));
    EXPECT_THAT(names(manager), ElementsAre("update_state"));
    EXPECT_THAT(names(manager.child("item")), ElementsAre("id"));
    EXPECT_STREQ(manager.child("item").attribute("id").value(), "alpha");
    EXPECT_STREQ(manager.child("downloader").child("item").attribute("id").value(), "beta");
    // The installer still remembers an item whose install has finished, with its files.
    const pugi::xml_node installed = manager.child("installer").child("item");
    EXPECT_THAT(names(installed), ElementsAre("id", "is_completed", "has_error", "need_delete"));
    EXPECT_THAT(names(installed.child("file")), ElementsAre("temp_name", "path", "attr", "need_delete", "is_completed"));
    // A copy with the same bytes stays next to the state file.
    EXPECT_EQ(m_Tree.Read("state/config.xml"), m_Tree.Read("state/config.xml.tmp"));
}

TEST_F(CDownloadManagerTest, InstalledIdListedTwiceComesBackTwice)
{
    CacheCurrentList("1", kVersion1);
    // Holds a repeated id, an item without an id and no update state at all.
    Put("state/config.xml",
        StateFile("<item_manager><downloader/><installer/><item id=\"alpha\"/><item id=\"alpha\"/><item/></item_manager>"));
    Init();
    // Entries are taken as they stand: duplicates are kept, and the one without an id comes back
    // as an empty string.
    EXPECT_THAT(m_Manager->GetListOfInstalledItems(), ElementsAre("alpha", "alpha", ""));
    // A missing state attribute reads as no update.
    EXPECT_FALSE(m_Manager->IsUpdateInProgress());
}

// A state file of an interrupted update and what the first Updates after Init deliver.
struct SRecovery {
    const char* name;
    std::string itemManager;
    std::vector<SDelivered> delivered;
    // Whether the update is still running once the queue is empty.
    bool inUpdate;
    std::string contentVersion; // afterwards
};

TEST_F(CDownloadManagerTest, InterruptedUpdatesRecover)
{
    // State 1 is a running download, 2 a finished one waiting for InstallUpdates and 3 a running
    // install. A finished download found in state 1 is announced and the update stays open; a
    // finished install found in state 3 makes the new list current. An unknown state such as 7 is
    // taken as no update.
    const SRecovery cases[] = {
        {"downloaded, not yet noticed",
            "<item_manager update_state=\"1\"><downloader><item id=\"alpha\" version=\"2\" is_completed=\"true\" "
            "completed_count=\"0\" completed_size=\"0\"/></downloader><item id=\"alpha\"/></item_manager>",
            {{MESSAGE_CUR_CONTENT_LIST_LOADED, "", ""}, {MESSAGE_DOWNLOAD_COMPLETED, "2", ""}}, true, "1"},
        {"waiting for the install", "<item_manager update_state=\"2\"><item id=\"alpha\"/></item_manager>",
            {{MESSAGE_CUR_CONTENT_LIST_LOADED, "", ""}}, true, "1"},
        {"installed, not yet promoted",
            "<item_manager update_state=\"3\"><installer><item id=\"alpha\" is_completed=\"true\" has_error=\"false\" "
            "need_delete=\"false\"/></installer><item id=\"alpha\"/></item_manager>",
            {{MESSAGE_CUR_CONTENT_LIST_LOADED, "", ""}, {MESSAGE_INSTALL_COMPLETED, "2", ""}}, false, "2"},
        {"no update state", "<item_manager update_state=\"7\"><item id=\"alpha\"/></item_manager>",
            {{MESSAGE_CUR_CONTENT_LIST_LOADED, "", ""}}, false, "1"},
    };
    for (const SRecovery& recovery : cases) {
        SCOPED_TRACE(recovery.name);
        m_Manager.reset();
        // All three files are written anew for each case, since a recovered install replaces the
        // current list.
        CacheCurrentList("1", kVersion1);
        Put("dl/contentCache_tmp.xml", ListDocument("2", kVersion2));
        Put("state/config.xml", StateFile(recovery.itemManager));
        m_Manager = MakeManager();
        Init();
        EXPECT_THAT(Triples(Drain()), ElementsAreArray(recovery.delivered));
        EXPECT_EQ(m_Manager->IsUpdateInProgress(), recovery.inUpdate);
        EXPECT_EQ(m_Manager->GetContentVersion(), recovery.contentVersion);
        EXPECT_THAT(m_Manager->GetListOfInstalledItems(), ElementsAre("alpha"));
    }
}

TEST_F(CDownloadManagerTest, RestoredInstallFinishesInTheThirdUpdate)
{
    CacheCurrentList("1", kVersion1);
    Put("dl/contentCache_tmp.xml", ListDocument("2", kVersion2));
    Put("state/config.xml",
        StateFile("<item_manager update_state=\"3\"><installer><item id=\"alpha\" is_completed=\"true\" "
                  "has_error=\"false\" need_delete=\"false\"/></installer><item id=\"alpha\"/></item_manager>"));
    Init();
    // Goes step by step: the first call delivers the event queued by Init.
    EXPECT_TRUE(m_Manager->Update());
    EXPECT_THAT(Codes(Take()), ElementsAre(MESSAGE_CUR_CONTENT_LIST_LOADED));
    // The second call delivers nothing but notices the finished install: the update ends and the
    // new list becomes current, with the completion still queued.
    EXPECT_TRUE(m_Manager->Update());
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_FALSE(m_Manager->IsUpdateInProgress());
    EXPECT_EQ(m_Manager->GetContentVersion(), "2");
    // The third call delivers that completion. By then the queries already answer with the new
    // version, so a handler can rely on them.
    EXPECT_FALSE(m_Manager->Update());
    EXPECT_THAT(Triples(Take()), ElementsAre(SDelivered{MESSAGE_INSTALL_COMPLETED, "2", ""}));
    EXPECT_EQ(m_Tree.Read("state/contentCache.xml"), ListDocument("2", kVersion2));
}

// How the program lets go of a download part-way.
enum class EInterruption { Restart, InitAgain };

// Adds the parameter through WithParamInterface, because the fixture already derives from the
// framework's Test class and TestWithParam would bring in a second one.
class CInterruptedDownloadTest : public CDownloadManagerTest, public ::testing::WithParamInterface<EInterruption> {};

TEST_P(CInterruptedDownloadTest, GoesOnFromThePartialFile)
{
    // Random bytes make a part resumed at the wrong offset show up in the final comparison; a
    // repeating pattern could hide it.
    const STree tree = {{"big", {{"data", "big.bin", test::Payload(400000, 5), ""}}}};
    CacheCurrentList("1", tree);
    // A server that announces ranges, so that the partial file can be resumed.
    m_Server.SetOverrides(R"({"files": {"/files/1/big/big.bin": {"pause_ms": 5, "first": 1, "ranges": true}}})");
    Init();
    Drain();
    ASSERT_TRUE(m_Manager->DownloadItem("big"));
    ASSERT_TRUE(WaitFor([&] {
        m_Manager->Update();
        // Waits for more than 20000 of the 400000 bytes, so there is a partial file worth
        // resuming.
        return m_Manager->GetProgress("big", Downloading).done > 20000;
    }));
    if (GetParam() == EInterruption::Restart) {
        // The program ends; the next start finds the state file and the partial file.
        m_Manager.reset();
        // Drops the old manager's events, so what follows comes from the new one.
        Take();
        m_Manager = MakeManager();
    }
    // In the InitAgain case this is a second Init on a live manager, which must let go of the
    // download and pick it up like a restart.
    Init();
    EXPECT_THAT(m_Manager->GetListOfItemsInProgress(Downloading), ElementsAre("big"));
    UpdateUntil(MESSAGE_DOWNLOAD_COMPLETED);
    const std::vector<std::string> gets = m_Server.GetsOf("/files/1/big/big.bin");
    // Two requests: the interrupted one and a single continuation.
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].find("Range:"), std::string::npos);
    // The second request starts beyond the amount already seen, so the partial file was kept
    // rather than fetched again.
    EXPECT_GT(RangeStart(gets[1]), 20000u) << gets[1];
    ASSERT_TRUE(m_Manager->InstallItem("big"));
    UpdateUntil(MESSAGE_INSTALL_COMPLETED);
    // The file put together from both requests is the whole payload.
    EXPECT_EQ(InstalledFiles(), Expected(tree));
}

INSTANTIATE_TEST_SUITE_P(Interruptions, CInterruptedDownloadTest,
    ::testing::Values(EInterruption::Restart, EInterruption::InitAgain),
    [](const ::testing::TestParamInfo<EInterruption>& info) {
        // Names the cases in the test output, where they would otherwise just be numbered.
        return info.param == EInterruption::Restart ? std::string("Restart") : std::string("InitAgain");
    });



// A refused operation, the update state it meets and the record it writes.
struct SRefusal {
    const char* name;
    int updateState;
    std::function<bool(IDownloadManager&)> call; // true when refused
    uint32_t level;
    std::string text;
    // Condition and value pairs attached to the record, in order.
    std::vector<std::pair<std::string, std::string>> params;
};

// A refusal shows in the result and in one log record, but posts no event. DownloadItem and
// InstallItem name the condition that stopped them: in the update case "beta" hasn't been
// downloaded either, yet the record names the update, so that check comes first. DownloadUpdates
// lists all four of its conditions, whichever of them failed.
TEST_F(CDownloadManagerTest, RefusedOperationsLogAndPostNothing)
{
    // "alpha" is installed; the update state differs per case.
    const SRefusal cases[] = {
        {"download installed", 0, [](IDownloadManager& m) { return !m.DownloadItem("alpha"); }, 4,
            "Can't download item: alpha", {{"IsItemInstalled(id)", "1"}}},
        {"download unknown", 0, [](IDownloadManager& m) { return !m.DownloadItem("nothere"); }, 4,
            "Can't download item: nothere", {{"m_ContentManager.IsItemAvailable(id, false)", "0"}}},
        {"download in update", 2, [](IDownloadManager& m) { return !m.DownloadItem("beta"); }, 4,
            "Can't download item: beta", {{"IsUpdateInProgress()", "1"}}},
        {"install not downloaded", 0, [](IDownloadManager& m) { return !m.InstallItem("beta"); }, 4,
            "Can't install item: beta", {{"m_Downloader.IsItemDownloaded(id)", "0"}}},
        {"install in update", 2, [](IDownloadManager& m) { return !m.InstallItem("beta"); }, 4,
            "Can't install item: beta", {{"IsUpdateInProgress()", "1"}}},
        {"uninstall not installed", 0, [](IDownloadManager& m) { return !m.UninstallItem("beta"); }, 4,
            "Can't uninstall item: beta", {}},
        {"uninstall in update", 1, [](IDownloadManager& m) { return !m.UninstallItem("alpha"); }, 4,
            "Can't uninstall item: alpha", {}},
        {"install updates without one", 0, [](IDownloadManager& m) { return !m.InstallUpdates(); }, 4,
            "Can't install updates", {{"m_UpdateContext.state", "0"}}},
        {"download updates in update", 2, [](IDownloadManager& m) { return !m.DownloadUpdates(); }, 4,
            "Can't download updates",
            {{"m_InstalledItems.empty()", "0"}, {"IsUpdateInProgress()", "1"}, {"m_Installer.IsInstalling()", "0"},
                {"m_Downloader.IsDownloading()", "0"}}},
        {"cancel in update", 1, [](IDownloadManager& m) { m.CancelItemDownloading("alpha", false); return true; }, 4,
            "Can't cancel item downloading while update in progress", {}},
    };
    for (const SRefusal& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        // Each case needs its own manager, because the update state is read from the file during
        // Init.
        m_Manager.reset();
        CacheCurrentList("1", kVersion1);
        Put("state/config.xml", StateFile("<item_manager update_state=\"" + std::to_string(refusal.updateState)
                                          + "\"><item id=\"alpha\"/></item_manager>"));
        m_Manager = MakeManager();
        Init();
        Drain();
        // Started after Init and Drain, so records from the start-up don't count towards the
        // single one expected.
        const gemk::testing::CLogCapture log(0xffffffffu);
        EXPECT_TRUE(refusal.call(*m_Manager));
        const std::vector<gemk::testing::SCapturedRecord> records = log.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, refusal.level);
        EXPECT_EQ(records[0].text, refusal.text);
        EXPECT_EQ(records[0].params, refusal.params);
        EXPECT_THAT(Drain(), IsEmpty());
    }
}

TEST_F(CDownloadManagerTest, InstallUpdatesRefusesTheCurrentVersion)
{
    CacheCurrentList("1", kVersion1);
    Put("dl/contentCache_tmp.xml", ListDocument("1", kVersion1));
    // State 2 would normally allow the install, so what is left to stop it is the equal version.
    Put("state/config.xml", StateFile("<item_manager update_state=\"2\"><item id=\"alpha\"/></item_manager>"));
    Init();
    Drain();
    const gemk::testing::CLogCapture log(4);
    EXPECT_FALSE(m_Manager->InstallUpdates());
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].text, "Content versions are the same");
    EXPECT_EQ(log.Records()[0].params, (std::vector<std::pair<std::string, std::string>>{
                                           {"newContent.contentVersion", "1"}, {"content.contentVersion", "1"}}));
    // The refusal doesn't end the update; it keeps waiting in the downloaded state.
    EXPECT_TRUE(m_Manager->IsUpdateDownloaded());
}

TEST_F(CDownloadManagerTest, CleanupCancelsDownloadsAndDeletesTemporaryFiles)
{
    CacheCurrentList("1", kVersion1);
    Init();
    Drain();
    // Two files whose names begin with "temp" and one whose name doesn't; together with the folder
    // made below they mark the limits of what Cleanup deletes.
    Put("dl/temp1", "x");
    Put("dl/temporary.bin", "y");
    Put("dl/other", "z");
    m_Tree.Folder("dl/tempfolder");
    // Keeps the download running until Cleanup is called, so there is something to cancel.
    m_Server.SetOverrides(R"({"files": {"/files/1/beta/top.txt": {"stall": true}}})");
    ASSERT_TRUE(m_Manager->DownloadItem("beta"));
    EXPECT_TRUE(m_Manager->Cleanup());
    EXPECT_FALSE(m_Manager->IsInProgress(Downloading));
    EXPECT_THAT(m_Manager->GetListOfItemsInProgress(Downloading), IsEmpty());
    EXPECT_FALSE(m_Tree.Has("dl/temp1"));
    EXPECT_FALSE(m_Tree.Has("dl/temporary.bin"));
    EXPECT_TRUE(m_Tree.Has("dl/other"));
    // The folder has the matching prefix but stays: just files are deleted.
    EXPECT_TRUE(m_Tree.IsFolder("dl/tempfolder"));
    EXPECT_EQ(m_Tree.Read("state/contentCache.xml"), ListDocument("1", kVersion1));
}

// An unfinished install of "beta" as a state file keeps it, with the downloaded file.
std::string UnfinishedInstall(const std::string& tempFile, const std::string& target)
{
    // Both the item and its file are marked as not completed, so a manager that reads this has the
    // move still to do.
    return "<item_manager update_state=\"0\"><installer><item id=\"beta\" is_completed=\"false\" has_error=\"false\" "
           "need_delete=\"false\"><file temp_name=\""
           + tempFile + "\" path=\"" + target
           + "\" attr=\"x\" need_delete=\"false\" is_completed=\"false\"/></item></installer></item_manager>";
}

TEST_F(CDownloadManagerTest, RestoredInstallReportsWithAnEmptyVersion)
{
    CacheCurrentList("1", kVersion1);
    // Has to exist under the name that the state file gives, because the restored install takes
    // the bytes from there and downloads nothing.
    Put("dl/downloaded.tmp", "beta top");
    const std::string target = (InstallFolder() / "top.txt").GetAnsiString();
    Put("state/config.xml", StateFile(UnfinishedInstall(m_Tree / "dl/downloaded.tmp", target)));
    Init();
    EXPECT_THAT(m_Manager->GetListOfItemsInProgress(Installing), ElementsAre("beta"));
    // Init again: the item is restored once, not twice.
    Init();
    EXPECT_THAT(m_Manager->GetListOfItemsInProgress(Installing), ElementsAre("beta"));
    const std::vector<SEvent> events = UpdateUntil(MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED);
    // The two Init calls each queue a loaded event, but the file and the item are reported once.
    // The state file keeps no version for an install, so these events have none to report.
    EXPECT_THAT(Triples(events), ElementsAre(SDelivered{MESSAGE_CUR_CONTENT_LIST_LOADED, "", ""},
                                     SDelivered{MESSAGE_CUR_CONTENT_LIST_LOADED, "", ""},
                                     SDelivered{MESSAGE_INSTALL_FILE, "", target},
                                     SDelivered{MESSAGE_INSTALL_COMPLETED, "", "beta"},
                                     SDelivered{MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED, "", ""}));
    EXPECT_EQ(m_Tree.Read("install/top.txt"), "beta top");
    EXPECT_THAT(m_Manager->GetListOfInstalledItems(), ElementsAre("beta"));
}

TEST_F(CDownloadManagerTest, ManagerNeverInitialisedWritesNoStateFile)
{
    // Without Init no folder is known, so a state file would land in the working directory.
    // Comparing with the earlier state lets the test pass where such files already lie about.
    const bool before = std::filesystem::exists(".tmp") || std::filesystem::exists("config.xml");
    m_Manager->StopProgress();
    m_Manager->Update();
    // Ending the manager is the last moment at which it could save its state.
    m_Manager.reset();
    EXPECT_EQ(std::filesystem::exists(".tmp") || std::filesystem::exists("config.xml"), before);
}



// Installs both items of version 1, then serves version 2.
class CUpdateTest : public CDownloadManagerTest {
protected:
    void SetUp() override
    {
        // Version 2 is published last, because Init fetches whatever list is on offer and would
        // otherwise start with the new one.
        CDownloadManagerTest::SetUp();
        Publish("1", kVersion1);
        Init();
        UpdateUntil(MESSAGE_CUR_CONTENT_LIST_LOADED);
        DownloadAndInstall("alpha");
        DownloadAndInstall("beta");
        Publish("2", kVersion2);
    }
};

TEST_F(CUpdateTest, UpdateThatDoesNotFitReportsWithoutItem)
{
    // The download side gets 1 MiB and the install side 5 bytes. The update needs 11 + 1 = 12
    // bytes, so it is the install folder that is too small.
    m_Files->SetFree(InstallFolder(), 1u << 20, 5);
    ASSERT_TRUE(m_Manager->DownloadUpdates());
    EXPECT_THAT(Triples(UpdateUntil(ERROR_NOT_ENOUGH_FREE_SPACE)),
        ElementsAre(SDelivered{MESSAGE_INTERNAL_NEW_CONTENT_LIST_DOWNLOADED, "", ""},
            SDelivered{MESSAGE_DOWNLOAD_STARTED, "2", ""}, SDelivered{ERROR_NOT_ENOUGH_FREE_SPACE, "2", ""}));
    EXPECT_FALSE(m_Manager->IsUpdateInProgress());
    EXPECT_FALSE(m_Manager->IsInProgress(Downloading));
    // The space is checked before the transfer, so no changed file is requested.
    EXPECT_THAT(m_Server.GetsOf("/files/2/alpha/one.txt"), IsEmpty());
}

TEST_F(CUpdateTest, FailedUpdateInstallReportsWithoutItemAndKeepsTheCurrentList)
{
    ASSERT_TRUE(m_Manager->DownloadUpdates());
    const std::string whole;
    // Waits for the end of the whole download, which InstallUpdates requires.
    UpdateUntil(MESSAGE_DOWNLOAD_COMPLETED, &whole);
    // A folder with a hidden entry stands where a new file goes, so it cannot be replaced.
    Put("install/data/three.txt/.keep", "");
    ASSERT_TRUE(m_Manager->InstallUpdates());
    // alpha moves one.txt, then fails; beta, with nothing to move, completes in the next
    // step, before the failure is taken: its completion is then dropped as the abandoned
    // update's, and the installer's "all done" is delivered as in any other install.
    const std::string one = (InstallFolder() / "data\\one.txt").GetAnsiString();
    // The failure comes last although it happened before the installer's "all done", because it is
    // taken one step later.
    EXPECT_THAT(Triples(UpdateUntil(ERROR_INSTALL)),
        ElementsAre(SDelivered{MESSAGE_INSTALL_STARTED, "2", ""}, SDelivered{MESSAGE_INSTALL_FILE, "2", one},
            SDelivered{MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED, "2", ""}, SDelivered{ERROR_INSTALL, "2", ""}));
    EXPECT_THAT(Drain(), IsEmpty());
    // Nothing is rolled back.
    EXPECT_EQ(m_Tree.Read("install/data/one.txt"), "one, second");
    // The file dropped in version 2 is already gone, so after this failure the folder is a mix of
    // both versions.
    EXPECT_FALSE(m_Tree.Has("install/data/two.txt"));
    EXPECT_FALSE(m_Manager->IsUpdateInProgress());
    EXPECT_FALSE(m_Manager->IsInProgress(Installing));
    // The list stays at version 1, so the manager still describes the old content and the update
    // can be tried again.
    EXPECT_EQ(m_Manager->GetContentVersion(), "1");
    EXPECT_EQ(m_Tree.Read("state/contentCache.xml"), ListDocument("1", kVersion1));
}

TEST_F(CUpdateTest, ListQueriesReadTheChosenList)
{
    ASSERT_TRUE(m_Manager->DownloadUpdates());
    // The start of the download shows that the new list has been taken; before that the queries
    // for it would have nothing to read.
    UpdateUntil(MESSAGE_DOWNLOAD_STARTED);
    EXPECT_EQ(m_Manager->GetNewContentVersion(), "2");
    EXPECT_EQ(m_Manager->GetNewContentUserData(), "ud");
    // Read from the current list: the 17 bytes of version 1, not the 16 of version 2.
    EXPECT_EQ(m_Manager->GetItemSize("alpha"), 10u + 3u + 4u);
    EXPECT_EQ(m_Manager->GetItemSize("nothere"), 0u);
    // The flag picks the list, false for the current one and true for the new one. The paths come
    // in the order of the list document.
    EXPECT_THAT(m_Manager->GetItemFiles("alpha", false),
        ElementsAre(Path("data\\one.txt"), Path("data\\two.txt"), Path("data\\sub\\same.txt")));
    EXPECT_THAT(m_Manager->GetItemFiles("alpha", true),
        ElementsAre(Path("data\\one.txt"), Path("data\\sub\\same.txt"), Path("data\\three.txt")));
    EXPECT_THAT(m_Manager->GetItemFiles("nothere", true), IsEmpty());
    EXPECT_TRUE(m_Manager->IsItemAvailable("beta", true));
    EXPECT_FALSE(m_Manager->IsItemAvailable("gamma", false));
    EXPECT_THAT(m_Manager->GetAvailableItems(true), ElementsAre("alpha", "beta"));
    // Holds just the two files that have to be fetched; "same.txt" is in the new list but not
    // here.
    EXPECT_THAT(m_Manager->GetListOfDownloadingFiles("alpha"),
        ElementsAre(Path("data\\one.txt"), Path("data\\three.txt")));
    EXPECT_THAT(m_Manager->GetListOfDownloadingFiles("gamma"), IsEmpty());
}

} // namespace
} // namespace downloadmgr
