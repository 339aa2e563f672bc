// The main paths of a transfer, over plain HTTP and over TLS.

#include "gemkplatform/src/common/Version.h"
#include "netlib/src/CurlRequest.h"
#include "netlib/tests/support/GzipFixtures.h"
#include "netlib/tests/support/HttpTestSupport.h"

#include <gmock/gmock.h>

#include <thread>

namespace netlib::testing {
namespace {

using ::testing::ElementsAre;

using CHttpTransferTest = CHttpTest;

// Runs each test of the suite twice, once against a plain server and once against a TLS server
// with a trusted identity; the suffix Http or Https in a test's name tells which run failed.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, CHttpTransferTest,
    ::testing::Values(ServerIdentity::Plain, ServerIdentity::Trusted),
    [](const auto& info) { return info.param == ServerIdentity::Plain ? "Http" : "Https"; });

TEST_P(CHttpTransferTest, GetDeliversStatusHeadersAndBody)
{
    RouteScript script;
    script.status = 201;
    // The length is given because a bare literal would end at the zero byte. All 3 bytes must
    // survive, which shows that the body is not handled as a C string.
    script.body = std::string("a\0b", 3);
    script.headers = {{"X-Answer", "42"}};
    m_Server.Script("/get", script);
    const auto operation = Get("/get");
    ASSERT_EQ(operation->GetState(), kCompletedHttpState);
    EXPECT_TRUE(operation->IsStateSucceeded());
    const HttpResult result = operation->GetResult();
    EXPECT_EQ(result.statusCode, 201);
    EXPECT_EQ(ToText(result.body), script.body);
    EXPECT_EQ(result.headers.at("X-Answer"), "42");
    // The script sets no content type, so this one comes from the test server. It is looked up in
    // lower case, as header names match in any case.
    EXPECT_EQ(result.headers.at("content-type"), "application/octet-stream");
    ASSERT_EQ(m_Server.Requests().size(), 1u);
    EXPECT_EQ(m_Server.Requests()[0].method, "GET");
}

TEST_P(CHttpTransferTest, PostBodyArrivesByteForByteWithoutExpect)
{
    m_Server.Script("/post", RouteScript{});
    HttpRequest request = MakeRequest(kPostHttpMethod, m_Server.Url("/post"));
    const std::string body = RandomBytes(100000, 7);
    request.body = ToData(body);
    request.headers["Content-Type"] = "application/octet-stream";
    const auto operation = Run(request);
    ASSERT_EQ(operation->GetState(), kCompletedHttpState);
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // Compared inside EXPECT_TRUE so that a mismatch does not print 100000 random bytes.
    EXPECT_TRUE(requests[0].body == body);
    // libcurl may add Expect: 100-continue to a large POST by itself and then hold the body back
    // for a while, waiting for the server's consent. The transfer must keep that header out.
    EXPECT_FALSE(requests[0].HasHeader("Expect"));
    EXPECT_FALSE(requests[0].HasHeader("Content-Encoding"));
}

TEST_P(CHttpTransferTest, QueryFollowsAQuestionMarkAndOwnHeadersArrive)
{
    m_Server.Script("/q", RouteScript{});
    HttpRequest request = MakeRequest(kGetHttpMethod, m_Server.Url("/q"));
    // The query is passed without its question mark, which the transfer adds. It is already
    // escaped and must go out unchanged: a second escaping would turn %20 into %2520.
    request.query = ToData("a=1&b=x%20y");
    request.headers["X-Token"] = "secret";
    request.headers["X-Other"] = "two words";
    ASSERT_EQ(Run(request)->GetState(), kCompletedHttpState);
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/q?a=1&b=x%20y");
    EXPECT_EQ(requests[0].Header("X-Token"), "secret");
    EXPECT_EQ(requests[0].Header("X-Other"), "two words");
}

TEST_P(CHttpTransferTest, UserAgentIsTheBannerWithoutTokenSeparators)
{
    m_Server.Script("/ua", RouteScript{});
    ASSERT_EQ(Get("/ua")->GetState(), kCompletedHttpState);
    const std::string agent = m_Server.Requests().at(0).Header("User-Agent");
    EXPECT_EQ(agent, MakeUserAgent(gemk::GetVersionString()));
    // None of the characters that HTTP reserves as token separators may remain in the text.
    EXPECT_EQ(agent.find_first_of("()<>@,;:\\\"/[]?={}"), std::string::npos);
    // The check against MakeUserAgent takes its expected value from the library, so this literal
    // pins part of the text on its own, down to the two spaces at its end.
    EXPECT_NE(agent.find("OrvanePlatformLibs v2.3.4.45 tovarin  "), std::string::npos);
}

TEST_P(CHttpTransferTest, GzipAnswersArriveDecodedWhateverTheLetterCase)
{
    const std::string payload(50000, 'z');
    const HeaderLines cases[] = {
        {{"Content-Encoding", "gzip"}},
        {{"content-encoding", "gzip"}},
        {{"Content-Encoding", "GZIP"}},
    };
    for (const HeaderLines& headers : cases) {
        SCOPED_TRACE(headers[0].first + ": " + headers[0].second);
        RouteScript script;
        script.headers = headers;
        script.body = Gzip(payload);
        // Scripts the same route anew for each case, so only the letter case of the header differs
        // between the requests.
        m_Server.Script("/gz", script);
        const auto operation = Get("/gz");
        ASSERT_EQ(operation->GetState(), kCompletedHttpState);
        EXPECT_TRUE(ToText(operation->GetResult().body) == payload);
        // Progress counts the bytes on the wire, so it matches the packed size and not the 50000
        // bytes of the decoded body.
        EXPECT_EQ(operation->GetProgress().downloaded, script.body.size());
    }
}

TEST_P(CHttpTransferTest, GzipBodyIsSentPackedOnlyWhenThatIsSmaller)
{
    m_Server.Script("/post", RouteScript{});
    const std::string compressible(20000, 'c');
    // Random bytes do not shrink under gzip, and its header and trailer make them longer, so this
    // body must go out as it is even though packing was asked for.
    const std::string incompressible = RandomBytes(20000, 3);
    for (const std::string* body : {&compressible, &incompressible}) {
        HttpRequest request = MakeRequest(kPostHttpMethod, m_Server.Url("/post"));
        request.gzipBody = true;
        request.body = ToData(*body);
        request.headers["Content-Type"] = "application/octet-stream";
        ASSERT_EQ(Run(request)->GetState(), kCompletedHttpState);
    }
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The server unpacks what it receives; the wire size is the Content-Length.
    EXPECT_EQ(requests[0].Header("Content-Encoding"), "gzip");
    // 20000 equal characters pack to far less, so the announced length must be below 20000.
    EXPECT_LT(std::stoul(requests[0].Header("Content-Length")), compressible.size());
    EXPECT_TRUE(requests[0].body == compressible);
    EXPECT_FALSE(requests[1].HasHeader("Content-Encoding"));
    EXPECT_EQ(std::stoul(requests[1].Header("Content-Length")), incompressible.size());
    EXPECT_TRUE(requests[1].body == incompressible);
}

TEST_P(CHttpTransferTest, StateCallbackSeesConnectingExecutingCompletedWithTheWholeResult)
{
    RouteScript script;
    script.body = "complete body";
    m_Server.Script("/s", script);
    std::vector<HttpState> states;
    std::string bodyAtCompletion;
    std::thread::id worker;
    const auto operation = Run(MakeRequest(kGetHttpMethod, m_Server.Url("/s")),
        [&](const std::shared_ptr<IHttpOperation>& op) {
            states.push_back(op->GetState());
            worker = std::this_thread::get_id();
            // The body is read inside the callback to show that the result is already whole when
            // Completed is told, and not just by the time Run returns.
            if (op->GetState() == kCompletedHttpState)
                bodyAtCompletion = ToText(op->GetResult().body);
        });
    EXPECT_THAT(states, ElementsAre(kConnectingHttpState, kExecutingHttpState, kCompletedHttpState));
    EXPECT_EQ(bodyAtCompletion, script.body);
    // Callbacks come on another thread than the caller's, so whatever they touch must be fit for
    // that.
    EXPECT_NE(worker, std::this_thread::get_id());
    const HttpProgress progress = operation->GetProgress();
    EXPECT_EQ(progress.downloaded, script.body.size());
    EXPECT_EQ(progress.total, script.body.size());
    EXPECT_GT(progress.speed, 0.0f);
}

TEST_P(CHttpTransferTest, HeadersCallbackComesOnceBeforeCompletionAlsoWithoutBody)
{
    RouteScript script;
    script.headers = {{"X-Kind", "head"}};
    script.body = "ignored by HEAD";
    m_Server.Script("/h", script);
    m_Server.Script("/empty", RouteScript{});
    // HEAD has headers but no body, /empty answers a GET with no bytes, and the last case has
    // both. In the first two no piece of data arrives that could set off the headers callback, yet
    // it must still come.
    const std::pair<HttpMethod, std::string> cases[] = {{kHeadHttpMethod, "/h"}, {kGetHttpMethod, "/empty"}, {kGetHttpMethod, "/h"}};
    for (const auto& [method, path] : cases) {
        SCOPED_TRACE(path);
        std::vector<std::string> events;
        HttpRequest request = MakeRequest(method, m_Server.Url(path));
        request.headersCallback = [&](int status, const HttpHeaders& headers) {
            // Also counts content-length, to show that the headers are already filled in when the
            // callback runs.
            events.push_back("headers " + std::to_string(status) + " " + std::to_string(headers.count("content-length")));
            return true;
        };
        const auto operation = Run(request, [&](const std::shared_ptr<IHttpOperation>& op) {
            events.push_back("state " + std::to_string(op->GetState()));
        });
        ASSERT_EQ(operation->GetState(), kCompletedHttpState);
        // The states are written as numbers: 1 is Connecting, 2 Executing and 3 Completed. The
        // headers fall between Executing and Completed, once in each case.
        EXPECT_THAT(events, ElementsAre("state 1", "state 2", "headers 200 1", "state 3"));
    }
    EXPECT_EQ(m_Server.Requests().at(0).method, "HEAD");
}

TEST_P(CHttpTransferTest, RefusingHeadersOrDataAbortsTheTransfer)
{
    RouteScript script;
    script.body = std::string(100000, 'd');
    m_Server.Script("/d", script);
    HttpRequest refuseHeaders = MakeRequest(kGetHttpMethod, m_Server.Url("/d"));
    // Returning false from either callback stops the transfer. It then ends as Failed with the
    // aborted error, which keeps a refusal by the caller apart from a failure of the connection.
    refuseHeaders.headersCallback = [](int, const HttpHeaders&) { return false; };
    HttpRequest refuseData = MakeRequest(kGetHttpMethod, m_Server.Url("/d"));
    refuseData.dataCallback = [](const void*, uint32_t) { return false; };
    for (const HttpRequest* request : {&refuseHeaders, &refuseData}) {
        const auto operation = Run(*request);
        EXPECT_EQ(operation->GetState(), kFailedHttpState);
        EXPECT_EQ(operation->GetError(), kAbortedHttpError);
    }
}

TEST_P(CHttpTransferTest, DataCallbackTakesTheBodyInPieces)
{
    RouteScript script;
    script.body = RandomBytes(300000, 11);
    m_Server.Script("/big", script);
    std::string received;
    size_t pieces = 0;
    HttpRequest request = MakeRequest(kGetHttpMethod, m_Server.Url("/big"));
    request.dataCallback = [&](const void* data, uint32_t size) {
        // Each piece is copied out during the call, and pieces are joined in the order they come;
        // the sum must equal the 300000 bytes sent.
        received.append(static_cast<const char*>(data), size);
        ++pieces;
        return true;
    };
    const auto operation = Run(request);
    ASSERT_EQ(operation->GetState(), kCompletedHttpState);
    EXPECT_TRUE(received == script.body);
    EXPECT_GT(pieces, 1u);
    // A body taken by the data callback is not gathered as well, so the result's own body stays
    // empty.
    EXPECT_EQ(operation->GetResult().body.size, 0u);
}

TEST_P(CHttpTransferTest, UploadCallbackSendsExactlyTheAnnouncedSize)
{
    m_Server.Script("/up", RouteScript{});
    HttpRequest request = MakeRequest(kPostHttpMethod, m_Server.Url("/up"));
    request.uploadSize = 70001;
    request.headers["Content-Type"] = "application/octet-stream";
    uint64_t produced = 0;
    // Would go on for ever: the announced size is what bounds it.
    request.uploadCallback = [&](void* destination, uint32_t capacity) {
        char* bytes = static_cast<char*>(destination);
        // Each byte depends on its offset in the whole upload and not in the piece, so a lost or
        // repeated piece would shift the letters after it.
        for (uint32_t i = 0; i < capacity; ++i)
            bytes[i] = static_cast<char>('a' + (produced + i) % 26);
        produced += capacity;
        return capacity;
    };
    ASSERT_EQ(Run(request)->GetState(), kCompletedHttpState);
    const std::string body = m_Server.Requests().at(0).body;
    ASSERT_EQ(body.size(), 70001u);
    // The callback fills whatever capacity it is offered, so this holds only if the last offer is
    // cut to the bytes still due and no call follows it.
    EXPECT_EQ(produced, 70001u);
    // 70000 % 26 is 8, so the last byte must be the letter i.
    EXPECT_EQ(body[70000], static_cast<char>('a' + 70000 % 26));
}

// Which Accept-Encoding goes out: the library's, the request's own alone, or none
// for a streamed body.
TEST_P(CHttpTransferTest, AcceptEncodingIsAddedUnlessTheRequestSaysOtherwise)
{
    m_Server.Script("/ae", RouteScript{});
    HttpRequest plain = MakeRequest(kGetHttpMethod, m_Server.Url("/ae"));
    HttpRequest own = plain;
    // The odd letter case matters: if the transfer missed this header, it would add its own and
    // the server would count two.
    own.headers["accept-ENCODING"] = "identity";
    HttpRequest streamed = plain;
    // A data callback makes the request a streamed one. No gzip is offered for it, while the plain
    // request offers gzip and has the answer decoded.
    streamed.dataCallback = [](const void*, uint32_t) { return true; };
    for (const HttpRequest* request : {&plain, &own, &streamed})
        ASSERT_EQ(Run(*request)->GetState(), kCompletedHttpState);
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].HeaderCount("Accept-Encoding"), 1u);
    EXPECT_EQ(requests[0].Header("Accept-Encoding"), "gzip");
    EXPECT_EQ(requests[1].HeaderCount("Accept-Encoding"), 1u);
    EXPECT_EQ(requests[1].Header("Accept-Encoding"), "identity");
    EXPECT_FALSE(requests[2].HasHeader("Accept-Encoding"));
}

} // namespace
} // namespace netlib::testing
