/*
 * Listens on a loopback port and serves connections one after another on a single thread. The
 * constructor opens the listener before starting that thread, and the destructor raises
 * m_Stopping, joins the thread and only then closes the listener. Both polling loops check the
 * flag between short waits, so stopping needs no wake-up call.
 */
#include "netlib/tests/support/RawHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace netlib::testing {

CRawHttpServer::CRawHttpServer(std::string answer)
    : m_Answer(std::move(answer))
{
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then reads the chosen one back into
    // address.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || listen(m_Listener, 8) != 0
        || getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("raw server: cannot listen on 127.0.0.1");
    m_Port = ntohs(address.sin_port);
    m_Thread = std::thread([this] { Serve(); });
}

CRawHttpServer::~CRawHttpServer()
{
    m_Stopping = true;
    m_Thread.join();
    close(m_Listener);
}

std::string CRawHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

void CRawHttpServer::Serve()
{
    while (!m_Stopping) {
        // The 20 ms limit bounds how long a stop request can go unnoticed while no client
        // connects.
        pollfd waiting{m_Listener, POLLIN, 0};
        if (poll(&waiting, 1, 20) <= 0)
            continue;
        const int connection = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            AnswerConnection(connection);
    }
}

// Reads the request head, writes the answer and closes.
void CRawHttpServer::AnswerConnection(int connection)
{
    std::string head;
    char buffer[4096];
    // The blank line may arrive split over two reads, so the search covers everything received so
    // far. If the client closes early or a stop is requested, the loop ends and the answer is
    // still attempted.
    while (head.find("\r\n\r\n") == std::string::npos && !m_Stopping) {
        pollfd waiting{connection, POLLIN, 0};
        if (poll(&waiting, 1, 20) <= 0)
            continue;
        const ssize_t count = recv(connection, buffer, sizeof(buffer), 0);
        if (count <= 0)
            break;
        head.append(buffer, static_cast<size_t>(count));
    }
    size_t sent = 0;
    while (sent < m_Answer.size()) {
        // send may take only part of the answer, so the loop resumes at sent. MSG_NOSIGNAL turns a
        // closed peer into an error return instead of a SIGPIPE that would end the process.
        const ssize_t count = send(connection, m_Answer.data() + sent, m_Answer.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            break;
        sent += static_cast<size_t>(count);
    }
    shutdown(connection, SHUT_WR);
    close(connection);
}

} // namespace netlib::testing
