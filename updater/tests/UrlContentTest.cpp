/*
 * Fetches URLs with GetUrlContent from a local service process and checks which answers come back
 * as text and which become an empty string. Each test first scripts an answer for a version and
 * then asks for that version through Query. An empty string is the sole sign of failure, so the
 * tests cannot tell one cause from another and set up each cause separately.
 */
#include "updater/UrlContent.h"

#include "updater/tests/StandIns.h"

#include "platform/os/tests/TestFolder.h"

#include <json/json.h>

#include <gtest/gtest.h>

namespace {

using platform::os::test::CTestFolder;
using platform::os::test::WriteText;
using updater::GetUrlContent;
using updater::kMaxAnswerBytes;
using updater::test::CUpdateServiceProcess;
using updater::test::FreePort;

const char kNotFoundPage[] = "<html><head><title>404 Not Found</title></head><body>x</body></html>";

// The update service stand-in answering "/a/1/next_update/?version=<key>" with the
// given status and body.
class UrlContent : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir((m_folder / "root").c_str(), 0700);
        // The service starts before any script exists; Answer writes it later, so the service must
        // pick up the file while running.
        ASSERT_TRUE(m_service.Start(m_folder / "root", m_folder / "script.json", m_folder / "requests.log"));
    }

    void Answer(const std::string& version, int status, const std::string& body)
    {
        // Answers pile up in m_script and the whole file is rewritten, so scripting version 2
        // keeps version 1.
        m_script["next_update"]["versions"][version]["status"] = status;
        m_script["next_update"]["versions"][version]["body"] = body;
        WriteText(m_folder / "script.json", Json::writeString(Json::StreamWriterBuilder(), m_script));
    }

    std::string Query(const std::string& version) const
    {
        return m_service.Address() + "/a/1/next_update/?version=" + version;
    }

    CTestFolder m_folder;
    Json::Value m_script;
    CUpdateServiceProcess m_service;
};

TEST_F(UrlContent, BodyOfAnOkAnswer)
{
    Answer("1", 200, "{\"update\":{}}");
    EXPECT_EQ(GetUrlContent(Query("1")), "{\"update\":{}}");
}

TEST_F(UrlContent, LongBodyArrivesInPiecesAndIsKeptWhole)
{
    // The body is exactly as long as the limit allows. A changing letter every 997 bytes ('a' at
    // 0, 'j' at 997) makes a lost or swapped piece visible.
    std::string body(kMaxAnswerBytes, 'x');
    for (size_t i = 0; i < body.size(); i += 997)
        body[i] = static_cast<char>('a' + i % 26);
    Answer("1", 200, body);
    EXPECT_EQ(GetUrlContent(Query("1")), body);
}

TEST_F(UrlContent, BodyPastTheLimitGivesNothing)
{
    Answer("1", 200, std::string(kMaxAnswerBytes + 1, 'x'));
    EXPECT_EQ(GetUrlContent(Query("1")), "");
}

TEST_F(UrlContent, StatusOtherThanOkGivesNothing)
{
    // The body would be usable, so the status alone must cause the empty result; 204 shows that
    // other success codes do not count either.
    Answer("1", 500, "{\"update\":{\"version\":\"1.1\",\"link\":\"x\"}}");
    Answer("2", 204, "");
    EXPECT_EQ(GetUrlContent(Query("1")), "");
    EXPECT_EQ(GetUrlContent(Query("2")), "");
}

TEST_F(UrlContent, NotFoundPageGivesNothingEvenWithStatusOk)
{
    Answer("1", 200, std::string("{}") + kNotFoundPage);
    EXPECT_EQ(GetUrlContent(Query("1")), "");
    // The stand-in's own page for a missing file.
    EXPECT_EQ(GetUrlContent(m_service.Address() + "/missing.zip"), "");
}

TEST_F(UrlContent, TextEndsAtItsFirstZeroByte)
{
    // The length 7 counts two braces, the zero byte and "tail"; without it the literal would
    // already end at the zero.
    Answer("1", 200, std::string("{}\0tail", 7));
    EXPECT_EQ(GetUrlContent(Query("1")), "{}");
}

TEST_F(UrlContent, OtherProtocolsAndAbsentServersGiveNothing)
{
    WriteText(m_folder / "local.txt", "secret");
    // The file exists, so the empty result comes from refusing the protocol.
    EXPECT_EQ(GetUrlContent("file://" + (m_folder / "local.txt")), "");
    EXPECT_EQ(GetUrlContent("http://127.0.0.1:" + std::to_string(FreePort()) + "/a/1/next_update/"), "");
}

} // namespace
