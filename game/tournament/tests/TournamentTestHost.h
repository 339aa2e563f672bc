#pragma once

// The tournament records over the real profile sections: the shop knows boosters 2 and 3
// and the helper animal of booster pet 1 (pet 6), the album stickers 1, 2 and 4 with
// chances, boosters.config and pets.config name their icons, and the dictionaries sample
// describes tournament 31 with its targets, rewards and roulette.
#include "game/app/ConfigManager.h"
#include "game/app/tests/GameTestSupport.h"
#include "game/profile/ClientStickers.h"
#include "game/profile/ClientTournament.h"
#include "game/profile/TournamentLeaderboards.h"
#include "game/profile/tests/SectionTestHost.h"
#include "game/tournament/TournamentInfo.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

namespace game::tournament::test {

inline const char kStickersConfig[] = R"({"groups": [
  {"id": 1, "title": "Farm", "stickers": [{"id": 1, "image": "s1"}, {"id": 2, "image": "s2"}, {"id": 4, "image": "s4"}]}]})";

// The shop's boosters and helper animal, and the album's chances (server sticker ids are
// one above the album's numbers).
inline const char kSectionDictionaries[] = R"({
  "shops": {"accelerators": [{"id": 2, "price": 8}, {"id": 3, "price": 9}], "animals": [{"id": 1, "price": 15}]},
  "stickers": [{"id": 2, "chance": 3, "score": 1}, {"id": 3, "chance": 1, "score": 1}, {"id": 5, "chance": 2, "score": 1}]
})";

inline const char kBoostersConfig[] = R"({"list": [{"id": 2, "icon_image": "booster_two"}, {"id": 3, "icon_image": "booster_three"}]})";
inline const char kPetsConfig[] = R"({"list": [{"id": 5, "icon": "dog_icon"}, {"id": 6, "icon": "cat_icon"}]})";

// The server's tournament dictionaries: one tournament, two targets, five reward rows (one
// of a condition kind without a class) and a roulette of four bonuses.
inline const char kTournamentDictionaries[] = R"({
  "tournaments": [{"id": 31, "start_money": 100, "start_time": 120, "houses": [{"type": 3, "upgrade": 1, "position": 2}]}],
  "tournaments_targets": [
    {"id": 1, "tournament_id": 31, "type": 1, "goals": [{"type": 6, "val": 10}], "need_not_target_ids": [2]},
    {"id": 2, "tournament_id": 31, "type": 4, "goals": [{"type": 7, "val": 3}], "need_target_ids": [1]}],
  "tournaments_prizes": [
    {"tournament_id": 31, "type": 2, "friends_left_behind": 5, "prizes": [{"type": 2, "data": 0, "val": 3}]},
    {"tournament_id": 31, "type": 1, "score": 500, "prizes": [{"type": 1, "data": 0, "val": 50}]},
    {"tournament_id": 31, "type": 0, "score": 100, "prizes": [{"type": 1, "data": 0, "val": 1}]},
    {"tournament_id": 31, "type": 1, "score": 200,
     "prizes": [{"type": 3, "data": 2, "val": 2}, {"type": 6, "data": 0, "val": 2}]},
    {"tournament_id": 31, "type": 3, "position_from": 11, "position_to": 50, "prizes": [{"type": 4, "data": 1, "val": 2}]}],
  "tournaments_roulette": [
    {"id": 4, "chance": 1, "level": 1, "real": 0, "value": 10}, {"id": 4, "chance": 1, "level": 2, "real": 5, "value": 20},
    {"id": 7, "chance": 0, "level": 1, "real": 0, "value": 3},
    {"id": 9, "chance": 5, "level": 1, "real": 0, "value": 30}, {"id": 9, "chance": 5, "level": 2, "real": 8, "value": 45},
    {"id": 12, "chance": 5, "level": 1, "real": 0, "value": 2}]
})";

class TournamentTest : public game::test::SectionTest {
protected:
    void SetUp() override
    {
        // Before the profile exists: its stickers section reads the file at construction.
        game::test::PrimeProjectConfig("stickers.config", kStickersConfig);
        game::test::WriteFile(game::test::ProgramFolder(), "project/boosters.config", kBoostersConfig);
        game::test::WriteFile(game::test::ProgramFolder(), "project/pets.config", kPetsConfig);
        CConfigManager::Release();
        SectionTest::SetUp();
        server.SetDictionaries(DictionariesPlus(kSectionDictionaries));
        Frame();
        GetTournamentLeaderboards().Clear();
    }
    void TearDown() override
    {
        GetTournamentLeaderboards().Clear();
        SectionTest::TearDown();
        CConfigManager::Release();
        game::test::RemoveFile(game::test::ProgramFolder(), "project/boosters.config");
        game::test::RemoveFile(game::test::ProgramFolder(), "project/pets.config");
    }

    profile::CClientStickers& Stickers() { return *Profile().GetStickersClient(); }
    profile::CClientTournament& Section() { return *Profile().GetTournamentClient(); }

    // Tournament 31 as the section builds it from the sample: its rows, then every target
    // and reward row of its id.
    static std::shared_ptr<CTournamentInfo> MakeTournament()
    {
        const Value dictionaries = Value::FromJson(kTournamentDictionaries);
        auto tournament = std::make_shared<CTournamentInfo>(dictionaries["tournaments"][0]);
        for (const Value& row : dictionaries["tournaments_targets"].AsList()) {
            if (row["tournament_id"].AsInt() == tournament->GetId())
                tournament->AddTarget(row);
        }
        for (const Value& row : dictionaries["tournaments_prizes"].AsList()) {
            if (row["tournament_id"].AsInt() == tournament->GetId())
                tournament->AddReward(row);
        }
        return tournament;
    }
    // The sample's roulette rows gathered by bonus in the order of first appearance.
    static std::list<profile::CClientTournament::RouletteEntry> MakeRouletteTable()
    {
        std::list<profile::CClientTournament::RouletteEntry> table;
        const Value dictionaries = Value::FromJson(kTournamentDictionaries);
        for (const Value& row : dictionaries["tournaments_roulette"].AsList()) {
            auto entry = table.begin();
            while (entry != table.end() && entry->id != row["id"].AsInt())
                ++entry;
            if (entry == table.end())
                entry = table.insert(table.end(), {row["id"].AsInt(), row["chance"].AsInt(), {}});
            entry->levels.push_back({row["level"].AsInt(), row["real"].AsInt(), row["value"].AsInt()});
        }
        return table;
    }
    // A leaderboard answer of tournament id with the player at position and the entries'
    // positions and scores.
    static Value LeaderboardAnswer(int32_t id, int32_t position, const std::string& list)
    {
        return Value::FromJson(R"({"id": )" + std::to_string(id) + R"(, "player": {"position": )"
                               + std::to_string(position) + R"(, "score": 10}, "list": )" + list + "}");
    }
};

} // namespace game::tournament::test
