/*
 * Builds the world that the level model tests run in. SetUp writes the configs and layouts, and
 * Load then starts the host, serves the dictionaries and logs the player in, so a test changes the
 * fixture's JSON strings before Load and calls Started or Owner after it. Queued and TakeLines
 * hand out only what came since their last call, and Load empties both at its end. TearDown takes
 * the windows and plug-in doubles out before the host goes.
 */
#include "LevelModelTestSupport.h"

#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/profile/Profile.h"
#include "game/profile/Protocol.h"
#include "platform/crt/Rand.h"

#include <algorithm>

namespace game::test {

// Each mission names the one before it as its parent, which makes a single chain from 1 to 9.
// Missions 5 to 9 have no star times, so tests of the rating use 1 to 4.
const char* const kModelMissions = R"([
    {"mission_id": 1, "parent_mission_id": 0, "area_id": 1, "time_1": 120, "time_2": 90, "time_3": 60},
    {"mission_id": 2, "parent_mission_id": 1, "area_id": 1, "time_1": 120, "time_2": 90, "time_3": 60},
    {"mission_id": 3, "parent_mission_id": 2, "area_id": 1, "time_1": 120, "time_2": 90, "time_3": 60},
    {"mission_id": 4, "parent_mission_id": 3, "area_id": 3, "start_money": 40, "start_grass": 5,
     "time_1": 120, "time_2": 90, "time_3": 60, "multiplier": 150,
     "goals": [{"type": 7, "val": 5}, {"type": 28, "val": 2}],
     "houses": [{"type": 4, "position": 2, "upgrade": 0}, {"type": 100, "position": 0, "upgrade": 1}],
     "plane_product_id": [3], "pets": [1, 3], "accelerators": [2, 4]},
    {"mission_id": 5, "parent_mission_id": 4, "area_id": 12},
    {"mission_id": 6, "parent_mission_id": 5, "booster_discount_chance": 0, "booster_discount_value": 25,
     "accelerators": [2]},
    {"mission_id": 7, "parent_mission_id": 6, "booster_discount_chance": 10000, "booster_discount_value": 25,
     "accelerators": [2]},
    {"mission_id": 8, "parent_mission_id": 7, "booster_discount_chance": 10000, "booster_discount_value": 25,
     "accelerators": [2], "animals": [6]},
    {"mission_id": 9, "parent_mission_id": 8, "booster_discount_chance": 10000, "booster_discount_value": 25,
     "accelerators": [4], "animals": [5]}])";

// Mission 9 lies outside both ranges on purpose, for the case of a mission that no range covers.
const char* const kModelRanges = R"([{"id": 1, "begin": 1, "end": 5, "requirements": 5, "unlock": 20},
    {"id": 2, "begin": 6, "end": 8, "requirements": 10, "unlock": 30}])";

const char* const kModelShops = R"({
    "transports": [{"id": 1, "level": 1, "allow_level": 0, "speed": 4}, {"id": 1, "level": 2, "allow_level": 5, "speed": 5},
                   {"id": 2, "level": 1, "allow_level": 4, "speed": 3}],
    "pets": [{"id": 2, "level": 1, "allow_level": 3}],
    "animals": [{"id": 1, "price": 9}, {"id": 2, "price": 8}],
    "accelerators": [{"id": 2, "price": 5}, {"id": 4, "price": 6}]})";

std::string Text(const zj::core::CKeyString& key)
{
    return std::string(zj::res::KeyText(key));
}

// The name must match the level_screen layout that SetUp adds.
CMusicWindow::CMusicWindow() : ui::CWindow(zj::res::MakeKey("level_screen")) {}

void CLevelModelTest::SetUp()
{
    CFarmTest::SetUp();
    WriteProjectFile("sound.config",
        R"({"config": {"house_landing": "snd_house_land", "pause_button_sound": "snd_pause"}})");
    WriteProjectFile("goals.config", R"({"list": [{"id": 1, "text": 1201, "icon": "goal_money"},
        {"id": 2, "text": 1202}, {"id": 6, "text": 1206}, {"id": 7, "text": 1207, "icon": "goal_eggs"},
        {"id": 28, "text": 1228}, {"id": 32, "text": 1232}, {"id": 35, "text": 1235}, {"id": 37, "text": 1237}]})");
    // Only registered here; Load loads the asset under the same name, which has to happen before a
    // model opens one of these windows.
    AddGuiAsset("model_windows",
        "<GUI><window id='game_briefing_base' width='100' height='80'/>"
        "<window id='buy_time_dialog' width='100' height='80'/>"
        "<window id='level_screen' width='200' height='150'/>"
        "<window id='activity_window' width='50' height='50'/>"
        "<widget id='aim_simple' width='80' height='30'><image id='image' width='20' height='10'/></widget></GUI>");
}

void CLevelModelTest::TearDown()
{
    // The modal window goes first, while its owner and the host still exist, and then the
    // fixture's reference to the owner is dropped.
    if (m_owner)
        m_owner->CloseModal();
    m_owner = zj::misc::CRefPtr<CMusicWindow>();
    // The host may be absent when a test never got as far as starting it. The plug-in pointers
    // lead to objects owned by the fixture or the test, so they are cleared before the base class
    // takes the host down.
    if (app) {
        app->statistics = nullptr;
        app->promo = nullptr;
        app->progress = nullptr;
        app->social = nullptr;
    }
    // Returns the random generator to a fixed seed, so that the draws of one test do not shift
    // those of the next.
    platform::crt::srand(1);
    CFarmTest::TearDown();
}

void CLevelModelTest::Load(const std::string& answerJson)
{
    AddStrings({{1067, titleText}});
    Start();
    ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(zj::res::MakeKey("model_windows")), zj::core::kResultOk);
    app->statistics = &statistics;
    app->promo = &promo;
    server.SetReady(true);
    server.SetServerTime(2000);
    // The three strings are pasted in as raw text, so each must be a complete JSON value.
    server.SetDictionaries(Value::FromJson(R"({"missions": )" + missions + R"(, "shops": )" + shops
                                           + R"(, "levels_blocker_info": )" + ranges + "}"));
    Value answer = Value::FromJson(R"({"cash": {"life": 3, "max_life": 5, "real_game": 10}})");
    const Value members = Value::FromJson(answerJson);
    // Members replace whole sections: an answerJson with its own "cash" would lose the lives set
    // above, not add to them.
    for (const auto& [key, value] : members.AsMap())
        answer[key] = value;
    LogInWith(answer);
    // Discards the commands and debug lines of the login, so a test sees only its own.
    Queued();
    TakeLines();
}

void CLevelModelTest::ProfileFrame()
{
    // The server goes first, so that an answer due now reaches the profile within the same frame.
    server.Update();
    app->GetProfile()->Update();
}

std::vector<std::string> CLevelModelTest::Queued()
{
    return TakeQueuedCommands(server, *app->GetProfile()->GetProtocol());
}

std::vector<std::string> CLevelModelTest::TakeLines()
{
    const std::vector<std::string>& lines = app->debugLines;
    // The bound matters if the list has become shorter than the count already read: with 10 read
    // and 4 present, the copy starts at the end and is empty, and the count goes on from 4.
    std::vector<std::string> taken(lines.begin() + static_cast<std::ptrdiff_t>(std::min(m_linesRead, lines.size())),
        lines.end());
    m_linesRead = lines.size();
    return taken;
}

std::shared_ptr<CMissionLevelModel> CLevelModelTest::Started(int32_t missionId)
{
    // Shared ownership is required here, because the model passes itself on to the windows it
    // opens.
    auto model = std::make_shared<CMissionLevelModel>(missionId);
    model->Start();
    return model;
}

CMusicWindow& CLevelModelTest::Owner()
{
    // Created on first use and kept, so repeated calls in a test return the same window. Load must
    // have run, as the layout and the root are needed.
    if (!m_owner) {
        m_owner = zj::misc::CRefPtr<CMusicWindow>(new CMusicWindow());
        root->ShowModal(zj::gui::CWindowPtr(m_owner.get()));
    }
    return *m_owner;
}

} // namespace game::test
