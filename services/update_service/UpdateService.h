#pragma once

#include "services/common/FileRoute.h"
#include "services/common/HttpService.h"

#include <string>

namespace services {

struct UpdateServiceOptions {
    std::string rootFolder;  // files are served from here
    std::string scriptPath;  // the answers (services::CServiceScript); empty: none
    std::string requestLog;  // every request line is appended here; empty: none
};

// HTTP/1.1 on 127.0.0.1: "/<class>/<code>/next_update/" is answered from the script
// by the query's "version" value, every other path from the root folder (GET and
// HEAD), else 404. The script is read again for every request, so a test can change
// it between runs.
class CUpdateService {
public:
    explicit CUpdateService(UpdateServiceOptions options);

    // Serves until the stop signal (services::CHttpService::Run); the exit status.
    int Run(const CStopSignal& stop) { return m_http.Run(stop, "update_service"); }

private:
    void Answer(const httplib::Request& request, httplib::Response& response);
    void AnswerQuery(const httplib::Request& request, httplib::Response& response);
    void AnswerFile(const httplib::Request& request, httplib::Response& response);

    UpdateServiceOptions m_options;
    CHttpService m_http;
    CFileRoute m_files;
};

} // namespace services
