#pragma once

#include "services/command_server/CommandStore.h"
#include "services/common/FileRoute.h"
#include "services/common/HttpService.h"

#include <json/value.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace services {

struct CommandServerOptions {
    std::string dataFolder;    // servers.json, dicts.json, lang_<locale>.json, profile.json, answers.json
    std::string storePath;     // the players; empty: kept in memory
    std::string overridesPath; // route key -> override, reread per request; empty: none
    std::string signKey;       // checks every command's signature
    std::optional<int64_t> fixedTime; // the "time" answer; otherwise the system clock
    HttpServiceOptions http;
};

// What the command server makes of one request, for its request log and its answer.
struct CommandRequest {
    std::string routeKey;          // "servers", "time", "dicts", "lang", "cmd:<n>", "cmd", or "" (unknown)
    std::optional<int> command;    // the command number, when the body held one
    std::optional<bool> signedWell; // for commands: whether the signature was good
    bool gzipped = false;
    std::string body;              // as decoded
};

// The most a command body may hold, decoded.
constexpr size_t kMaxCommandBody = 1 << 20;

// The command server: the list of servers, the server time, the dictionaries, the
// translations and the signed commands ("?data&sig=<md5 hex>" with the body "data=<json>",
// signed as MD5 of the JSON text, "0" and the key). Failures are answered with status 200
// and {"error": true, "message", "code"}.
class CCommandServer {
public:
    explicit CCommandServer(CommandServerOptions options);

    bool IsValid() const { return m_http.IsValid() && m_storeLoaded; }
    int Run(const CStopSignal& stop);

private:
    void Answer(const httplib::Request& request, const std::string& body, httplib::Response& response);
    // The JSON answer of a command request; fills in what the log records.
    Json::Value AnswerCommand(const httplib::Request& request, const std::string& body, CommandRequest* seen);
    Json::Value RunCommand(int command, const Json::Value& data);
    // The "answers.json" entry of the command.
    Json::Value CannedAnswer(int command) const;
    // The server time in seconds: the fixed time when one is set, else the system clock.
    int64_t Now() const;
    // The "dicts" member of "dicts.json"; null when there is none.
    Json::Value Dictionaries() const;
    bool ApplyOverride(const std::string& routeKey, httplib::Response& response);
    void Log(const httplib::Request& request, const CommandRequest& seen);
    std::string SelfAddress(const httplib::Request& request) const;

    CommandServerOptions m_options;
    CHttpService m_http;
    std::mutex m_lock; // the store and the override counts
    CCommandStore m_store;
    bool m_storeLoaded = false;
    std::map<std::string, uint64_t> m_seen; // requests so far, by route key
};

// The error answer of the command server.
Json::Value ErrorAnswer(const char* message, int code);
// The signature of a command's JSON text: MD5 of the text, "0" and the key, in hex.
std::string CommandSignature(const std::string& json, const std::string& key);
// The text with backslash, control bytes and tabs escaped, as the request log holds it.
std::string EscapeForLog(const std::string& text);

} // namespace services
