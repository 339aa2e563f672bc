#include "integration/Translate.h"
#include "integration/TranslateOrvane.h"

#include "engine/core/tests/SteppedTime.h"
#include "game/app/Value.h"
#include "game/app/api/testing/RecordingServer.h"
#include "game/app/testing/TestGameApplication.h"
#include "platform/window/ScriptedWindowBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::Value;

// The translations over the recording server: its request goes where the test sees it.
class CRecordedTranslate : public game::api::extended::CTranslateOrvane {
public:
    bool RequestTranslations() override
    {
        auto* server = game::CGameApplication::GetInstance()->GetServer();
        server->SendRequest("cmd", false, "lang=en", Value(),
                            [this](const std::shared_ptr<game::api::IServer::Status>& status) { OnTranslations(status); });
        return true;
    }
};

class TranslateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::window::SetWindowBackend(&backend);
        app = std::make_unique<game::test::CTestGameApplication>();
        app->server = &server;
        receiver = std::make_unique<game::test::CRecordingReceiver>("r", record);
    }

    void TearDown() override
    {
        receiver.reset();
        app.reset();
        platform::window::SetWindowBackend(nullptr);
    }

    // Ready, one frame to ask, the answer, one frame to hand it over.
    void Answer(const std::string& json)
    {
        server.SetReady(true);
        translate.Update();
        ASSERT_EQ(server.GetSentCount(), 1u);
        ASSERT_TRUE(server.Answer(0, Value::FromJson(json)));
        server.Update();
    }

    int Events(const std::string& id) const
    {
        return static_cast<int>(std::count(record.begin(), record.end(), "r " + id));
    }

    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    game::test::CRecordingServer server;
    std::unique_ptr<game::test::CTestGameApplication> app;
    std::vector<std::string> record;
    std::unique_ptr<game::test::CRecordingReceiver> receiver;
    CRecordedTranslate translate;
};

TEST_F(TranslateTest, AsksOnceInTheFrameTheServerIsReady)
{
    translate.Update();
    translate.Update();
    EXPECT_EQ(server.GetSentCount(), 0u);
    server.SetReady(true);
    translate.Update();
    translate.Update();
    ASSERT_EQ(server.GetSentCount(), 1u);
    EXPECT_EQ(server.GetSent(0).queryName, "lang=en");
    EXPECT_TRUE(translate.IsLoading());
}

TEST_F(TranslateTest, StoresTheTextsAsUtf16AndKeepsTheFirstOfEqualIds)
{
    Answer("{\"ids\": [1, 2, 1, 3], \"text\": [\"one\", \"\xd0\xb4\xd0\xb2\xd0\xb0\", \"again\", \"\xf0\x9f\x8c\xb1\"],"
           " \"locale\": \"en\"}");
    EXPECT_FALSE(translate.IsLoading());
    EXPECT_EQ(translate.GetText(1), u"one");
    EXPECT_EQ(translate.GetText(2), u"\u0434\u0432\u0430");
    EXPECT_EQ(translate.GetText(3), std::u16string({char16_t(0xd83c), char16_t(0xdf31)}));
    EXPECT_TRUE(translate.HasText(3));
    EXPECT_FALSE(translate.HasText(4));
    EXPECT_EQ(translate.GetText(4), u"");
    EXPECT_EQ(Events("server_locale_update"), 1);
    EXPECT_NE(std::find(app->debugLines.begin(), app->debugLines.end(), "Translate update: 4 "), app->debugLines.end());
}

struct UnusableCase {
    const char* name;
    const char* answer;
};

class TranslateUnusableTest : public TranslateTest, public ::testing::WithParamInterface<UnusableCase> {};

// Mismatched lists and answers that are no object end the loading without an event.
TEST_P(TranslateUnusableTest, EndsTheLoadingWithoutTexts)
{
    Answer(GetParam().answer);
    EXPECT_FALSE(translate.IsLoading());
    EXPECT_FALSE(translate.HasText(1));
    EXPECT_EQ(Events("server_locale_update"), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, TranslateUnusableTest,
    ::testing::Values(UnusableCase{"ThreeIdsTwoTexts", R"({"ids": [1, 2, 3], "text": ["a", "b"], "locale": "en"})"},
                      UnusableCase{"IdsNotAnArray", R"({"ids": {"a": 1}, "text": ["a"], "locale": "en"})"},
                      UnusableCase{"NotAnObject", R"([1, 2])"}),
    [](const ::testing::TestParamInfo<UnusableCase>& info) { return info.param.name; });

TEST_F(TranslateTest, TheHostInstanceNeedsTheHostsServerKind)
{
    integration::CTranslate host;
    EXPECT_FALSE(host.RequestTranslations());
    server.SetReady(true);
    host.Update();
    EXPECT_EQ(server.GetSentCount(), 0u);
    EXPECT_TRUE(host.IsLoading());
}

} // namespace
