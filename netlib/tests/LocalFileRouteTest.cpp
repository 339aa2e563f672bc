// The file routes of the local test server, seen through plain libcurl requests.

#include "netlib/testing/LocalHttpServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

namespace netlib::testing {
namespace {

// code tells whether the transfer itself worked, status what the server answered. An HTTP error
// such as 416 leaves code at CURLE_OK, because Get does not ask libcurl to fail on it.
struct SPlainAnswer {
    long status = 0;
    std::string body;
    CURLcode code = CURLE_OK;
};

// libcurl takes a return value other than the full byte count as a failed write and ends the
// transfer.
size_t Collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

SPlainAnswer Get(const std::string& url, const char* range, bool head = false)
{
    SPlainAnswer answer;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (head)
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (range)
        curl_easy_setopt(curl, CURLOPT_RANGE, range);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    answer.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_cleanup(curl);
    return answer;
}

// Byte i is i * 31 + 7 modulo 256, so 7, 38, 69 and so on. The pattern repeats only every 256
// bytes, so a range that starts a few bytes off shows up in a comparison.
std::string Body()
{
    std::string body(50000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 31 + 7);
    return body;
}

TEST(LocalFileRoute, HonouredRangeGivesItsBytes)
{
    CLocalHttpServer server;
    server.ServeFile("/f", FileRoute{Body()});
    // Both ends of a byte range are inclusive, so 100-199 is 100 bytes.
    const SPlainAnswer answer = Get(server.Url("/f"), "100-199");
    EXPECT_EQ(answer.status, 206);
    EXPECT_EQ(answer.body, Body().substr(100, 100));
}

TEST(LocalFileRoute, IgnoredRangeGivesTheWholeBody)
{
    CLocalHttpServer server;
    FileRoute route{Body()};
    route.honourRanges = false;
    server.ServeFile("/f", route);
    const SPlainAnswer answer = Get(server.Url("/f"), "100-199");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, Body());
}

TEST(LocalFileRoute, CutRouteClosesAfterItsBytesForItsRequests)
{
    CLocalHttpServer server;
    FileRoute route{Body()};
    route.cutAfter = 1000;
    route.cutRequests = 1;
    server.ServeFile("/f", route);
    const SPlainAnswer cut = Get(server.Url("/f"), nullptr);
    // The answer breaks off after 1000 of 50000 bytes, which libcurl reports as an error; what
    // arrived before is still in the body.
    EXPECT_NE(cut.code, CURLE_OK);
    EXPECT_EQ(cut.body, Body().substr(0, 1000));
    const SPlainAnswer whole = Get(server.Url("/f"), nullptr);
    EXPECT_EQ(whole.code, CURLE_OK);
    EXPECT_EQ(whole.body, Body());
}

TEST(LocalFileRoute, ShortenedRangedAnswerEndsCleanly)
{
    CLocalHttpServer server;
    FileRoute route{Body()};
    route.shortAfter = 100;
    route.shortRequests = 1;
    server.ServeFile("/f", route);
    // A request without a range is answered in full and does not use up shortRequests, so the
    // ranged request after it is the one shortened, to 100 of its 4000 bytes. The last request
    // gets them all.
    const SPlainAnswer whole = Get(server.Url("/f"), nullptr);
    EXPECT_EQ(whole.body, Body());
    const SPlainAnswer shortened = Get(server.Url("/f"), "1000-4999");
    EXPECT_EQ(shortened.code, CURLE_OK);
    EXPECT_EQ(shortened.status, 206);
    EXPECT_EQ(shortened.body, Body().substr(1000, 100));
    EXPECT_EQ(Get(server.Url("/f"), "1000-4999").body, Body().substr(1000, 4000));
}

TEST(LocalFileRoute, HeadTakesItsOwnStatus)
{
    CLocalHttpServer server;
    FileRoute route{Body()};
    route.headStatus = 500;
    server.ServeFile("/f", route);
    EXPECT_EQ(Get(server.Url("/f"), nullptr, true).status, 500);
    EXPECT_EQ(Get(server.Url("/f"), nullptr).status, 200);
}

TEST(LocalFileRoute, RangePastTheEndIsRefused)
{
    CLocalHttpServer server;
    server.ServeFile("/f", FileRoute{Body()});
    // The body ends at byte 49999, so no byte of this range exists.
    EXPECT_EQ(Get(server.Url("/f"), "60000-").status, 416);
}

} // namespace
} // namespace netlib::testing
