#pragma once

// Names that several screens and objects of the game look up. The key strings are
// constant-initialised, so they hold their text even for another file's static
// initialiser; the texts are built at start-up and are read only after it.
#include "engine/core/KeyString.h"

#include <string>

namespace game {

using GameKey = zj::core::CKeyStringStorage<88>;

extern const GameKey g_thousand_separator_key;

extern const std::string g_store_name_xj;
extern const std::string g_store_name_pqm;
extern const std::string g_store_names_other[5];

extern const GameKey g_cheat_button_key;
extern const GameKey g_cheats_window_key;
extern const GameKey g_fail_effect_key;
extern const GameKey g_tournament_fail_effect_key;

extern const std::string g_billing_gui_bonus_key;
extern const std::string g_billing_gui_differed_key;
extern const std::string g_billing_gui_key;

// Indexed by a map blocker's state.
extern const GameKey g_blocker_state_keys[4];
extern const GameKey g_fanfares_sound_key;
extern const GameKey g_bear_active_sound_key;
extern const GameKey g_button_1_star_key;
extern const GameKey g_button_2_star_key;
extern const GameKey g_limited_bear_symbol_key;
extern const GameKey g_limited_ferret_symbol_key;

extern const std::string g_rules_do_not_show_key;
// Indexed by social message type.
extern const std::string g_message_type_names[8];
extern const std::u16string g_levels_folder;

} // namespace game
