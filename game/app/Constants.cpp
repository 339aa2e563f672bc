/*
 * Defines the shared lookup names in two forms: key strings fixed at compile time, and standard
 * strings constructed during static initialisation. The extern declarations in Constants.h give
 * these constants external linkage, which a const at namespace scope would otherwise lack. In the
 * arrays indexed by a state or a type, the order of the entries carries the meaning.
 */
#include "game/app/Constants.h"

namespace game {

// constexpr makes the compiler prove the key strings are built before any code runs.
constexpr GameKey g_thousand_separator_key("thousand_separator");

const std::string g_store_name_xj = "xj";
const std::string g_store_name_pqm = "pqm";
const std::string g_store_names_other[5] = {"appstore", "googleplay", "nstore", "tstore", ""};

constexpr GameKey g_cheat_button_key("cheat_button");
constexpr GameKey g_cheats_window_key("cheats_window");
constexpr GameKey g_fail_effect_key("fail_ef");
constexpr GameKey g_tournament_fail_effect_key("tournament_fail_ef");

const std::string g_billing_gui_bonus_key = "gui_bonus_key";
const std::string g_billing_gui_differed_key = "gui_differed_key";
const std::string g_billing_gui_key = "gui_key";

// State 0 gives "close" and state 2 "open"; state 3 gets a default-constructed key.
constexpr GameKey g_blocker_state_keys[4] = {GameKey("close"), GameKey("available"), GameKey("open"), GameKey()};
constexpr GameKey g_fanfares_sound_key("fanfares_sound");
constexpr GameKey g_bear_active_sound_key("bear_active_sound");
constexpr GameKey g_button_1_star_key("button_1_star");
constexpr GameKey g_button_2_star_key("button_2_star");
constexpr GameKey g_limited_bear_symbol_key("symbol");
constexpr GameKey g_limited_ferret_symbol_key("symbol");

const std::string g_rules_do_not_show_key = "do_not_show_rules20";
const std::string g_message_type_names[8] = {
    "none", "invite", "ask_life", "gift_life", "ask_key", "gift_key", "present", "brag"};
const std::u16string g_levels_folder = u"levels";

} // namespace game
