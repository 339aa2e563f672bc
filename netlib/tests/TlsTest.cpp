// Peer verification against the embedded trust bundle.

#include "netlib/src/detail/TrustBundle.h"
#include "netlib/tests/support/HttpTestSupport.h"

#include <fstream>
#include <sstream>

namespace netlib::testing {
namespace {

// Runs HTTPS requests against a local server to check which peers are accepted. Each TlsCase row
// picks the certificate identity the server presents, the host put in the URL and the expected
// outcome, and one parameterised test runs them all with the test CA in force. Two further tests
// cover the trust bundle itself: its built-in content, and replacing and restoring it.
struct TlsCase {
    const char* name;
    ServerIdentity identity;
    const char* host;
    HttpState state;
    HttpError error;
};

class CTlsTest : public ::testing::TestWithParam<TlsCase> {};

// The name becomes the test's suffix, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Peers, CTlsTest,
    ::testing::Values(TlsCase{"Trusted", ServerIdentity::Trusted, "127.0.0.1", kCompletedHttpState, kNoHttpError},
        TlsCase{"TrustedByName", ServerIdentity::Trusted, "localhost", kCompletedHttpState, kNoHttpError},
        TlsCase{"UntrustedChain", ServerIdentity::Untrusted, "127.0.0.1", kFailedHttpState, kTransferHttpError},
        TlsCase{"OtherHostName", ServerIdentity::OtherName, "127.0.0.1", kFailedHttpState, kTransferHttpError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(CTlsTest, PeerMustChainToTheBundleAndMatchTheHost)
{
    const TlsCase& tls = GetParam();
    const CTrustTestCa trust;
    CLocalHttpServer server(tls.identity);
    server.Script("/tls", RouteScript{});
    const std::string url = "https://" + std::string(tls.host) + ":" + std::to_string(server.Port()) + "/tls";
    const auto operation = RunAlone(MakeRequest(kGetHttpMethod, url));
    EXPECT_EQ(operation->GetState(), tls.state);
    EXPECT_EQ(operation->GetError(), tls.error);
    // A rejected peer must fail before the request reaches the server, so the count is 0 there.
    EXPECT_EQ(server.RequestsTo("/tls").size(), tls.state == kCompletedHttpState ? 1u : 0u);
}

// With the built-in bundle in force, the test CA is trusted by nothing: the system's
// own store is not consulted beside the bundle either.
TEST(TrustBundleTest, EmbeddedBundleIsTheSystemBundleAndKnowsNoTestCa)
{
    std::ifstream file("/etc/ssl/certs/ca-certificates.crt", std::ios::binary);
    ASSERT_TRUE(file) << "the build embeds this file";
    std::ostringstream system;
    system << file.rdbuf();
    // Compares every byte, so changing the system file after the build fails this test until a
    // rebuild.
    EXPECT_EQ(*detail::GetTrustBundle(), system.str());

    // The same identity passes in CTlsTest, so only the bundle in force makes this request fail.
    CLocalHttpServer server(ServerIdentity::Trusted);
    server.Script("/tls", RouteScript{});
    const auto operation = RunAlone(MakeRequest(kGetHttpMethod, server.Url("/tls")));
    EXPECT_EQ(operation->GetError(), kTransferHttpError);
}

TEST(TrustBundleTest, ReplacementLastsUntilItIsUndone)
{
    const std::shared_ptr<const std::string> embedded = detail::GetTrustBundle();
    detail::ReplaceTrustBundleForTesting("replacement");
    EXPECT_EQ(*detail::GetTrustBundle(), "replacement");
    detail::ReplaceTrustBundleForTesting("");
    // Compares pointers, not text: the original object must come back, not an equal copy.
    EXPECT_EQ(detail::GetTrustBundle(), embedded);
}

} // namespace
} // namespace netlib::testing
