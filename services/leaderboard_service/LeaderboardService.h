#pragma once

#include "services/common/HttpService.h"

#include <string>

namespace services {

struct LeaderboardServiceOptions {
    std::string secret;     // signs every query; a query signed otherwise gets status 1
    std::string scriptPath; // the answers per action; empty: status 0 for every action
    HttpServiceOptions http;
};

// GET with the signed query of the leaderboard web service. Each action is answered from
// the script, a JSON object by action name:
//   {"get-leaderboard": {"reply": {"Response": {...}}, "delayMs": 300},
//    "get-user-rewards": {"body": "raw text"}, "update-user": {"close": true}}
// "reply" is sent as JSON, "body" as it is, "close" ends the connection mid-answer, and
// "delayMs" waits first. An action the script does not name gets {"Response":{"status":0}}.
// The script is read again for every request, so a test can change it between requests.
class CLeaderboardService {
public:
    explicit CLeaderboardService(LeaderboardServiceOptions options);

    bool IsValid() const { return m_http.IsValid(); }
    int Run(const CStopSignal& stop) { return m_http.Run(stop, "leaderboard_service"); }

private:
    void Answer(const httplib::Request& request, httplib::Response& response);
    bool IsSigned(const httplib::Request& request) const;

    LeaderboardServiceOptions m_options;
    CHttpService m_http;
};

} // namespace services
