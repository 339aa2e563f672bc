#pragma once

#include "downloadmgr/src/ContentTypes.h"
#include "netlib/src/Duration.h"
#include "netlib/src/HttpSessionEventWrapper.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace netlib {
class IHttpOperation;
class IHttpSession;
} // namespace netlib

namespace downloadmgr {

class IContentManagerOwner;

// The content list client: asks the content server for its newest version and for the
// content list, keeps each list's answer as a cache file, and holds the current list
// (what may be downloaded and what is installed) and the new one (the next version while
// an update is pending). Requests run on an HTTP pool of its own; their completions only
// write the caches and post events, and the caches are parsed on the owner's thread when
// those events are processed (OnEvent).
class ContentManager : public netlib::IHttpEventsHandler {
public:
    // The version query's total time limit.
    static constexpr netlib::Duration kVersionTimeout = std::chrono::seconds(30);

    // The owner outlives the client.
    explicit ContentManager(IContentManagerOwner& owner);
    // Waits for a completion being handled; later ones are dropped.
    ~ContentManager() override;
    ContentManager(const ContentManager&) = delete;
    ContentManager& operator=(const ContentManager&) = delete;

    // Builds the server addresses from the owner's settings, then loads the current list
    // from its cache (and the new one, silently) or requests it from the server.
    void Init();
    // Empties both lists; requests in flight are left alone.
    void Reset();

    // A current list is loaded: the item manager is initialised.
    bool IsLoaded() const { return m_Loaded; }

    // Read a cache into its list; false (with its event) when it is missing or does not
    // parse, and a cache that does not parse is deleted.
    bool LoadContentCache();
    bool LoadNewContentCache(bool silent);

    // Requests; their outcomes arrive as events.
    void CheckVersion();
    void DownloadContentList();
    void DownloadNewContentList();

    // A completion, on the pool's worker thread.
    void OnRequestCompleted(const std::shared_ptr<netlib::IHttpOperation>& operation,
        netlib::IHttpSession* session) override;

    // Acts on the list events the item manager lets through; always true. (Qualified: the
    // handler base names an Event of its own.)
    bool OnEvent(const downloadmgr::Event& event);

    // The new list becomes current and its cache replaces the current one; false, with
    // nothing changed, when there is no new cache.
    bool PromoteNewContent();

    // Adds the list's items to the target; false when the document is not a content list,
    // and the target then keeps what was stored before the failure.
    static bool ParseContentList(Content& target, const uint8_t* bytes, size_t length);
    // The server's newest version; empty when the answer holds none.
    static std::string ParseVersion(const uint8_t* bytes, size_t length);

    const Content& GetCurrentContent() const { return m_Current; }
    const Content& GetNewContent() const { return m_New; }
    bool IsItemAvailable(const std::string& id, bool fromNew) const;
    // In id order.
    std::list<std::string> GetAvailableItems(bool fromNew) const;
    // The relative install path of each file; empty when the id is absent.
    std::list<gemk::filesystem::Path> GetItemFiles(const std::string& id, bool fromNew) const;
    // The sizes of the item's files in the current list, summed in 32 bits.
    uint32_t GetItemSize(const std::string& id) const;

    // For tests: a shorter version query limit.
    void SetVersionTimeout(netlib::Duration timeout) { m_VersionTimeout = timeout; }

private:
    std::shared_ptr<netlib::IHttpOperation> Get(const std::string& url, netlib::Duration timeout);
    void OnCurrentListCompleted(const netlib::IHttpOperation& operation);
    void OnNewListCompleted(const netlib::IHttpOperation& operation);
    void OnVersionCompleted(const netlib::IHttpOperation& operation);
    void Post(int32_t code, const std::string& version = std::string());
    void SetCurrentVersion(const std::string& version);
    gemk::filesystem::Path CachePath() const;
    gemk::filesystem::Path NewCachePath() const;
    const Content& List(bool fromNew) const { return fromNew ? m_New : m_Current; }

    netlib::HttpSessionEventWrapper m_Session;
    IContentManagerOwner& m_Owner;
    // The kept operations, set on the owner's thread and on the worker thread (the version
    // answer asks for the new list), compared on the worker thread. Recursive: a request
    // that cannot be queued fails inside the call that starts it.
    mutable std::recursive_mutex m_Mutex;
    std::shared_ptr<netlib::IHttpOperation> m_CurrentListOperation;
    std::shared_ptr<netlib::IHttpOperation> m_NewListOperation;
    std::shared_ptr<netlib::IHttpOperation> m_VersionOperation;
    std::string m_VersionUrl;
    std::string m_ListUrl;
    bool m_Loaded = false;
    Content m_Current;
    Content m_New;
    // The current list's version as the worker thread reads it, under the mutex.
    std::string m_CurrentVersion;
    // The cache folders as text, set at Init, read by both threads under the mutex (a
    // path object is not for concurrent use).
    std::string m_DownloadFolder;
    std::string m_StateFolder;
    netlib::Duration m_VersionTimeout = kVersionTimeout;
};

} // namespace downloadmgr
