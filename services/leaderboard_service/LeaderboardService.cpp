#include "services/leaderboard_service/LeaderboardService.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>

namespace services {

namespace {

const char kJsonType[] = "application/json";
// The script is written by whoever runs the stand-in; still, no delay beyond a minute.
const Json::Int64 kMaxDelayMs = 60000;

bool ParseJson(const std::string& text, Json::Value* value, std::string* error)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // The reader throws past its nesting limit: such a text is no JSON either.
    try {
        return reader->parse(text.data(), text.data() + text.size(), value, error);
    } catch (const std::exception& thrown) {
        *error = thrown.what();
        return false;
    }
}

std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

} // namespace

CLeaderboardService::CLeaderboardService(LeaderboardServiceOptions options)
    : m_options(std::move(options)), m_http(m_options.http)
{
    // One request per connection: a connection kept open would hold up the end.
    m_http.Server().set_keep_alive_max_count(1);
    m_http.Server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, response);
    });
}

// MD5 of the values in ascending byte order of their names ("hash" left out), then the
// secret; a name given twice counts once, as the client sends each name once.
bool CLeaderboardService::IsSigned(const httplib::Request& request) const
{
    std::map<std::string, std::string> values;
    for (const auto& [name, value] : request.params) {
        if (name != "hash")
            values.emplace(name, value);
    }
    std::string text;
    for (const auto& [name, value] : values)
        text += value;
    text += m_options.secret;
    return request.params.count("hash") == 1 && request.get_param_value("hash") == Md5Hex(text);
}

void CLeaderboardService::Answer(const httplib::Request& request, httplib::Response& response)
{
    m_http.LogRequest(request);
    response.status = 200;
    if (!IsSigned(request)) {
        response.set_content(R"({"Response":{"status":1,"message":"Wrong hash"}})", kJsonType);
        return;
    }
    Json::Value script(Json::objectValue);
    std::string text;
    std::string error;
    if (!m_options.scriptPath.empty()
        && (!ReadWholeFile(m_options.scriptPath, &text) || !ParseJson(text, &script, &error) || !script.isObject())) {
        std::fprintf(stderr, "leaderboard_service: cannot use the script %s: %s\n", m_options.scriptPath.c_str(),
                     error.c_str());
        response.status = 500;
        response.set_content("bad script", "text/plain");
        return;
    }
    const Json::Value answer = script.get(request.get_param_value("action"), Json::Value(Json::objectValue));
    if (!answer.isObject()) {
        response.status = 500;
        response.set_content("bad answer in the script", "text/plain");
        return;
    }
    const Json::Value delay = answer.get("delayMs", 0);
    if (delay.isIntegral() && delay.asInt64() > 0 && !m_http.Pause(std::chrono::milliseconds(std::min(delay.asInt64(), kMaxDelayMs))))
        return; // stopping
    if (answer.get("close", false).asBool()) {
        // Headers promise a body that never comes: the client sees a broken transfer.
        response.set_content_provider(64, kJsonType, [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    if (answer.isMember("body"))
        response.set_content(answer["body"].asString(), kJsonType);
    else if (answer.isMember("reply"))
        response.set_content(Compact(answer["reply"]), kJsonType);
    else
        response.set_content(R"({"Response":{"status":0}})", kJsonType);
}

} // namespace services
