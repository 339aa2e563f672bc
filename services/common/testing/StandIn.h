#pragma once

// The test side of the stand-ins: start one, learn its port, read what it wrote down.

#include "services/common/testing/ChildProgram.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace services::testing {

inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A TCP port of 127.0.0.1 that was free a moment ago: nothing listens there.
inline int FreePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
                       && getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(probe);
    return bound ? ntohs(address.sin_port) : 0;
}

// A TCP port of 127.0.0.1 held bound without listening: connections to it are refused,
// and no other program of the machine is given it until Release, so a test's "closed"
// port cannot turn into another test's stand-in.
class CClosedPort {
public:
    CClosedPort() : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_socket >= 0 && bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
            && getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~CClosedPort() { Release(); }
    CClosedPort(const CClosedPort&) = delete;
    CClosedPort& operator=(const CClosedPort&) = delete;

    // The port, or 0 when none could be held.
    int Port() const { return m_port; }
    // Lets the port go, for a server the test starts on it next.
    void Release()
    {
        if (m_socket >= 0)
            close(m_socket);
        m_socket = -1;
    }

private:
    int m_socket;
    int m_port = 0;
};

// Starts a stand-in and reads the port it prints first; the port, or 0.
inline int StartStandIn(CChildProgram* process, const std::string& program, const ChildOptions& options)
{
    if (!process->Start(program, options))
        return 0;
    const int port = std::atoi(process->ReadLine().c_str());
    return port > 0 && port < 65536 ? port : 0;
}

// An HTTP(S) stand-in the test runs: HTTPS when given a certificate and its key.
class CHttpStandIn {
public:
    explicit CHttpStandIn(std::string name) : m_name(std::move(name)) {}
    // A clean end (status 0) also shows that the sanitizers found nothing in it.
    ~CHttpStandIn() { EXPECT_EQ(m_process.Terminate(), 0) << m_name; }
    CHttpStandIn(const CHttpStandIn&) = delete;
    CHttpStandIn& operator=(const CHttpStandIn&) = delete;

    bool Start(const std::string& program, std::vector<std::string> arguments, const std::string& certificatePath,
        const std::string& keyPath)
    {
        ChildOptions child;
        child.arguments = std::move(arguments);
        if (!certificatePath.empty())
            child.arguments.insert(child.arguments.end(), {"--certificate", certificatePath, "--key", keyPath});
        m_port = StartStandIn(&m_process, program, child);
        m_scheme = certificatePath.empty() ? "http" : "https";
        return m_port > 0;
    }

    std::string Address() const { return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    std::string m_name;
    CChildProgram m_process;
    std::string m_scheme;
    int m_port = 0;
};

} // namespace services::testing
