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
        return m_process.Start(ZJ_LEADERBOARD_SERVICE,
            {"--secret", options.secret, "--script", m_script, "--log", m_log}, options.certificatePath,
            options.keyPath);
    }

    std::string Address() const { return m_process.Address(); }
    void SetScript(const std::string& json) const { std::ofstream(m_script, std::ios::binary) << json; }
    // "GET target" of every request so far.
    std::vector<std::string> Requests() const { return services::testing::ReadLines(m_log); }

private:
    services::testing::CHttpStandIn m_process{"leaderboard_service"};
    std::string m_script;
    std::string m_log;
};

} // namespace leaderboard::test
