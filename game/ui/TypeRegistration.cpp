/*
 * Holds constant tables that pair type names with creator functions, and copies parts of them into
 * the engine's widget registry and the scene object registry. The row functions hand out ranges
 * over the tables, and each public register function passes one such range to a helper that enters
 * it. Widgets are split into two ranges by their position in one table, so the order of its rows
 * matters. A name can be looked up only after the function for its range has run.
 */
#include "game/ui/TypeRegistration.h"

#include "engine/gui/WidgetRegistry.h"
#include "game/level/Airplane.h"
#include "game/level/BottomButtonsPanel.h"
#include "game/level/AreaProduce.h"
#include "game/level/Cage.h"
#include "game/level/Car.h"
#include "game/level/CoinObject.h"
#include "game/level/UpgradeButton.h"
#include "game/level/UpgradeWidget.h"
#include "game/level/Depot.h"
#include "game/level/DropItem.h"
#include "game/level/Enemy.h"
#include "game/level/FriendsLevelPanel.h"
#include "game/level/HelperPets.h"
#include "game/level/House.h"
#include "game/level/LevelCells.h"
#include "game/level/Parachute.h"
#include "game/level/PetFood.h"
#include "game/level/Product.h"
#include "game/level/ProductionPet.h"
#include "game/level/QuestItem.h"
#include "game/level/Well.h"
#include "game/level/SceneWidgets.h"
#include "game/level/ShipmentBoxes.h"
#include "game/level/HudWidget.h"
#include "game/map/MapAvatarObject.h"
#include "game/map/MapBlockerObject.h"
#include "game/map/MapLevelsBlockerObject.h"
#include "game/map/MapMissionObject.h"
#include "game/map/RandomPlayClipObject.h"
#include "game/map/VideoOfferWidget.h"
#include "game/map/QuestPopups.h"
#include "game/social/MessageContainers.h"
#include "game/tournament/TournamentFinishGameWindow.h"
#include "game/ui/Button.h"
#include "game/ui/Checkbox.h"
#include "game/ui/ClipSliderWidget.h"
#include "game/ui/ClippedWidget.h"
#include "game/ui/DynamicCounterWidget.h"
#include "game/ui/Edit.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/ListBoxWidget.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/ScrollWidget.h"
#include "game/ui/Slider.h"
#include "game/ui/TableExtWidget.h"
#include "game/ui/TableInfiniteWidget.h"
#include "game/ui/Widget.h"
#include "qe/SceneObject.h"
#include "qe/SceneObjectRegistry.h"

#include <iterator>

namespace game {

namespace {

// Short names that keep the table rows readable. The value is carried in each row, but
// registration does not look at it.
constexpr ESubsystem kUiKit = ESubsystem::UiKit;
constexpr ESubsystem kFarmLevel = ESubsystem::FarmLevel;
constexpr ESubsystem kWorldMap = ESubsystem::WorldMap;
constexpr ESubsystem kSocial = ESubsystem::Social;

// Rows up to kGameWidgetRowCount are the game's widgets, the rest the upgrade widgets.
const SWidgetTypeRow kWidgetTypes[] = {
    {"widget", kUiKit, CreateNamedWidget<ui::CWidget>},
    {"label", kUiKit, CreatePlainWidget<ui::CLabel>},
    {"image", kUiKit, CreateImageWidget<ui::CImage>},
    {"button", kUiKit, CreateNamedWidget<ui::CButton>},
    {"checkbox", kUiKit, CreateNamedWidget<ui::CCheckbox>},
    {"slider", kUiKit, CreatePlainWidget<ui::CSlider>},
    {"edit", kUiKit, CreatePlainWidget<ui::CEdit>},
    {"upgrade_level_bullets", kFarmLevel, CreateNamedWidget<CShipmentUpgradeLevelBullets>},
    {"shipment_button", kFarmLevel, CreateNamedWidget<CShipmentShopBox>},
    {"shipment_crate", kFarmLevel, CreateNamedWidget<CShipmentItemBox>},
    {"game_goal_cell", kFarmLevel, CreateNamedWidget<CGoalCell>},
    {"booster_cell", kFarmLevel, CreateNamedWidget<CBoosterPetCell>},
    {"progressbar", kUiKit, CreatePlainWidget<ui::CProgressBar>},
    {"bottom_buttons_panel", kFarmLevel, CreateNamedWidget<CNormalBottomButtonsPanel>},
    {"wide_bottom_buttons_panel", kFarmLevel, CreateNamedWidget<CWideBottomButtonsPanel>},
    {"dynamic_counter_widget", kUiKit, CreatePlainWidget<CDynamicCounterWidget>},
    {"daily_bonus_item", kWorldMap, nullptr},
    {"mini_shop_item", kWorldMap, nullptr},
    {"table_extwidget", kUiKit, CreatePlainWidget<CTableExtWidget>},
    {"shop_category", kWorldMap, nullptr},
    {"quest_task_widget", kWorldMap, CreatePlainWidget<CQuestTaskWidget>},
    {"table_infinite_widget", kUiKit, CreatePlainWidget<ui::CTableInfiniteWidget>},
    {"table_infinite_widget_ex", kUiKit, CreatePlainWidget<ui::CTableInfiniteWidgetEx>},
    {"briefing_player_cell", kFarmLevel, CreateNamedWidget<CBriefingPlayerCell>},
    {"inviting_reward_slot", kSocial, nullptr},
    {"time_progressbar", kUiKit, CreatePlainWidget<CTimeProgressBar>},
    {"blocker_slot", kWorldMap, nullptr},
    {"roulette_roll_box", kSocial, nullptr},
    {"clipped_widget", kUiKit, CreatePlainWidget<ui::CClippedWidget>},
    {"hud_widget", kFarmLevel, CreateNamedWidget<CHudWidget>},
    {"scroll_widget", kUiKit, CreatePlainWidget<CScrollWidget>},
    {"multi_select_widget", kSocial, CreateNamedWidget<CMultiSelectContainer>},
    {"single_select_widget", kSocial, CreateNamedWidget<CSingleSelectContainer>},
    {"sticker_widget", kSocial, nullptr},
    {"checkpoint_slot", kSocial, CreateNamedWidget<CTournamentCheckpointSlot>},
    {"video_offer_widget", kWorldMap, CreateNamedWidget<CVideoOfferWidget>},
    {"clip_slider", kUiKit, CreatePlainWidget<ui::CClipSliderWidget>},
    {"game_upgrade_left_button_widget", kFarmLevel, CreatePlainWidget<CUpgradeWidgetLeft>},
    {"game_upgrade_right_button_widget", kFarmLevel, CreatePlainWidget<CUpgradeWidgetRight>},
    {"listbox_widget", kUiKit, CreatePlainWidget<CListBoxWidget>},
};
// The split goes by position and not by subsystem: the first 37 rows end with clip_slider, and the
// other 3 are the two upgrade buttons and listbox_widget. A row added before the split must raise
// this number, or clip_slider slips into the second range.
constexpr size_t kGameWidgetRowCount = 37;
// Stops the build when a row is added or removed, so that the split above is looked at again. It
// checks the counts only and cannot tell whether a row stands on the right side.
static_assert(std::size(kWidgetTypes) == 40 && kGameWidgetRowCount < std::size(kWidgetTypes));

// Names for objects of the farm level. Each row has a creator, so all 27 reach the registry.
const SSceneClassRow kGameObjects[] = {
    {"arrow_pointer", kFarmLevel, CreateSceneObject<CArrowPointer>},
    {"airplane", kFarmLevel, CreateSceneObject<CAirplane>},
    {"area_produce", kFarmLevel, CreateSceneObject<CAreaProduce>},
    {"balance", kFarmLevel, CreateSceneObject<CBalance>},
    {"cat", kFarmLevel, CreateSceneObject<CCat>},
    {"dog", kFarmLevel, CreateSceneObject<CDog>},
    {"bear", kFarmLevel, CreateSceneObject<CBear>},
    {"ferret", kFarmLevel, CreateSceneObject<CFerret>},
    {"limited_bear", kFarmLevel, CreateSceneObject<CLimitedBear>},
    {"limited_ferret", kFarmLevel, CreateSceneObject<CLimitedFerret>},
    {"cage", kFarmLevel, CreateSceneObject<CCage>},
    {"car", kFarmLevel, CreateSceneObject<CCar>},
    {"depot", kFarmLevel, CreateSceneObject<CDepot>},
    {"house", kFarmLevel, CreateSceneObject<CHouse>},
    {"pet_food", kFarmLevel, CreateSceneObject<CPetFood>},
    {"product", kFarmLevel, CreateSceneObject<CProduct>},
    {"parachute", kFarmLevel, CreateSceneObject<CParachute>},
    {"progress_bar", kFarmLevel, CreateSceneObject<CSceneProgressBar>},
    {"house_progress_bar", kFarmLevel, CreateSceneObject<CHouseProgressBar>},
    {"well_progress_bar", kFarmLevel, CreateSceneObject<CWellProgressBar>},
    {"production_pet", kFarmLevel, CreateSceneObject<CProductionPet>},
    {"production_bee_pet", kFarmLevel, CreateSceneObject<CBeeProductionPet>},
    {"upgrade_button", kFarmLevel, CreateSceneObject<CUpgradeButton>},
    {"well", kFarmLevel, CreateSceneObject<CWell>},
    {"coin_object", kFarmLevel, CreateSceneObject<CCoinObject>},
    {"drop_item", kFarmLevel, CreateSceneObject<CDropItem>},
    {"quest_item", kFarmLevel, CreateSceneObject<CQuestItem>},
};
// A changed row count has to be confirmed here before the code builds again.
static_assert(std::size(kGameObjects) == 27);

// Kept apart from the level objects so that the map's classes can be registered by a call of their
// own.
const SSceneClassRow kMapClasses[] = {
    {"map_mission_class", kWorldMap, CreateSceneObject<CMapMissionObject>},
    {"map_blocker_class", kWorldMap, CreateSceneObject<CMapBlockerObject>},
    {"map_avatar_class", kWorldMap, CreateSceneObject<CMapAvatarObject>},
    {"map_levels_blocker_class", kWorldMap, CreateSceneObject<CMapLevelsBlockerObject>},
    {"random_play_clip", kWorldMap, CreateSceneObject<CRandomPlayClipObject>},
};
static_assert(std::size(kMapClasses) == 5);

// Enters the rows of one range under the key made from the name. Assigning through the index
// replaces the creator of a name that is already there, so a second call leaves the same entries.
void RegisterWidgets(CRowRange<SWidgetTypeRow> rows)
{
    zj::gui::CWidgetRegistryMap& registry = zj::gui::WidgetRegistry();
    for (const SWidgetTypeRow& row : rows) {
        // Rows without a creator, such as daily_bonus_item, only list the name. Skipping them
        // keeps a null creator out of the registry and leaves alone an entry made elsewhere under
        // that name. Of the first 37 rows 7 are skipped, so 30 are entered.
        if (row.creator)
            registry[zj::res::MakeKey(row.name)] = row.creator;
    }
}

// Works like RegisterWidgets, but this registry is indexed by the plain name, without MakeKey.
void RegisterSceneClasses(CRowRange<SSceneClassRow> rows)
{
    qe::CSceneObjectRegistry& registry = qe::SceneObjectRegistry();
    for (const SSceneClassRow& row : rows) {
        // The tables above have no empty creator; the check lets a row be listed before its class
        // can be made.
        if (row.creator)
            registry[row.name] = row.creator;
    }
}

} // namespace

// Gives the whole table, including the rows without a creator, so a caller has to test the creator
// before using it.
CRowRange<SWidgetTypeRow> WidgetTypeRows()
{
    // The rows have static storage, so the range can be kept for as long as the program runs.
    return {kWidgetTypes, std::size(kWidgetTypes)};
}

CRowRange<SWidgetTypeRow> GameWidgetRows()
{
    return {kWidgetTypes, kGameWidgetRowCount};
}

// Starts where GameWidgetRows ends and takes the remainder, 40 - 37 = 3 rows. Together the two
// ranges cover the table with no gap or overlap.
CRowRange<SWidgetTypeRow> UpgradeWidgetRows()
{
    return {kWidgetTypes + kGameWidgetRowCount, std::size(kWidgetTypes) - kGameWidgetRowCount};
}

// The size comes from the array itself, so a new row is included without a change here.
CRowRange<SSceneClassRow> GameObjectRows()
{
    return {kGameObjects, std::size(kGameObjects)};
}

CRowRange<SSceneClassRow> MapClassRows()
{
    return {kMapClasses, std::size(kMapClasses)};
}

// Does not cover the whole widget table: the names behind the split need RegisterUpgradeWidgets as
// well.
void RegisterGameWidgets()
{
    RegisterWidgets(GameWidgetRows());
}

// Also brings in listbox_widget, which is a general widget but stands behind the split. The ranges
// share no names, so the two widget calls can come in either order.
void RegisterUpgradeWidgets()
{
    RegisterWidgets(UpgradeWidgetRows());
}

void RegisterGameObjects()
{
    RegisterSceneClasses(GameObjectRows());
}

// Independent of RegisterGameObjects: both fill the same registry, but no name is in both tables,
// so neither call replaces the other's entries.
void RegisterMapClasses()
{
    RegisterSceneClasses(MapClassRows());
}

} // namespace game
