#pragma once

#include "services/common/testing/StandIn.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace updater::test {

using services::testing::ChildOptions;
using services::testing::CChildProgram;
using services::testing::FreePort;
using services::testing::ReadLines;

// The update service stand-in on 127.0.0.1, stopped with the test.
class CUpdateServiceProcess {
public:
    // Serves rootFolder, answers from the script file, logs the requests.
    bool Start(const std::string& rootFolder, const std::string& scriptPath, const std::string& requestLog)
    {
        m_requestLog = requestLog;
        ChildOptions options;
        options.arguments = {"--root", rootFolder, "--script", scriptPath, "--log", requestLog};
        m_port = services::testing::StartStandIn(&m_process, ZJ_UPDATE_SERVICE, options);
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
        m_port = services::testing::StartStandIn(&m_process, ZJ_UPDATER_HOST, options);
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
