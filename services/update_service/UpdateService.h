#pragma once

#include <httplib.h>

#include <mutex>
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

    // Binds to a port the system picks; the port, or -1.
    int Bind();
    // Serves until Stop; call on a thread of its own.
    void Serve();
    // True once Serve listens; Stop before that would not reach it.
    bool IsServing() const { return m_server.is_running(); }
    void Stop();

private:
    void Answer(const httplib::Request& request, httplib::Response& response);
    void AnswerQuery(const httplib::Request& request, httplib::Response& response);
    void AnswerFile(const httplib::Request& request, httplib::Response& response);
    void LogRequest(const httplib::Request& request);

    UpdateServiceOptions m_options;
    httplib::Server m_server;
    std::mutex m_logLock;
};

} // namespace services
