#pragma once

#include "netlib/src/Duration.h"
#include "netlib/src/converters/JsonObject.h"

#include <cstdint>
#include <string>

namespace gemk::filesystem {
class Path;
}

namespace profilelib {

// Names a package of profile data; its id text names it on the wire, in the version
// table and in the logs.
struct PackageKey {
    std::string name;
    std::string platform;
    std::string device;

    // name, then "_platform_" + platform and "_device_" + device for those that are set.
    std::string ToString() const;
};

enum SyncCommandType : int {
    kSynchronizeCommand = 0, // upload
    kRestoreCommand = 1,     // download
};

// The codes of ISyncListener::OnCommandFailed.
enum SyncErrorCode : int {
    kTimeoutError = 0,
    kBadResponseError = 1,
    kServerStatusError = 2, // the message is the reply's status in decimal
    kNetworkError = 3,
    kSessionError = 4,
    kPackageNotFoundError = 5,
};

// Implemented by the caller; every call comes on the thread that drives the client, from
// within Update or WaitForFrontCommand. packageVersion is always this device's counter of
// the package in the version table at the time of the call.
class ISyncListener {
public:
    virtual ~ISyncListener() = default;
    // A command is sent for the first time (not when a conflict is sent again).
    virtual void OnCommandStarted(const PackageKey& package, int commandType) = 0;
    // What an upload sends; asked once per Synchronize, after the counter was raised.
    virtual netlib::converters::JsonObject GetPackageData(const PackageKey& package, uint64_t packageVersion) = 0;
    // The server holds data to take over: after a restore (localData empty) or after an
    // upload conflict (localData is what was being uploaded).
    virtual void OnNewVersion(const PackageKey& package, const netlib::converters::JsonObject& localData,
        const netlib::converters::JsonObject& serverData, uint64_t packageVersion) = 0;
    // An upload was accepted, or a restore found nothing new.
    virtual void OnCommandSucceeded(const PackageKey& package, int commandType, uint64_t packageVersion) = 0;
    virtual void OnCommandFailed(const PackageKey& package, int commandType, int errorCode,
        const std::string& message) = 0;
};

// Keeps named packages of profile data in step with the profile-save service. Commands
// are queued and sent one at a time by Update or WaitForFrontCommand; everything is
// called from one thread. The listener of a command is the caller's and must stay valid
// until the command has left the queue.
class ISyncServerClient {
public:
    virtual ~ISyncServerClient() = default;
    // False when the state file's folder is missing and cannot be made.
    virtual bool Init(const std::string& url, const gemk::filesystem::Path& configPath) = 0;
    // Mixed into every query hash and body signature; kept in memory only, never sent.
    virtual void SetSignatureKey(const std::string& key) = 0;
    // Each identifier change loads that application's and user's saved state.
    virtual void SetAppId(const std::string& id) = 0;
    virtual void SetUserId(const std::string& id) = 0;
    virtual void SetVerifyResponses(bool on) = 0;
    virtual void SetCompressRequests(bool on) = 0;
    virtual void SetCompressData(bool on) = 0;
    virtual void Synchronize(const PackageKey& package, ISyncListener* listener, const netlib::Duration& timeout) = 0;
    virtual void Restore(const PackageKey& package, ISyncListener* listener, bool force,
        const netlib::Duration& timeout) = 0;
    // Runs the front command to its end, waiting at most `timeout` per request (zero: no
    // limit); true while commands remain.
    virtual bool WaitForFrontCommand(const netlib::Duration& timeout) = 0;
    virtual void Update() = 0;
    // Drops the user's commands, or every command for an empty id, without listener calls.
    virtual void CancelCommands(const std::string& userId) = 0;
};

} // namespace profilelib
