#pragma once

// Substitute leaderboards for a build without a social network behind its social plug-in:
// made-up friends' scores for a level, in the shape a network would answer them.
#include "game/app/Value.h"

#include <cstdint>
#include <map>

namespace game {

struct CGameHooks;

// The built-in friend "Professor" (user id "9100006"), whose picture is an image asset.
Value MakeProfessorRecord();

// On about 2 draws in 1000, and never for levels 12 and 13 (the game has none for them),
// stores for the level six entries {"user_id", "value"}: five friends "1" to "5" with
// falling values, then the built-in friend with 0; true when it stored one.
bool MakeFakeFriendsLeaderboard(std::map<int32_t, Value>& leaderboards, int32_t level);

// The levels that MakeFakeFriendsLeaderboard never fills.
bool IsLevelWithoutFakeLeaderboard(int32_t level);

// Replaces both of the stickers section's leaderboards with a fixed rating of seven
// entries that the player leads; nothing without an application or the section.
void MakeFakeStickersLeaderboard();

// The cheat panel's fake stickers rating switch, process-wide; off at start.
bool& FakeStickersRatingSwitch();

// Fills the hooks' fake stickers entry, unless set: the fake rating while the switch is on.
void RegisterFakeStickersHook(CGameHooks& hooks);

} // namespace game
