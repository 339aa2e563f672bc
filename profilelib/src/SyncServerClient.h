#pragma once

#include "profilelib/src/ISyncServerClient.h"
#include "profilelib/src/PackageVersions.h"

#include "gemkplatform/src/filesystem/Path.h"
#include "netlib/src/IHttpOperation.h"
#include "netlib/src/IHttpSession.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace profilelib {

// The profile synchronisation client over the platform's network library. Each client
// has an HTTP pool, and so a worker thread, of its own; only the front command of its
// queue is ever in flight. The state file keeps, per application and user, the server's
// save version and the version table.
class SyncServerClient : public ISyncServerClient, public std::enable_shared_from_this<SyncServerClient> {
public:
    SyncServerClient() = default;
    ~SyncServerClient() override = default;
    SyncServerClient(const SyncServerClient&) = delete;
    SyncServerClient& operator=(const SyncServerClient&) = delete;

    bool Init(const std::string& url, const gemk::filesystem::Path& configPath) override;
    void SetSignatureKey(const std::string& key) override { m_SignatureKey = key; }
    void SetAppId(const std::string& id) override;
    void SetUserId(const std::string& id) override;
    void SetVerifyResponses(bool on) override { m_VerifyResponses = on; }
    void SetCompressRequests(bool on) override { m_CompressRequests = on; }
    void SetCompressData(bool on) override { m_CompressData = on; }
    void Synchronize(const PackageKey& package, ISyncListener* listener, const netlib::Duration& timeout) override;
    void Restore(const PackageKey& package, ISyncListener* listener, bool force,
        const netlib::Duration& timeout) override;
    bool WaitForFrontCommand(const netlib::Duration& timeout) override;
    void Update() override;
    void CancelCommands(const std::string& userId) override;

private:
    struct SyncCommand {
        int type = kSynchronizeCommand;
        PackageKey package;
        ISyncListener* listener = nullptr; // the caller's, never deleted here
        netlib::converters::JsonObject data;
        bool force = false;
        bool retry = false; // a conflict without news waits to be sent again
        netlib::Duration timeout{0};
        std::shared_ptr<netlib::IHttpOperation> operation;
        std::string userId;
    };

    // Takes the front command out of the queue while its listener is called, so that the
    // listener may queue or cancel commands, and puts it back unless it has ended.
    template <class Step>
    void RunOnFront(Step step);
    bool IsDropped() const { return m_InHandDropped; }

    // Each returns true when the command stays in the queue.
    bool ExecuteCommand(SyncCommand& c);
    bool HandleResponse(SyncCommand& c);
    bool GetJsonResponseOrNotifyError(SyncCommand& c, netlib::converters::JsonObject* response);
    void ProcessSynchronizeResult(SyncCommand& c, const netlib::converters::JsonObject& response);
    void ResolveConflict(SyncCommand& c, const netlib::converters::JsonObject& response);
    void ProcessRestoreResult(SyncCommand& c, const netlib::converters::JsonObject& response);
    // The package's data from a reply's "data", told to the listener; false after a
    // failure was reported.
    bool DeliverNewVersion(SyncCommand& c, const netlib::converters::JsonObject& data,
        const netlib::converters::JsonObject& localData);
    void Fail(SyncCommand& c, int code, const std::string& message);

    void LoadState();
    void SaveState();
    std::string VersionKey() const { return "version_" + m_AppId + "_" + m_UserId; }
    std::string TableKey() const { return "package_versions_" + m_AppId + "_" + m_UserId; }

    std::shared_ptr<netlib::IHttpSession> m_Session;
    gemk::filesystem::Path m_ConfigPath;
    std::string m_AppId;
    std::string m_UserId;
    std::string m_SignatureKey; // memory only: never logged, reported or sent
    std::string m_Url;
    uint64_t m_Version = 0;
    std::deque<SyncCommand> m_Commands;
    PackageVersions m_PackageVersions;
    bool m_VerifyResponses = false;
    bool m_CompressRequests = false;
    bool m_CompressData = false;

    // The command taken out of the queue while its listener runs, and whether a
    // CancelCommands in the meantime dropped it.
    const SyncCommand* m_InHand = nullptr;
    bool m_InHandDropped = false;
};

} // namespace profilelib
