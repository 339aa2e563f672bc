#pragma once

// The scene windows of the game UI, made known to the scene manager through the
// application's hook table.

namespace game {

struct CGameHooks;

// Fills each scene-window creator entry that is still empty, so that a creator set
// beforehand (a test's recorder) is kept.
void RegisterSceneWindows(CGameHooks& hooks);

} // namespace game
