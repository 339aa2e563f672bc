/*
 * Answers GET requests on any path from one optional script and logs whether each carried a
 * matching token. The token check affects only the log line, not the reply. The constructor loads
 * the script and registers the handler, then Run serves. Handlers can run on several server
 * threads, so the request count is kept under the lock, while the script is only read after
 * construction.
 */
#include "services/stats_collector/StatsCollector.h"

#include <json/json.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

namespace services {

namespace {

const char kTextType[] = "text/plain";
const char kTokenMark[] = "&md5=";
// Scripts are written by whoever runs the stand-in; still, no delay beyond a minute.
const uint64_t kMaxDelayMs = 60000;

// EVP_EncodeBlock writes four characters per started group of three bytes and then a NUL, hence
// the extra byte, which the resize drops. For 16 bytes the buffer is 25 long and 24 characters
// remain.
std::string ToBase64(const std::string& bytes)
{
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

// Fails alike for an unreadable file, for text that is no JSON and for a record that
// ReadFileOverride refuses.
bool ReadScript(const std::string& path, FileOverride* script)
{
    std::string text;
    if (!ReadWholeFile(path, &text))
        return false;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string error;
    // The reader throws past its nesting limit: such a text is no script either.
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &error))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    return ReadFileOverride(value, script);
}

// Announces the whole body, sends its first `sent` bytes and drops the connection.
void AnswerCut(const std::string& body, uint64_t sent, httplib::Response& response)
{
    // Shared because the provider runs after this function has returned. An empty body becomes
    // "ok", which also keeps size() - 1 below from wrapping.
    auto data = std::make_shared<std::string>(body.empty() ? std::string("ok") : body);
    // At least one announced byte is held back, or the reply would be complete: "ok" with `sent` 5
    // still sends only "o".
    const size_t keep = static_cast<size_t>(std::min<uint64_t>(sent, data->size() - 1));
    response.set_content_provider(data->size(), kTextType,
                                  [data, keep](size_t offset, size_t length, httplib::DataSink& sink) {
                                      // Returning false makes the library give up on the response.
                                      // For "hello" cut after 3, the call at offset 0 writes "hel"
                                      // and the call at offset 3 ends it.
                                      if (offset >= keep)
                                          return false;
                                      return sink.write(data->data() + offset, std::min(length, keep - offset));
                                  });
}

} // namespace

// A 16-byte digest encodes to 24 characters with two "=" at the end, so the token has 22. The
// replacements let it stand in a URL unescaped.
std::string StatisticsToken(const std::string& appKey, const std::string& fileName)
{
    std::string token = ToBase64(Md5Digest(appKey + "/" + fileName));
    token.erase(std::remove(token.begin(), token.end(), '='), token.end());
    std::replace(token.begin(), token.end(), '+', '-');
    std::replace(token.begin(), token.end(), '/', '_');
    return token;
}

// For "/a/game.log?event=x&md5=T" the name is "game.log" and T is compared. The comparison runs to
// the end of the target, so a parameter after the token makes it bad, and so does an md5 that
// comes first, as it lacks the "&". A path ending in "/" has no name and fails.
bool HasValidStatisticsToken(const std::string& target, const std::string& appKey)
{
    const size_t query = target.find('?');
    const size_t mark = target.rfind(kTokenMark);
    if (query == std::string::npos || mark == std::string::npos || mark < query)
        return false;
    const std::string path = target.substr(0, query);
    const std::string fileName = path.substr(path.rfind('/') + 1);
    return !fileName.empty() && target.substr(mark + sizeof(kTokenMark) - 1) == StatisticsToken(appKey, fileName);
}

// m_http takes its options from m_options because the parameter has already been moved from; this
// needs m_options to be declared first.
CStatsCollector::CStatsCollector(StatsCollectorOptions options) : m_options(std::move(options)), m_http(m_options.http)
{
    if (!m_options.scriptPath.empty() && !ReadScript(m_options.scriptPath, &m_script)) {
        std::fprintf(stderr, "stats_collector: cannot use the script %s\n", m_options.scriptPath.c_str());
        m_scriptRead = false;
    }
    // One request per connection: a connection kept open would hold up the end.
    m_http.Server().set_keep_alive_max_count(1);
    m_http.Server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, response);
    });
}

int CStatsCollector::Run(const CStopSignal& stop)
{
    if (!m_scriptRead)
        return 1;
    return m_http.Run(stop, "stats_collector");
}

// The count covers all files and bad tokens too. With "first": 2, requests 1 and 2 follow the
// script and the third gets the plain answer.
bool CStatsCollector::ScriptApplies()
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_requests;
    return !m_script.first || m_requests <= *m_script.first;
}

void CStatsCollector::Answer(const httplib::Request& request, httplib::Response& response)
{
    const bool tokenOk = HasValidStatisticsToken(request.target, m_options.appKey);
    m_http.LogLine(request.target + (tokenOk ? "\ttoken ok" : "\tbad token"));
    // Past its limit the script is replaced by an empty record, so every fallback below yields the
    // plain 200 "ok".
    const FileOverride script = ScriptApplies() ? m_script : FileOverride{};
    if (script.delayMs && !m_http.Pause(std::chrono::milliseconds(std::min(*script.delayMs, kMaxDelayMs)))) {
        response.status = 503;
        return; // stopping
    }
    response.status = script.status.value_or(200);
    // An empty scripted body is sent empty here, but the cut answer replaces it with "ok".
    if (script.cutAfter)
        AnswerCut(script.body.value_or(std::string()), *script.cutAfter, response);
    else
        response.set_content(script.body.value_or("ok"), kTextType);
}

} // namespace services
