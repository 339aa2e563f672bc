#pragma once

#include "services/common/FileRoute.h"
#include "services/common/HttpService.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace services {

struct StatsCollectorOptions {
    std::string appKey;     // the key the client's tokens are made with
    std::string scriptPath; // a FileOverride record for every event request; empty: none
    HttpServiceOptions http;
};

// The usage-statistics collector: every GET of an event file ("/<source>.log?event=...")
// is answered 200 "ok" unless the script says otherwise, and logged as the path and query
// arrived, a tab and "token ok" or "bad token". The script is a services::FileOverride
// record: {"status": 404, "delay_ms": 200, "cut_after": 0, "body": "...", "first": 2}, where
// "cut_after" announces the body and closes the connection after that many bytes.
class CStatsCollector {
public:
    explicit CStatsCollector(StatsCollectorOptions options);

    // False when the certificate, the key or the script cannot be used.
    bool IsValid() const { return m_http.IsValid() && m_scriptRead; }
    int Run(const CStopSignal& stop);

private:
    void Answer(const httplib::Request& request, httplib::Response& response);
    // Counts the request; true when the script still holds for it.
    bool ScriptApplies();

    StatsCollectorOptions m_options;
    CHttpService m_http;
    FileOverride m_script;
    bool m_scriptRead = true;
    std::mutex m_lock;
    uint64_t m_requests = 0;
};

// The token of an event file: MD5 of the key, "/" and the file's name, in base64 with "+"
// as "-", "/" as "_" and no "=" padding.
std::string StatisticsToken(const std::string& appKey, const std::string& fileName);

// Whether the request target ("/path/name.log?...&md5=<token>") carries the token of its
// own file name; the token is what follows the last "&md5=".
bool HasValidStatisticsToken(const std::string& target, const std::string& appKey);

} // namespace services
