#include "GameTestSupport.h"

#include "engine/core/tests/SteppedTime.h"
#include "game/app/GameHooks.h"
#include "game/app/NewsManager.h"
#include "game/app/QuestsManager.h"
#include "game/app/SceneManager.h"
#include "game/app/api/Translate.h"
#include "game/app/api/testing/RecordingServer.h"
#include "game/app/testing/TestGameApplication.h"
#include "game/profile/Profile.h"
#include "platform/window/ScriptedWindowBackend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using Strings = std::vector<std::string>;

// The recording server, noting each of its updates.
class CNotingServer : public test::CRecordingServer {
public:
    explicit CNotingServer(Strings& record) : m_record(record) {}
    void Update() override
    {
        m_record.push_back("server update");
        CRecordingServer::Update();
    }

private:
    Strings& m_record;
};

// The last plug-in present in the frame's plug-in order.
class CNotingTranslate : public api::ITranslate {
public:
    explicit CNotingTranslate(Strings& record) : m_record(record) {}
    void Update() override { m_record.push_back("translate update"); }
    bool IsLoading() const override { return false; }
    bool HasText(int32_t) const override { return false; }
    const std::u16string& GetText(int32_t) const override { return m_empty; }
    bool RequestTranslations() override { return false; }

private:
    Strings& m_record;
    std::u16string m_empty;
};

// Quest 1 is open; quest 2 is completed and shown once the profile answer brings the states.
const char kDictionaries[] = R"({"quests": [
  {"id": 1, "quest_type": 2, "tasks": [2], "task_values": [[0, 3]]}, {"id": 2}]})";
const char kProfileAnswer[] = R"({"quests": [
  {"quest_id": 1, "created": 100, "completed_tasks": [[0, 1]], "showed_starting_tasks": [1]},
  {"quest_id": 2, "created": 100, "completed": true}]})";

// The initialised game test host with the real profile over the recording server, driven
// frame by frame through the application's own update.
class QuestsNewsEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::window::SetWindowBackend(&backend);
        GetGameHooks() = CGameHooks();
        g_splash_shown_flag = false;
        server.SetReady(true);
        server.SetServerTime(150);
        server.SetDictionaries(Value::FromJson(kDictionaries));
        app = std::make_unique<test::CTestGameApplication>();
        const std::string settings = (test::ProgramFolder() / "quests-news-settings").string();
        app->settingsPath = std::u16string(settings.begin(), settings.end());
        app->server = &server;
        app->translate = &translate;
        ASSERT_TRUE(app->Init());
        // No scene is pending, so the scene manager stays out of the record.
        app->GetSceneManager()->SwitchToScene(0, Value());
    }
    void TearDown() override
    {
        app.reset();
        GetGameHooks() = CGameHooks();
        g_splash_shown_flag = false;
        platform::window::SetWindowBackend(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(test::ProgramFolder() / "quests-news-settings", ignored);
    }

    Strings Frame()
    {
        record.clear();
        time.Step(16);
        app->Update();
        return record;
    }
    std::string ActiveQuests()
    {
        Value active;
        app->GetQuestsManager()->GetActiveQuests(active);
        return active.ToString();
    }
    // Answers every request not yet answered: the profile request with answer, the others
    // with an empty object.
    void AnswerAll(const std::string& answer)
    {
        for (size_t index = m_answered; index < server.GetSentCount(); ++index) {
            const bool profileRequest = server.GetSent(index).data["cmd"].AsInt() == 2;
            server.Answer(index, Value::FromJson(profileRequest ? answer : "{}"));
        }
        m_answered = server.GetSentCount();
    }

    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    Strings record;
    CNotingServer server{record};
    CNotingTranslate translate{record};
    std::unique_ptr<test::CTestGameApplication> app;
    // The requests before this index are answered.
    size_t m_answered = 0;
};

TEST_F(QuestsNewsEndToEndTest, TheManagersRunAfterThePluginsAndTheProfileAnswerReachesTheQuests)
{
    auto questsUpdated = std::make_shared<IClientDataManager::UpdateListener>(
        [this] { record.push_back("quests " + ActiveQuests()); });
    app->GetQuestsManager()->AddUpdateListener(questsUpdated);
    // The news section's functions, registered as it would: one running item not yet seen.
    bool newsDelivered = false;
    auto hasNews = std::make_shared<IClientDataManager::HasNewDataQuery>([&] { return !newsDelivered; });
    auto newsTaken = std::make_shared<IClientDataManager::AcknowledgeCall>([&] { newsDelivered = true; });
    auto items = std::make_shared<IClientDataManager::DataGetter>(
        [] { return Value::FromJson(R"([{"id": 4, "start_time": 100, "duration": 100}])"); });
    auto states = std::make_shared<IClientDataManager::DataGetter>(
        [] { return Value::FromJson(R"([{"id": 4, "showed": false}])"); });
    auto newsPending = std::make_shared<IClientDataManager::PendingListener>(
        [this](const Value&) { record.push_back("news pending"); });
    CNewsManager& news = *app->GetNewsManager();
    news.SetHasNewDataQuery(hasNews);
    news.SetAcknowledgeCall(newsTaken);
    news.SetFirstDataGetter(items);
    news.SetSecondDataGetter(states);
    news.AddPendingListener(newsPending);

    // The first frame: the templates of the dictionaries, no states yet.
    EXPECT_EQ(Frame(), (Strings{"server update", "translate update", R"(quests [{"id":1},{"id":2}])", "news pending"}));
    EXPECT_EQ(news.GetActiveNewsCount(), 1);
    EXPECT_EQ(Frame(), (Strings{"server update", "translate update", "news pending"}));

    ASSERT_EQ(server.GetSentCount(), 0u);
    ASSERT_TRUE(app->GetProfile()->SocialLogin("fb/1", "v", "t"));
    ASSERT_EQ(server.GetSentCount(), 1u);
    ASSERT_TRUE(server.Answer(0, Value::FromJson(R"({"user_id": 8})")));
    m_answered = 1;
    // The login answer arrives with this frame's server update; the profile asks for the
    // profile at its own update, in the next.
    Frame();
    ASSERT_TRUE(app->GetProfile()->HasUserId());
    Frame();
    ASSERT_GT(server.GetSentCount(), m_answered);
    AnswerAll(kProfileAnswer);
    // The answer arrives with the server's update; the quests manager, after it, takes the
    // states in the same frame.
    EXPECT_EQ(Frame(), (Strings{"server update", "translate update", R"(quests [{"id":1}])", "news pending"}));
    EXPECT_EQ(ActiveQuests(), R"([{"id":1}])");
}

} // namespace
} // namespace game
