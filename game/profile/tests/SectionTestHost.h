#pragma once

// The profile's sections on the game test host, with the recording server holding a
// dictionaries fixture, doubles of the social and statistics plug-ins, and a log of every
// application event. Frames are driven one by one.
#include "ProfileTestHost.h"
#include "game/app/ConfigManager.h"
#include "game/app/api/Social.h"
#include "game/app/api/Statistics.h"
#include "game/app/api/testing/ScriptedSocial.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/ClientMessages.h"
#include "game/profile/ClientShop.h"
#include "game/profile/ClientSocial.h"
#include "game/profile/Profile.h"
#include "game/profile/Protocol.h"
#include "platform/crt/Rand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <stdlib.h>
#include <string>
#include <vector>

namespace game::test {

// Blockers are on by default and off for the network "nokeys".
inline const char kMiscConfig[] = R"({"config": {"map_blocker_settings": {
    "default": {"enabled": true}, "nokeys": {"enabled": false}, "keys": {"enabled": true}}}})";

inline const char kDictionaries[] = R"({
  "constants": [
    {"key": "life_time", "value": 600}, {"key": "max_upgrade_life", "value": 8},
    {"key": "drop_crystal_amount", "value": 3}, {"key": "drop_crystal_probability", "value": 2500},
    {"key": "with_cheats", "value": 1}, {"key": "show_promo_codes", "value": 0},
    {"key": "max_grass_tutorial_level", "value": 5}, {"key": "show_offers", "value": 2},
    {"key": "unknown_key", "value": 99},
    {"key": "production_x2_probability", "value": 1500}, {"key": "drop_crystal_fade_time", "value": 2.9},
    {"key": "blocker_key_cost", "value": 4}, {"key": "suggest_house_upgrade_threshold", "value": 3},
    {"key": "bear_attack_timeout", "value": 1.5}],
  "daily_bonuses": [
    {"day": 1, "type": 1, "data": 0, "count": 5}, {"day": 2, "type": 2, "data": 0, "count": 2},
    {"day": 3, "type": 3, "data": 2, "count": 1}, {"day": 4, "type": 4, "data": 1, "count": 2}],
  "missions": [
    {"mission_id": 1, "parent_mission_id": 0, "houses": [{"type": 3, "upgrade": 1, "position": 2}],
     "accelerators": [2], "animals": [6]},
    {"mission_id": 2, "parent_mission_id": 1, "houses": [{"type": 3}, {"type": 5}], "plane_product_id": [7],
     "accelerators": [2, 4], "animals": [5]},
    {"mission_id": 3, "parent_mission_id": 2, "houses": [{"type": 104}, {"type": -1}],
     "accelerators": [7, -2], "animals": [1], "plane_product_id": [8]},
    {"mission_id": 4, "parent_mission_id": 3},
    {"mission_id": 56, "parent_mission_id": 4},
    {"mission_id": 57, "parent_mission_id": 56}],
  "levels_blocker_info": [
    {"id": 1, "begin": 1, "end": 3, "requirements": 5, "unlock": 20},
    {"id": 2, "begin": 4, "end": 57, "requirements": 10, "unlock": 30},
    {"id": 1, "begin": 100, "end": 200, "requirements": 1, "unlock": 1}]
})";

// The answer to command 2.
inline const char kProfileAnswer[] = R"({
  "cash": {"stars": 12, "life": 3, "max_life": 5, "time_last_life_create": 1000, "real_game": 10,
           "real_money": 50, "discount": 20, "discount_time": 5000},
  "daily_bonus": {"last_day": 3, "accepted": 0},
  "levels": {"ids": [1, 2, 999], "stars": [3, 2, 1], "bestTime": [40, 50, 60]},
  "blockers": [[{"user_id": 77, "locked": false}], [], [], []],
  "levels_blocker_info": [{"id": 1, "current": 5, "unlocked": true}, {"id": 9, "current": 1}]
})";

// Records the map unlocks as "map <map> <block> <real> <promo>", and the shop's purchases,
// the tournament's payments, and the level's stage results and booster and pet uses as
// "<call> <arguments>".
class CTestStatistics : public api::IStatistics {
public:
    void OnInAppPurchase(int32_t, float) override {}
    void OnBuyLivePack(int32_t, int32_t, int32_t) override {}
    void OnExpandLiveSlots(int32_t, int32_t, int32_t) override {}
    void OnBuyPlants(int32_t plant, int32_t level, int32_t real, int32_t promo) override
    {
        Record("plants", {plant, level, real, promo});
    }
    void OnMapUnlock(int32_t map, int32_t block, int32_t real, int32_t promo) override
    {
        calls.push_back("map " + std::to_string(map) + " " + std::to_string(block) + " " + std::to_string(real) + " "
                        + std::to_string(promo));
    }
    void OnStageTime(int32_t level, int32_t stars, int32_t real, int32_t promo) override
    {
        Record("stage_time", {level, stars, real, promo});
    }
    void OnBuyBoosterPack(int32_t kind, int32_t pack, int32_t real, int32_t promo, bool discount) override
    {
        Record("pack", {kind, pack, real, promo, discount ? 1 : 0});
    }
    void OnBuyBoosterPackAlt(int32_t kind, int32_t pack, int32_t real, int32_t promo, bool discount) override
    {
        Record("pack_alt", {kind, pack, real, promo, discount ? 1 : 0});
    }
    void OnEventGame(int32_t real, int32_t promo) override { Record("game", {real, promo}); }
    void OnEventRespin(int32_t real, int32_t promo) override { Record("respin", {real, promo}); }
    void OnEventUpgrade(const std::string& id, int32_t level, int32_t real, int32_t promo) override
    {
        Record("upgrade " + id, {level, real, promo});
    }
    void OnEventTimeStep(int32_t step, int32_t real, int32_t promo) override { Record("time_step", {step, real, promo}); }
    void OnEventBooster(int32_t kind, int32_t real, int32_t promo) override
    {
        Record("event_booster", {kind, real, promo});
    }
    void OnEventBoosterAlt(int32_t kind, int32_t real, int32_t promo) override
    {
        Record("event_booster_alt", {kind, real, promo});
    }
    void OnTutorialStep(int32_t, int32_t, const std::string&) override {}
    void OnStage(int32_t level, int32_t stars) override { Record("stage", {level, stars}); }
    void OnBoosterPackUse(int32_t level, int32_t kind, bool tournament) override
    {
        Record("booster_pack_use", {level, kind, tournament ? 1 : 0});
    }
    void OnBoosterUse(int32_t level, int32_t kind, bool tournament) override
    {
        Record("booster_use", {level, kind, tournament ? 1 : 0});
    }
    void ReservedEvent1(int32_t count) override { calls.push_back("reserved1 " + std::to_string(count)); }
    void ReservedEvent2(int32_t) override {}
    void OnVideoOfferTournamentTime() override {}
    void OnVideoOfferStageTime() override { calls.push_back("video_stage_time"); }
    void OnVideoOfferHeart() override {}
    void OnVideoOfferBearBlocker() override {}
    void OnVideoOfferAreaBlocker() override {}

    std::vector<std::string> calls;

private:
    void Record(std::string call, std::initializer_list<int32_t> arguments)
    {
        for (int32_t argument : arguments)
            call += " " + std::to_string(argument);
        calls.push_back(std::move(call));
    }
};

// Every application event, as JSON text, in the order sent.
class CEventLog : public api::IEvent {
public:
    explicit CEventLog(CGameApplication& application) : m_application(application)
    {
        m_application.AddEventReceiver(this);
    }
    ~CEventLog() override { m_application.RemoveEventReceiver(this); }
    CEventLog(const CEventLog&) = delete;
    CEventLog& operator=(const CEventLog&) = delete;
    void Update() override {}
    void ReceiveEvent(const Value& event) override { events.push_back(event.ToString()); }

    // The events of that id.
    std::vector<std::string> Named(const std::string& id) const
    {
        std::vector<std::string> found;
        for (const std::string& event : events) {
            if (Value::FromJson(event)["id"].AsString() == id)
                found.push_back(event);
        }
        return found;
    }

    std::vector<std::string> events;

private:
    CGameApplication& m_application;
};

// Runs read with the project file in a private working folder, which is left and removed
// again.
template <typename Read>
void ReadInProjectFolder(const std::string& fileName, const std::string& text, Read read)
{
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    std::string name = (fs::temp_directory_path() / "project-config-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    fs::create_directories(fs::path(name) / "project");
    std::ofstream(fs::path(name) / "project" / fileName, std::ios::binary) << text;
    fs::current_path(name);
    read();
    fs::current_path(previous);
    fs::remove_all(name);
}

// A project configuration file is read once per run: it is put in a private working
// folder for the first read.
inline void PrimeProjectConfig(const std::string& fileName, const std::string& text)
{
    if (GetProjectConfig(fileName).GetType() == Value::ValueTypeObject)
        return;
    ReadInProjectFolder(fileName, text, [&fileName] { GetProjectConfig(fileName); });
}

// The configuration store made anew with that one file of its own; CConfigManager::Release
// forgets it again.
inline void PrimeConfigManager(const std::string& fileName, const std::string& text)
{
    CConfigManager::Release();
    ReadInProjectFolder(fileName, text, [] { CConfigManager::GetInstance(); });
}

inline void PrimeMiscConfig()
{
    PrimeProjectConfig("misc.config", kMiscConfig);
}

class SectionTest : public ProfileHostTest {
protected:
    static constexpr int kUserId = 8;
    static constexpr int64_t kNow = 2000;

    void SetUp() override
    {
        ProfileHostTest::SetUp();
        PrimeMiscConfig();
        platform::crt::srand(7);
        // A user with a nickname.
        social.userInfo = Value::FromJson(R"({"nickname": "Ann"})");
        app->social = &social;
        app->statistics = &statistics;
        server.SetReady(true);
        server.SetServerTime(kNow);
        server.SetDictionaries(Value::FromJson(kDictionaries));
        log = std::make_unique<CEventLog>(*app);
    }
    void TearDown() override
    {
        log.reset();
        platform::crt::srand(1);
        ProfileHostTest::TearDown();
    }

    CProfile& Profile() { return *app->GetProfile(); }
    profile::CClientInfo& Info() { return *Profile().GetInfoClient(); }
    profile::CClientLevels& Levels() { return *Profile().GetLevelsClient(); }
    profile::CClientShop& Shop() { return *Profile().GetShopClient(); }
    profile::CClientSocial& SocialSection() { return *Profile().GetSocialClient(); }
    profile::CClientMessages& Messages() { return *Profile().GetMessagesClient(); }
    const profile::CClientInfo::UserProfileInfo& Block() { return Info().GetUserProfileInfo(); }

    // The server's answers due now, then one profile frame.
    void Frame()
    {
        server.Update();
        Profile().Update();
    }
    // Logs in, answers the login and the profile request with answer, and lets a frame
    // pass, so that the sections hold the answer and nothing is in flight (the info
    // section's lives timer has run once).
    void LoadProfile(const std::string& answer = kProfileAnswer)
    {
        Frame();
        ASSERT_TRUE(Profile().SocialLogin("fb/1", "v", "t"));
        ASSERT_TRUE(server.Answer(server.GetSentCount() - 1, Value::FromJson("{\"user_id\":8}")));
        Frame();
        const size_t profileRequest = server.GetSentCount() - 1;
        ASSERT_EQ(server.GetSent(profileRequest).data["cmd"].AsInt(), 2);
        ASSERT_TRUE(server.Answer(profileRequest, Value::FromJson(answer)));
        ASSERT_TRUE(server.Answer(profileRequest - 1, Value::FromJson("{}")));
        Frame();
    }
    // The fixture's profile answer with the cash members changed.
    static std::string AnswerWithCash(const std::string& cashJson)
    {
        Value answer = Value::FromJson(kProfileAnswer);
        const Value cash = Value::FromJson(cashJson);
        for (const auto& [key, value] : cash.AsMap())
            answer["cash"][key] = value;
        return answer.ToString();
    }
    // The fixture's dictionaries with one constant changed.
    static Value DictionariesWith(const std::string& key, const Value& value)
    {
        Value dictionaries = Value::FromJson(kDictionaries);
        Value& constants = dictionaries["constants"];
        for (int index = 0; index < constants.Size(); ++index) {
            if (constants[index]["key"].AsString() == key)
                constants[index]["value"] = value;
        }
        return dictionaries;
    }
    // The fixture's dictionaries, or profile answer, with the members of json added or
    // replaced.
    static Value DictionariesPlus(const std::string& json) { return Plus(kDictionaries, json); }
    static std::string AnswerPlus(const std::string& json) { return Plus(kProfileAnswer, json).ToString(); }
    static Value Plus(const std::string& base, const std::string& json)
    {
        Value result = Value::FromJson(base);
        const Value added = Value::FromJson(json);
        for (const auto& [key, value] : added.AsMap())
            result[key] = value;
        return result;
    }
    // The deferred commands queued since the last flush, as the next batch carries them.
    std::vector<std::string> Queued() { return TakeQueuedCommands(server, *Profile().GetProtocol()); }

    CScriptedSocial social;
    CTestStatistics statistics;
    std::unique_ptr<CEventLog> log;
};

} // namespace game::test
