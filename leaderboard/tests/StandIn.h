#pragma once

// The leaderboard service stand-in for the tests, and what they check its log with.

#include "gemkplatform/tests/support/TempTree.h"
#include "services/common/testing/StandIn.h"

#include <openssl/evp.h>

#include <string>
#include <vector>

namespace leaderboard::test {

// MD5 in lower-case hexadecimal, straight from the crypto library.
inline std::string Md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr), 1);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}

struct StandInOptions {
    std::string secret;
    std::string certificatePath; // with keyPath: HTTPS
    std::string keyPath;
};

class CLeaderboardServiceProcess {
public:
    bool Start(const gemk::testing::CTempTree& tree, const StandInOptions& options)
    {
        m_script = tree / "script.json";
        m_log = tree / "requests.log";
        SetScript("{}");
        services::testing::ChildOptions child;
        child.arguments = {"--secret", options.secret, "--script", m_script, "--log", m_log};
        if (!options.certificatePath.empty())
            child.arguments.insert(child.arguments.end(),
                {"--certificate", options.certificatePath, "--key", options.keyPath});
        m_port = services::testing::StartStandIn(&m_process, ZJ_LEADERBOARD_SERVICE, child);
        m_scheme = options.certificatePath.empty() ? "http" : "https";
        return m_port > 0;
    }
    // A clean end (status 0) also shows that the sanitizers found nothing in it.
    ~CLeaderboardServiceProcess() { EXPECT_EQ(m_process.Terminate(), 0) << "leaderboard_service"; }

    std::string Address() const { return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + "/"; }
    void SetScript(const std::string& json) const { std::ofstream(m_script, std::ios::binary) << json; }
    // "GET target" of every request so far.
    std::vector<std::string> Requests() const { return services::testing::ReadLines(m_log); }

private:
    services::testing::CChildProgram m_process;
    std::string m_script;
    std::string m_log;
    std::string m_scheme;
    int m_port = 0;
};

} // namespace leaderboard::test
