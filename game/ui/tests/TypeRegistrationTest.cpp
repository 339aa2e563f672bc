// The game's type names in the widget and scene-object registries: the tables' names,
// what start-up registers, and what layouts then make.
#include "UiTestSupport.h"

#include "engine/gui/LabelWidget.h"
#include "engine/gui/ScrollWidget.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/app/tests/GameTestSupport.h"
#include "game/level/Airplane.h"
#include "game/level/AreaProduce.h"
#include "game/level/BottomButtonsPanel.h"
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
#include "game/map/MapAvatarObject.h"
#include "game/map/MapBlockerObject.h"
#include "game/map/MapLevelsBlockerObject.h"
#include "game/map/MapMissionObject.h"
#include "game/map/RandomPlayClipObject.h"
#include "game/map/QuestPopups.h"
#include "game/map/VideoOfferWidget.h"
#include "game/level/HudWidget.h"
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
#include "game/ui/TypeRegistration.h"
#include "game/ui/Widget.h"
#include "game/ui/WidgetPath.h"
#include "game/ui/Window.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"
#include "qe/SceneObjectRegistry.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace game {
namespace {

using zj::res::MakeKey;

// The class each filled widget row makes. A row's creator and its line here are added together.
struct SKitType {
    const char* name;
    // Points at the object that typeid yields, which lives as long as the program, so a row owns
    // nothing.
    const std::type_info* type;
};
// Covers rows of both widget tables, the game's and the upgrade ones. The order here is free,
// since the tests look names up or compare them as sets, but a repeated name would be hidden by
// the first one, which is what Find returns.
const SKitType kKitTypes[] = {
    {"widget", &typeid(ui::CWidget)},
    {"label", &typeid(ui::CLabel)},
    {"image", &typeid(ui::CImage)},
    {"button", &typeid(ui::CButton)},
    {"checkbox", &typeid(ui::CCheckbox)},
    {"slider", &typeid(ui::CSlider)},
    {"edit", &typeid(ui::CEdit)},
    {"progressbar", &typeid(ui::CProgressBar)},
    {"dynamic_counter_widget", &typeid(CDynamicCounterWidget)},
    {"table_extwidget", &typeid(CTableExtWidget)},
    {"table_infinite_widget", &typeid(ui::CTableInfiniteWidget)},
    {"table_infinite_widget_ex", &typeid(ui::CTableInfiniteWidgetEx)},
    {"time_progressbar", &typeid(CTimeProgressBar)},
    {"clipped_widget", &typeid(ui::CClippedWidget)},
    {"scroll_widget", &typeid(CScrollWidget)},
    {"clip_slider", &typeid(ui::CClipSliderWidget)},
    {"game_upgrade_left_button_widget", &typeid(CUpgradeWidgetLeft)},
    {"game_upgrade_right_button_widget", &typeid(CUpgradeWidgetRight)},
    {"listbox_widget", &typeid(CListBoxWidget)},
    {"quest_task_widget", &typeid(CQuestTaskWidget)},
    {"upgrade_level_bullets", &typeid(CShipmentUpgradeLevelBullets)},
    {"shipment_button", &typeid(CShipmentShopBox)},
    {"shipment_crate", &typeid(CShipmentItemBox)},
    {"bottom_buttons_panel", &typeid(CNormalBottomButtonsPanel)},
    {"wide_bottom_buttons_panel", &typeid(CWideBottomButtonsPanel)},
    {"game_goal_cell", &typeid(CGoalCell)},
    {"booster_cell", &typeid(CBoosterPetCell)},
    {"briefing_player_cell", &typeid(CBriefingPlayerCell)},
    {"multi_select_widget", &typeid(CMultiSelectContainer)},
    {"single_select_widget", &typeid(CSingleSelectContainer)},
    {"checkpoint_slot", &typeid(CTournamentCheckpointSlot)},
    {"video_offer_widget", &typeid(CVideoOfferWidget)},
    {"hud_widget", &typeid(CHudWidget)},
};

// The class each filled scene row makes.
const std::vector<SKitType> kSceneTypes = {
    {"arrow_pointer", &typeid(CArrowPointer)},
    {"balance", &typeid(CBalance)},
    {"progress_bar", &typeid(CSceneProgressBar)},
    {"house_progress_bar", &typeid(CHouseProgressBar)},
    {"well_progress_bar", &typeid(CWellProgressBar)},
    {"map_mission_class", &typeid(CMapMissionObject)},
    {"map_blocker_class", &typeid(CMapBlockerObject)},
    {"map_avatar_class", &typeid(CMapAvatarObject)},
    {"map_levels_blocker_class", &typeid(CMapLevelsBlockerObject)},
    {"random_play_clip", &typeid(CRandomPlayClipObject)},
    {"airplane", &typeid(CAirplane)},
    {"area_produce", &typeid(CAreaProduce)},
    {"cat", &typeid(CCat)},
    {"dog", &typeid(CDog)},
    {"bear", &typeid(CBear)},
    {"ferret", &typeid(CFerret)},
    {"limited_bear", &typeid(CLimitedBear)},
    {"limited_ferret", &typeid(CLimitedFerret)},
    {"cage", &typeid(CCage)},
    {"car", &typeid(CCar)},
    {"depot", &typeid(CDepot)},
    {"house", &typeid(CHouse)},
    {"product", &typeid(CProduct)},
    {"pet_food", &typeid(CPetFood)},
    {"parachute", &typeid(CParachute)},
    {"production_pet", &typeid(CProductionPet)},
    {"production_bee_pet", &typeid(CBeeProductionPet)},
    {"well", &typeid(CWell)},
    {"drop_item", &typeid(CDropItem)},
    {"quest_item", &typeid(CQuestItem)},
    {"coin_object", &typeid(CCoinObject)},
    {"upgrade_button", &typeid(CUpgradeButton)},
};

// The engine's classes for the names that the tests compare with the game's.
const SKitType kEngineTypes[] = {
    {"label_widget", &typeid(zj::gui::CLabelWidget)},
    {"scroll_widget", &typeid(zj::gui::CScrollWidget)},
};

// Searches [first, last) by text; the std::string makes the comparison look at the characters and
// not at the pointers. Null means that the table doesn't have the name.
const std::type_info* Find(const char* name, const SKitType* first, const SKitType* last)
{
    const SKitType* found =
        std::find_if(first, last, [name](const SKitType& row) { return std::string(row.name) == name; });
    return found != last ? found->type : nullptr;
}

const std::type_info* KitType(const char* name)
{
    return Find(name, std::begin(kKitTypes), std::end(kKitTypes));
}

// What a layout element of this name is after start-up: the game's class when its row is
// filled, otherwise the engine's class when the engine has the name, otherwise nothing.
const std::type_info* ExpectedType(const char* name)
{
    // The game's table is asked first because its registration replaces an engine entry of the
    // same name: scroll_widget gives the game's CScrollWidget, while label_widget, absent from
    // kKitTypes, falls through to the engine's CLabelWidget. A name in neither table gives null.
    if (const std::type_info* kit = KitType(name))
        return kit;
    return Find(name, std::begin(kEngineTypes), std::end(kEngineTypes));
}

std::vector<std::string> Names(CRowRange<SWidgetTypeRow> rows)
{
    // Keeps the table's order and any repeats, so comparing with a vector also catches a moved or
    // doubled row.
    std::vector<std::string> names;
    for (const SWidgetTypeRow& row : rows)
        names.emplace_back(row.name);
    return names;
}

std::vector<std::string> Names(CRowRange<SSceneClassRow> rows)
{
    std::vector<std::string> names;
    for (const SSceneClassRow& row : rows)
        names.emplace_back(row.name);
    return names;
}

std::set<std::string> FilledWidgetNames()
{
    std::set<std::string> names;
    for (const SWidgetTypeRow& row : WidgetTypeRows()) {
        // A row counts as filled when it has a creator; the name of a row without one is left out
        // of the set.
        if (row.creator)
            names.insert(row.name);
    }
    return names;
}

std::set<std::string> FilledSceneNames()
{
    std::set<std::string> names;
    for (CRowRange<SSceneClassRow> rows : {GameObjectRows(), MapClassRows()}) {
        for (const SSceneClassRow& row : rows) {
            if (row.creator)
                names.insert(row.name);
        }
    }
    return names;
}

std::set<std::string> RegisteredWidgetNames()
{
    std::set<std::string> names;
    // Widget entries are keyed by MakeKey values, so KeyText turns each one back into text. The
    // scene registry is keyed by the text itself and needs no such step.
    for (const auto& entry : zj::gui::WidgetRegistry())
        names.emplace(zj::res::KeyText(entry.first));
    return names;
}

std::set<std::string> RegisteredSceneNames()
{
    std::set<std::string> names;
    for (const auto& entry : qe::SceneObjectRegistry())
        names.insert(entry.first);
    return names;
}

// The class that a creator's widget has; the widget is freed again.
std::type_index MadeType(const zj::gui::CWidgetCreator& creator)
{
    // Here void stands for no object: an empty creator and one that returns null give the same
    // answer, which can't equal the type of a real widget.
    if (!creator)
        return typeid(void);
    // The creator hands over a widget with a count of zero, so this is its first reference, and
    // letting go of it frees the widget. A bare pointer here would leak one widget per call.
    zj::misc::CRefPtr<zj::gui::CWidget> made(creator());
    return made ? std::type_index(typeid(*made)) : std::type_index(typeid(void));
}

std::type_index MadeType(const qe::SceneObjectCreator& creator, qe::CScene& scene)
{
    if (!creator)
        return typeid(void);
    const std::unique_ptr<qe::CSceneObject> made = creator(scene);
    return made ? std::type_index(typeid(*made)) : std::type_index(typeid(void));
}

void RegisterAllInStartUpOrder()
{
    // Writes into the global registries over whatever they hold. Tests call this after
    // ResetToTheEngines to see what it adds, or straight after start-up to see that a second run
    // changes nothing.
    RegisterGameWidgets();
    RegisterGameObjects();
    RegisterMapClasses();
    RegisterUpgradeWidgets();
}

// Both registries as they are, put back whole at the end.
class CRegistriesGuard {
public:
    // Takes full copies, so what comes back is the state at construction. Anything registered
    // before that moment becomes part of the saved state and is not undone.
    CRegistriesGuard() : m_widgets(zj::gui::WidgetRegistry()), m_scene(qe::SceneObjectRegistry()) {}
    ~CRegistriesGuard()
    {
        // Assigning the whole map also removes names added since and brings back erased ones,
        // which registering again would not do.
        zj::gui::WidgetRegistry() = m_widgets;
        qe::SceneObjectRegistry() = m_scene;
    }
    // A copy would write the saved state back a second time, whenever that copy ended.
    CRegistriesGuard(const CRegistriesGuard&) = delete;
    CRegistriesGuard& operator=(const CRegistriesGuard&) = delete;

private:
    zj::gui::CWidgetRegistryMap m_widgets;
    qe::CSceneObjectRegistry m_scene;
};

// The registries as the engine's own initialisation leaves them, before the game's.
void ResetToTheEngines()
{
    // Clearing comes first because RegisterWidgetTypes alone would leave the names that only the
    // game has. The scene registry is left empty, so whatever it holds afterwards was registered
    // later.
    zj::gui::WidgetRegistry().clear();
    zj::gui::RegisterWidgetTypes();
    qe::SceneObjectRegistry().clear();
}

// Each test that needs a started host calls Start itself. The guard member is built before the
// test body and destroyed after it, so a test may clear or overwrite the global registries, even
// when a failed ASSERT ends it early.
class TypeRegistrationTest : public ui::test::CUiTest {
protected:
    // Before the host starts, so that its start-up registrations are undone too.
    CRegistriesGuard registries;
};

TEST_F(TypeRegistrationTest, TheTablesHoldEveryNameInOrder)
{
    // These vectors are compared element by element, so a new, renamed or moved row needs the same
    // change here.
    const std::vector<std::string> gameWidgets = {"widget", "label", "image", "button", "checkbox", "slider", "edit",
        "upgrade_level_bullets", "shipment_button", "shipment_crate", "game_goal_cell", "booster_cell", "progressbar",
        "bottom_buttons_panel", "wide_bottom_buttons_panel", "dynamic_counter_widget", "daily_bonus_item",
        "mini_shop_item", "table_extwidget", "shop_category", "quest_task_widget", "table_infinite_widget",
        "table_infinite_widget_ex", "briefing_player_cell", "inviting_reward_slot", "time_progressbar",
        "blocker_slot", "roulette_roll_box", "clipped_widget", "hud_widget", "scroll_widget", "multi_select_widget",
        "single_select_widget", "sticker_widget", "checkpoint_slot", "video_offer_widget", "clip_slider"};
    const std::vector<std::string> upgradeWidgets = {
        "game_upgrade_left_button_widget", "game_upgrade_right_button_widget", "listbox_widget"};
    const std::vector<std::string> gameObjects = {"arrow_pointer", "airplane", "area_produce", "balance", "cat",
        "dog", "bear", "ferret", "limited_bear", "limited_ferret", "cage", "car", "depot", "house", "pet_food",
        "product", "parachute", "progress_bar", "house_progress_bar", "well_progress_bar", "production_pet",
        "production_bee_pet", "upgrade_button", "well", "coin_object", "drop_item", "quest_item"};
    const std::vector<std::string> mapClasses = {"map_mission_class", "map_blocker_class", "map_avatar_class",
        "map_levels_blocker_class", "random_play_clip"};
    // Checks the lists written above before they are used, so that a name lost from them is not
    // blamed on the tables.
    ASSERT_EQ(gameWidgets.size(), 37u);
    ASSERT_EQ(gameObjects.size(), 27u);
    EXPECT_EQ(Names(GameWidgetRows()), gameWidgets);
    EXPECT_EQ(Names(UpgradeWidgetRows()), upgradeWidgets);
    // The joined table must be the game's rows followed by the upgrade rows, 37 + 3 = 40 names.
    std::vector<std::string> allWidgets = gameWidgets;
    allWidgets.insert(allWidgets.end(), upgradeWidgets.begin(), upgradeWidgets.end());
    EXPECT_EQ(Names(WidgetTypeRows()), allWidgets);
    EXPECT_EQ(Names(GameObjectRows()), gameObjects);
    EXPECT_EQ(Names(MapClassRows()), mapClasses);
    const std::vector<std::string> map = Names(MapClassRows());
    // Pins the spelling by itself: the name with _class at its end must be a row, and the shorter
    // form must not.
    EXPECT_NE(std::find(map.begin(), map.end(), "map_levels_blocker_class"), map.end());
    EXPECT_EQ(std::find(map.begin(), map.end(), "map_levels_blocker"), map.end());
}

TEST_F(TypeRegistrationTest, TheKitsRowsAreTheSeventeenKitNames)
{
    std::set<std::string> kit;
    for (const SWidgetTypeRow& row : WidgetTypeRows()) {
        // The tag belongs to the row and not to the table: sixteen of the names below come from
        // the game's widget table, and listbox_widget comes from the upgrade table.
        if (row.subsystem == ESubsystem::UiKit)
            kit.insert(row.name);
    }
    EXPECT_EQ(kit, (std::set<std::string>{"widget", "label", "image", "button", "checkbox", "slider", "edit",
                       "progressbar", "dynamic_counter_widget", "table_extwidget", "table_infinite_widget",
                       "table_infinite_widget_ex", "time_progressbar", "clipped_widget", "scroll_widget",
                       "clip_slider", "listbox_widget"}));
    for (CRowRange<SSceneClassRow> rows : {GameObjectRows(), MapClassRows()}) {
        for (const SSceneClassRow& row : rows)
            EXPECT_NE(row.subsystem, ESubsystem::UiKit) << row.name;
    }
}

// Filling a row and listing its class here go together; neither is done alone.
TEST_F(TypeRegistrationTest, TheFilledRowsAreTheTypeTablesRows)
{
    std::set<std::string> kit;
    for (const SKitType& row : kKitTypes)
        kit.insert(row.name);
    // Equality works both ways: a filled row missing from kKitTypes fails, and so does a listed
    // name whose row has no creator. Other tests depend on this, since they dereference what
    // KitType returns for a filled name.
    EXPECT_EQ(FilledWidgetNames(), kit);
    std::set<std::string> scene;
    for (const SKitType& row : kSceneTypes)
        scene.insert(row.name);
    EXPECT_EQ(FilledSceneNames(), scene);
}

TEST_F(TypeRegistrationTest, AfterStartUpEachFilledNameMakesItsClassUnreferenced)
{
    Start();
    // With the engine's rows added, scroll_widget occurs twice with two different types. That is
    // why the loop asks ExpectedType and doesn't use row.type: both passes must find the game's
    // class.
    std::vector<SKitType> cases(std::begin(kKitTypes), std::end(kKitTypes));
    cases.insert(cases.end(), std::begin(kEngineTypes), std::end(kEngineTypes));
    for (const SKitType& row : cases) {
        SCOPED_TRACE(row.name);
        const std::type_info* expected = ExpectedType(row.name);
        // The result is a bare pointer that nothing owns yet. The check after it has to be fatal,
        // because the lines that follow dereference the pointer.
        zj::gui::CWidget* made = zj::gui::CreateWidget(MakeKey(row.name));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(typeid(*made), *expected);
        EXPECT_STREQ(made->GetName().GetText(), "");
        EXPECT_EQ(made->GetLayer(), 0);
        // Creation must not keep a reference of its own. The first CRefPtr then raises the count
        // from 0 to 1, and its release frees the widget; with an extra reference that release
        // would leave the widget alive.
        EXPECT_EQ(made->GetRefCount(), 0u);
        zj::misc::CRefPtr<zj::gui::CWidget> held(made);
        EXPECT_EQ(made->GetRefCount(), 1u);
        // Dropping the first reference frees it; a leak shows under the address sanitizer.
        held.reset();
    }
    // Declared outside the loop so that it outlives the objects made for it, each of which is
    // destroyed at the end of its pass.
    qe::CScene scene;
    for (const SKitType& row : kSceneTypes) {
        SCOPED_TRACE(row.name);
        // Looks the creator up and stops at a missing name, because calling through end() would be
        // undefined behaviour.
        const auto found = qe::SceneObjectRegistry().find(row.name);
        ASSERT_NE(found, qe::SceneObjectRegistry().end());
        const std::unique_ptr<qe::CSceneObject> made = found->second(scene);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(typeid(*made), *row.type);
        EXPECT_EQ(&made->GetScene(), &scene);
    }
}

TEST_F(TypeRegistrationTest, AfterStartUpRowsWithoutACreatorAreUnknownOrTheEngines)
{
    Start();
    // This has to be a copy, because ResetToTheEngines empties the live registry next. The
    // engine's own entries are then copied too, and the two snapshots are compared row by row.
    const zj::gui::CWidgetRegistryMap started = zj::gui::WidgetRegistry();
    ResetToTheEngines();
    const zj::gui::CWidgetRegistryMap engine = zj::gui::WidgetRegistry();
    for (const SWidgetTypeRow& row : WidgetTypeRows()) {
        if (row.creator)
            continue;
        SCOPED_TRACE(row.name);
        const auto found = started.find(MakeKey(row.name));
        const auto own = engine.find(MakeKey(row.name));
        // If the engine lacks an unfilled name, start-up must not have added it. If the engine has
        // it, the entry must still act as the engine's, judged by the class that each creator
        // makes.
        if (own == engine.end()) {
            EXPECT_EQ(found, started.end());
        } else {
            ASSERT_NE(found, started.end());
            EXPECT_EQ(MadeType(found->second), MadeType(own->second));
        }
    }
    for (CRowRange<SSceneClassRow> rows : {GameObjectRows(), MapClassRows()}) {
        for (const SSceneClassRow& row : rows) {
            if (!row.creator) {
                EXPECT_EQ(qe::SceneObjectRegistry().count(row.name), 0u) << row.name;
            }
        }
    }
}

TEST_F(TypeRegistrationTest, TheOperationsAddTheFilledNamesAndNothingElse)
{
    Start();
    // Start-up has already registered the game's names. Without this step the set taken next would
    // contain them, and registering them again would show no difference.
    ResetToTheEngines();
    const std::set<std::string> engine = RegisteredWidgetNames();
    ASSERT_EQ(engine.size(), 20u);
    RegisterAllInStartUpOrder();
    std::set<std::string> expected = engine;
    const std::set<std::string> filled = FilledWidgetNames();
    // A name that both sides have counts once in the set, so the registry may grow only by names
    // that are new to the engine.
    expected.insert(filled.begin(), filled.end());
    EXPECT_EQ(RegisteredWidgetNames(), expected);
    // A name the engine has too is replaced, not added.
    for (const std::string& name : filled) {
        SCOPED_TRACE(name);
        // The set of names can't show a replacement, so the creator is run: scroll_widget must now
        // make the game's class and not the engine's. KitType is dereferenced unchecked, so every
        // filled row has to be listed in kKitTypes.
        EXPECT_EQ(MadeType(zj::gui::WidgetRegistry().at(MakeKey(name))), std::type_index(*KitType(name.c_str())));
    }
    // The scene registry was emptied before the operations ran, so here the filled names must be
    // the whole content.
    EXPECT_EQ(RegisteredSceneNames(), FilledSceneNames());
}

TEST_F(TypeRegistrationTest, RunningTheOperationsAgainChangesNothing)
{
    Start();
    qe::CScene scene;
    // Maps each registered name to the class its creator makes. The prefixes keep a widget and a
    // scene object of the same name apart in the one map.
    const auto snapshot = [&scene] {
        std::map<std::string, std::type_index> classes;
        for (const auto& [name, creator] : zj::gui::WidgetRegistry())
            classes.emplace("widget " + std::string(zj::res::KeyText(name)), MadeType(creator));
        for (const auto& [name, creator] : qe::SceneObjectRegistry())
            classes.emplace("scene " + name, MadeType(creator, scene));
        return classes;
    };
    const auto before = snapshot();
    // Two empty snapshots would compare equal and prove nothing.
    ASSERT_FALSE(before.empty());
    RegisterAllInStartUpOrder();
    EXPECT_EQ(snapshot(), before);
}

// The layout tests' guard registers as start-up does and then gives back, under every
// game type name, what it found there: another creator, or no entry at all.
TEST_F(TypeRegistrationTest, TheWidgetRegistryGuardPutsBackEveryNameItFound)
{
    Start();
    // Being static lets the lambda count without a capture. The value outlives the test body, so
    // it is set to zero again for a repeated run in the same process.
    static int markerCalls = 0;
    markerCalls = 0;
    // This creator can be recognised by its effects: it returns null and raises the count by one.
    const zj::gui::CWidgetCreator marker = [] {
        ++markerCalls;
        return static_cast<zj::gui::CWidget*>(nullptr);
    };
    const CRowRange<SWidgetTypeRow> rows = WidgetTypeRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Sets up the two states that the guard must give back. In table order, row 0, widget,
        // gets the marker, and row 1, label, loses its entry.
        if (i % 2 == 0)
            zj::gui::WidgetRegistry()[MakeKey(rows[i].name)] = marker;
        else
            zj::gui::WidgetRegistry().erase(MakeKey(rows[i].name));
    }
    {
        // Lives only for this block: building it registers the game's creators over markers and
        // gaps alike, and its end puts both back.
        ui::test::CWidgetRegistryGuard guard;
        for (const SKitType& row : kKitTypes) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(MadeType(zj::gui::WidgetRegistry().at(MakeKey(row.name))), std::type_index(*row.type));
        }
        // Neither the guard nor the loop may have run a marker; in the loop, one would also have
        // given void as its type.
        EXPECT_EQ(markerCalls, 0);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const auto found = zj::gui::WidgetRegistry().find(MakeKey(rows[i].name));
        if (i % 2 == 0) {
            ASSERT_NE(found, zj::gui::WidgetRegistry().end());
            // The count before the call is kept because running the creator is the proof: a null
            // result and exactly one more call mean that the marker itself is back.
            const int before = markerCalls;
            EXPECT_EQ(found->second(), nullptr);
            EXPECT_EQ(markerCalls, before + 1);
        } else {
            // An erased name must be gone again even if the guard registered it: label had a
            // creator inside the block and must have no entry now.
            EXPECT_EQ(found, zj::gui::WidgetRegistry().end());
        }
    }
}

// The scene creator form is qe's creator type, and its object belongs to the scene.
TEST_F(TypeRegistrationTest, TheSceneCreatorFormMakesItsClassForTheScene)
{
    // These two initialisations are checks in themselves: they compile only while the template
    // fits SceneCreatorFunction and that type converts to qe's creator.
    const SceneCreatorFunction creator = CreateSceneObject<qe::CImageObject>;
    const qe::SceneObjectCreator stored = creator;
    qe::CScene scene;
    const std::unique_ptr<qe::CSceneObject> made = stored(scene);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made), typeid(qe::CImageObject));
    EXPECT_EQ(&made->GetScene(), &scene);
}

TEST_F(TypeRegistrationTest, ALayoutMakesTheRegisteredClassesAndSkipsUnknownNames)
{
    // Mixes names of the game and of the engine. By the tables, a makes ui::CLabel, b the engine's
    // CLabelWidget, c the game's CScrollWidget, d ui::CTableInfiniteWidget and e CBoosterPetCell.
    // The id panel must match the key that the window is built with.
    AddGuiAsset("registration", "<GUI><window id='panel'><label id='a'/><label_widget id='b'/>"
                                "<scroll_widget id='c'/><table_infinite_widget id='d'/><booster_cell id='e'/>"
                                "</window></GUI>");
    Start();
    ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(MakeKey("registration")), zj::core::kResultOk);
    // Comes before the window, because the layout's elements are made while the window is built.
    game::test::CLogTail log;
    zj::misc::CRefPtr<ui::CWindow> window(new ui::CWindow(MakeKey("panel")));
    ASSERT_TRUE(window->IsLayoutLoaded());
    const struct {
        const char* element;
        const char* id;
    } cases[] = {{"label", "a"}, {"label_widget", "b"}, {"scroll_widget", "c"}, {"table_infinite_widget", "d"},
        {"booster_cell", "e"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        // The search goes by id and not by element name, so an id used twice in the layout would
        // break the check for a single match.
        const std::vector<zj::gui::CBaseWidget*> found = FindWidgetsByPath(c.id, window.get());
        if (const std::type_info* expected = ExpectedType(c.element)) {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(typeid(*found[0]), *expected);
        } else {
            // A name that neither table has must leave no widget behind and must not turn up in
            // the log, while the window's layout still loads.
            EXPECT_TRUE(found.empty());
            EXPECT_FALSE(log.Contains(c.element)) << log.Text();
        }
    }
}

} // namespace
} // namespace game
