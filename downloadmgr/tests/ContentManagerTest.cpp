/*
 * Tests ContentManager in two halves. The first feeds text straight to its static parsers and
 * checks the stored fields, the refusals and their log records. The second runs a client against
 * the fixture's content server, with a recording owner that queues the events it posts. Tests then
 * step through the exchange: Process takes an event and hands it back to the client, which may
 * start the next step, while Next only takes it. The current list is cached in
 * state/contentCache.xml and a new one in dl/contentCache_tmp.xml, and tests prepare or inspect
 * these files directly.
 */
#include "downloadmgr/src/ContentManager.h"

#include "downloadmgr/src/IContentManagerOwner.h"
#include "downloadmgr/tests/ContentServerFixture.h"

#include <gmock/gmock.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace downloadmgr {
namespace {

using gemk::filesystem::Path;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// ---- parsing ----

bool Parse(Content& target, const std::string& text)
{
    return ContentManager::ParseContentList(target, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Both arguments go in unescaped, so they have to be valid XML pieces already. An empty version
// still writes the attribute, which is how a list with an empty version is made.
std::string ListText(const std::string& version, const std::string& items)
{
    return R"(<?xml version="1.0" encoding="utf-8"?><downloadable_content version=")" + version
           + R"(" min_client="1.0" user_data="free text">)" + items + "</downloadable_content>";
}

// Attributes that are present but empty are accepted; the RootWithoutUserData case below shows
// that leaving one out is not.
TEST(ContentListParse, EmptyListWithEmptyTextsParses)
{
    Content content;
    ASSERT_TRUE(Parse(content, R"(<downloadable_content version="7" min_client="" user_data=""/>)"));
    EXPECT_EQ(content.contentVersion, "7");
    EXPECT_EQ(content.minClient, "");
    EXPECT_EQ(content.userData, "");
    EXPECT_THAT(content.items, IsEmpty());
}

TEST(ContentListParse, ItemsAndFilesKeepTheirFieldsAndOrder)
{
    Content content;
    ASSERT_TRUE(Parse(content,
        ListText("v3",
            R"(<item id="b"><file rel_path="x/y" url="https://h/p/one.pak" hash="aa" size="12" attr="k=v"/>)"
            R"(<file rel_path="" url="https://h/two.pak?q=1" hash="bb" size="many"/><other/></item>)"
            R"(<item id="a"/><item id="b"><file rel_path="z" url="https://h/dup" hash="cc" size="1"/></item>)"
            R"(<unrelated id="c"/>)")));
    EXPECT_EQ(content.contentVersion, "v3");
    EXPECT_EQ(content.minClient, "1.0");
    EXPECT_EQ(content.userData, "free text");
    // Four elements under the root give two entries: the second "b" is dropped with its file, and
    // "unrelated" is no item. In the same way "other" adds no file to "b".
    ASSERT_EQ(content.items.size(), 2u);
    EXPECT_THAT(content.items.at("a"), IsEmpty());
    // A repeated id keeps its first entry.
    const std::list<ContentFile>& files = content.items.at("b");
    ASSERT_EQ(files.size(), 2u);
    const ContentFile& one = files.front();
    // The list says "x/y", and the stored path equals one written with a backslash.
    EXPECT_EQ(one.rel_path, Path(std::string("x\\y")));
    EXPECT_EQ(one.url, "https://h/p/one.pak");
    EXPECT_EQ(one.hash, "aa");
    EXPECT_EQ(one.size, 12u);
    EXPECT_EQ(one.downloaded, 0u);
    EXPECT_EQ(one.attr, "k=v");
    const ContentFile& two = files.back();
    // No "attr": empty; a size that is no number: 0.
    EXPECT_EQ(two.attr, "");
    EXPECT_EQ(two.size, 0u);
    // With an empty rel_path the relative path is the last segment of the address alone, its query
    // included.
    EXPECT_EQ(GetFileRelativePath(two), Path(std::string("two.pak?q=1")));
}

struct SRefusedCase {
    const char* name;
    std::string text;
    std::string record; // the level 2 record; empty: none
};

class CRefusedList : public ::testing::TestWithParam<SRefusedCase> {};

TEST_P(CRefusedList, FailsTheWholeList)
{
    // The capture has to exist before the parse to see its records; the mask lets every level
    // through, and the loop below picks out level 2.
    const gemk::testing::CLogCapture log(0xffffffffu);
    Content content;
    EXPECT_FALSE(Parse(content, GetParam().text));
    std::vector<std::string> errors;
    for (const auto& record : log.Records()) {
        if (record.level == 2u)
            errors.push_back(record.text);
    }
    // For a case without a record this demands that no level 2 record was written at all, so a
    // quiet refusal that starts to log fails here.
    if (GetParam().record.empty())
        EXPECT_THAT(errors, IsEmpty());
    else
        EXPECT_THAT(errors, ElementsAre(GetParam().record));
}

// The valid item "ok" comes first, so a refusal shows that one bad file fails the whole list and
// is not merely skipped.
std::string OneFile(const std::string& relPath, const std::string& url)
{
    return ListText("v1", R"(<item id="ok"><file rel_path="a" url="https://h/a.pak" hash="1" size="1"/></item>)"
                          R"(<item id="bad"><file rel_path=")"
                              + relPath + R"(" url=")" + url + R"(" hash="1" size="1"/></item>)");
}

// The cases fall into three groups. Up to FileWithoutSize the text is no XML, has another root or
// lacks a required attribute, and no error record is expected. From ParentSegment to VirtualRoot a
// rel_path could lead out of its folder, with either kind of slash. The last three have a harmless
// rel_path but an address whose last segment gives no usable file name: "..", "." or nothing.
INSTANTIATE_TEST_SUITE_P(Lists, CRefusedList,
    ::testing::Values(SRefusedCase{"NotXml", "downloadable_content", ""},
        SRefusedCase{"OtherRoot", R"(<content version="1" min_client="" user_data=""/>)", ""},
        SRefusedCase{"RootWithoutUserData", R"(<downloadable_content version="1" min_client=""/>)", ""},
        SRefusedCase{"ItemWithoutId", ListText("1", R"(<item/>)"), ""},
        SRefusedCase{"FileWithoutHash",
            ListText("1", R"(<item id="i"><file rel_path="a" url="https://h/a" size="1"/></item>)"), ""},
        SRefusedCase{"FileWithoutSize",
            ListText("1", R"(<item id="i"><file rel_path="a" url="https://h/a" hash="1"/></item>)"), ""},
        SRefusedCase{"ParentSegment", OneFile("a/../../b", "https://h/f.pak"),
            "Content list refused: item bad rel_path holds a dot segment a/../../b https://h/f.pak"},
        SRefusedCase{"DotSegment", OneFile("./a", "https://h/f.pak"),
            "Content list refused: item bad rel_path holds a dot segment ./a https://h/f.pak"},
        SRefusedCase{"TrailingParent", OneFile("a\\..", "https://h/f.pak"),
            "Content list refused: item bad rel_path holds a dot segment a\\.. https://h/f.pak"},
        SRefusedCase{"LeadingSlash", OneFile("/etc", "https://h/f.pak"),
            "Content list refused: item bad rel_path begins with a separator /etc https://h/f.pak"},
        SRefusedCase{"LeadingBackslash", OneFile("\\\\server\\share", "https://h/f.pak"),
            "Content list refused: item bad rel_path begins with a separator \\\\server\\share https://h/f.pak"},
        SRefusedCase{"Drive", OneFile("C:x", "https://h/f.pak"),
            "Content list refused: item bad rel_path begins with a drive C:x https://h/f.pak"},
        SRefusedCase{"VirtualRoot", OneFile(":appdata\\x", "https://h/f.pak"),
            "Content list refused: item bad rel_path begins with a virtual root :appdata\\x https://h/f.pak"},
        SRefusedCase{"ParentName", OneFile("a", "https://h/.."),
            "Content list refused: item bad the address names no file a https://h/.."},
        SRefusedCase{"DotName", OneFile("a", "."), "Content list refused: item bad the address names no file a ."},
        SRefusedCase{"EmptyName", OneFile("a", ""), "Content list refused: item bad the address names no file a "}),
    [](const auto& info) { return std::string(info.param.name); });

// The parser writes into its target as it goes and neither clears it first nor rolls back. The
// version and "first" are stored before the item without an id stops it, and "old" is still there,
// which makes two items. A caller that needs all or nothing has to parse into a separate Content.
TEST(ContentListParse, FailureKeepsWhatWasStoredBefore)
{
    Content content;
    content.items["old"] = {};
    EXPECT_FALSE(Parse(content, ListText("v9", R"(<item id="first"/><item/>)")));
    EXPECT_EQ(content.contentVersion, "v9");
    EXPECT_EQ(content.items.size(), 2u);
    EXPECT_EQ(content.items.count("first"), 1u);
}

struct SVersionCase {
    const char* text;
    const char* version;
};

class CVersionParse : public ::testing::TestWithParam<SVersionCase> {};

// ParseVersion has no separate failure result: a missing attribute, another root, broken XML and
// empty input all come back as an empty string.
TEST_P(CVersionParse, ReadsTheValueAttribute)
{
    const std::string text = GetParam().text;
    EXPECT_EQ(ContentManager::ParseVersion(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
        GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(Versions, CVersionParse,
    ::testing::Values(SVersionCase{R"(<version value="1.2.3"/>)", "1.2.3"},
        SVersionCase{"<?xml version=\"1.0\"?>\n<version value=\"7\">text</version>", "7"},
        SVersionCase{R"(<version/>)", ""}, SVersionCase{R"(<other value="1"/>)", ""},
        SVersionCase{R"(<version value="1")", ""}, SVersionCase{"", ""}));

// ---- against the content server ----

// (code, version) of a posted event; the client's events carry no item id or attribute.
using SContentPosted = std::tuple<int, std::string>;

// Plays the owner's part for the client under test: it answers with fixed settings and queues each
// posted event. The mutex lets events arrive on another thread than the one on which the test
// waits in Next.
class CRecordingContentOwner : public IContentManagerOwner {
public:
    std::string GetServerUrl() const override { return url; }
    // These three parts reappear in the names of the files requested from the server, so
    // kVersionPath and kListPath have to change with them.
    ContentListKey GetContentListKey() const override { return {"a", "b", "c"}; }
    Path GetDownloadFolder() const override { return downloadFolder; }
    Path GetStateFolder() const override { return stateFolder; }
    void PostEvent(const Event& event) override
    {
        EXPECT_TRUE(event.itemId.empty());
        EXPECT_TRUE(event.attribute.empty());
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_Events.emplace_back(event.code, event.contentVersion);
        }
        // Notifying after the lock is released spares the woken thread from blocking on the mutex
        // at once.
        m_Posted.notify_all();
    }
    bool IsIdle() const override { return idle; }

    // The oldest event, waited for; ERROR_UNKNOWN when none comes.
    SContentPosted Next()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The predicate also covers an event queued before the wait began. The limit turns a
        // missing event into a failed comparison instead of a test that hangs.
        if (!m_Posted.wait_for(lock, 30s, [&] { return !m_Events.empty(); }))
            return {ERROR_UNKNOWN, "none came"};
        const SContentPosted next = m_Events.front();
        m_Events.pop_front();
        return next;
    }
    // Does not wait, so a zero proves something only once no request that could still post is
    // running.
    size_t Pending() const
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events.size();
    }

    std::string url;
    Path downloadFolder;
    Path stateFolder;
    // Set by a test before the new list's event is processed, since it decides whether that list
    // becomes current at once.
    bool idle = true;

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Posted;
    std::deque<SContentPosted> m_Events;
};

// No fixture here, so there is no platform entry behind the client. Init still reports that no
// cache could be loaded, but the version check and the list download that follow post nothing, and
// promoting fails.
TEST(ContentManagerWithoutPlatform, StartsNothing)
{
    CRecordingContentOwner owner;
    ContentManager content(owner);
    content.Init();
    EXPECT_EQ(owner.Next(), SContentPosted(ERROR_LOAD_CONTENT_LIST_CACHE, ""));
    content.CheckVersion();
    content.DownloadNewContentList();
    EXPECT_FALSE(content.IsLoaded());
    EXPECT_FALSE(content.PromoteNewContent());
    EXPECT_EQ(owner.Pending(), 0u);
}

// The leading slash matches the server's request log; the serving helpers skip it with "+ 1" to
// get a path relative to the server's root folder.
const char kVersionPath[] = "/XML/MaxContentVersion_a_b_c.xml";
const char kListPath[] = "/XML/ContentUpdate_a_b_c.xml";

class CContentManagerTest : public test::CContentServerTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the tree and the server used below belong to it. The owner
        // is filled in before the client is made, so the client cannot see an empty address or
        // folder.
        CContentServerTest::SetUp();
        m_Tree.Folder("root/XML");
        m_Tree.Folder("dl");
        m_Tree.Folder("state");
        m_Owner.url = m_Server.Url("");
        m_Owner.downloadFolder = Path(m_Tree / "dl");
        m_Owner.stateFolder = Path(m_Tree / "state");
        m_Content = std::make_unique<ContentManager>(m_Owner);
    }

    void ServeVersion(const std::string& version) const
    {
        Serve(kVersionPath + 1, R"(<?xml version="1.0"?><version value=")" + version + R"("/>)");
    }
    // The list the server hands out; its text.
    std::string ServeList(const std::string& version) const
    {
        // The sizes are chosen to overflow a 32-bit sum. The second item is named after the
        // version, so the item ids alone tell which list is loaded.
        const std::string text = ListText(version,
            R"(<item id="item"><file rel_path="d" url="https://h/f.pak" hash="1" size="4294967295"/>)"
            R"(<file rel_path="d" url="https://h/g.pak" hash="2" size="3"/></item><item id=")" + version + R"("/>)");
        Serve(kListPath + 1, text);
        return text;
    }
    // A cached list has no items, unlike one from ServeList, so a test can tell them apart even
    // when their versions are equal.
    void CacheList(const std::string& version) const { m_Tree.File("state/contentCache.xml", ListText(version, "")); }

    // The next event, handed to the client as the item manager hands it on.
    SContentPosted Process()
    {
        const SContentPosted next = m_Owner.Next();
        // OnEvent is expected to return true for every event taken this way, so an event that the
        // client swallows fails the test.
        EXPECT_TRUE(m_Content->OnEvent(Event{std::get<0>(next), std::get<1>(next), "", ""}));
        return next;
    }

    // Declared before the client and therefore destroyed after it, so the reference the client was
    // given stays valid for its whole life.
    CRecordingContentOwner m_Owner;
    std::unique_ptr<ContentManager> m_Content;
};

TEST_F(CContentManagerTest, CachedListLoadsWithoutAsking)
{
    // The same list is also on the server, so a needless request would succeed and show up in the
    // request log instead of passing as an error.
    const std::string text = ServeList("v1");
    m_Tree.File("state/contentCache.xml", text);
    m_Content->Init();
    // The list is in place when Init returns; the event that announces it is taken only
    // afterwards.
    EXPECT_TRUE(m_Content->IsLoaded());
    EXPECT_EQ(Process(), SContentPosted(MESSAGE_CUR_CONTENT_LIST_LOADED, ""));
    EXPECT_EQ(m_Content->GetCurrentContent().contentVersion, "v1");
    EXPECT_THAT(m_Content->GetAvailableItems(false), ElementsAre("item", "v1"));
    EXPECT_THAT(m_Content->GetAvailableItems(true), IsEmpty());
    EXPECT_TRUE(m_Content->IsItemAvailable("item", false));
    EXPECT_FALSE(m_Content->IsItemAvailable("item", true));
    EXPECT_THAT(m_Content->GetItemFiles("item", false),
        ElementsAre(Path(std::string("d\\f.pak")), Path(std::string("d\\g.pak"))));
    EXPECT_THAT(m_Content->GetItemFiles("nothing", false), IsEmpty());
    // Summed in 32 bits.
    EXPECT_EQ(m_Content->GetItemSize("item"), 2u);
    EXPECT_EQ(m_Content->GetItemSize("nothing"), 0u);
    EXPECT_THAT(m_Server.Requests(), IsEmpty());

    // Reset empties the loaded list as well as the loaded flag.
    m_Content->Reset();
    EXPECT_FALSE(m_Content->IsLoaded());
    EXPECT_THAT(m_Content->GetAvailableItems(false), IsEmpty());
}

struct SCacheCase {
    const char* name;
    const char* cache; // null: no cache file
};

class CMissingCache : public CContentManagerTest, public ::testing::WithParamInterface<SCacheCase> {};

// Whatever is wrong with the cache, the same three events follow: the cache failed to load, the
// list arrived from the server, the list is loaded. The single request shows that the fetched file
// is then read from disk and not asked for again.
TEST_P(CMissingCache, ListIsFetchedIntoTheCacheAndLoaded)
{
    const std::string text = ServeList("v1");
    if (GetParam().cache)
        m_Tree.File("state/contentCache.xml", GetParam().cache);
    m_Content->Init();
    EXPECT_FALSE(m_Content->IsLoaded());
    EXPECT_EQ(Process(), SContentPosted(ERROR_LOAD_CONTENT_LIST_CACHE, ""));
    EXPECT_EQ(Process(), SContentPosted(MESSAGE_INTERNAL_CUR_CONTENT_LIST_DOWNLOADED, ""));
    EXPECT_EQ(Process(), SContentPosted(MESSAGE_CUR_CONTENT_LIST_LOADED, ""));
    EXPECT_TRUE(m_Content->IsLoaded());
    // The cache holds the server's bytes unchanged; it is not written anew from the parsed list.
    EXPECT_EQ(m_Tree.Read("state/contentCache.xml"), text);
    EXPECT_EQ(m_Content->GetCurrentContent().contentVersion, "v1");
    EXPECT_EQ(m_Server.GetsOf(kListPath).size(), 1u);
}

// The three ways to have no usable cache: no file, a file of zero bytes, and well-formed XML with
// the wrong root.
INSTANTIATE_TEST_SUITE_P(Caches, CMissingCache,
    ::testing::Values(SCacheCase{"None", nullptr}, SCacheCase{"Empty", ""}, SCacheCase{"NotAList", "<x/>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both caches: one larger than a list may be is refused with its record, as if missing.
TEST_F(CContentManagerTest, OversizedCachesAreRefusedWithTheirRecord)
{
    const std::string text = ServeList("v1");
    // 17 MiB of spaces inside an otherwise valid list, so size is the only ground for refusing it.
    const std::string huge = ListText("v9", std::string(17 * 1024 * 1024, ' '));
    m_Tree.File("state/contentCache.xml", huge);
    m_Tree.File("dl/contentCache_tmp.xml", huge);
    const gemk::testing::CLogCapture log(gemk::log::Level::Error);
    // rfind with position 0 matches only at the start of the text, which makes it a prefix test;
    // the parameters that follow the message do not matter.
    const auto refused = [&log] {
        size_t count = 0;
        for (const auto& record : log.Records())
            count += record.text.rfind("File is larger than it may be. Ignoring it", 0) == 0 ? 1 : 0;
        return count;
    };
    m_Content->Init();
    // Both files are too large, yet only one record exists after Init, so one of them has been
    // read so far; the explicit call below adds the second.
    EXPECT_EQ(refused(), 1u);
    EXPECT_FALSE(m_Content->LoadNewContentCache(true));
    EXPECT_EQ(m_Content->GetNewContent().contentVersion, "");
    EXPECT_EQ(refused(), 2u);
    EXPECT_EQ(Process(), SContentPosted(ERROR_LOAD_CONTENT_LIST_CACHE, ""));
    EXPECT_EQ(Process(), SContentPosted(MESSAGE_INTERNAL_CUR_CONTENT_LIST_DOWNLOADED, ""));
    EXPECT_EQ(Process(), SContentPosted(MESSAGE_CUR_CONTENT_LIST_LOADED, ""));
    EXPECT_EQ(m_Tree.Read("state/contentCache.xml"), text);
}

TEST_F(CContentManagerTest, CacheThatDoesNotParseIsDeleted)
{
    m_Tree.File("state/contentCache.xml", "<downloadable_content");
    // The answer is held back for ten seconds, so a fetched list cannot put the cache file back
    // before the check that it was deleted.
    m_Server.SetOverrides(R"({"files": {"/XML/ContentUpdate_a_b_c.xml": {"delay_ms": 10000}}})");
    m_Content->Init();
    EXPECT_FALSE(m_Tree.Has("state/contentCache.xml"));
    EXPECT_EQ(m_Owner.Next(), SContentPosted(ERROR_LOAD_CONTENT_LIST_CACHE, ""));
}

TEST_F(CContentManagerTest, MissingListIsNotAskedForAgain)
{
    m_Content->Init();
    EXPECT_EQ(Process(), SContentPosted(ERROR_LOAD_CONTENT_LIST_CACHE, ""));
    // Nothing is served under the list's path, and that has an event of its own, apart from the
    // one for other failed downloads. Processing it starts no new request.
    EXPECT_EQ(Process(), SContentPosted(ERROR_DOWNLOAD_CONTENT_LIST_CACHE_NOT_FOUND, ""));
    // The session runs its requests in order: once this one's answer is in, no request was
    // made in between.
    m_Content->DownloadNewContentList();
    EXPECT_EQ(Process(), SContentPosted(ERROR_DOWNLOAD_CONTENT_LIST, ""));
    // One request came from the initial load and one from the explicit call; a retry in between
    // would make three.
    EXPECT_EQ(m_Server.GetsOf(kListPath).size(), 2u);
    EXPECT_FALSE(m_Content->IsLoaded());
}

// Only the first request is answered with status 500. Processing the download error starts the
// load over, which is why the cache error appears a second time before the second request
// succeeds.
TEST_F(CContentManagerTest, FailedListIsAskedForAgainWhenItsErrorIsProcessed)
{
    ServeList("v1");
    m_Server.SetOverrides(R"({"files": {"/XML/ContentUpdate_a_b_c.xml": {"status": 500, "first": 1}}})");
    m_Content->Init();
    EXPECT_EQ(Process(), SContentPosted(ERROR_LOAD_CONTENT_LIST_CACHE, ""));
    EXPECT_EQ(Process(), SContentPosted(ERROR_DOWNLOAD_CONTENT_LIST_CACHE, ""));
    EXPECT_EQ(Process(), SContentPosted(ERROR_LOAD_CONTENT_LIST_CACHE, ""));
    EXPECT_EQ(Process(), SContentPosted(MESSAGE_INTERNAL_CUR_CONTENT_LIST_DOWNLOADED, ""));
    EXPECT_EQ(Process(), SContentPosted(MESSAGE_CUR_CONTENT_LIST_LOADED, ""));
    EXPECT_TRUE(m_Content->IsLoaded());
    EXPECT_EQ(m_Server.GetsOf(kListPath).size(), 2u);
}

struct SVersionAnswerCase {
    const char* name;
    std::string overrides;      // of the version file, which says "v2"
    std::vector<SContentPosted> posted; // after the loaded list "v1"
};

class CVersionAnswer : public CContentManagerTest, public ::testing::WithParamInterface<SVersionAnswerCase> {};

// Each case starts from the cached list "v1" and varies only the answer to the version query. The
// served version file and list say "v2", so without an override the client finds something newer.
TEST_P(CVersionAnswer, BecomesItsEvent)
{
    CacheList("v1");
    ServeVersion("v2");
    ServeList("v2");
    if (!GetParam().overrides.empty())
        m_Server.SetOverrides(R"({"files": {"/XML/MaxContentVersion_a_b_c.xml": )" + GetParam().overrides + "}}");
    // A stalled answer never comes, so a short limit decides it on any machine; the answers
    // that come get a limit that no loaded machine reaches.
    const bool stalls = GetParam().posted.front() == SContentPosted(ERROR_DOWNLOAD_CONTENT_VERSION_TIMEOUT, "");
    m_Content->SetVersionTimeout(stalls ? std::chrono::milliseconds(300) : std::chrono::milliseconds(30000));
    m_Content->Init();
    EXPECT_EQ(Process(), SContentPosted(MESSAGE_CUR_CONTENT_LIST_LOADED, ""));
    m_Content->CheckVersion();
    // Next is used here, not Process, so the client does not act on the answer and the request
    // counts below belong to the version check alone.
    for (const SContentPosted& expected : GetParam().posted)
        EXPECT_EQ(m_Owner.Next(), expected);
    EXPECT_EQ(m_Server.GetsOf(kVersionPath).size(), 1u);
    // The list may be requested only where the first expected event has code 27; in the other
    // cases the version answer must not lead to a download.
    EXPECT_EQ(m_Server.GetsOf(kListPath).size(), GetParam().posted.front() == SContentPosted(27, "") ? 1u : 0u);
}

// An empty body counts as a failed download, like a server error, while a body that arrives but
// yields no version counts as a parse failure. "Same" overrides the body to name "v1", the cached
// version, and its event carries that version.
INSTANTIATE_TEST_SUITE_P(Answers, CVersionAnswer,
    ::testing::Values(SVersionAnswerCase{"Newer", "", {{MESSAGE_INTERNAL_NEW_CONTENT_LIST_DOWNLOADED, ""}}},
        SVersionAnswerCase{"Same", R"({"body": "<version value=\"v1\"/>"})", {{MESSAGE_UPDATE_NOT_AVAILABLE, "v1"}}},
        SVersionAnswerCase{"TooSlow", R"({"stall": true})", {{ERROR_DOWNLOAD_CONTENT_VERSION_TIMEOUT, ""}}},
        SVersionAnswerCase{"ServerError", R"({"status": 500})", {{ERROR_DOWNLOAD_CONTENT_VERSION, ""}}},
        SVersionAnswerCase{"EmptyBody", R"({"body": ""})", {{ERROR_DOWNLOAD_CONTENT_VERSION, ""}}},
        SVersionAnswerCase{"NoValue", R"({"body": "<version/>"})", {{ERROR_PARSE_CONTENT_VERSION, ""}}},
        SVersionAnswerCase{"NotXml", R"({"body": "v2"})", {{ERROR_PARSE_CONTENT_VERSION, ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Other tests replace the limit through SetVersionTimeout, so a change of the default would go
// unnoticed without this check.
TEST_F(CContentManagerTest, VersionQueryHasItsLimit)
{
    EXPECT_EQ(ContentManager::kVersionTimeout, netlib::Duration(300000000));
}

// The answer "v2" differs from the empty current version, yet it neither posts an event nor
// fetches the list. The one list request counted below is the explicit one.
TEST_F(CContentManagerTest, EmptyCurrentVersionPostsNothingForTheVersionAnswer)
{
    CacheList("");
    ServeVersion("v2");
    ServeList("v2");
    m_Content->Init();
    EXPECT_EQ(Process(), SContentPosted(MESSAGE_CUR_CONTENT_LIST_LOADED, ""));
    m_Content->CheckVersion();
    // Requests run in order: the version answer was handled before this one's.
    m_Content->DownloadNewContentList();
    EXPECT_EQ(m_Owner.Next(), SContentPosted(MESSAGE_INTERNAL_NEW_CONTENT_LIST_DOWNLOADED, ""));
    EXPECT_EQ(m_Server.GetsOf(kVersionPath).size(), 1u);
    EXPECT_EQ(m_Server.GetsOf(kListPath).size(), 1u);
    EXPECT_EQ(m_Owner.Pending(), 0u);
}

struct SNewListCase {
    const char* name;
    const char* current;
    bool idle;
    SContentPosted posted;
    bool promoted;
};

class CNewList : public CContentManagerTest, public ::testing::WithParamInterface<SNewListCase> {};

// Crosses equal and different versions with an idle and a busy owner. Processing the downloaded
// event makes the client load the new list and, when the owner is idle, promote it before it posts
// the outcome.
TEST_P(CNewList, BecomesCurrentAtOnceOnlyWhenIdle)
{
    CacheList(GetParam().current);
    const std::string current = m_Tree.Read("state/contentCache.xml");
    const std::string fresh = ServeList("v2");
    m_Owner.idle = GetParam().idle;
    m_Content->Init();
    EXPECT_EQ(Process(), SContentPosted(MESSAGE_CUR_CONTENT_LIST_LOADED, ""));
    m_Content->DownloadNewContentList();
    EXPECT_EQ(Process(), SContentPosted(MESSAGE_INTERNAL_NEW_CONTENT_LIST_DOWNLOADED, ""));
    // Taken without handing it back, so the files and lists checked below are as the promotion
    // step left them.
    EXPECT_EQ(m_Owner.Next(), GetParam().posted);
    if (GetParam().promoted) {
        EXPECT_EQ(m_Tree.Read("state/contentCache.xml"), fresh);
        // Promotion leaves no copy behind: the new cache file is gone from the download folder,
        // and the new list in memory is empty again.
        EXPECT_FALSE(m_Tree.Has("dl/contentCache_tmp.xml"));
        EXPECT_EQ(m_Content->GetCurrentContent().contentVersion, "v2");
        EXPECT_THAT(m_Content->GetAvailableItems(false), ElementsAre("item", "v2"));
        EXPECT_EQ(m_Content->GetNewContent().contentVersion, "");
        EXPECT_THAT(m_Content->GetAvailableItems(true), IsEmpty());
    } else {
        // With a busy owner both lists exist side by side, in memory and on disk, until a later
        // promotion.
        EXPECT_EQ(m_Tree.Read("state/contentCache.xml"), current);
        EXPECT_EQ(m_Tree.Read("dl/contentCache_tmp.xml"), fresh);
        EXPECT_EQ(m_Content->GetCurrentContent().contentVersion, GetParam().current);
        EXPECT_EQ(m_Content->GetNewContent().contentVersion, "v2");
        EXPECT_THAT(m_Content->GetAvailableItems(true), ElementsAre("item", "v2"));
    }
    EXPECT_TRUE(m_Content->IsLoaded());
}

// Idleness alone decides the promotion, and an equal version does not prevent it. An update is
// announced only for a different version with a busy owner. The event names the new list's version
// each time.
INSTANTIATE_TEST_SUITE_P(Lists, CNewList,
    ::testing::Values(SNewListCase{"OtherVersionIdle", "v1", true, {MESSAGE_UPDATE_NOT_AVAILABLE, "v2"}, true},
        SNewListCase{"OtherVersionBusy", "v1", false, {MESSAGE_UPDATE_AVAILABLE, "v2"}, false},
        SNewListCase{"SameVersionIdle", "v2", true, {MESSAGE_UPDATE_NOT_AVAILABLE, "v2"}, true},
        SNewListCase{"SameVersionBusy", "v2", false, {MESSAGE_UPDATE_NOT_AVAILABLE, "v2"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CContentManagerTest, NewListCacheIsReadSilentlyAtInitAndDroppedByAVersionCheck)
{
    CacheList("v1");
    m_Tree.File("dl/contentCache_tmp.xml", ListText("v2", R"(<item id="n"/>)"));
    ServeVersion("v1");
    m_Content->Init();
    // A new list left from an earlier run is available right after Init, but the only event is the
    // one for the current list.
    EXPECT_EQ(m_Content->GetNewContent().contentVersion, "v2");
    EXPECT_EQ(Process(), SContentPosted(MESSAGE_CUR_CONTENT_LIST_LOADED, ""));
    EXPECT_EQ(m_Owner.Pending(), 0u);

    m_Content->CheckVersion();
    // The file and the list in memory are dropped within the call itself, before the server's
    // answer is processed.
    EXPECT_FALSE(m_Tree.Has("dl/contentCache_tmp.xml"));
    EXPECT_EQ(m_Content->GetNewContent().contentVersion, "");
    EXPECT_EQ(Process(), SContentPosted(MESSAGE_UPDATE_NOT_AVAILABLE, "v1"));
}

TEST_F(CContentManagerTest, PromotingWithoutTheNewCacheChangesNothing)
{
    CacheList("v1");
    m_Tree.File("dl/contentCache_tmp.xml", ListText("v2", R"(<item id="n"/>)"));
    m_Content->Init();
    ASSERT_EQ(m_Content->GetNewContent().contentVersion, "v2");
    // The file vanishes behind the client's back while its list is still loaded. Promotion depends
    // on the file, and its failure must not leave the lists in memory and the cache on disk
    // disagreeing.
    ASSERT_TRUE(m_Files->DeleteFile(Path(m_Tree / "dl/contentCache_tmp.xml")));
    EXPECT_FALSE(m_Content->PromoteNewContent());
    EXPECT_EQ(m_Content->GetCurrentContent().contentVersion, "v1");
    EXPECT_EQ(m_Content->GetNewContent().contentVersion, "v2");
    EXPECT_THAT(m_Content->GetAvailableItems(true), ElementsAre("n"));
    EXPECT_EQ(m_Tree.Read("state/contentCache.xml"), ListText("v1", ""));
}

TEST_F(CContentManagerTest, NewCacheThatDoesNotParseKeepsTheVersionAndIsDeleted)
{
    CacheList("v1");
    m_Tree.File("dl/contentCache_tmp.xml", ListText("v2", ""));
    m_Content->Init();
    // The replacement claims "v3" but has an item without an id, so its parse fails after the
    // version was read; the version check below shows that "v3" did not get through.
    m_Tree.File("dl/contentCache_tmp.xml", ListText("v3", "<item/>"));
    EXPECT_FALSE(m_Content->LoadNewContentCache(false));
    EXPECT_EQ(m_Content->GetNewContent().contentVersion, "v2");
    EXPECT_FALSE(m_Tree.Has("dl/contentCache_tmp.xml"));
    EXPECT_EQ(Process(), SContentPosted(MESSAGE_CUR_CONTENT_LIST_LOADED, ""));
    // The failed load above, called with false, posted this event; it comes second because the
    // loaded event from Init was still waiting in the queue.
    EXPECT_EQ(Process(), SContentPosted(ERROR_PARSE_CONTENT_LIST, ""));
    // Missing: the list is emptied; silently, no event.
    EXPECT_FALSE(m_Content->LoadNewContentCache(true));
    EXPECT_EQ(m_Content->GetNewContent().contentVersion, "");
    EXPECT_EQ(m_Owner.Pending(), 0u);
}

} // namespace
} // namespace downloadmgr
