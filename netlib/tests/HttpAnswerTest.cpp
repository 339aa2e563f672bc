// Answers, limits and failures of single transfers over plain HTTP.

#include "gemkplatform/src/common/LogRecord.h"
#include "netlib/src/detail/AnswerLimits.h"
#include "netlib/src/detail/HeaderLine.h"
#include "netlib/tests/support/GzipFixtures.h"
#include "netlib/tests/support/HttpTestSupport.h"
#include "gemkplatform/tests/support/LogCapture.h"
#include "netlib/tests/support/RawHttpServer.h"

#include <gmock/gmock.h>

#include <fstream>

namespace netlib::testing {
namespace {

using namespace std::chrono_literals;
using gemk::testing::CLogCapture;
using ::testing::HasSubstr;
using ::testing::Contains;
using ::testing::Not;

// Gives these tests a suite name of their own. It is instantiated for the plain server identity
// only, so they run once, without TLS.
class CHttpAnswerTest : public CHttpTest {};

INSTANTIATE_TEST_SUITE_P(Http, CHttpAnswerTest, ::testing::Values(ServerIdentity::Plain),
    [](const auto&) { return "Http"; });

// An HTTP error status is still a completed transfer. The error stays kNoHttpError and the body is
// delivered, so callers must look at statusCode to notice a 404 or 500.
TEST_P(CHttpAnswerTest, ErrorStatusCodesStillComplete)
{
    for (const int status : {404, 500}) {
        RouteScript script;
        script.status = status;
        script.body = "error page";
        m_Server.Script("/e", script);
        const auto operation = Get("/e");
        EXPECT_EQ(operation->GetState(), kCompletedHttpState);
        EXPECT_EQ(operation->GetError(), kNoHttpError);
        EXPECT_EQ(operation->GetResult().statusCode, status);
        EXPECT_EQ(ToText(operation->GetResult().body), "error page");
    }
}

TEST_P(CHttpAnswerTest, EmptyAddressIsLoggedAndFailsAsATransferError)
{
    // The capture has to exist before Run, since it is what collects the message checked at the
    // end.
    const CLogCapture log(gemk::log::Level::Check);
    const auto operation = Run(MakeRequest(kGetHttpMethod, ""));
    EXPECT_EQ(operation->GetState(), kFailedHttpState);
    EXPECT_EQ(operation->GetError(), kTransferHttpError);
    EXPECT_THAT(log.Texts(), Contains(HasSubstr("Request url is empty")));
}

// Headers of both hops end in one map, while status and body come from the last answer. Names
// compare without regard to case: "x-shared" from the second hop replaces the value that the first
// hop stored under "X-Shared".
TEST_P(CHttpAnswerTest, RedirectChainGathersHeadersAndEndsWithTheLastStatus)
{
    RouteScript first;
    first.redirectTo = m_Server.Url("/second");
    first.headers = {{"X-First", "1"}, {"X-Shared", "first"}};
    RouteScript second;
    second.status = 203;
    second.body = "arrived";
    second.headers = {{"X-Second", "2"}, {"x-shared", "second"}};
    m_Server.Script("/first", first);
    m_Server.Script("/second", second);
    const auto operation = Get("/first");
    ASSERT_EQ(operation->GetState(), kCompletedHttpState);
    const HttpResult result = operation->GetResult();
    EXPECT_EQ(result.statusCode, 203);
    EXPECT_EQ(ToText(result.body), "arrived");
    EXPECT_EQ(result.headers.at("X-First"), "1");
    EXPECT_EQ(result.headers.at("X-Second"), "2");
    EXPECT_EQ(result.headers.at("X-Shared"), "second");
    // Only the first answer redirects, so finding Location here shows that headers of an earlier
    // hop are kept.
    EXPECT_EQ(result.headers.count("Location"), 1u);
}

TEST_P(CHttpAnswerTest, RedirectIsNotFollowedWhenTheRequestSaysSo)
{
    RouteScript first;
    first.redirectTo = m_Server.Url("/second");
    m_Server.Script("/first", first);
    HttpRequest request = MakeRequest(kGetHttpMethod, m_Server.Url("/first"));
    request.followRedirects = false;
    const auto operation = Run(request);
    EXPECT_EQ(operation->GetResult().statusCode, 302);
    // A single request at the server proves that the 302 was handed back and its target never
    // fetched.
    EXPECT_EQ(m_Server.Requests().size(), 1u);
}

// A loop of redirects ends after the pool's bound with an error of its own.
TEST_P(CHttpAnswerTest, RedirectLoopFailsAfterTwentyRedirects)
{
    RouteScript loop;
    loop.redirectTo = m_Server.Url("/loop");
    m_Server.Script("/loop", loop);
    const auto operation = Get("/loop");
    EXPECT_EQ(operation->GetState(), kFailedHttpState);
    EXPECT_EQ(operation->GetError(), kTooManyRedirectsHttpError);
    EXPECT_STREQ(GetHttpErrorText(operation->GetError()), "too many redirects");
    // The first request plus twenty followed redirects make 21; the redirect in the last answer is
    // the one refused.
    EXPECT_EQ(m_Server.Requests().size(), 21u);
}

// One row for AnswerPastItsBoundFails: a bound, the size of the body the server sends, how it is
// sent, and whether it must pass. For chunked rows bodySize has to be a multiple of 1024, because
// the body is built from whole pieces of that size.
struct SBoundCase {
    const char* name;
    uint32_t bound;
    size_t bodySize;
    bool chunked; // no declared length: the bound is passed while the body comes
    bool fits;
};

// The pairs sit on both sides of the bound. A declared body of 65536 bytes passes at 65536 and
// fails at 65535. In ChunkedOver the bound of 16394 falls inside the 17th chunk, since 16 chunks
// make 16384 bytes and 17 make 17408.
const SBoundCase kBoundCases[] = {
    {"DeclaredExactly", 64 * 1024, 64 * 1024, false, true},
    {"DeclaredOneByteOver", 64 * 1024 - 1, 64 * 1024, false, false},
    {"ChunkedExactly", 64 * 1024, 64 * 1024, true, true},
    {"ChunkedOver", 16 * 1024 + 10, 64 * 1024, true, false},
    {"DefaultBoundHoldsAMegabyte", kDefaultMaxAnswerSize, 1024 * 1024, false, true},
};

// A collected answer longer than its request's bound ends with its own error, whether
// its length was declared or not; one of exactly the bound passes.
TEST_P(CHttpAnswerTest, AnswerPastItsBoundFails)
{
    for (const SBoundCase& bound : kBoundCases) {
        SCOPED_TRACE(bound.name);
        RouteScript script;
        if (bound.chunked) {
            // 64 KiB becomes 64 chunks of 1024 bytes, sent without a total length, so the client
            // can find out only by counting what arrives.
            script.dripChunks = bound.bodySize / 1024;
            script.dripChunk = std::string(1024, 'x');
        } else {
            script.body = std::string(bound.bodySize, 'x');
        }
        m_Server.Script("/big", script);
        HttpRequest request = MakeRequest(kGetHttpMethod, m_Server.Url("/big"));
        request.maxAnswerSize = bound.bound;
        // Created anew for each row, so a message logged for an earlier bound can't satisfy the
        // check below.
        const CLogCapture log(gemk::log::Level::Error);
        const auto operation = Run(request);
        if (bound.fits) {
            EXPECT_EQ(operation->GetState(), kCompletedHttpState);
            EXPECT_EQ(operation->GetResult().body.size, bound.bodySize);
            continue;
        }
        EXPECT_EQ(operation->GetState(), kFailedHttpState);
        EXPECT_EQ(operation->GetError(), kAnswerTooLargeHttpError);
        // No partial body is left behind, yet the status that arrived before the failure stays
        // readable.
        EXPECT_EQ(operation->GetResult().body.size, 0u);
        EXPECT_EQ(operation->GetResult().statusCode, 200);
        EXPECT_THAT(log.Texts(), Contains("answer larger than " + std::to_string(bound.bound) + " bytes"));
    }
}

// -1 leaves a side open. A begin without an end asks for the rest of the file, an end without a
// begin asks for that many last bytes, and with both set the end is inclusive, so 0 and 99 mean
// 100 bytes.
struct RangeCase {
    int64_t begin;
    int64_t end;
    const char* header; // null: no Range header
};

class CHttpRangeTest : public CHttpTest {
protected:
    static const RangeCase kCases[];
};

const RangeCase CHttpRangeTest::kCases[] = {
    {100, -1, "bytes=100-"},
    {-1, 500, "bytes=-500"},
    {0, 99, "bytes=0-99"},
    {-1, -1, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Http, CHttpRangeTest, ::testing::Values(ServerIdentity::Plain),
    [](const auto&) { return "Http"; });

TEST_P(CHttpRangeTest, RangeBecomesTheRangeHeader)
{
    RouteScript script;
    script.body = std::string(1000, 'r');
    m_Server.Script("/r", script);
    for (const RangeCase& range : kCases) {
        HttpRequest request = MakeRequest(kGetHttpMethod, m_Server.Url("/r"));
        request.rangeBegin = range.begin;
        request.rangeEnd = range.end;
        // Each request has completed before the next one starts, which lets the recorded requests
        // be matched to kCases by index below.
        ASSERT_EQ(Run(request)->GetState(), kCompletedHttpState);
    }
    const auto requests = m_Server.Requests();
    // Must hold before the loop, which indexes requests by the position in kCases.
    ASSERT_EQ(requests.size(), std::size(kCases));
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        if (kCases[i].header)
            EXPECT_EQ(requests[i].Header("Range"), kCases[i].header);
        else
            EXPECT_FALSE(requests[i].HasHeader("Range"));
    }
}

TEST_P(CHttpAnswerTest, CorruptOrTruncatedGzipAnswersFail)
{
    const std::string member = Gzip(std::string(10000, 'g'));
    std::string corrupt = member;
    // XOR with a value other than zero is certain to change the byte, so the member is damaged
    // whatever it held there.
    corrupt[member.size() / 2] = static_cast<char>(corrupt[member.size() / 2] ^ 0x5A);
    corrupt[member.size() / 2 + 1] = static_cast<char>(corrupt[member.size() / 2 + 1] ^ 0xA5);
    // A gzip member ends with eight bytes of checksum and length. Dropping twelve removes those
    // and the last four bytes of the compressed data, so the stream never reaches its end.
    for (const std::string& body : {corrupt, member.substr(0, member.size() - 12)}) {
        RouteScript script;
        script.headers = {{"Content-Encoding", "gzip"}};
        script.body = body;
        m_Server.Script("/bad", script);
        const auto operation = Get("/bad");
        EXPECT_EQ(operation->GetState(), kFailedHttpState);
        EXPECT_EQ(operation->GetError(), kTransferHttpError);
        // Bytes unpacked before the damage was noticed must not reach the caller as a body.
        EXPECT_EQ(operation->GetResult().body.size, 0u);
    }
}

// The bound is lowered here so that passing it needs no quarter-gigabyte answer.
TEST_P(CHttpAnswerTest, GzipAnswerThatUnpacksPastTheBoundFails)
{
    EXPECT_EQ(detail::GetMaxDecodedAnswer(), 256u * 1024 * 1024);
    RouteScript script;
    script.headers = {{"Content-Encoding", "gzip"}};
    script.body = GzipZeros(2u * 1024 * 1024);
    m_Server.Script("/bomb", script);
    // The same answer must first succeed under the normal bound, so that the later failure can
    // only come from the lowered one. It also stands before the replacement because a failed
    // ASSERT leaves the test at once.
    ASSERT_EQ(Get("/bomb")->GetResult().body.size, 2u * 1024 * 1024);

    detail::ReplaceMaxDecodedAnswerForTesting(1024 * 1024);
    const auto operation = Get("/bomb");
    // The bound is set outside the request and would affect later transfers too, so this call
    // comes straight after the run and before the checks.
    detail::ReplaceMaxDecodedAnswerForTesting(0);
    EXPECT_EQ(operation->GetState(), kFailedHttpState);
    EXPECT_EQ(operation->GetError(), kTransferHttpError);
    EXPECT_EQ(operation->GetResult().body.size, 0u);
}

// The server waits 10 seconds and the request allows 300 milliseconds, so the whole transfer has
// to be ended by its own timeout, with an error distinct from a transfer failure.
TEST_P(CHttpAnswerTest, TotalTimeoutEndsADelayedAnswer)
{
    RouteScript script;
    script.delay = 10s;
    m_Server.Script("/slow", script);
    HttpRequest request = MakeRequest(kGetHttpMethod, m_Server.Url("/slow"));
    request.timeout = 300ms;
    const auto operation = Run(request);
    EXPECT_EQ(operation->GetState(), kFailedHttpState);
    EXPECT_EQ(operation->GetError(), kTimeoutHttpError);
}

// Chunks leave about ten times a second, so the default chunk must be under 100 bytes to stay
// below 1000 bytes per second. After one second at that rate the transfer ends with the timeout
// error, long before the 10 seconds the full drip would take.
TEST_P(CHttpAnswerTest, LowSpeedLimitEndsASlowDrip)
{
    RouteScript script;
    script.dripChunks = 100;
    script.dripInterval = 100ms;
    m_Server.Script("/drip", script);
    HttpRequest request = MakeRequest(kGetHttpMethod, m_Server.Url("/drip"));
    request.lowSpeedLimit = 1000;
    request.lowSpeedTime = 1s;
    const auto operation = Run(request);
    EXPECT_EQ(operation->GetState(), kFailedHttpState);
    EXPECT_EQ(operation->GetError(), kTimeoutHttpError);
    // Some bytes did arrive, so it was the slow rate and not a silent server that ended the
    // transfer.
    EXPECT_GT(operation->GetProgress().downloaded, 0u);
}

TEST_P(CHttpAnswerTest, KeepAliveOptionsAreAccepted)
{
    m_Server.Script("/k", RouteScript{});
    HttpRequest request = MakeRequest(kGetHttpMethod, m_Server.Url("/k"));
    request.tcpKeepAlive = {true, 30s, 5s};
    request.connectTimeout = 5s;
    const CLogCapture log(gemk::log::Level::Check);
    EXPECT_EQ(Run(request)->GetState(), kCompletedHttpState);
    // Keep-alive probes can't be seen in such a short transfer, so the test relies on the absence
    // of a logged failure to set an option.
    EXPECT_THAT(log.Texts(), Not(Contains(HasSubstr("Failed to set"))));
}

TEST(HttpClosedPortTest, ConnectionRefusedIsATransferError)
{
    int port = 0;
    {
        // A port that was just free: nothing listens there once the server is gone.
        CLocalHttpServer server;
        // The port is copied out because the server, and with it the listening socket, is gone
        // when the scope ends.
        port = server.Port();
    }
    const auto operation = RunAlone(MakeRequest(kGetHttpMethod, "http://127.0.0.1:" + std::to_string(port) + "/"));
    EXPECT_EQ(operation->GetState(), kFailedHttpState);
    EXPECT_EQ(operation->GetError(), kTransferHttpError);
}

// A file address must be refused both when the caller gives it and when a server redirects to it.
// Otherwise a remote answer could make the client read local files.
TEST_P(CHttpAnswerTest, FileAddressesAreRefusedAlsoAfterARedirect)
{
    const std::string path = MakeTestFolder() + "/secret.txt";
    // The temporary stream closes at the end of the statement, so the contents are on disk before
    // a request could read them.
    std::ofstream(path) << "local file contents";
    RouteScript script;
    script.redirectTo = "file://" + path;
    m_Server.Script("/to-file", script);
    HttpRequest direct = MakeRequest(kGetHttpMethod, "file://" + path);
    HttpRequest redirected = MakeRequest(kGetHttpMethod, m_Server.Url("/to-file"));
    for (HttpRequest* request : {&direct, &redirected}) {
        std::string streamed;
        // Collects bytes as they arrive, so a leak is noticed even when the operation fails in the
        // end. The callback holds a reference to streamed, which outlives the Run of its
        // iteration.
        request->dataCallback = [&](const void* data, uint32_t size) {
            streamed.append(static_cast<const char*>(data), size);
            return true;
        };
        const auto operation = Run(*request);
        EXPECT_EQ(operation->GetState(), kFailedHttpState);
        EXPECT_EQ(operation->GetError(), kTransferHttpError);
        EXPECT_EQ(streamed.find("local file contents"), std::string::npos);
    }
}

// A raw header line as the server sends it, without its line end, and the name and value the
// client must make of it.
struct HeaderLineCase {
    const char* line;
    const char* name;
    const char* value;
};

class CHeaderLineTest : public ::testing::TestWithParam<HeaderLineCase> {};

INSTANTIATE_TEST_SUITE_P(Lines, CHeaderLineTest,
    ::testing::Values(HeaderLineCase{"Name: value", "Name", "value"}, HeaderLineCase{"Name:value", "Name", "value"},
        HeaderLineCase{"Name:   value  ", "Name", "value"}, HeaderLineCase{"Name:\tvalue\t", "Name", "value"},
        HeaderLineCase{"Name: two words", "Name", "two words"}, HeaderLineCase{"Empty:", "Empty", ""}));

// Answer bytes no server library writes, from a raw socket.
TEST_P(CHeaderLineTest, ValueIsTrimmedOfBlanksAndTheLineEnd)
{
    const HeaderLineCase& header = GetParam();
    // The line under test is placed between the status line and fixed headers. Content-Length has
    // to match the two bytes of "ok" for the transfer to complete.
    CRawHttpServer server(std::string("HTTP/1.1 200 OK\r\n") + header.line
        + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    const auto operation = RunAlone(MakeRequest(kGetHttpMethod, server.Url("/")));
    ASSERT_EQ(operation->GetState(), kCompletedHttpState);
    const HttpResult result = operation->GetResult();
    // Checked with ASSERT because at() throws when the name is absent.
    ASSERT_EQ(result.headers.count(header.name), 1u);
    EXPECT_EQ(result.headers.at(header.name), header.value);
}

TEST(HttpHeaderLinesTest, LaterLineOfTheSameNameReplacesTheValue)
{
    CRawHttpServer server("HTTP/1.1 200 OK\r\nX-Twice: first\r\nx-twice: second\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n");
    const auto operation = RunAlone(MakeRequest(kGetHttpMethod, server.Url("/")));
    ASSERT_EQ(operation->GetState(), kCompletedHttpState);
    const HttpResult result = operation->GetResult();
    EXPECT_EQ(result.headers.at("X-Twice"), "second");
    // Four header lines give three entries, since the two spellings of X-Twice share one.
    EXPECT_EQ(result.headers.size(), 3u);
}

// libcurl itself refuses such an answer over HTTP/1.1, so the parser is asked directly.
TEST(HttpHeaderLinesTest, LineWithoutColonIsNoField)
{
    // Preset so that the checks can show that a refused line leaves the name as it was.
    std::string name = "unchanged";
    std::string value = "unchanged";
    EXPECT_FALSE(detail::ParseHeaderLine("no colon here\r\n", name, value));
    EXPECT_EQ(name, "unchanged");
    EXPECT_TRUE(detail::ParseHeaderLine("Name:value\r\n", name, value));
    EXPECT_EQ(name, "Name");
    EXPECT_EQ(value, "value");
}

} // namespace
} // namespace netlib::testing
