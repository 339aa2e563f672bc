#pragma once

#include "updater/tests/ChildProgram.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace updater::test {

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

// The update service stand-in on 127.0.0.1, stopped with the test.
class CUpdateServiceProcess {
public:
    // Serves rootFolder, answers from the script file, logs the requests.
    bool Start(const std::string& rootFolder, const std::string& scriptPath, const std::string& requestLog)
    {
        m_requestLog = requestLog;
        ChildOptions options;
        options.arguments = {"--root", rootFolder, "--script", scriptPath, "--log", requestLog};
        if (!m_process.Start(ZJ_UPDATE_SERVICE, options))
            return false;
        m_port = std::atoi(m_process.ReadLine().c_str());
        return m_port > 0;
    }

    // A clean end (status 0) also shows that the sanitizers found nothing in it.
    ~CUpdateServiceProcess() { EXPECT_EQ(m_process.Terminate(), 0) << "update_service"; }

    int Port() const { return m_port; }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // "METHOD target" of every request so far.
    std::vector<std::string> Requests() const { return ReadLines(m_requestLog); }

private:
    CChildProgram m_process;
    std::string m_requestLog;
    int m_port = 0;
};

// One message the host received.
struct HostMessage {
    std::string text;
    bool zeroTerminated = false; // one frame ending in exactly one zero byte
};

// The updater host stand-in on 127.0.0.1, stopped with the test.
class CUpdaterHostProcess {
public:
    bool Start(const std::string& messageLog, bool emptyReply = false)
    {
        m_messageLog = messageLog;
        ChildOptions options;
        options.arguments = {"--log", messageLog};
        if (emptyReply)
            options.arguments.push_back("--empty-reply");
        if (!m_process.Start(ZJ_UPDATER_HOST, options))
            return false;
        m_port = std::atoi(m_process.ReadLine().c_str());
        return m_port > 0;
    }

    ~CUpdaterHostProcess() { EXPECT_EQ(m_process.Terminate(), 0) << "updater_host"; }

    int Port() const { return m_port; }

    std::vector<HostMessage> Messages() const
    {
        std::vector<HostMessage> messages;
        for (const std::string& line : ReadLines(m_messageLog)) {
            const size_t tab = line.rfind('\t');
            messages.push_back({line.substr(0, tab), tab != std::string::npos && line.substr(tab + 1) == "nul"});
        }
        return messages;
    }

    // The texts alone, after checking that each message was framed as the host expects.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const HostMessage& message : Messages()) {
            EXPECT_TRUE(message.zeroTerminated) << message.text;
            texts.push_back(message.text);
        }
        return texts;
    }

private:
    CChildProgram m_process;
    std::string m_messageLog;
    int m_port = 0;
};

} // namespace updater::test
