// The local test server's stop, seen through a raw client socket.

#include "netlib/testing/LocalHttpServer.h"
#include "netlib/tests/support/Watchdog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace netlib::testing {
namespace {

// Far longer than the watchdog's limit: a stop that waited for it would be caught.
constexpr std::chrono::seconds kServerKeepAlive{3600};

class CClientSocket {
public:
    explicit CClientSocket(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A read that would hang ends with an error instead.
        timeval limit{static_cast<time_t>(kDeadlockGuard.count()), 0};
        setsockopt(m_Fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        m_Connected = connect(m_Fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~CClientSocket() { close(m_Fd); }
    CClientSocket(const CClientSocket&) = delete;
    CClientSocket& operator=(const CClientSocket&) = delete;

    bool Connected() const { return m_Connected; }
    bool Send(const std::string& text) const
    {
        return send(m_Fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // What arrives until `end` has been read; empty when the connection ends first.
    std::string ReadThrough(const std::string& end) const
    {
        std::string text;
        char piece[512];
        while (text.size() < end.size() || text.compare(text.size() - end.size(), end.size(), end) != 0) {
            const ssize_t count = recv(m_Fd, piece, sizeof(piece), 0);
            if (count <= 0)
                return {};
            text.append(piece, static_cast<size_t>(count));
        }
        return text;
    }
    // 0 when the server has closed the connection, -1 when nothing came in time.
    ssize_t ReadMore() const
    {
        char piece[16];
        return recv(m_Fd, piece, sizeof(piece), 0);
    }

private:
    int m_Fd = -1;
    bool m_Connected = false;
};

TEST(LocalHttpServerStop, EndsIdleKeptAliveConnectionsWithoutWaitingForTheirNextRequest)
{
    auto server = std::make_unique<CLocalHttpServer>(ServerIdentity::Plain, kServerKeepAlive);
    RouteScript script;
    script.body = "answered";
    server->Script("/a", script);
    // Two connections, each answered once and kept open.
    CClientSocket first(server->Port());
    CClientSocket second(server->Port());
    for (const CClientSocket* client : {&first, &second}) {
        ASSERT_TRUE(client->Connected());
        ASSERT_TRUE(client->Send("GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        ASSERT_NE(client->ReadThrough("answered"), "");
    }

    RunUnderWatchdog("the server's stop", [&] { server.reset(); });
    EXPECT_EQ(first.ReadMore(), 0);
    EXPECT_EQ(second.ReadMore(), 0);
}

} // namespace
} // namespace netlib::testing
