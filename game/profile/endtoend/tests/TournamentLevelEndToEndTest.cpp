// A tournament game played through the tournament level model against the command server
// stand-in on 127.0.0.1: the level start kept by the batch, a claimed target's score, and
// the game's score answered and read back by a second game on the same store.
#include "game/profile/endtoend/tests/StandInProfileTest.h"

#include "game/profile/ClientTournament.h"
#include "game/profile/Protocol.h"
#include "game/tournament/CurrentTournamentData.h"
#include "game/tournament/TournamentLevelModel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace game {
namespace {

constexpr int64_t kLevelGameNow = 1000000;

class TournamentLevelEndToEndTest : public test::CStandInProfileTest {
protected:
    void SetUp() override
    {
        CStandInProfileTest::SetUp();
        Value profile(Value::ValueTypeObject);
        // A run whose slot gives 40 points at the start.
        profile["tournament"] = Value::FromJson(
            R"({"have_tournament": true, "id": 7, "type": 1, "slots": [{"pos": 0, "id": 1, "level": 1}]})");
        profile["tournament"]["start_time"] = static_cast<int>(kLevelGameNow - 10);
        std::ofstream(Data() / "profile.json", std::ios::binary) << profile.ToString();
        Value dictionaries = Value::FromJson(test::kDictionaries);
        // One target of grade 1 worth 25 points; its goal type is the configuration's
        // first, which this host's empty goal list gives every goal.
        const Value tables = Value::FromJson(R"({
          "tournaments": [{"id": 1, "start_money": 100, "start_time": 300,
                           "inc_time": [{"type": 0, "time": 10}], "scores_targets": [{"type": 0, "scores": 25}]}],
          "tournaments_targets": [{"tournament_id": 1, "id": 1, "type": 1, "goals": [{"type": 0, "val": 1}]}],
          "tournaments_roulette": [{"id": 1, "chance": 1, "level": 1, "real": 0, "value": 40}]})");
        for (const auto& [key, value] : tables.AsMap())
            dictionaries[key] = value;
        Value& constants = dictionaries["constants"];
        constants[constants.Size()] = Value::FromJson(R"({"key": "tournament_time", "value": 3600})");
        WriteDictionaries(dictionaries);
        StartStandIn(kLevelGameNow);
        MakeApplication();
    }
    profile::CClientTournament& Section() { return *Profile().GetTournamentClient(); }
};

TEST_F(TournamentLevelEndToEndTest, AGamesScoreIsAnsweredAndReadBack)
{
    LogIn("token");
    ASSERT_TRUE(Section().HasTournament());
    const auto model = std::make_shared<CTournamentLevelModel>();
    ASSERT_NE(model->GetLevelInfo(), nullptr);
    model->RollBoosterDiscount();
    ASSERT_TRUE(Section().StartLevel(*model));
    Flush();
    model->Start();
    EXPECT_EQ(model->GetScore(), 40);
    ASSERT_EQ(model->GetGoals().size(), 1u);
    model->AddGoalValue(0, 1);
    ASSERT_TRUE(model->OnGoalClicked(model->GetGoals().front()));
    EXPECT_EQ(model->GetScore(), 65);
    model->AddPlayTime(42000);
    model->OnLose();
    ASSERT_TRUE(Frames([this] { return !Profile().GetProtocol()->IsBusy(); }));
    EXPECT_EQ(Logged("cmd:17"), 1u);

    app.reset();
    MakeApplication();
    LogIn("token");
    ASSERT_TRUE(Section().HasTournament());
    EXPECT_EQ(Section().GetCurrentTournament()->GetBestScore(), 65);
}

} // namespace
} // namespace game
