#pragma once

// A server on 127.0.0.1 that answers every connection with the same bytes, for
// answers no well-behaved server library writes (odd header lines).

#include <atomic>
#include <string>
#include <thread>

namespace netlib::testing {

class CRawHttpServer {
public:
    explicit CRawHttpServer(std::string answer);
    ~CRawHttpServer();
    CRawHttpServer(const CRawHttpServer&) = delete;
    CRawHttpServer& operator=(const CRawHttpServer&) = delete;

    std::string Url(const std::string& path) const;

private:
    void Serve();
    void AnswerConnection(int connection);

    std::string m_Answer;
    int m_Listener = -1;
    int m_Port = -1;
    std::atomic<bool> m_Stopping{false};
    std::thread m_Thread;
};

} // namespace netlib::testing
