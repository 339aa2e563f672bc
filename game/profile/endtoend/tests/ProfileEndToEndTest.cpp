// The profile, its sections and the real command server plug-in against the command
// server stand-in on 127.0.0.1, frame by frame through the test host.
#include "game/profile/endtoend/tests/StandInProfileTest.h"

#include "game/app/EventReceiver.h"
#include "game/level/LevelModel.h"
#include "game/profile/ClientLeaderboards.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace game {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr int64_t kStandInTime = 1000000;
const char kToken[] = "login-token-5e1f";

// The stand-in's new-player profile: the unit tests' answer, with the lives timer near
// the stand-in's clock so that no life comes back during the run.
std::string NewPlayerProfile()
{
    Value profile = Value::FromJson(test::kProfileAnswer);
    profile["cash"]["time_last_life_create"] = static_cast<int>(kStandInTime - 100);
    // The bonus of the day is diamonds.
    profile["daily_bonus"]["last_day"] = 1;
    return profile.ToString();
}

// One command the stand-in logged: its route, number, signature check and request.
struct SLogged {
    std::string route;
    int command = -1;
    std::string signature;
    Value request;
};

class ProfileEndToEndTest : public test::CStandInProfileTest {
protected:
    void SetUp() override
    {
        CStandInProfileTest::SetUp();
        Value dictionaries = Value::FromJson(test::kDictionaries);
        // The shop's rate, which the stand-in charges for stars.
        Value& constants = dictionaries["constants"];
        constants[constants.Size()] = Value::FromJson(R"({"key": "exchange_real_stars", "value": 10})");
        WriteDictionaries(dictionaries);
        std::ofstream(Data() / "profile.json", std::ios::binary) << NewPlayerProfile();
        StartStandIn(kStandInTime);
        // With the friend-key blockers on, as the stand-in keeps them.
        test::PrimeMiscConfig();
        MakeApplication();
    }

    // The stand-in and the game both start again; the stand-in keeps its store, the game
    // its local profile file.
    void RestartBoth()
    {
        StopStandIn();
        StartStandIn(kStandInTime);
        MakeApplication();
    }

    // The logged commands but the polls, in the order the stand-in took them.
    std::vector<SLogged> Commands() const
    {
        std::vector<SLogged> commands;
        for (const std::string& line : services::testing::ReadLines(LogPath())) {
            std::vector<std::string> fields;
            size_t start = 0;
            for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
                fields.push_back(line.substr(start, tab - start));
                start = tab + 1;
            }
            fields.push_back(line.substr(start));
            // The messages section's poll and the events and actions sections' part
            // requests run beside whatever a test does.
            if (fields.size() < 7 || fields[2].rfind("cmd", 0) != 0 || fields[2] == "cmd:5" ||
                fields[2] == "cmd:13")
                continue;
            SLogged logged;
            logged.route = fields[2];
            logged.command = fields[3] == "-" ? -1 : std::atoi(fields[3].c_str());
            logged.signature = fields[4];
            logged.request = Value::FromJson(fields[6].substr(fields[6].find('=') + 1));
            commands.push_back(std::move(logged));
        }
        return commands;
    }

    void LogIn() { CStandInProfileTest::LogIn(kToken); }

    profile::CClientInfo& Info() { return *Profile().GetInfoClient(); }
    profile::CClientLevels& Levels() { return *Profile().GetLevelsClient(); }
};

TEST_F(ProfileEndToEndTest, LoginBatchAndScoresReachTheStandInSigned)
{
    std::vector<std::string> results;
    CEventReceiver receiver;
    receiver.AddEventHandler(
        "client_leaderboards_complete_level_result",
        [&results](const Value& event) { results.push_back(event.ToString()); }, false);
    LogIn();
    // The stand-in's first player.
    EXPECT_EQ(Profile().GetProtocol()->GetUserId(), 1);
    const size_t before = Commands().size();

    Info().GrantLives(1);
    Info().CollectMissionDiamonds(2);
    Profile().GetLeaderboardsClient()->SubmitScore(4, 900);
    ASSERT_TRUE(Frames([&results] { return !results.empty(); }));
    const std::vector<SLogged> commands = Commands();
    ASSERT_EQ(commands.size(), before + 3);
    EXPECT_EQ(commands[before].command, 3);
    const Value& list = commands[before].request["data"]["list"];
    ASSERT_EQ(list.Size(), 2);
    EXPECT_EQ(list[0]["cmd"].AsInt(), 142);
    EXPECT_EQ(list[1]["cmd"].AsInt(), 154);
    EXPECT_EQ(commands[before + 1].request["data"].ToString(), R"({"level_id":4,"score":900,"user_id":1})");
    EXPECT_EQ(commands[before + 2].request["data"].ToString(), R"({"level_id":0,"score":4,"user_id":1})");
    for (const SLogged& command : commands)
        EXPECT_EQ(command.signature, "good") << command.route;
    EXPECT_EQ(results, Strings{R"({"id":"client_leaderboards_complete_level_result","level_id":4,"success":true})"});

    // The local profile is written after a setter and one frame.
    const fs::path file = fs::path(std::string(app->settingsPath.begin(), app->settingsPath.end())) / "profile.local";
    fs::remove(file);
    Profile().SetMusicVolume(40);
    app->Update();
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Value::FromJson(text)["settings"]["music_volume"].AsInt(), 40);

    for (const std::string& line : app->debugLines)
        EXPECT_EQ(line.find(kToken), std::string::npos) << line;
}

TEST_F(ProfileEndToEndTest, TheProfileAnswerFillsTheSectionsAndLocalPlayGoesOutInTheNextBatch)
{
    LogIn();
    const profile::CClientInfo::UserProfileInfo& block = Info().GetUserProfileInfo();
    EXPECT_EQ(block.userId, 1);
    EXPECT_EQ(block.diamonds, 60);
    EXPECT_EQ(Info().GetBalance().game, 10);
    EXPECT_EQ(block.stars, 12);
    EXPECT_EQ(block.lives, 3);
    EXPECT_EQ(block.maxLives, 5);
    EXPECT_GT(block.timeToNextLife, 0);
    EXPECT_EQ(Levels().FindLevel(1)->stars, 3);
    EXPECT_EQ(Levels().FindLevel(2)->bestTime, 50);
    EXPECT_TRUE(Levels().FindLevel(3)->open);
    EXPECT_EQ(Levels().GetBlockerCurrent(2), 5);

    const size_t before = Commands().size();
    ASSERT_TRUE(Info().SpendLife(CMissionLevelModel(3), false));
    Levels().SetMissionResult(3, 2, 70);
    ASSERT_TRUE(Frames([&] { return Commands().size() > before && !Profile().GetProtocol()->IsBusy(); }));
    app->Update();
    const std::vector<SLogged> commands = Commands();
    ASSERT_EQ(commands.size(), before + 1);
    const SLogged& batch = commands[before];
    EXPECT_EQ(batch.command, 3);
    EXPECT_EQ(batch.signature, "good");
    EXPECT_EQ(batch.request["data"]["user_id"].AsInt(), 1);
    const Value& list = batch.request["data"]["list"];
    ASSERT_EQ(list.Size(), 3);
    const char* expected[] = {R"({"mission_id":3})", R"({"delta":2,"id":1})",
                              R"({"bestTime":70,"mission_id":3,"stars":2})"};
    const int numbers[] = {144, 163, 110};
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(list[index]["cmd"].AsInt(), numbers[index]);
        EXPECT_EQ(list[index]["data"].ToString(), expected[index]);
        // The stand-in's clock, as the plug-in keeps it.
        EXPECT_GE(list[index]["created"].AsInt(), kStandInTime);
        EXPECT_LT(list[index]["created"].AsInt(), kStandInTime + 60);
    }
    EXPECT_EQ(Info().GetUserProfileInfo().lives, 2);
    EXPECT_EQ(Info().GetUserProfileInfo().stars, 14);
}

// What the sections hold of the player's account and map progress, as one text.
std::string SectionState(CProfile& profile)
{
    const profile::CClientInfo& info = *profile.GetInfoClient();
    const profile::CClientInfo::UserProfileInfo& block = info.GetUserProfileInfo();
    std::ostringstream out;
    out << "user " << block.userId << " diamonds " << block.diamonds << " = " << info.GetBalance().purchased << " + "
        << info.GetBalance().game << ", stars " << block.stars << ", lives " << block.lives << "/" << block.maxLives
        << ", bonus day " << info.GetDailyBonusState().lastDay << " accepted " << info.GetDailyBonusState().accepted
        << ", discount " << info.GetDiscount() << "\n";
    const profile::CClientLevels& levels = *profile.GetLevelsClient();
    for (const auto& [id, level] : levels.GetLevels())
        out << "level " << id << ": " << level.stars << " stars in " << level.bestTime << (level.open ? " open" : "")
            << "\n";
    for (const auto& [index, blocker] : levels.GetBlockers()) {
        out << "blocker " << index << (blocker.opened ? " open" : " closed") << ":";
        for (const profile::CClientLevels::KeySlot& slot : blocker.keySlots)
            out << " " << slot.userId << (slot.filled ? "+" : "-");
        out << "\n";
    }
    for (const auto& [id, range] : levels.GetLevelsBlockers())
        out << "range " << id << ": " << range.current << (range.unlocked ? " unlocked" : "") << "\n";
    return out.str();
}

TEST_F(ProfileEndToEndTest, WhatThePlayerDidComesBackAfterTheStandInAndTheGameRestart)
{
    LogIn();
    Profile().GetShopClient()->SetStarExchangeRate(10);
    const size_t before = Commands().size();
    // Lives full first, so the spend starts the restore timer on both sides.
    Info().GrantLives(2);
    ASSERT_TRUE(Info().SpendLife(CMissionLevelModel(3), false));
    Levels().SetMissionResult(3, 2, 70);
    Levels().SetMissionResult(2, 3, 45);
    Info().CollectMissionDiamonds(2);
    ASSERT_TRUE(Info().ExchangeDiamondsForStars(2));
    Info().AcceptDailyBonus();
    EXPECT_FALSE(Levels().AddOwnBlockerKey(0));
    ASSERT_TRUE(Levels().BuyBlocker(1));
    ASSERT_TRUE(Levels().BuyBlockerUnlock(4, true, 0));
    // 142, 144, 163, 110, 163, 110, 154, 153, 124, 171, 156, 164.
    const int kQueued = 12;
    const auto sent = [&] {
        int count = 0;
        const std::vector<SLogged> commands = Commands();
        for (size_t index = before; index < commands.size(); ++index)
            count += commands[index].command == 3 ? commands[index].request["data"]["list"].Size() : 0;
        return count;
    };
    ASSERT_TRUE(Frames([&] { return sent() >= kQueued; }));
    EXPECT_EQ(sent(), kQueued);
    const std::string state = SectionState(Profile());
    const int64_t timeToNextLife = Info().GetUserProfileInfo().timeToNextLife;
    const profile::CClientInfo::UserProfileInfo block = Info().GetUserProfileInfo();
    EXPECT_EQ(block.lives, 4);
    EXPECT_EQ(block.stars, 17);
    // 60 + 3 + 5 - 20 - 3 keys x 4 - 30.
    EXPECT_EQ(block.diamonds, 6);
    EXPECT_EQ(Levels().FindLevel(3)->bestTime, 70);
    EXPECT_EQ(Levels().GetBlockerCurrent(3), 8);
    EXPECT_TRUE(Levels().FindBlocker(1)->opened);
    EXPECT_EQ(Levels().FindBlocker(0)->keySlots[1].userId, -1);
    EXPECT_TRUE(Levels().FindBlockerRange(4)->unlocked);

    RestartBoth();
    LogIn();
    EXPECT_EQ(SectionState(Profile()), state);
    // The timer started with the spend, on the stand-in's side too.
    EXPECT_GT(Info().GetUserProfileInfo().timeToNextLife, 590);
    EXPECT_NEAR(Info().GetUserProfileInfo().timeToNextLife, timeToNextLife, 5);
}

} // namespace
} // namespace game
