// The tournament section through the real command server plug-in against the command
// server stand-in on 127.0.0.1: a roll of the roulette kept by the batch, the tournament
// state and a game's score answered, and a second game that reads both back.
#include "game/profile/endtoend/tests/StandInProfileTest.h"

#include "game/profile/ClientTournament.h"
#include "game/profile/Protocol.h"
#include "game/tournament/CurrentTournamentData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace game {
namespace {

constexpr int64_t kNow = 1000000;

class TournamentEndToEndTest : public test::CStandInProfileTest {
protected:
    void SetUp() override
    {
        CStandInProfileTest::SetUp();
        Value profile(Value::ValueTypeObject);
        profile["tournament"] = Value::FromJson(R"({"have_tournament": true, "id": 7, "type": 1, "slots": []})");
        // Gives 999990, ten before the clock and well inside the tournament_time of 3600 set
        // below.
        profile["tournament"]["start_time"] = static_cast<int>(kNow - 10);
        profile["cash"] = Value::FromJson(R"({"real_game": 50})");
        std::ofstream(Data() / "profile.json", std::ios::binary) << profile.ToString();
        Value dictionaries = Value::FromJson(test::kDictionaries);
        const Value tables = Value::FromJson(R"({
          "tournaments": [{"id": 1, "start_money": 100}],
          "tournaments_roulette": [{"id": 4, "chance": 1, "level": 1, "real": 0}, {"id": 9, "chance": 5, "level": 1, "real": 0},
                                   {"id": 12, "chance": 5, "level": 1, "real": 0}],
          "tournaments_time": [{"id": 1, "keys": 10, "time": 5}]})");
        // Each table becomes a top-level section of the dictionaries, replacing one of the same
        // name.
        for (const auto& [key, value] : tables.AsMap())
            dictionaries[key] = value;
        Value& constants = dictionaries["constants"];
        const Value added = Value::FromJson(R"([{"key": "tournament_time", "value": 3600},
            {"key": "tournament_delay", "value": 600}, {"key": "tournament_roulette_real", "value": 6}])");
        for (const Value& row : added.AsList())
            constants[constants.Size()] = row;
        WriteDictionaries(dictionaries);
        StartStandIn(kNow);
        MakeApplication();
    }
    profile::CClientTournament& Section() { return *Profile().GetTournamentClient(); }
    // Frames until the immediate commands sent so far are answered.
    void AwaitAnswers()
    {
        // Returns at once when nothing is in flight, so call it after the command has been sent.
        ASSERT_TRUE(Frames([this] { return !Profile().GetProtocol()->IsBusy(); }));
    }
};

TEST_F(TournamentEndToEndTest, ARollAndAScoreOutliveTheGame)
{
    LogIn("token");
    ASSERT_TRUE(Section().HasTournament());
    ASSERT_TRUE(Section().RollRoulette());
    Flush();
    // A new state shows as a new object. Holding this pointer keeps the old object alive, so its
    // address cannot be reused and the comparison in the wait stays reliable.
    const std::shared_ptr<tournament::CCurrentTournamentData> before = Section().GetCurrentTournament();
    ASSERT_TRUE(Section().RequestState());
    ASSERT_TRUE(Frames([&] { return Section().GetCurrentTournament() != before; }));
    ASSERT_TRUE(Section().HasTournament());
    EXPECT_EQ(Section().GetCurrentTournament()->GetId(), 7);
    // The profile began with an empty slot list and this object was built after the state request,
    // so the three slots show that the batch was stored.
    EXPECT_EQ(Section().GetCurrentTournament()->GetSlots().size(), 3u) << "the stand-in kept the roll";
    EXPECT_EQ(Section().SubmitScore(300, 60), nullptr);
    AwaitAnswers();
    // The score goes out as its own command 17, not inside a cmd:3 batch, which is why
    // AwaitAnswers is used here and not Flush.
    EXPECT_EQ(Logged("cmd:17"), 1u);
    EXPECT_TRUE(Section().HasTournament()) << "the answer to 17 is no error";

    app.reset();
    MakeApplication();
    LogIn("token");
    ASSERT_TRUE(Section().HasTournament());
    EXPECT_EQ(Section().GetCurrentTournament()->GetSlots().size(), 3u);
    EXPECT_EQ(Section().GetCurrentTournament()->GetBestScore(), 300);
    // With a single score submitted, best and total are both 300.
    EXPECT_EQ(Section().GetCurrentTournament()->GetTotalScore(), 300);
}

} // namespace
} // namespace game
