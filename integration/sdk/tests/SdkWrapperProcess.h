#pragma once

// The SDK wrapper stand-in for the tests: started on an ephemeral port with a port file
// of the test's own, stopped in teardown.

#include "gemkplatform/tests/support/TempTree.h"
#include "integration/sdk/SproutClientSDK.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::test {

struct SdkWrapperSetup {
    std::string user;     // JSON, or empty for the defaults
    std::string products; // JSON array
    std::string script;   // JSON
};

class CSdkWrapperProcess {
public:
    bool Start(const SdkWrapperSetup& setup)
    {
        services::testing::ChildOptions child;
        child.arguments = {"--port", "0", "--port-file", PortFile(), "--log", m_tree / "requests.log"};
        for (const auto& [option, value] :
             {std::pair{"--user", setup.user}, {"--products", setup.products}, {"--script", setup.script}}) {
            if (!value.empty())
                child.arguments.insert(child.arguments.end(), {option, value});
        }
        m_port = services::testing::StartStandIn(&m_process, ZJ_SDK_WRAPPER, child);
        return m_port > 0;
    }
    // A clean end (status 0) also shows that the sanitizers found nothing in it.
    ~CSdkWrapperProcess()
    {
        if (m_port > 0) {
            EXPECT_EQ(m_process.Terminate(), 0) << "sdk_wrapper";
        }
    }

    int Port() const { return m_port; }
    std::string PortFile() const { return m_tree / "OrvaneSDKData.bin"; }
    // Client options reading the stand-in's own port file.
    SproutClientSDK::Options ClientOptions(int timeoutMs = 1000, int pollPeriodMs = 20) const
    {
        SproutClientSDK::Options options;
        options.portFile = PortFile();
        options.timeoutMs = timeoutMs;
        options.pollPeriodMs = pollPeriodMs;
        return options;
    }
    // "class<TAB>method<TAB>params" of every request so far.
    std::vector<std::string> Requests() const { return services::testing::ReadLines(m_tree / "requests.log"); }
    // The requests of one method.
    std::vector<std::string> RequestsOf(const std::string& method) const
    {
        std::vector<std::string> found;
        for (const std::string& line : Requests()) {
            if (line.find("\t" + method + "\t") != std::string::npos)
                found.push_back(line);
        }
        return found;
    }
    const gemk::testing::CTempTree& Tree() const { return m_tree; }

private:
    gemk::testing::CTempTree m_tree;
    services::testing::CChildProgram m_process;
    int m_port = 0;
};

} // namespace orvane::test
