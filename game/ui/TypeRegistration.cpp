#include "game/ui/TypeRegistration.h"

#include "engine/gui/WidgetRegistry.h"
#include "game/level/SceneWidgets.h"
#include "game/map/QuestPopups.h"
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
    {"upgrade_level_bullets", kFarmLevel, nullptr},
    {"shipment_button", kFarmLevel, nullptr},
    {"shipment_crate", kFarmLevel, nullptr},
    {"game_goal_cell", kFarmLevel, nullptr},
    {"booster_cell", kFarmLevel, nullptr},
    {"progressbar", kUiKit, CreatePlainWidget<ui::CProgressBar>},
    {"bottom_buttons_panel", kFarmLevel, nullptr},
    {"wide_bottom_buttons_panel", kFarmLevel, nullptr},
    {"dynamic_counter_widget", kUiKit, CreatePlainWidget<CDynamicCounterWidget>},
    {"daily_bonus_item", kWorldMap, nullptr},
    {"mini_shop_item", kWorldMap, nullptr},
    {"table_extwidget", kUiKit, CreatePlainWidget<CTableExtWidget>},
    {"shop_category", kWorldMap, nullptr},
    {"quest_task_widget", kWorldMap, CreatePlainWidget<CQuestTaskWidget>},
    {"table_infinite_widget", kUiKit, CreatePlainWidget<ui::CTableInfiniteWidget>},
    {"table_infinite_widget_ex", kUiKit, CreatePlainWidget<ui::CTableInfiniteWidgetEx>},
    {"briefing_player_cell", kFarmLevel, nullptr},
    {"inviting_reward_slot", kSocial, nullptr},
    {"time_progressbar", kUiKit, CreatePlainWidget<CTimeProgressBar>},
    {"blocker_slot", kWorldMap, nullptr},
    {"roulette_roll_box", kSocial, nullptr},
    {"clipped_widget", kUiKit, CreatePlainWidget<ui::CClippedWidget>},
    {"hud_widget", kFarmLevel, nullptr},
    {"scroll_widget", kUiKit, CreatePlainWidget<CScrollWidget>},
    {"multi_select_widget", kSocial, nullptr},
    {"single_select_widget", kSocial, nullptr},
    {"sticker_widget", kSocial, nullptr},
    {"checkpoint_slot", kSocial, nullptr},
    {"video_offer_widget", kWorldMap, nullptr},
    {"clip_slider", kUiKit, CreatePlainWidget<ui::CClipSliderWidget>},
    {"game_upgrade_left_button_widget", kFarmLevel, nullptr},
    {"game_upgrade_right_button_widget", kFarmLevel, nullptr},
    {"listbox_widget", kUiKit, CreatePlainWidget<CListBoxWidget>},
};
constexpr size_t kGameWidgetRowCount = 37;
static_assert(std::size(kWidgetTypes) == 40 && kGameWidgetRowCount < std::size(kWidgetTypes));

const SSceneClassRow kGameObjects[] = {
    {"arrow_pointer", kFarmLevel, CreateSceneObject<CArrowPointer>},
    {"airplane", kFarmLevel, nullptr},
    {"area_produce", kFarmLevel, nullptr},
    {"balance", kFarmLevel, CreateSceneObject<CBalance>},
    {"cat", kFarmLevel, nullptr},
    {"dog", kFarmLevel, nullptr},
    {"bear", kFarmLevel, nullptr},
    {"ferret", kFarmLevel, nullptr},
    {"limited_bear", kFarmLevel, nullptr},
    {"limited_ferret", kFarmLevel, nullptr},
    {"cage", kFarmLevel, nullptr},
    {"car", kFarmLevel, nullptr},
    {"depot", kFarmLevel, nullptr},
    {"house", kFarmLevel, nullptr},
    {"pet_food", kFarmLevel, nullptr},
    {"product", kFarmLevel, nullptr},
    {"parachute", kFarmLevel, nullptr},
    {"progress_bar", kFarmLevel, CreateSceneObject<CSceneProgressBar>},
    {"house_progress_bar", kFarmLevel, CreateSceneObject<CHouseProgressBar>},
    {"well_progress_bar", kFarmLevel, CreateSceneObject<CWellProgressBar>},
    {"production_pet", kFarmLevel, nullptr},
    {"production_bee_pet", kFarmLevel, nullptr},
    {"upgrade_button", kFarmLevel, nullptr},
    {"well", kFarmLevel, nullptr},
    {"coin_object", kFarmLevel, nullptr},
    {"drop_item", kFarmLevel, nullptr},
    {"quest_item", kFarmLevel, nullptr},
};
static_assert(std::size(kGameObjects) == 27);

const SSceneClassRow kMapClasses[] = {
    {"map_mission_class", kWorldMap, nullptr},
    {"map_blocker_class", kWorldMap, nullptr},
    {"map_avatar_class", kWorldMap, nullptr},
    {"map_levels_blocker_class", kWorldMap, nullptr},
    {"random_play_clip", kWorldMap, nullptr},
};
static_assert(std::size(kMapClasses) == 5);

void RegisterWidgets(CRowRange<SWidgetTypeRow> rows)
{
    zj::gui::CWidgetRegistryMap& registry = zj::gui::WidgetRegistry();
    for (const SWidgetTypeRow& row : rows) {
        if (row.creator)
            registry[zj::res::MakeKey(row.name)] = row.creator;
    }
}

void RegisterSceneClasses(CRowRange<SSceneClassRow> rows)
{
    qe::CSceneObjectRegistry& registry = qe::SceneObjectRegistry();
    for (const SSceneClassRow& row : rows) {
        if (row.creator)
            registry[row.name] = row.creator;
    }
}

} // namespace

CRowRange<SWidgetTypeRow> WidgetTypeRows()
{
    return {kWidgetTypes, std::size(kWidgetTypes)};
}

CRowRange<SWidgetTypeRow> GameWidgetRows()
{
    return {kWidgetTypes, kGameWidgetRowCount};
}

CRowRange<SWidgetTypeRow> UpgradeWidgetRows()
{
    return {kWidgetTypes + kGameWidgetRowCount, std::size(kWidgetTypes) - kGameWidgetRowCount};
}

CRowRange<SSceneClassRow> GameObjectRows()
{
    return {kGameObjects, std::size(kGameObjects)};
}

CRowRange<SSceneClassRow> MapClassRows()
{
    return {kMapClasses, std::size(kMapClasses)};
}

void RegisterGameWidgets()
{
    RegisterWidgets(GameWidgetRows());
}

void RegisterUpgradeWidgets()
{
    RegisterWidgets(UpgradeWidgetRows());
}

void RegisterGameObjects()
{
    RegisterSceneClasses(GameObjectRows());
}

void RegisterMapClasses()
{
    RegisterSceneClasses(MapClassRows());
}

} // namespace game
