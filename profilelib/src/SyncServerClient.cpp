/*
 * Works through a first-in, first-out queue of uploads and downloads over one HTTP session and
 * keeps the version counters in a state file. Update sends the front command when it has no
 * operation yet, and handles the reply once that operation has finished; WaitForFrontCommand
 * drives the same two steps while blocking. A command is taken out of the queue while it is worked
 * on, because a listener may queue or cancel commands from within its call. An upload conflict
 * either puts the command back for another send or hands the server's data to the listener.
 */
#include "profilelib/src/SyncServerClient.h"

#include "profilelib/src/SyncProtocol.h"

#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/entry/Entry.h"
#include "gemkplatform/src/entry/EnvInfo.h"
#include "gemkplatform/src/filesystem/FileManager.h"
#include "netlib/src/ISessionManager.h"
#include "netlib/src/PoolNumber.h"

#include <json/reader.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace profilelib {

using gemk::filesystem::FileManagerGeneric;
using gemk::filesystem::Path;
using gemk::log::Level;
using gemk::log::Param;
using netlib::NetworkData;
using netlib::converters::JsonObject;

namespace {

const char kSessionName[] = "profilelib";
const char kVersionInfoKey[] = "version_info";
// Package data unpacked from a reply is bounded like any answer body of the library.
const uint32_t kMaxPackageDataSize = netlib::kDefaultMaxAnswerSize;

// Null when the platform entry or its file manager is absent; loading and saving then do nothing.
std::shared_ptr<FileManagerGeneric> GetFileManager()
{
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    return entry ? entry->GetFileManager() : nullptr;
}

// "version" of the reply's "version_info"; 0 when either is missing.
uint64_t ServerVersion(const JsonObject& response)
{
    return response.GetValue<JsonObject>(kVersionInfoKey).GetValue<uint64_t>("version");
}

// The table travels inside "data", beside the packages themselves. A reply without one counts as a
// server that knows no counters.
JsonObject TableOf(const JsonObject& data)
{
    return data.HasValue(protocol::kPackageVersionsKey) ? data.GetValue<JsonObject>(protocol::kPackageVersionsKey)
                                                        : JsonObject();
}

// The state file's object; an empty object for a file that is not wholly one, so that a
// damaged file never hands out half of what it held.
JsonObject ReadStateFile(FileManagerGeneric& files, const Path& path)
{
    if (!files.Exists(path))
        return JsonObject();
    const std::vector<uint8_t> bytes = files.ReadFile(path);
    const char* text = reinterpret_cast<const char*>(bytes.data());
    Json::Value root;
    try {
        Json::Reader reader(Json::Features::strictMode());
        // The emptiness test comes first so that no null pointer reaches the parser. Strict mode
        // still admits an array as the root, hence the separate object test.
        if (bytes.empty() || !reader.parse(text, text + bytes.size(), root, false) || !root.isObject())
            return JsonObject();
    } catch (const std::exception&) {
        return JsonObject(); // nested past the reader's limit
    }
    return JsonObject(root);
}

} // namespace

// The name "save" with platform "ios" and no device gives "save_platform_ios". The counters on
// file and on the server are stored under this text, so a change of format would cut packages off
// from their history.
std::string PackageKey::ToString() const
{
    std::string id = name;
    if (!platform.empty())
        id += "_platform_" + platform;
    if (!device.empty())
        id += "_device_" + device;
    return id;
}

bool SyncServerClient::Init(const std::string& url, const Path& configPath)
{
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    const std::shared_ptr<FileManagerGeneric> files = entry ? entry->GetFileManager() : nullptr;
    const Path parent = configPath.GetParent();
    // Checked before any member is assigned, so a failed Init leaves the previous setup in place.
    // A file manager also proves that the entry exists, which is why the entry is used below
    // without another test.
    if (!files || (!parent.IsEmpty() && !files->Exists(parent) && !files->CreateDirRecursively(parent, false))) {
        GEMK_LOG(Level::Error).Message("Can't create directory for config file").AddParam(Param("configPath", configPath));
        return false;
    }
    m_ConfigPath = configPath;
    const std::shared_ptr<netlib::ISessionManager> netLib = entry->GetNetLib();
    // A missing net library does not fail Init; each command then ends with kSessionError when its
    // turn comes.
    m_Session = netLib ? netLib->CreateHttpSession(kSessionName, netlib::PoolNumberOf(this)) : nullptr;
    m_Url = url;
    const std::shared_ptr<gemk::EnvInfoGeneric> env = entry->GetEnvInfo();
    // This id selects the device's own counter in every version table, so it has to be in place
    // before a counter is read or raised.
    m_PackageVersions.SetDeviceId(env ? env->GetProperty(gemk::EnvInfoGeneric::MacAddress) : std::string());
    LoadState();
    return true;
}

void SyncServerClient::SetAppId(const std::string& id)
{
    // The counters in memory are replaced by those on file for the new identifier, not carried
    // over. Commands already queued read the application id only when they are sent.
    m_AppId = id;
    LoadState();
}

void SyncServerClient::SetUserId(const std::string& id)
{
    m_UserId = id;
    LoadState();
}

void SyncServerClient::Synchronize(const PackageKey& package, ISyncListener* listener, const netlib::Duration& timeout)
{
    SyncCommand command;
    command.type = kSynchronizeCommand;
    command.package = package;
    command.listener = listener;
    command.timeout = timeout;
    // Taken when the command is queued: a later SetUserId does not move it to another user, and
    // CancelCommands matches against this value.
    command.userId = m_UserId;
    m_Commands.push_back(std::move(command));
}

void SyncServerClient::Restore(const PackageKey& package, ISyncListener* listener, bool force,
    const netlib::Duration& timeout)
{
    SyncCommand command;
    command.type = kRestoreCommand;
    command.package = package;
    command.listener = listener;
    // Makes the listener receive the server's data even when the counters show nothing new.
    command.force = force;
    command.timeout = timeout;
    command.userId = m_UserId;
    m_Commands.push_back(std::move(command));
}

// Runs one step on the front command while it is outside the queue; the step returns whether the
// command stays. Listener calls made by the step can therefore change the queue without
// invalidating the command they concern.
template <class Step>
void SyncServerClient::RunOnFront(Step step)
{
    SyncCommand command = std::move(m_Commands.front());
    m_Commands.pop_front();
    // Points at the local command so that CancelCommands can still find it; cleared before this
    // function returns.
    m_InHand = &command;
    m_InHandDropped = false;
    const bool stays = step(command);
    m_InHand = nullptr;
    // Back to the front, ahead of anything queued during the step, so the order of commands is
    // kept. A command cancelled meanwhile is not put back.
    if (stays && !m_InHandDropped)
        m_Commands.push_front(std::move(command));
}

void SyncServerClient::Update()
{
    if (m_Commands.empty())
        return;
    // No operation means not yet sent, or waiting to be sent again after a conflict.
    if (!m_Commands.front().operation)
        RunOnFront([this](SyncCommand& c) { return ExecuteCommand(c); });
    // The queue is tested anew because the step above may have removed the command. If it did, the
    // next one has no operation yet and is left for a later Update; an operation that is already
    // finished is handled in this same call.
    if (!m_Commands.empty() && m_Commands.front().operation && m_Commands.front().operation->IsStateFinished())
        RunOnFront([this](SyncCommand& c) { return HandleResponse(c); });
}

// Builds and sends the request of one command. False takes the command off the queue, after a
// failure was reported or after the listener cancelled it.
bool SyncServerClient::ExecuteCommand(SyncCommand& c)
{
    if (!m_Session) {
        // Init failed or never ran: there is nothing to send with.
        Fail(c, kSessionError, "Internal session error.");
        return false;
    }
    if (!c.retry) {
        c.listener->OnCommandStarted(c.package, c.type);
        // A listener may cancel this very command from within its call, which then ends without a
        // further call. The same test follows GetPackageData.
        if (IsDropped())
            return false;
    }
    const std::string id = c.package.ToString();
    netlib::HttpRequest request;
    request.url = m_Url;
    request.timeout = c.timeout;
    protocol::CSignedQuery query;
    if (c.type == kSynchronizeCommand) {
        query.Set("action", "update");
        query.Set("appid", m_AppId);
        query.Set("uid", c.userId);
        // The version last learnt from the server, 0 if there is none; it is not the package's own
        // counter, which travels in the table of the body.
        query.Set("version", std::to_string(m_Version));
        query.Sign(m_SignatureKey);
        // A command sent again keeps its data and its counter. If the first send raised the
        // counter from 4 to 5, the repeat does not raise it to 6.
        if (!c.retry) {
            const uint64_t version = m_PackageVersions.IncrementVersion(id);
            c.data = c.listener->GetPackageData(c.package, version);
            if (IsDropped())
                return false;
            // Written before the request goes out, so that after a restart the device does not
            // reuse a counter the server may already have seen.
            SaveState();
        }
        GEMK_LOG(Level::Info)
            .Message("Synchronize")
            .AddParam(Param("packageId", id))
            .AddParam(Param("syncCmd->retry", c.retry))
            .AddParam(Param("packageVersion", m_PackageVersions.GetVersion(id)));
        // Only the copy to be sent is wrapped; c.data stays plain because a conflict hands it to
        // the listener as the local data.
        const JsonObject data = m_CompressData ? protocol::WrapCompressed(c.data) : c.data;
        // Cleared before sending, since HandleResponse keeps a command for as long as this flag is
        // set.
        c.retry = false;
        request.method = netlib::kPostHttpMethod;
        request.body = protocol::MakeUploadBody(id, data, m_PackageVersions.GetPackages());
        // The signature is taken over the body as built here; compressing the request is left to
        // the operation through the flag below.
        request.headers[protocol::kSignatureHeader] = protocol::SignBody(request.body, m_SignatureKey);
        request.gzipBody = m_CompressRequests;
    } else {
        GEMK_LOG(Level::Info)
            .Message("Restore")
            .AddParam(Param("packageId", id))
            .AddParam(Param("packageVersion", m_PackageVersions.GetVersion(id)));
        query.Set("action", "get_save");
        query.Set("appid", m_AppId);
        query.Set("uid", c.userId);
        // A restore sends neither the version nor the table, so the comparison happens on this
        // side, in ProcessRestoreResult.
        query.Sign(m_SignatureKey);
        request.method = netlib::kGetHttpMethod;
    }
    request.query = query.ToNetworkData();
    c.operation = m_Session->CreateOperation(std::move(request), {});
    if (!c.operation) {
        Fail(c, kSessionError, "Internal session error.");
        return false;
    }
    return true;
}

// Every outcome takes the command off the queue except a conflict that asks for another send. In
// that case ResolveConflict has already let go of the operation.
bool SyncServerClient::HandleResponse(SyncCommand& c)
{
    JsonObject response;
    if (GetJsonResponseOrNotifyError(c, &response)) {
        if (c.type == kSynchronizeCommand)
            ProcessSynchronizeResult(c, response);
        else
            ProcessRestoreResult(c, response);
    }
    if (!c.retry)
        c.operation.reset();
    return c.retry;
}

void SyncServerClient::Fail(SyncCommand& c, int code, const std::string& message)
{
    c.listener->OnCommandFailed(c.package, c.type, code, message);
}

// False means the listener has already been told of the failure, so the caller must not report
// again. Operations that did not succeed are sorted by their transport error; completed ones go
// through CheckReply.
bool SyncServerClient::GetJsonResponseOrNotifyError(SyncCommand& c, JsonObject* response)
{
    const std::string id = c.package.ToString();
    const netlib::HttpError error = c.operation->GetError();
    if (!c.operation->IsStateSucceeded()) {
        GEMK_LOG(Level::Error)
            .Message("Request failed")
            .AddParam(Param("httpOperationError", static_cast<int32_t>(error)))
            .AddParam(Param("packageId", id))
            .AddParam(Param("packageVersion", m_PackageVersions.GetVersion(id)));
        if (error == netlib::kTimeoutHttpError)
            Fail(c, kTimeoutError, "Request timeout. Check connection.");
        else if (error == netlib::kTransferHttpError)
            Fail(c, kNetworkError, "Network connection problem.");
        else
            Fail(c, kSessionError, "Internal session error.");
        return false;
    }
    const netlib::HttpResult result = c.operation->GetResult();
    protocol::ReplyCheck check =
        protocol::CheckReply(error, result.statusCode, result.headers, result.body, m_VerifyResponses, m_SignatureKey);
    if (!check.ok) {
        GEMK_LOG(Level::Error)
            .Message(check.message)
            .AddParam(Param("packageId", id))
            .AddParam(Param("packageVersion", m_PackageVersions.GetVersion(id)));
        Fail(c, check.errorCode, check.message);
        return false;
    }
    *response = std::move(check.response);
    return true;
}

void SyncServerClient::ProcessSynchronizeResult(SyncCommand& c, const JsonObject& response)
{
    const std::string id = c.package.ToString();
    const int status = response.GetValue<int>("status");
    if (status == protocol::kOkServerStatus) {
        GEMK_LOG(Level::Info)
            .Message("kOkServerStatus")
            .AddParam(Param("packageId", id))
            .AddParam(Param("packageVersion", m_PackageVersions.GetVersion(id)));
        // The counter needs no saving here: it was written before the upload went out. Only a new
        // server version makes the save below necessary.
        c.listener->OnCommandSucceeded(c.package, c.type, m_PackageVersions.GetVersion(id));
        if (response.HasValue(kVersionInfoKey)) {
            m_Version = ServerVersion(response);
            GEMK_LOG(Level::Info)
                .Message("serverSupportsVersion")
                .AddParam(Param("packageId", id))
                .AddParam(Param("m_Version", m_Version));
            SaveState();
        }
    } else if (status == protocol::kConflictServerStatus) {
        GEMK_LOG(Level::Info).Message("kConflictServerStatus").AddParam(Param("packageId", id));
        ResolveConflict(c, response);
    } else {
        Fail(c, kServerStatusError, std::to_string(status));
    }
}

// Decides whether a refused upload may simply be sent again. With this device as A, a local table
// of A:5, B:2 and a server table of A:4, B:2 agree on every other device, so the upload is
// repeated. With B:3 on the server another device has written in between, and the data goes to the
// listener.
void SyncServerClient::ResolveConflict(SyncCommand& c, const JsonObject& response)
{
    const std::string id = c.package.ToString();
    const JsonObject data = response.GetValue<JsonObject>("data");
    // Taken over first, because a repeated upload has to carry the server's current version in its
    // query.
    m_Version = ServerVersion(response);
    // The merge comes before the calls below, so the counter they report is the one of the merged
    // table.
    const bool changed = m_PackageVersions.UpdateFromServer(id, TableOf(data));
    GEMK_LOG(Level::Info)
        .Message("Conflict result")
        .AddParam(Param("packageId", id))
        .AddParam(Param("packageChanged", changed))
        .AddParam(Param("m_Version", m_Version))
        .AddParam(Param("packageVersion", m_PackageVersions.GetVersion(id)))
        .AddParam(Param("callOnNewVersion", changed));
    if (!changed) {
        // Sent again by the next Update: the same data, the new version, the merged table.
        GEMK_LOG(Level::Info).Message("No conflict, retrying").AddParam(Param("packageId", id));
        c.retry = true;
        // Without an operation, Update sees the command as unsent and sends it again.
        c.operation.reset();
        return;
    }
    // The upload is not repeated in this case; storing a combined state takes a new Synchronize
    // from the caller.
    DeliverNewVersion(c, data, c.data);
}

bool SyncServerClient::DeliverNewVersion(SyncCommand& c, const JsonObject& data, const JsonObject& localData)
{
    const std::string id = c.package.ToString();
    JsonObject serverData;
    // A package missing from the reply is passed on as an empty object. That can happen only after
    // a conflict, as a restore has already checked for the package.
    if (data.HasValue(id.c_str())
        && !protocol::ReadPackageData(data.GetValue<JsonObject>(id.c_str()), &serverData, kMaxPackageDataSize)) {
        Fail(c, kBadResponseError, "Incoming gzipped data is invalid.");
        return false;
    }
    c.listener->OnNewVersion(c.package, localData, serverData, m_PackageVersions.GetVersion(id));
    return true;
}

// Tells the listener exactly one of three things: a failure, nothing new, or data to take over.
void SyncServerClient::ProcessRestoreResult(SyncCommand& c, const JsonObject& response)
{
    const std::string id = c.package.ToString();
    const int status = response.GetValue<int>("status");
    if (status == protocol::kPackageNotFoundServerStatus) {
        GEMK_LOG(Level::Info).Message("Package not found").AddParam(Param("packageId", id));
        Fail(c, kPackageNotFoundError, "Package not found: " + id);
        return;
    }
    if (status != protocol::kOkServerStatus) {
        Fail(c, kServerStatusError, std::to_string(status));
        return;
    }
    const JsonObject data = response.GetValue<JsonObject>("data");
    // A successful reply that lacks the package ends the same way as the server's own "not found"
    // status.
    if (!data.HasValue(id.c_str())) {
        GEMK_LOG(Level::Info).Message("Package not found").AddParam(Param("packageId", id));
        Fail(c, kPackageNotFoundError, "Package not found: " + id);
        return;
    }
    const bool serverSupportsVersion = response.HasValue(kVersionInfoKey);
    if (serverSupportsVersion) {
        m_Version = ServerVersion(response);
        GEMK_LOG(Level::Info)
            .Message("serverSupportsVersion")
            .AddParam(Param("packageId", id))
            .AddParam(Param("m_Version", m_Version));
    }
    // Merges the whole table, not just this package, even when nothing turns out to be new.
    const bool packageChanged = m_PackageVersions.UpdateFromServer(id, TableOf(data));
    // A server without version information gives nothing to compare, so its data is always
    // delivered. Otherwise, with A as this device, A:5, B:2 here against A:5, B:3 there counts as
    // changed, while equal counters report plain success. A device with no counter of its own for
    // the package also counts as changed.
    const bool callOnNewVersion = c.force || !serverSupportsVersion || packageChanged;
    GEMK_LOG(Level::Info)
        .Message("Conflict result")
        .AddParam(Param("packageId", id))
        .AddParam(Param("syncCmd.force", c.force))
        .AddParam(Param("serverSupportsVersion", serverSupportsVersion))
        .AddParam(Param("packageChanged", packageChanged))
        .AddParam(Param("m_Version", m_Version))
        .AddParam(Param("packageVersion", m_PackageVersions.GetVersion(id)))
        .AddParam(Param("callOnNewVersion", callOnNewVersion));
    if (!callOnNewVersion)
        c.listener->OnCommandSucceeded(c.package, c.type, m_PackageVersions.GetVersion(id));
    else
        DeliverNewVersion(c, data, JsonObject());
    if (serverSupportsVersion)
        SaveState();
}

bool SyncServerClient::WaitForFrontCommand(const netlib::Duration& timeout)
{
    if (m_Commands.empty())
        return false;
    do {
        // Sends the front command if that has not happened yet; the second Update below handles
        // its reply.
        Update();
        if (!m_Commands.empty()) {
            // Holding a reference keeps the operation alive for the wait, whatever happens to the
            // queue.
            const std::shared_ptr<netlib::IHttpOperation> operation = m_Commands.front().operation;
            // The limit applies to each request, not to the whole call: with 5 seconds and two
            // repeats after conflicts the waits can add up to 15.
            if (operation && !operation->IsStateFinished() && !operation->Wait(timeout))
                operation->Cancel();
        }
        Update();
    } while (!m_Commands.empty() && m_Commands.front().retry);
    return !m_Commands.empty();
}

void SyncServerClient::CancelCommands(const std::string& userId)
{
    const auto dropped = [&userId](const SyncCommand& command) { return userId.empty() || command.userId == userId; };
    // The command being worked on is not in the queue, so the erase below cannot reach it; the
    // flag keeps RunOnFront from putting it back.
    if (m_InHand && dropped(*m_InHand))
        m_InHandDropped = true;
    // Requests in flight are released, not cancelled.
    m_Commands.erase(std::remove_if(m_Commands.begin(), m_Commands.end(), dropped), m_Commands.end());
}

void SyncServerClient::LoadState()
{
    // Reset first, so that a missing file or member leaves zero and an empty table instead of the
    // previous user's counters.
    m_Version = 0;
    m_PackageVersions.Clear();
    const std::shared_ptr<FileManagerGeneric> files = GetFileManager();
    // Before Init there is no path, so identifiers may be set earlier; Init then loads the state
    // for them.
    if (m_ConfigPath.IsEmpty() || !files)
        return;
    const JsonObject state = ReadStateFile(*files, m_ConfigPath);
    if (state.HasValue(VersionKey().c_str()))
        m_Version = state.GetValue<uint64_t>(VersionKey().c_str());
    if (state.HasValue(TableKey().c_str()))
        m_PackageVersions.SetPackages(state.GetValue<JsonObject>(TableKey().c_str()));
}

// Rewrites the whole file through the durable writer, so that a crash or a failed write
// never loses the other applications' and users' members. A failure is not
// reported: the state is written again at the next save.
void SyncServerClient::SaveState()
{
    const std::shared_ptr<FileManagerGeneric> files = GetFileManager();
    if (m_ConfigPath.IsEmpty() || !files)
        return;
    // The file is read again so that members of other applications and users are carried over;
    // only the two of the current pair are replaced.
    JsonObject root = ReadStateFile(*files, m_ConfigPath);
    root[VersionKey().c_str()] = Json::UInt64(m_Version);
    root[TableKey().c_str()] = m_PackageVersions.GetPackages().GetJsonValue();
    const NetworkData text = root.ToNetworkData();

    files->WriteFileDurably(m_ConfigPath, text.data.get(), text.size);
}

} // namespace profilelib
