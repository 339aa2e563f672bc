/*
 * Keeps the saves of each user in memory and serves them as signed JSON, while a control file can
 * delay, change or replace the answer. GET and POST both enter through Answer. Under m_lock it
 * records the request, reads the control file, checks the query's hash and runs Update or GetSave.
 * The stall and the sending follow after the lock is released and work on local values, and Send
 * signs whatever body results.
 */
#include "services/profile_service/ProfileService.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

namespace services {

namespace {

const char kJsonType[] = "application/json";
const char kSignatureHeader[] = "X-Content-DSA";
// This member travels among the packages in "$set" and in the answers, but is stored apart from
// them, in user.table.
const char kTableKey[] = "package_versions";
// The control file is written by whoever runs the stand-in; still, no stall beyond a minute.
const Json::Int64 kMaxStallMs = 60000;

bool ParseJson(const std::string& text, Json::Value* value)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string error;
    // The reader throws past its nesting limit: such a text is no JSON either.
    try {
        return reader->parse(text.data(), text.data() + text.size(), value, &error);
    } catch (const std::exception&) {
        return false;
    }
}

// Without indentation the whole value stays on one line, which the capture file relies on for its
// one record per line.
std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// The 401 stands in the JSON only; Answer sends it with HTTP status 200.
Json::Value Refused(const char* message)
{
    Json::Value response(Json::objectValue);
    response["status"] = 401;
    response["message"] = message;
    return response;
}

} // namespace

CProfileService::CProfileService(ProfileServiceOptions options)
    : m_options(std::move(options)), m_http(m_options.http)
{
    // One request per connection: a connection kept open would hold up the end.
    m_http.Server().set_keep_alive_max_count(1);
    const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, response);
    };
    m_http.Server().Get(".*", answer);
    m_http.Server().Post(".*", answer);
}

// Returns an object in each case, so the caller can look up members without checking the type; a
// file that cannot be read counts as an empty one.
Json::Value CProfileService::ReadControl()
{
    Json::Value control(Json::objectValue);
    std::string text;
    if (m_options.controlPath.empty() || !ReadWholeFile(m_options.controlPath, &text))
        return control;
    if (!ParseJson(text, &control) || !control.isObject()) {
        std::fprintf(stderr, "profile_service: the control file %s is no JSON object\n", m_options.controlPath.c_str());
        return Json::Value(Json::objectValue);
    }
    // Removed only once it has parsed, so a malformed file stays in place. The caller holds
    // m_lock, which keeps two requests from both taking the same one-time file.
    if (control.get("once", false).asBool())
        std::remove(m_options.controlPath.c_str());
    return control;
}

// Runs before any check in Answer, so refused requests are recorded too. The file is closed again
// each time, so the line is written out before the answer is sent.
void CProfileService::Capture(const httplib::Request& request)
{
    if (m_options.capturePath.empty())
        return;
    Json::Value line(Json::objectValue);
    line["method"] = request.method;
    line["target"] = request.target;
    line["contentEncoding"] = request.get_header_value("Content-Encoding");
    line["signature"] = request.get_header_value(kSignatureHeader);
    // Tells a missing header from an empty one, which look the same in "signature".
    line["hasSignature"] = request.has_header(kSignatureHeader);
    line["body"] = request.body; // unpacked already when it came gzip-encoded
    std::FILE* capture = std::fopen(m_options.capturePath.c_str(), "a");
    if (capture == nullptr)
        return;
    std::fprintf(capture, "%s\n", Compact(line).c_str());
    std::fclose(capture);
}

// MD5 of the query's values in ascending byte order of their names ("hash" left out),
// then the secret. Only the query counts: a form-encoded body adds parameters too.
bool CProfileService::IsQuerySigned(const httplib::Params& query) const
{
    // The map sorts by name, and emplace keeps the first value of a repeated one. For "b=2&a=1"
    // and the secret "s" the hashed text is "12s".
    std::map<std::string, std::string> values;
    for (const auto& [name, value] : query) {
        if (name != "hash")
            values.emplace(name, value);
    }
    std::string text;
    for (const auto& [name, value] : values)
        text += value;
    const auto hash = query.find("hash");
    // The count is tested first, so the iterator is used only when there is exactly one hash; none
    // or two of them fail.
    return query.count("hash") == 1 && hash->second == Md5Hex(text + m_options.secret);
}

Json::Value CProfileService::VersionInfo(const User& user)
{
    Json::Value info(Json::objectValue);
    info["version"] = Json::UInt64(user.version);
    return info;
}

// The stand-in's conflict rule: an upload that names the current save version wins. An
// empty version is a service that keeps no versions: every upload wins.
Json::Value CProfileService::Update(const httplib::Request& request, const std::string& version, User& user) const
{
    if (request.get_header_value(kSignatureHeader) != Md5Hex(request.body + m_options.secret))
        return Refused("Wrong body signature");
    Json::Value body;
    // Looking up a missing "$set" yields null, which is no object, so its absence is refused here
    // as well.
    if (!ParseJson(request.body, &body) || !body.isObject() || !body["$set"].isObject())
        return Refused("No $set object");
    const Json::Value& set = body["$set"];
    Json::Value response(Json::objectValue);
    // The versions are compared as text. With version 3 stored, an upload naming "2" changes
    // nothing and gets status 500 with version 3, the table and the stored copies of those
    // packages it tried to send. One naming "3" is stored and makes the version 4.
    if (!version.empty() && version != std::to_string(user.version)) {
        Json::Value data(Json::objectValue);
        for (const std::string& id : set.getMemberNames()) {
            const auto stored = user.packages.find(id);
            if (id != kTableKey && stored != user.packages.end())
                data[id] = stored->second;
        }
        data[kTableKey] = user.table;
        response["status"] = 500;
        response["data"] = data;
        response["version_info"] = VersionInfo(user);
        return response;
    }
    // Packages are merged, so those the upload does not name stay as they were. The table is
    // replaced as a whole and becomes empty when the upload has none.
    for (const std::string& id : set.getMemberNames()) {
        if (id != kTableKey)
            user.packages[id] = set[id];
    }
    user.table = set.get(kTableKey, Json::Value(Json::objectValue));
    // Raised before VersionInfo reads it, so the client learns the version to name in its next
    // upload.
    ++user.version;
    response["status"] = 0;
    response["version_info"] = VersionInfo(user);
    return response;
}

Json::Value CProfileService::GetSave(const User& user)
{
    Json::Value response(Json::objectValue);
    // Also true for a user that Answer has only just created, and for one whose uploads held
    // nothing but the table.
    if (user.packages.empty()) {
        response["status"] = 501;
        return response;
    }
    Json::Value data(Json::objectValue);
    for (const auto& [id, package] : user.packages)
        data[id] = package;
    data[kTableKey] = user.table;
    response["status"] = 0;
    response["data"] = data;
    response["version_info"] = VersionInfo(user);
    return response;
}

void CProfileService::Answer(const httplib::Request& request, httplib::Response& response)
{
    m_http.LogRequest(request);
    Json::Value control;
    Json::Value answer;
    {
        // One lock spans capture, control file and user data, so the captured order is the order
        // in which updates take effect. It ends before the stall, so that a slow answer does not
        // hold up other requests here.
        std::lock_guard<std::mutex> lock(m_lock);
        Capture(request);
        control = ReadControl();
        const size_t mark = request.target.find('?');
        httplib::Params query;
        if (mark != std::string::npos)
            httplib::detail::parse_query_text(request.target.substr(mark + 1), query);
        const auto value = [&query](const char* name) {
            const auto found = query.find(name);
            return found != query.end() ? found->second : std::string();
        };
        const std::string action = value("action");
        // The line feed keeps the two parts apart: "1" with "23" and "12" with "3" would otherwise
        // share a key. The lookup creates an unknown user, even if the request is then refused.
        User& user = m_users[value("appid") + "\n" + value("uid")];
        // The hash is checked before the action, so a wrongly signed update never reaches the
        // store. With "versionInfo" false Update gets an empty version and skips its conflict
        // rule.
        if (!IsQuerySigned(query))
            answer = Refused("Wrong hash");
        else if (action == "update" && request.method == "POST")
            answer = Update(request, control.get("versionInfo", true).asBool() ? value("version") : "", user);
        else if (action == "get_save" && request.method == "GET")
            answer = GetSave(user);
        else
            answer = Refused("Unknown action");
    }
    // An update is already stored by now, so a stall or a replaced answer affects only what the
    // client sees. A "stallMs" of 90000 is cut to 60000.
    const Json::Value stall = control.get("stallMs", 0);
    if (stall.isIntegral() && stall.asInt64() > 0
        && !m_http.Pause(std::chrono::milliseconds(std::min(stall.asInt64(), kMaxStallMs))))
        return; // stopping
    // A raw "body" goes out without the envelope, takes precedence over "reply", and is the only
    // case in which the control file sets the HTTP status.
    if (control.isMember("body")) {
        Send(control, control["body"].asString(), control.get("status", 200).asInt(), response);
        return;
    }
    // A scripted reply is sent as written, even if it holds "version_info" while "versionInfo" is
    // false.
    if (control.isMember("reply"))
        answer = control["reply"];
    else if (!control.get("versionInfo", true).asBool())
        answer.removeMember("version_info");
    Json::Value envelope(Json::objectValue);
    envelope["Response"] = answer;
    Send(control, Compact(envelope), 200, response);
}

// Signs the body as the control file asks.
void CProfileService::Send(const Json::Value& control, const std::string& body, int status,
    httplib::Response& response) const
{
    response.status = status;
    const std::string mode = control.get("signature", "").asString();
    // Computed over the exact text that is sent, raw bodies included. The corrupt mode changes
    // just the first character, '0' to '1' and any other to '0', so the length stays and the value
    // surely differs. An unknown mode leaves the signature correct.
    std::string signature = Md5Hex(body + m_options.secret);
    if (mode == "corrupt")
        signature[0] = signature[0] == '0' ? '1' : '0';
    else if (mode == "upper")
        std::transform(signature.begin(), signature.end(), signature.begin(),
            [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (mode != "omit")
        response.set_header(kSignatureHeader, signature);
    response.set_content(body, kJsonType);
}

} // namespace services
