/*
 * Turns one HTTP request into one JSON answer. The constructor sends GET and POST to Answer, which
 * picks a route key, runs a signed command through AnswerCommand and RunCommand, logs the request,
 * and only then lets an override delay or replace the reply. By that order a command has already
 * changed the store when its answer is overridden. m_lock guards the store and the override
 * counts; RunCommand and ApplyOverride each take it for themselves, so neither may be called while
 * it is held.
 */
#include "services/command_server/CommandServer.h"

#include "services/command_server/AccountCommands.h"
#include "services/command_server/EventCommands.h"
#include "services/command_server/QuestCommands.h"
#include "services/command_server/ShopCommands.h"
#include "services/command_server/SocialCommands.h"
#include "services/command_server/TournamentCommands.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>

namespace services {

namespace {

const char kJsonType[] = "application/json";
const char kDataPrefix[] = "data=";
const char kSignedQuery[] = "data&sig=";
// Overrides are written by whoever runs the stand-in; still, no delay beyond a minute.
const uint64_t kMaxDelayMs = 60000;

// A text that parses may still be an array or a plain value, so callers check the type before they
// read members.
bool ParseJson(const std::string& text, Json::Value* value)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string error;
    // The reader throws past its nesting limit: such a text is no JSON either.
    try {
        return reader->parse(text.data(), text.data() + text.size(), value, &error);
    } catch (const std::exception&) {
        return false;
    }
}

std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

// A JSON file of the data folder; nullopt when it is missing or no JSON.
std::optional<Json::Value> ReadDataFile(const std::string& folder, const std::string& name)
{
    std::string text;
    Json::Value value;
    // An empty folder is refused first, since the path would otherwise begin at the root.
    if (folder.empty() || !ReadWholeFile(folder + "/" + name, &text) || !ParseJson(text, &value))
        return std::nullopt;
    return value;
}

void ReplaceAll(std::string* text, const std::string& what, const std::string& with)
{
    // The search goes on behind the inserted text, so a replacement holding the searched text is
    // not replaced again: "a" to "aa" turns "ab" into "aab" and looks on from index 2. The
    // searched text must not be empty, or the loop would not end.
    for (size_t at = text->find(what); at != std::string::npos; at = text->find(what, at + with.size()))
        text->replace(at, what.size(), with);
}

// A locale names a file of the data folder: letters, digits, "_" and "-" only.
bool IsLocaleName(const std::string& locale)
{
    // With neither "/" nor "." accepted, the name cannot lead out of the data folder: "pt-BR"
    // passes, "../x" fails at its first character.
    return !locale.empty() && locale.size() <= 32 && std::all_of(locale.begin(), locale.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

} // namespace

Json::Value ErrorAnswer(const char* message, int code)
{
    Json::Value answer(Json::objectValue);
    answer["error"] = true;
    answer["message"] = message;
    answer["code"] = code;
    return answer;
}

std::string CommandSignature(const std::string& json, const std::string& key)
{
    return Md5Hex(json + "0" + key);
}

std::string EscapeForLog(const std::string& text)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string escaped;
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xc3 is negative and would pass for a control
        // byte below 0x20; as unsigned it is kept.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is doubled to tell an escape from the same characters in the input: a
        // newline becomes \x0a, a typed \x0a becomes \\x0a.
        if (c == '\\')
            escaped += "\\\\";
        else if (byte < 0x20 || byte == 0x7f)
            escaped += std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 15];
        else
            escaped += c;
    }
    return escaped;
}

// m_options is declared first, so it is filled before m_http and m_store read it. profile.json is
// read once, here; without it new users start with an empty profile.
CCommandServer::CCommandServer(CommandServerOptions options)
    : m_options(std::move(options)), m_http(m_options.http),
      m_store(m_options.storePath,
              ReadDataFile(m_options.dataFolder, "profile.json").value_or(Json::Value(Json::objectValue)))
{
    std::string error;
    // A store that cannot be used does not stop construction; it makes IsValid false and Run
    // return 1.
    m_storeLoaded = m_store.Load(&error);
    if (!m_storeLoaded)
        std::fprintf(stderr, "command_server: cannot use the store %s: %s\n", m_options.storePath.c_str(),
                     error.c_str());
    // The compressed body may not pass the limit either.
    m_http.Server().set_payload_max_length(kMaxCommandBody);
    // One request per connection: a connection kept open would hold up the end.
    m_http.Server().set_keep_alive_max_count(1);
    m_http.Server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, request.body, response);
    });
    // Bodies are read raw, through a reader: the plain handler would form-decode a form
    // body and refuse one of over 8 KiB. What passes the limit once unpacked is not kept,
    // so a small gzip body cannot make the server hold a large one.
    m_http.Server().Post(
        ".*", [this](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& read) {
            std::string body;
            read([&body](const char* data, size_t length) {
                // Keeps at most one byte over the limit, and that byte lets AnswerCommand tell an
                // oversized body from a full one. With 1048570 bytes held and a chunk of 4096, the
                // room is 1048577 - 1048570 = 7, so 7 bytes are added and later chunks add none.
                // The inner min keeps the unsigned subtraction from wrapping.
                body.append(data, std::min(length, kMaxCommandBody + 1 - std::min(body.size(), kMaxCommandBody + 1)));
                return true;
            });
            Answer(request, body, response);
        });
}

int CCommandServer::Run(const CStopSignal& stop)
{
    if (!m_storeLoaded)
        return 1;
    return m_http.Run(stop, "command_server");
}

std::string CCommandServer::SelfAddress(const httplib::Request& request) const
{
    // The scheme follows whether a certificate path is set, and the port is the one this request
    // came in on, so the list leads back to the same listener.
    const char* scheme = m_options.http.certificatePath.empty() ? "http" : "https";
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(request.local_port);
}

void CCommandServer::Answer(const httplib::Request& request, const std::string& body, httplib::Response& response)
{
    const size_t mark = request.target.find('?');
    const std::string path = request.target.substr(0, mark);
    const std::string query = mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
    const bool get = request.method == "GET";
    CommandRequest seen;
    seen.gzipped = request.get_header_value("Content-Encoding") == "gzip";
    seen.body = body;
    std::optional<Json::Value> answer;
    // The server list goes by the query alone, whatever the path; the other routes need /cmd as
    // well. What matches nothing keeps an empty route key and gets the 400 answer.
    if (get && query == "servers") {
        seen.routeKey = "servers";
    } else if (get && path == "/cmd" && (query == "time" || query == "dicts")) {
        seen.routeKey = query;
    } else if (get && path == "/cmd" && query.rfind("lang=", 0) == 0) {
        seen.routeKey = "lang";
    } else if (request.method == "POST" && path == "/cmd" && query.rfind(kSignedQuery, 0) == 0) {
        answer = AnswerCommand(request, body, &seen);
    }
    Log(request, seen);
    response.status = 200;
    // An unknown route has no key, so no override can match it. On true the response is complete,
    // and a command's own answer is dropped.
    if (!seen.routeKey.empty() && ApplyOverride(seen.routeKey, response))
        return;
    if (seen.routeKey == "servers") {
        std::string text;
        if (!ReadWholeFile(m_options.dataFolder + "/servers.json", &text)) {
            answer = ErrorAnswer("No servers", 500);
        } else {
            ReplaceAll(&text, "{self}", SelfAddress(request));
            response.set_content(text, kJsonType);
            return;
        }
    } else if (seen.routeKey == "time") {
        Json::Value time(Json::objectValue);
        time["time"] = static_cast<Json::Int64>(Now());
        answer = time;
    } else if (seen.routeKey == "dicts") {
        answer = ReadDataFile(m_options.dataFolder, "dicts.json").value_or(ErrorAnswer("No dictionaries", 500));
    } else if (seen.routeKey == "lang") {
        const std::string locale = query.substr(5);
        if (!IsLocaleName(locale)) {
            answer = ErrorAnswer("Bad request", 400);
        } else {
            answer = ReadDataFile(m_options.dataFolder, "lang_" + locale + ".json");
            if (!answer) {
                // A locale without a readable file gets an empty translation naming that locale,
                // not an error.
                answer = Json::Value(Json::objectValue);
                (*answer)["ids"] = Json::Value(Json::arrayValue);
                (*answer)["text"] = Json::Value(Json::arrayValue);
                (*answer)["locale"] = locale;
            }
        }
    } else if (!answer) {
        answer = ErrorAnswer("Bad request", 400);
    }
    response.set_content(Compact(*answer), kJsonType);
}

// The route key grows as more is known: "cmd" for an unreadable call, "cmd:3" once the number 3 is
// read. That happens before the signature is judged, so the log and the overrides also see which
// command a badly signed request held, though it is not run.
Json::Value CCommandServer::AnswerCommand(const httplib::Request& request, const std::string& body,
                                          CommandRequest* seen)
{
    seen->routeKey = "cmd";
    if (body.size() > kMaxCommandBody || body.rfind(kDataPrefix, 0) != 0)
        return ErrorAnswer("Bad request", 400);
    // The JSON text is signed as it came: it is hashed raw, never decoded or rewritten.
    const std::string json = body.substr(sizeof(kDataPrefix) - 1);
    // Skips the "?" and the 9 characters of "data&sig=": sizeof gives 10 because it counts the
    // closing zero. Answer has already checked that the target has this form.
    const std::string signature = request.target.substr(request.target.find('?') + sizeof(kSignedQuery));
    seen->signedWell = signature == CommandSignature(json, m_options.signKey);
    Json::Value call;
    if (ParseJson(json, &call) && call.isObject() && call["cmd"].isInt()) {
        seen->command = call["cmd"].asInt();
        seen->routeKey = "cmd:" + std::to_string(*seen->command);
    }
    if (!*seen->signedWell)
        return ErrorAnswer("Bad signature", 403);
    if (!seen->command)
        return ErrorAnswer("Bad request", 400);
    return RunCommand(*seen->command, call["data"]);
}

Json::Value CCommandServer::RunCommand(int command, const Json::Value& data)
{
    Json::Value done(Json::objectValue);
    done["error"] = false;
    const bool isObject = data.isObject();
    // 0 is no user's id, so a missing or non-integer "user_id" ends in the 401 answer wherever a
    // user is needed. A known user therefore implies that data is an object, which case 3 relies
    // on when it reads the list.
    const int userId = isObject && data["user_id"].isInt() ? data["user_id"].asInt() : 0;
    // Held until the answer is made, the save included, so a profile cannot change between the
    // HasUser check and its use.
    std::lock_guard<std::mutex> lock(m_lock);
    switch (command) {
    case 0: {
        if (!isObject)
            return ErrorAnswer("Bad request", 400);
        const int id = m_store.FindOrCreateUser(LoginKey(data));
        if (id == 0)
            return ErrorAnswer("Store not written", 500);
        done["user_id"] = id;
        return done;
    }
    case 2: {
        if (!m_store.HasUser(userId))
            return ErrorAnswer("Unknown user", 401);
        Json::Value profile = m_store.Profile(userId);
        if (!profile.isObject())
            profile = Json::Value(Json::objectValue);
        // The profile is source and target at once, which works because the new values are built
        // as copies before they are stored. It is itself a copy, so the store stays as it is.
        AddEventMembers(profile, profile);
        profile["error"] = false;
        return profile;
    }
    case 3: {
        if (!m_store.HasUser(userId))
            return ErrorAnswer("Unknown user", 401);
        if (!data["list"].isArray())
            return ErrorAnswer("Bad request", 400);
        // What the client did locally, kept in its stored profile so that it reads it back.
        const Json::Value dictionaries = Dictionaries();
        // Each command is offered to the six handlers in turn, in list order, so a later one sees
        // what an earlier one changed. The results are ignored: a command not applied does not
        // hold up the rest.
        const auto apply = [&dictionaries, &data](Json::Value& profile) {
            for (const Json::Value& command : data["list"]) {
                ApplyAccountCommand(dictionaries, command, profile);
                ApplySocialCommand(dictionaries, command, profile);
                ApplyEventCommand(dictionaries, command, profile);
                ApplyShopCommand(dictionaries, command, profile);
                ApplyTournamentCommand(dictionaries, command, profile);
                ApplyQuestCommand(dictionaries, command, profile);
            }
        };
        // The whole list goes into the journal, including commands that no handler applied, and
        // the batch is written once: a failed write keeps none of it.
        if (!m_store.AppendJournal(userId, data["list"], apply))
            return ErrorAnswer("Store not written", 500);
        return done;
    }
    case 13: {
        const std::string part = isObject && data["part"].isString() ? data["part"].asString() : std::string();
        // Other parts come from answers.json and need no known user. Only these four get further,
        // so AnswerEventPart receives a part it knows.
        if (part != "cash" && part != "last_message" && part != "messages" && part != "actions")
            return CannedAnswer(command);
        if (!m_store.HasUser(userId))
            return ErrorAnswer("Unknown user", 401);
        const Json::Value profile = m_store.Profile(userId);
        if (part == "cash")
            return AnswerCashPart(profile);
        return AnswerEventPart(profile, part);
    }
    case 14:
        return done;
    case kPromoCode: {
        if (!m_store.HasUser(userId))
            return ErrorAnswer("Unknown user", 401);
        // Without the file every code is refused.
        const Json::Value codes =
            ReadDataFile(m_options.dataFolder, "promocodes.json").value_or(Json::Value(Json::objectValue));
        // Filled inside the callback, as AppendJournal reports only whether the save worked. When
        // it did not, this answer is thrown away along with the undone profile change.
        Json::Value answer;
        const auto redeem = [&](Json::Value& profile) {
            if (!profile.isObject())
                profile = Json::Value(Json::objectValue);
            answer = AnswerPromoCode(codes, data, profile);
        };
        // The empty list adds nothing to the journal; the call serves for its save-or-undo
        // handling of the profile change.
        if (!m_store.AppendJournal(userId, Json::Value(Json::arrayValue), redeem))
            return ErrorAnswer("Store not written", 500);
        return answer;
    }
    case kListMessages:
    case kFriends: {
        if (!m_store.HasUser(userId))
            return ErrorAnswer("Unknown user", 401);
        const Json::Value profile = m_store.Profile(userId);
        return command == kFriends ? AnswerFriends(profile, data, Now()) : AnswerMessages(profile);
    }
    case kTournamentState: {
        if (!m_store.HasUser(userId))
            return ErrorAnswer("Unknown user", 401);
        return AnswerTournamentState(m_store.Profile(userId));
    }
    case kTournamentScore: {
        if (!m_store.HasUser(userId))
            return ErrorAnswer("Unknown user", 401);
        const auto score = [&data](Json::Value& profile) { ApplyTournamentScore(data, profile); };
        if (!m_store.AppendJournal(userId, Json::Value(Json::arrayValue), score))
            return ErrorAnswer("Store not written", 500);
        return done;
    }
    case 8: {
        // The tournament leaderboard answer names the tournament it was asked for.
        const std::optional<Json::Value> answers = ReadDataFile(m_options.dataFolder, "answers.json");
        // data must be an object too, since its "id" is read below; an id that is no int is
        // answered as 0.
        if (!isObject || !answers || !answers->isObject() || !(*answers)["8"].isObject())
            return ErrorAnswer("Unknown command", 404);
        Json::Value leaderboard = (*answers)["8"];
        leaderboard["id"] = data["id"].isInt() ? data["id"].asInt() : 0;
        return leaderboard;
    }
    default:
        return CannedAnswer(command);
    }
}

int64_t CCommandServer::Now() const
{
    return m_options.fixedTime.value_or(std::time(nullptr));
}

Json::Value CCommandServer::CannedAnswer(int command) const
{
    const std::optional<Json::Value> answers = ReadDataFile(m_options.dataFolder, "answers.json");
    const std::string key = std::to_string(command);
    // The keys are decimal text, so command 21 is looked up as "21". An unreadable file counts as
    // no entry.
    if (answers && answers->isObject() && answers->isMember(key))
        return (*answers)[key];
    return ErrorAnswer("Unknown command", 404);
}

Json::Value CCommandServer::Dictionaries() const
{
    const std::optional<Json::Value> answer = ReadDataFile(m_options.dataFolder, "dicts.json");
    return answer && answer->isObject() ? (*answer)["dicts"] : Json::Value();
}

bool CCommandServer::ApplyOverride(const std::string& routeKey, httplib::Response& response)
{
    if (m_options.overridesPath.empty())
        return false;
    std::string text;
    Json::Value overrides;
    FileOverride special;
    if (!ReadWholeFile(m_options.overridesPath, &text) || !ParseJson(text, &overrides) || !overrides.isObject()
        || !overrides.isMember(routeKey) || !ReadFileOverride(overrides[routeKey], &special))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Counted only for requests that found an override for their key. With a "first" of 2,
        // requests 1 and 2 get the override and the third gets the normal answer. The lock ends
        // with this block, so a delay below does not hold up other commands.
        const uint64_t count = ++m_seen[routeKey];
        if (special.first && count > *special.first)
            return false;
    }
    // A longer delay is cut, so 90000 waits 60000 ms. A pause broken off by the stop is answered
    // with 503.
    if (special.delayMs && !m_http.Pause(std::chrono::milliseconds(std::min(*special.delayMs, kMaxDelayMs)))) {
        response.status = 503;
        return true; // stopping
    }
    // An override with only a delay has done its work by now, and the normal answer follows.
    if (!special.status && !special.body)
        return false;
    response.status = special.status.value_or(200);
    if (special.body)
        response.set_content(*special.body, "text/html");
    return special.status || special.body;
}

void CCommandServer::Log(const httplib::Request& request, const CommandRequest& seen)
{
    // Tabs part the fields, which is why the target and the body are escaped: neither can add a
    // field or a line.
    const std::string command = seen.command ? std::to_string(*seen.command) : "-";
    // The first test asks whether a signature was checked at all, the second how the check came
    // out.
    const char* signature = !seen.signedWell ? "-" : *seen.signedWell ? "good" : "bad";
    m_http.LogLine(request.method + "\t" + EscapeForLog(request.target) + "\t"
                   + (seen.routeKey.empty() ? "-" : seen.routeKey) + "\t" + command + "\t" + signature + "\t"
                   + (seen.gzipped ? "gzip" : "plain") + "\t" + EscapeForLog(seen.body));
}

} // namespace services
