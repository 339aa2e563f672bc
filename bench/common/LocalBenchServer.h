#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <thread>

namespace zj::bench {

// An HTTP server on 127.0.0.1 and an ephemeral port, for a whole benchmark program. The
// routes are set before it listens.
class CLocalBenchServer {
public:
    explicit CLocalBenchServer(const std::function<void(httplib::Server&)>& routes)
    {
        routes(m_Server);
        // Without it an answer's second write waits for a delayed acknowledgement.
        m_Server.set_tcp_nodelay(true);
        m_Port = m_Server.bind_to_any_port("127.0.0.1");
        m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
        // A stop that came before the accept loop runs would be lost.
        while (m_Port > 0 && !m_Server.is_running())
            std::this_thread::yield();
    }
    ~CLocalBenchServer()
    {
        m_Server.stop();
        m_Thread.join();
    }
    CLocalBenchServer(const CLocalBenchServer&) = delete;
    CLocalBenchServer& operator=(const CLocalBenchServer&) = delete;

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

private:
    httplib::Server m_Server;
    int m_Port = -1;
    std::thread m_Thread;
};

} // namespace zj::bench
