/*
 * Drives the translation loader frame by frame against a recording server and checks what it
 * stores, reports and logs. The fixture makes the server ready, lets one update send the request,
 * queues a JSON answer and runs a server update to deliver it to the loader's callback. Results
 * are then read from the loader's texts, from the events that reached a receiver and an event log,
 * and from the application's debug lines.
 */
#include "integration/Translate.h"
#include "integration/TranslateOrvane.h"
#include "integration/tests/EventLog.h"

#include "engine/core/TextConversion.h"
#include "engine/core/tests/SteppedTime.h"
#include "game/app/Value.h"
#include "game/app/api/testing/RecordingServer.h"
#include "game/app/testing/TestGameApplication.h"
#include "gemkplatform/tests/support/TempTree.h"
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
        // The callback keeps a bare pointer to this object, so the answer has to be delivered
        // while the object is alive.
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
        // The application is made after the window backend is set and gets a plain pointer to the
        // fixture's server; TearDown undoes this in reverse, dropping the listeners before the
        // application and the backend last.
        app = std::make_unique<game::test::CTestGameApplication>();
        app->settingsPath = zj::core::Utf8ToWide(m_tree / "settings"); // its profile file
        app->server = &server;
        receiver = std::make_unique<game::test::CRecordingReceiver>("r", record);
        events = std::make_unique<integration::test::CEventLog>();
    }

    void TearDown() override
    {
        events.reset();
        receiver.reset();
        app.reset();
        platform::window::SetWindowBackend(nullptr);
    }

    // Ready, one frame to ask, the answer, one frame to hand it over.
    void Answer(const std::string& json)
    {
        server.SetReady(true);
        translate.Update();
        // Works only as the first request of a test, as it expects a count of 1 and answers index
        // 0. A failed ASSERT leaves just this helper, and the test body goes on.
        ASSERT_EQ(server.GetSentCount(), 1u);
        ASSERT_TRUE(server.Answer(0, Value::FromJson(json)));
        server.Update();
    }

    // A second request, as a later run would make, and its answer.
    void AnswerAgain(const std::string& json)
    {
        // The count before the request is the index of the new one: with one already sent, the
        // second is answered at index 1.
        const size_t sent = server.GetSentCount();
        ASSERT_TRUE(translate.RequestTranslations());
        ASSERT_EQ(server.GetSentCount(), sent + 1);
        ASSERT_TRUE(server.Answer(sent, Value::FromJson(json)));
        server.Update();
    }

    int Events(const std::string& id) const
    {
        // Only whole entries match, such as "r server_locale_update", where "r" is the name given
        // to the receiver.
        return static_cast<int>(std::count(record.begin(), record.end(), "r " + id));
    }

    gemk::testing::CTempTree m_tree;
    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    game::test::CRecordingServer server;
    std::unique_ptr<game::test::CTestGameApplication> app;
    // Declared before the receiver, which writes into it, so it is destroyed after it.
    std::vector<std::string> record;
    std::unique_ptr<game::test::CRecordingReceiver> receiver;
    std::unique_ptr<integration::test::CEventLog> events;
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
    // Id 1 comes twice, so "one" stays and "again" is dropped. The last text is four UTF-8 bytes
    // for U+1F331, which UTF-16 holds as the pair d83c df31.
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
    const std::vector<Value> updates = events->Of("server_locale_update");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0]["locale"].AsString(), "en");
    // The logged 4 matches the entries received, though only three different ids are stored.
    EXPECT_NE(std::find(app->debugLines.begin(), app->debugLines.end(), "Translate update: 4 "), app->debugLines.end());
}

struct UnusableCase {
    const char* name;
    const char* answer;
    bool keepsEarlier; // the earlier texts stay
};

class TranslateUnusableTest : public TranslateTest, public ::testing::WithParamInterface<UnusableCase> {};

// Mismatched lists clear the texts, an answer that is no object keeps them; neither is
// told, and both end the loading.
TEST_P(TranslateUnusableTest, EndsTheLoadingWithoutAnEvent)
{
    // First on an empty loader: id 1 must stay unknown even where the answer lists it.
    Answer(GetParam().answer);
    EXPECT_FALSE(translate.IsLoading());
    EXPECT_FALSE(translate.HasText(1));
    EXPECT_EQ(Events("server_locale_update"), 0);

    // Then with a good text in place, which shows whether the unusable answer clears it; the
    // single event counted at the end belongs to this good answer.
    AnswerAgain(R"({"ids": [9], "text": ["nine"], "locale": "en"})");
    ASSERT_EQ(translate.GetText(9), u"nine");
    AnswerAgain(GetParam().answer);
    EXPECT_EQ(translate.HasText(9), GetParam().keepsEarlier);
    EXPECT_EQ(translate.GetText(9), GetParam().keepsEarlier ? u"nine" : u"");
    EXPECT_EQ(Events("server_locale_update"), 1);
}

// In the second case the object has one member and the list one text, so equal sizes alone do not
// make an answer usable.
INSTANTIATE_TEST_SUITE_P(Answers, TranslateUnusableTest,
    ::testing::Values(UnusableCase{"ThreeIdsTwoTexts", R"({"ids": [1, 2, 3], "text": ["a", "b"], "locale": "en"})", false},
                      UnusableCase{"IdsNotAnArray", R"({"ids": {"a": 1}, "text": ["a"], "locale": "en"})", false},
                      UnusableCase{"NotAnObject", R"([1, 2])", true},
                      UnusableCase{"Text", R"("ids")", true}),
    [](const ::testing::TestParamInfo<UnusableCase>& info) { return info.param.name; });

TEST_F(TranslateTest, TheHostInstanceNeedsTheHostsServerKind)
{
    // With the recording server the request is refused, so even a ready server gets nothing and
    // the loading stays open.
    integration::CTranslate host;
    EXPECT_FALSE(host.RequestTranslations());
    server.SetReady(true);
    host.Update();
    EXPECT_EQ(server.GetSentCount(), 0u);
    EXPECT_TRUE(host.IsLoading());
}

} // namespace
