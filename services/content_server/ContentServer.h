#pragma once

#include "services/common/FileRoute.h"
#include "services/common/HttpService.h"

#include <string>

namespace services {

struct ContentServerOptions {
    std::string rootFolder;    // files are served from here
    std::string overridesPath; // {"files": {path: services::FileOverride}}; empty: none
    HttpServiceOptions http;   // its request log lines carry the Range header
};

// The content download servers' stand-in: GET and HEAD of the files below the root,
// looked up without the query. The overrides file is read again for every request, so a
// test can change it while the server runs.
class CContentServer {
public:
    explicit CContentServer(ContentServerOptions options);

    int Run(const CStopSignal& stop) { return m_http.Run(stop, "content_server"); }

private:
    void Answer(const httplib::Request& request, httplib::Response& response);
    FileOverride OverrideFor(const std::string& path) const;

    ContentServerOptions m_options;
    CHttpService m_http;
    CFileRoute m_files;
};

} // namespace services
