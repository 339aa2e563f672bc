// The promo code popup and the quests panel through the real command server plug-in against
// the command server stand-in on 127.0.0.1: what the stand-in's store keeps is what a second
// game reads back.
#include "game/map/tests/QuestUiTestSupport.h"

#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/app/GameAccessors.h"
#include "game/map/PromocodePopup.h"
#include "game/map/QuestsPanel.h"
#include "game/profile/Profile.h"
#include "game/profile/Protocol.h"
#include "game/profile/tests/SectionTestHost.h"
#include "gemkplatform/testing/TestEntry.h"
#include "integration/ServerOrvane.h"
#include "services/common/testing/StandIn.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace game {
namespace {

using zj::res::MakeKey;

// Quest 1 has one task, and its dialog 7 is looked up in the quest_dialogs dictionary that SetUp()
// copies from the fixture.
constexpr const char* kQuestOne = R"([{"id": 1, "quest_type": 3, "tasks": [2], "task_values": [[0, 5]],
    "dialog": 7}])";
// The quest_id matches the id above and completed is false, so the profile starts with this quest
// still to be done.
constexpr const char* kQuestOneState = R"([{"quest_id": 1, "created": 1000, "completed_tasks": [[0, 0]],
    "showed_starting_tasks": [1], "showed_finished_tasks": [0], "completed": false}])";

class QuestsPromoEndToEndTest : public test::CQuestUiTest {
protected:
    // The stand-in's data and store in a scratch folder of the test's own; the stand-in
    // runs before the game starts.
    void SetUp() override
    {
        const char* base = std::getenv("ZJ_TEST_BINARY_DIR");
        // ZJ_TEST_BINARY_DIR is the base when it is set, otherwise the system's temporary folder
        // is used.
        const std::filesystem::path folder = std::filesystem::path(base ? base :
            std::filesystem::temp_directory_path().string()) / "test-tmp" / "map-e2e";
        std::filesystem::create_directories(folder);
        // mkdtemp() overwrites the six X characters in place, so the name needs a writable buffer.
        // m_scratch is assigned only after success; if that fails it stays empty and TearDown()
        // removes nothing.
        std::string name = (folder / "run-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        m_scratch = name;
        std::filesystem::create_directories(Data());
        for (const char* file : {"servers.json", "answers.json"})
            std::filesystem::copy_file(std::filesystem::path(ZJ_COMMAND_SERVER_DATA) / file, Data() / file);
        Value dictionaries = Value::FromJson(test::kDictionaries);
        dictionaries["quests"] = Value::FromJson(kQuestOne);
        // The local variable hides the fixture's member of the same name, so this-> is needed to
        // reach the member.
        dictionaries["quest_dialogs"] = this->dictionaries["quest_dialogs"];
        Value answer(Value::ValueTypeObject);
        answer["server"] = "local";
        answer["time_update"] = "1";
        answer["dicts"] = dictionaries;
        Write("dicts.json", answer.ToString());
        Write("promocodes.json", R"({"spring10": {"amount": 30}})");
        // real_game is the balance the tests read as diamonds: 50 here, and 80 once spring10 has
        // added its 30.
        Value profile = Value::FromJson(R"({"cash": {"life": 3, "max_life": 5, "real_game": 50}})");
        profile["quests"] = Value::FromJson(kQuestOneState);
        Write("profile.json", profile.ToString());
        m_standIn = std::make_unique<services::testing::CHttpStandIn>("command_server");
        ASSERT_TRUE(m_standIn->Start(ZJ_COMMAND_SERVER, {"--data", Data().string(), "--store",
            (m_scratch / "store.json").string(), "--log", LogPath(), "--time", "1000000"}, "", ""));
        m_orvane = std::make_unique<api::extended::CServerOrvane>(m_standIn->Address());
        CQuestUiTest::SetUp();
    }
    void TearDown() override
    {
        CQuestUiTest::TearDown();
        m_orvane.reset();
        m_standIn.reset();
        if (!m_scratch.empty())
            std::filesystem::remove_all(m_scratch);
    }
    std::unique_ptr<test::CTestGameApplication> MakeApplication() override
    {
        std::unique_ptr<test::CTestGameApplication> host = CQuestUiTest::MakeApplication();
        // The host only borrows the client; m_orvane keeps ownership and has to outlive the
        // application.
        host->server = m_orvane.get();
        return host;
    }

    // Frames until done holds; false after ten seconds of waiting on the stand-in.
    bool Frames(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before the deadline, so one that already holds returns true
        // without running a frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            RunFrame();
            std::this_thread::yield();
        }
        return true;
    }
    void LogInToStandIn()
    {
        // Login waits until the client is ready, and the profile counts as loaded only when its
        // protocol is. A failed ASSERT here leaves this helper but not the calling test.
        ASSERT_TRUE(Frames([this] { return m_orvane->IsReady(); }));
        ASSERT_TRUE(Profile().SocialLogin("vk/17", "17", "token"));
        ASSERT_TRUE(Frames([this] { return Profile().IsProtocolLoaded(); }));
        RunFrame();
        RunFrame();
    }
    // The game ends (saving its profile) and a new one starts on the same store and
    // settings, logged in again.
    void SecondGame()
    {
        root->CloseModal();
        app->SetRootWindow(nullptr);
        root.reset();
        // The application must be gone before m_orvane is assigned, because the assignment
        // destroys the client its server pointer refers to.
        app.reset();
        m_orvane = std::make_unique<api::extended::CServerOrvane>(m_standIn->Address());
        Start(1024, 768);
        for (const char* layouts : {"dialog_kit", "popup_kit"})
            ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(MakeKey(layouts)), zj::core::kResultOk);
        LogInToStandIn();
    }
    size_t Logged(const std::string& route) const
    {
        size_t count = 0;
        // The tabs on both sides make the whole field match, so "cmd:3" does not count a line for
        // "cmd:30".
        for (const std::string& line : services::testing::ReadLines(LogPath()))
            count += line.find("\t" + route + "\t") != std::string::npos ? 1 : 0;
        return count;
    }
    bool Shown(zj::gui::CBaseWidget& window, const char* name)
    {
        const auto child = window.FindChild(MakeKey(name), true);
        // A missing child counts as not shown. Only the child's own flag is read, so a hidden
        // parent goes unnoticed.
        return child && !(child->GetFlags() & zj::gui::CBaseWidget::kHidden);
    }
    // The popup over the root with the code typed and sent; true once it shows a result.
    bool SendCode(const std::string& code)
    {
        CPromocodePopup* popup = ShowOnRoot(new CPromocodePopup());
        RunFrame();
        Type(code);
        Press(*popup, "ok");
        // Either label ends the wait, so true means that an answer came, not that the code was
        // accepted; the caller checks which label is shown.
        return Frames([&] { return Shown(*popup, "valid") || Shown(*popup, "invalid"); });
    }

    std::filesystem::path Data() const { return m_scratch / "data"; }
    std::string LogPath() const { return (m_scratch / "requests.log").string(); }
    void Write(const char* file, const std::string& text) const
    {
        std::ofstream(Data() / file, std::ios::binary) << text;
    }

    gemk::testing::CScopedTestEntry entry;

private:
    std::filesystem::path m_scratch;
    std::unique_ptr<services::testing::CHttpStandIn> m_standIn;
    // SecondGame() replaces this client while m_standIn keeps running, which carries the saved
    // state from one game to the next.
    std::unique_ptr<api::extended::CServerOrvane> m_orvane;
};

TEST_F(QuestsPromoEndToEndTest, ACodeIsRedeemedOnceForThePlayer)
{
    LogInToStandIn();
    EXPECT_EQ(GetUserProfileInfo()->diamonds, 50);
    ASSERT_TRUE(SendCode("spring10"));
    EXPECT_TRUE(Shown(*RootModal(), "valid"));
    EXPECT_EQ(GetUserProfileInfo()->diamonds, 80);
    SecondGame();
    // The second game sends the same code: it is refused, and the balance stays at 80 instead of
    // rising to 110.
    ASSERT_TRUE(SendCode("spring10"));
    EXPECT_TRUE(Shown(*RootModal(), "invalid"));
    EXPECT_EQ(GetUserProfileInfo()->diamonds, 80);
}

TEST_F(QuestsPromoEndToEndTest, TheRatedQuestStaysDoneInTheStore)
{
    LogInToStandIn();
    CQuestsPanel* panel = ShowOnRoot(new CQuestsPanel());
    auto* item = dynamic_cast<CQuestPanelItem*>(panel->FindChild(MakeKey("quest_skroll_item1"), true).get());
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->FindChild(MakeKey("quest_action"), true)->GetFlags() & zj::gui::CBaseWidget::kHidden);
    Press(*item, "quest_action");
    RunFrame();
    EXPECT_EQ(Host().rateAppCalls, 1);
    // Earlier traffic may already have logged this route, so the test waits for the count to rise
    // above its value before the flush. Starting the second game sooner could overtake the request
    // that carries the quest's state.
    const size_t before = Logged("cmd:3");
    Profile().GetProtocol()->FlushDeferred();
    ASSERT_TRUE(Frames([&] { return Logged("cmd:3") > before; }));
    SecondGame();
    // The first game's window tree is gone, so panel and item are looked up afresh in the new one.
    panel = ShowOnRoot(new CQuestsPanel());
    item = dynamic_cast<CQuestPanelItem*>(panel->FindChild(MakeKey("quest_skroll_item1"), true).get());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->FindChild(MakeKey("quest_action"), true)->GetFlags() & zj::gui::CBaseWidget::kHidden);
}

} // namespace
} // namespace game
