/*
 * Keeps two lists of downloadable content, the current one and a newer candidate, and fetches both
 * over HTTP as XML. A request's completion runs on the session's worker thread, where it writes a
 * list body to a cache file or compares versions, and reports by posting an event. The lists in
 * memory are changed elsewhere: OnEvent, once the owner passes the event back, parses the cache
 * file and decides whether the candidate replaces the current list. The mutex guards what both
 * sides use, which is the addresses, folders, kept operations and a copy of the current version;
 * the lists themselves are not under it. Init must run before a request, since it builds the
 * addresses and folders.
 */
#include "downloadmgr/src/ContentManager.h"

#include "downloadmgr/src/IContentManagerOwner.h"
#include "downloadmgr/src/StateSupport.h"
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/entry/Entry.h"
#include "gemkplatform/src/filesystem/FileManager.h"
#include "netlib/src/IHttpOperation.h"
#include "netlib/src/ISessionManager.h"
#include "netlib/src/PoolNumber.h"

#include <pugixml.hpp>

#include <cctype>
#include <vector>

namespace downloadmgr {
namespace {

using gemk::filesystem::Path;
using gemk::log::Level;
using detail::GetFileManager;
using detail::ReadBounded;

// A content list is a few hundred items; one far larger is not read into memory.
constexpr uint64_t kMaxContentListBytes = 16 * 1024 * 1024;

// The current list's file lies in the state folder and the candidate's in the download folder, so
// a half-finished update never overwrites the list in use. PromoteNewContent moves the second onto
// the first.
const char* const kCacheName = "contentCache.xml";
const char* const kNewCacheName = "contentCache_tmp.xml";

// The session "ContentListManager" on a pool of this client's own, so that its requests
// and their completions run on a worker thread of their own.
std::shared_ptr<netlib::IHttpSession> CreateSession(const void* owner)
{
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    const std::shared_ptr<netlib::ISessionManager> netLib = entry ? entry->GetNetLib() : nullptr;
    // A null session is passed on rather than treated as fatal: the client still works from its
    // cache files, and Get then starts nothing.
    if (!netLib) {
        GEMK_LOG(Level::Error).Message("No network library for the content list client");
        return nullptr;
    }
    return netLib->CreateHttpSession("ContentListManager", netlib::PoolNumberOf(owner));
}

// Succeeded with status 200 and a body.
bool IsAnswered(const netlib::IHttpOperation& operation, const netlib::HttpResult& result)
{
    // A 200 with an empty body counts as unanswered, so an empty reply never reaches a cache file
    // or the version parser.
    return operation.IsStateSucceeded() && result.statusCode == 200 && !result.body.IsEmpty();
}

// Replaces the file with the bytes through the durable writer.
bool WriteCache(const Path& path, const netlib::NetworkData& body)
{
    const std::shared_ptr<gemk::filesystem::FileManagerGeneric> manager = GetFileManager();
    return manager && manager->WriteFileDurably(path, body.data.get(), body.size);
}

// Compares the whole segment, so a name such as "a..b" is an ordinary one.
bool IsDotSegment(const std::string& segment)
{
    return segment == "." || segment == "..";
}

// Why a file's place could leave the install folder; null for an ordinary place. The place
// is rel_path joined with the last segment of the address.
const char* UnsafePlace(const std::string& relPath, const std::string& url)
{
    if (!relPath.empty() && (relPath[0] == '/' || relPath[0] == '\\'))
        return "rel_path begins with a separator";
    if (!relPath.empty() && relPath[0] == ':')
        return "rel_path begins with a virtual root";
    // The cast matters: isalpha is undefined for a negative char, which a UTF-8 byte can be.
    // "C:data" is refused here although it has no separator.
    if (relPath.size() >= 2 && std::isalpha(static_cast<unsigned char>(relPath[0])) && relPath[1] == ':')
        return "rel_path begins with a drive";
    // Walks the segments between either kind of separator. For "a/../b" the first round takes "a"
    // (0 to 1), the second takes ".." (2 to 4) and refuses. The last segment sets begin to size +
    // 1, which ends the loop; an empty rel_path gives one empty segment and passes.
    size_t begin = 0;
    while (begin <= relPath.size()) {
        size_t end = relPath.find_first_of("/\\", begin);
        if (end == std::string::npos)
            end = relPath.size();
        if (IsDotSegment(relPath.substr(begin, end - begin)))
            return "rel_path holds a dot segment";
        begin = end + 1;
    }
    const std::string name = Path(url).GetFileName().GetUtf8String();
    if (name.empty() || IsDotSegment(name))
        return "the address names no file";
    return nullptr;
}

// The files of one "item" element; false when one lacks a required attribute or names a
// place outside the install folder.
bool ParseItemFiles(const pugi::xml_node& item, const std::string& id, std::list<ContentFile>& files)
{
    for (const pugi::xml_node element : item.children("file")) {
        const pugi::xml_attribute relPath = element.attribute("rel_path");
        const pugi::xml_attribute url = element.attribute("url");
        const pugi::xml_attribute hash = element.attribute("hash");
        const pugi::xml_attribute size = element.attribute("size");
        // Tests that the attributes are present, not that they hold text: size="" passes and
        // as_uint then reads it as 0.
        if (!relPath || !url || !hash || !size)
            return false;
        if (const char* reason = UnsafePlace(relPath.value(), url.value())) {
            GEMK_LOG(Level::Error) << "Content list refused: item" << id << reason << relPath.value()
                                   << url.value();
            return false;
        }
        ContentFile file;
        file.rel_path = relPath.value();
        file.url = url.value();
        file.hash = hash.value();
        file.size = size.as_uint();
        // The one optional attribute: pugixml gives an empty string, not null, for a missing one.
        file.attr = element.attribute("attr").value();
        files.push_back(std::move(file));
    }
    return true;
}

} // namespace

// CreateSession runs before any member is initialised, so "this" may serve there only as an
// address, never be dereferenced.
ContentManager::ContentManager(IContentManagerOwner& owner) : ContentManager(owner, CreateSession(this)) {}

ContentManager::ContentManager(IContentManagerOwner& owner, const std::shared_ptr<netlib::IHttpSession>& session)
    : m_Session(session), m_Owner(owner), m_HasSession(session != nullptr)
{
    // Done in the body, when the members exist, because completions may arrive from here on.
    m_Session.AddHandler(this, false);
}

ContentManager::~ContentManager()
{
    // Waits for a completion being handled; the wrapper drops later ones.
    m_Session.RemoveHandler(this);
}

// With server address S and key parts a, b and c, the list is asked for at
// S/XML/ContentUpdate_a_b_c.xml. A cached current list makes a request needless; without one the
// list is downloaded and m_Loaded stays false until OnEvent loads it.
void ContentManager::Init()
{
    const std::string url = m_Owner.GetServerUrl();
    const ContentListKey key = m_Owner.GetContentListKey();
    const std::string suffix = key.first + "_" + key.second + "_" + key.third + ".xml";
    {
        const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_VersionUrl = url + "/XML/MaxContentVersion_" + suffix;
        m_ListUrl = url + "/XML/ContentUpdate_" + suffix;
        m_DownloadFolder = m_Owner.GetDownloadFolder().GetUtf8String();
        m_StateFolder = m_Owner.GetStateFolder().GetUtf8String();
    }
    m_Loaded = LoadContentCache();
    // Silent because a candidate left from an earlier run is optional: its absence is no error to
    // report.
    if (m_Loaded)
        LoadNewContentCache(true);
    else
        DownloadContentList();
}

// Clears memory only. The cache files, addresses and kept operations stay, so a later Init can
// load the same list from disk again.
void ContentManager::Reset()
{
    m_Current = Content();
    m_New = Content();
    m_Loaded = false;
    SetCurrentVersion(std::string());
}

Path ContentManager::CachePath() const
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return Path(m_StateFolder) / kCacheName;
}

Path ContentManager::NewCachePath() const
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return Path(m_DownloadFolder) / kNewCacheName;
}

// Completions read this copy under the mutex instead of m_Current, so it has to be set whenever
// m_Current is replaced.
void ContentManager::SetCurrentVersion(const std::string& version)
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_CurrentVersion = version;
}

void ContentManager::Post(int32_t code, const std::string& version)
{
    downloadmgr::Event event;
    event.code = code;
    event.contentVersion = version;
    m_Owner.PostEvent(event);
}

// Posts exactly one event on every path. A failure leaves both m_Current and the version copy
// empty, so the two never disagree.
bool ContentManager::LoadContentCache()
{
    const std::shared_ptr<gemk::filesystem::FileManagerGeneric> manager = GetFileManager();
    const Path path = CachePath();
    if (!manager || !manager->Exists(path)) {
        Post(ERROR_LOAD_CONTENT_LIST_CACHE);
        m_Current = Content();
        SetCurrentVersion(std::string());
        return false;
    }
    const std::vector<uint8_t> bytes = ReadBounded(*manager, path, kMaxContentListBytes);
    // Parsed into a fresh list, so that nothing of an earlier list survives in it.
    Content loaded;
    if (ParseContentList(loaded, bytes.data(), bytes.size())) {
        m_Current = std::move(loaded);
        // Read from m_Current, since loaded has been moved from.
        SetCurrentVersion(m_Current.contentVersion);
        Post(MESSAGE_CUR_CONTENT_LIST_LOADED);
        return true;
    }
    m_Current = Content();
    SetCurrentVersion(std::string());
    // Deleted so that it is fetched again.
    manager->DeleteFile(path);
    Post(ERROR_LOAD_CONTENT_LIST_CACHE);
    return false;
}

// Only a file that parses replaces the candidate. If silent, neither failure is posted; the return
// value still tells.
bool ContentManager::LoadNewContentCache(bool silent)
{
    const std::shared_ptr<gemk::filesystem::FileManagerGeneric> manager = GetFileManager();
    const Path path = NewCachePath();
    if (!manager || !manager->Exists(path)) {
        m_New = Content();
        if (!silent)
            Post(ERROR_PARSE_CONTENT_LIST);
        return false;
    }
    // Kept across a failed parse: the candidate then has no items but still names its earlier
    // version. A missing file clears the version too.
    const std::string version = m_New.contentVersion;
    const std::vector<uint8_t> bytes = ReadBounded(*manager, path, kMaxContentListBytes);
    Content loaded;
    if (ParseContentList(loaded, bytes.data(), bytes.size())) {
        m_New = std::move(loaded);
        return true;
    }
    m_New = Content();
    m_New.contentVersion = version;
    if (!silent)
        Post(ERROR_PARSE_CONTENT_LIST);
    manager->DeleteFile(path);
    return false;
}

std::shared_ptr<netlib::IHttpOperation> ContentManager::Get(const std::string& url, netlib::Duration timeout)
{
    // Callers store the null as their operation, which OnRequestCompleted never matches.
    if (!m_HasSession)
        return nullptr;
    netlib::HttpRequest request;
    request.method = netlib::kGetHttpMethod;
    request.url = url;
    request.timeout = timeout;
    return m_Session.CreateOperation(request);
}

void ContentManager::CheckVersion()
{
    const std::shared_ptr<gemk::filesystem::FileManagerGeneric> manager = GetFileManager();
    const Path path = NewCachePath();
    // A candidate from an earlier check is dropped before asking again, so what is loaded later
    // comes from a fresh download.
    if (manager && manager->Exists(path)) {
        manager->DeleteFile(path);
        m_New = Content();
    }
    // Held while the request starts, so that its completion, which may come at once on the
    // worker thread, finds it kept.
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_VersionOperation = Get(m_VersionUrl, m_VersionTimeout);
}

void ContentManager::DownloadContentList()
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_CurrentListOperation = Get(m_ListUrl, netlib::Duration(0));
}

// Uses the same address as DownloadContentList. Only the member that keeps the operation differs,
// and it decides which cache file the completion writes. OnVersionCompleted calls this on the
// worker thread.
void ContentManager::DownloadNewContentList()
{
    const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_NewListOperation = Get(m_ListUrl, netlib::Duration(0));
}

void ContentManager::OnRequestCompleted(const std::shared_ptr<netlib::IHttpOperation>& operation,
    netlib::IHttpSession* /*session*/)
{
    // A null must be turned away before the comparisons: it would equal a member that holds no
    // operation, and the handler would dereference it.
    if (!operation)
        return;
    enum { kNone, kCurrentList, kNewList, kVersion } kind = kNone;
    {
        // The lock covers only the choice of kind. The handlers run after its release, so file
        // writes and posted events do not hold up a thread that needs the mutex.
        const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (operation == m_CurrentListOperation)
            kind = kCurrentList;
        else if (operation == m_NewListOperation)
            kind = kNewList;
        else if (operation == m_VersionOperation)
            kind = kVersion;
    }
    switch (kind) {
    case kCurrentList:
        OnCurrentListCompleted(*operation);
        break;
    case kNewList:
        OnNewListCompleted(*operation);
        break;
    case kVersion:
        OnVersionCompleted(*operation);
        break;
    case kNone:
        break; // replaced by a later request of its kind
    }
}

void ContentManager::OnCurrentListCompleted(const netlib::IHttpOperation& operation)
{
    const netlib::HttpResult result = operation.GetResult();
    // A 404 is a transfer that succeeded with an unwelcome status, so it is told apart from a
    // failed one. Its own code has no case in OnEvent, which is why no new request follows.
    if (operation.IsStateSucceeded() && result.statusCode == 404) {
        Post(ERROR_DOWNLOAD_CONTENT_LIST_CACHE_NOT_FOUND);
        return;
    }
    // A failed write falls through to the general download error, which OnEvent answers with
    // another attempt.
    if (IsAnswered(operation, result) && WriteCache(CachePath(), result.body)) {
        Post(MESSAGE_INTERNAL_CUR_CONTENT_LIST_DOWNLOADED);
        return;
    }
    Post(ERROR_DOWNLOAD_CONTENT_LIST_CACHE);
}

void ContentManager::OnNewListCompleted(const netlib::IHttpOperation& operation)
{
    const netlib::HttpResult result = operation.GetResult();
    // The earlier candidate and its file are left as they were, and OnEvent does not ask again for
    // this code.
    if (!IsAnswered(operation, result)) {
        Post(ERROR_DOWNLOAD_CONTENT_LIST);
        return;
    }
    // A cache that cannot be written shows when the event's load finds it missing.
    if (!WriteCache(NewCachePath(), result.body))
        GEMK_LOG(Level::Error).Message("Can't write the new content list cache");
    Post(MESSAGE_INTERNAL_NEW_CONTENT_LIST_DOWNLOADED);
}

void ContentManager::OnVersionCompleted(const netlib::IHttpOperation& operation)
{
    const netlib::HttpResult result = operation.GetResult();
    if (!IsAnswered(operation, result)) {
        Post(operation.GetError() == netlib::kTimeoutHttpError ? ERROR_DOWNLOAD_CONTENT_VERSION_TIMEOUT
                                                               : ERROR_DOWNLOAD_CONTENT_VERSION);
        return;
    }
    const std::string serverVersion = ParseVersion(result.body.data.get(), result.body.size);
    if (serverVersion.empty()) {
        Post(ERROR_PARSE_CONTENT_VERSION);
        return;
    }
    std::string currentVersion;
    {
        const std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        currentVersion = m_CurrentVersion;
    }
    // With no current list there is nothing to compare, and the method ends without an event.
    if (currentVersion.empty())
        return;
    // Versions are compared as text for equality, not for order: with "8" current, both "9" and
    // "7" from the server start a download.
    if (currentVersion != serverVersion)
        DownloadNewContentList();
    else
        Post(MESSAGE_UPDATE_NOT_AVAILABLE, currentVersion);
}

// Returns true for codes it does not handle as well, so the result does not tell whether something
// was done.
bool ContentManager::OnEvent(const downloadmgr::Event& event)
{
    switch (event.code) {
    // Both codes go through the cache file, so after a failed download a file that is present and
    // parses is still used.
    case ERROR_DOWNLOAD_CONTENT_LIST_CACHE:
    case MESSAGE_INTERNAL_CUR_CONTENT_LIST_DOWNLOADED:
        // Asked for again each time its failure is processed, until it loads; a 404 ends this.
        m_Loaded = LoadContentCache();
        if (!m_Loaded)
            DownloadContentList();
        break;
    case MESSAGE_INTERNAL_NEW_CONTENT_LIST_DOWNLOADED: {
        if (!LoadNewContentCache(false))
            break;
        // Asked once, so that the two decisions below rest on the same answer. With "7" current
        // and "8" new, a busy owner gets "update available" for "8" and the candidate waits in
        // m_New; an idle one has it promoted at once and gets "not available" for "8".
        const bool idle = m_Owner.IsIdle();
        if (m_New.contentVersion != m_Current.contentVersion && !idle) {
            Post(MESSAGE_UPDATE_AVAILABLE, m_New.contentVersion);
            break;
        }
        // Promotes even when the versions are equal, so items changed under an unchanged version
        // are taken over too.
        if (idle)
            PromoteNewContent();
        Post(MESSAGE_UPDATE_NOT_AVAILABLE, m_Current.contentVersion);
        break;
    }
    default:
        break;
    }
    return true;
}

// Without the candidate's file nothing changes and the result is false. Otherwise the lists in
// memory are switched first, and the result is that of the file move alone.
bool ContentManager::PromoteNewContent()
{
    const std::shared_ptr<gemk::filesystem::FileManagerGeneric> manager = GetFileManager();
    const Path path = NewCachePath();
    if (!manager || !manager->Exists(path))
        return false;
    m_Current = std::move(m_New);
    // A moved-from object has unspecified contents; this makes the candidate definitely empty.
    m_New = Content();
    SetCurrentVersion(m_Current.contentVersion);
    return manager->MoveFile(path, CachePath());
}

// Fills target as it goes, so a false return can leave it partly filled. Callers pass a fresh
// Content and keep it only on true.
bool ContentManager::ParseContentList(Content& target, const uint8_t* bytes, size_t length)
{
    pugi::xml_document document;
    if (!document.load_buffer(bytes, length, pugi::parse_default, pugi::encoding_auto))
        return false;
    const pugi::xml_node root = document.child("downloadable_content");
    // Reading attributes before root is tested is allowed: a null pugixml node yields null
    // attributes.
    const pugi::xml_attribute version = root.attribute("version");
    const pugi::xml_attribute minClient = root.attribute("min_client");
    const pugi::xml_attribute userData = root.attribute("user_data");
    if (!root || !version || !minClient || !userData)
        return false;
    target.contentVersion = version.value();
    target.minClient = minClient.value();
    target.userData = userData.value();
    for (const pugi::xml_node item : root.children("item")) {
        const pugi::xml_attribute id = item.attribute("id");
        if (!id)
            return false;
        std::list<ContentFile> files;
        // One refused file refuses the whole list, not just its item.
        if (!ParseItemFiles(item, id.value(), files))
            return false;
        // A repeated id keeps its first entry.
        target.items.emplace(id.value(), std::move(files));
    }
    return true;
}

// Text that does not parse, a missing "version" element and a missing "value" all give an empty
// string, which the caller reports as a parse error.
std::string ContentManager::ParseVersion(const uint8_t* bytes, size_t length)
{
    pugi::xml_document document;
    if (!document.load_buffer(bytes, length, pugi::parse_default, pugi::encoding_auto))
        return std::string();
    return document.child("version").attribute("value").value();
}

bool ContentManager::IsItemAvailable(const std::string& id, bool fromNew) const
{
    return List(fromNew).items.count(id) != 0;
}

// Copies the ids, so the result stays valid when the list is replaced later.
std::list<std::string> ContentManager::GetAvailableItems(bool fromNew) const
{
    std::list<std::string> ids;
    for (const auto& item : List(fromNew).items)
        ids.push_back(item.first);
    return ids;
}

// An unknown id gives an empty result, the same as an item without files.
std::list<Path> ContentManager::GetItemFiles(const std::string& id, bool fromNew) const
{
    std::list<Path> paths;
    const Content& content = List(fromNew);
    const auto item = content.items.find(id);
    if (item != content.items.end()) {
        for (const ContentFile& file : item->second)
            paths.push_back(GetFileRelativePath(file));
    }
    return paths;
}

// Sums the current list only, never the candidate. Files of 300 and 200 give 500; an unknown id
// gives 0, so 0 does not prove that the item exists.
uint32_t ContentManager::GetItemSize(const std::string& id) const
{
    uint32_t size = 0;
    const auto item = m_Current.items.find(id);
    if (item != m_Current.items.end()) {
        for (const ContentFile& file : item->second)
            size += file.size;
    }
    return size;
}

} // namespace downloadmgr
