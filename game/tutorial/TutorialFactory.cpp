/*
 * Turns the element names of a tutorial script into new command, trigger and prerequisite objects.
 * Constant tables pair names with creator functions; the first call of a factory getter copies its
 * table into a factory that later calls share. CreateAndLoad looks an element's name up in such a
 * factory, builds the object and lets it read the element before handing it over. The tables can
 * also be read directly, and there the names without a creator are still listed.
 */
#include "game/tutorial/TutorialFactory.h"

#include "engine/core/SettingsGroup.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ApplicationLink.h"
#include "game/tutorial/FarmCommands.h"
#include "game/tutorial/InterfaceCommands.h"
#include "game/tutorial/Prerequisites.h"
#include "game/tutorial/ResourceCommands.h"

#include <iterator>

namespace game::tutorial {

namespace {

// One instantiation per pair of interface and class gives a plain function of the Creator type. C
// needs a default constructor, since nothing is passed here; its settings come later through Load.
template <typename T, typename C>
std::unique_ptr<T> Make()
{
    return std::make_unique<C>();
}

// Fixes the interface to ICommand, so a command row needs only its class and name. Rows of the
// other tables spell their interface out.
template <typename C>
constexpr TutorialFactoryRow<ICommand> Row(const char* name)
{
    return {name, &Make<ICommand, C>};
}

// The commands that wait for the player and the triggers come with their own classes;
// until then their rows hold no creator and the names stay unknown.
const TutorialFactoryRow<ICommand> kCommandRows[] = {
    Row<cmd::CAddMoney>("add_money"),
    Row<cmd::CInfiniteWater>("infinite_water"),
    Row<cmd::CPlantGrass>("plant_grass"),
    Row<cmd::CTimeRemains>("time_remains"),
    Row<cmd::CDropCrystals>("drop_crystals"),
    Row<cmd::CHide>("hide"),
    Row<cmd::CShow>("show"),
    Row<cmd::CLock>("lock"),
    {"notification", nullptr},
    Row<cmd::CCreatePet>("create_pet"),
    Row<cmd::CRemoveGrass>("remove_grass"),
    Row<cmd::CPetProduce>("pet_produce_product"),
    Row<cmd::CCreateHouse>("create_house"),
    {"arrow", nullptr},
    {"arrow_lock", nullptr},
    {"effect", nullptr},
    Row<cmd::CCreateProduct>("create_product"),
    Row<cmd::CCarTravelTime>("car_travel_time"),
    Row<cmd::CLockHouse>("lock_house"),
    Row<cmd::CEnemyCanEscape>("enemy_can_escape"),
    {"catch_helper", nullptr},
    Row<cmd::CClosePanel>("close_panel"),
    Row<cmd::CHouseTimeRemains>("house_time_remains"),
    Row<cmd::CAddToStorage>("add_to_storage"),
    Row<cmd::CSetWater>("set_water"),
    Row<cmd::CTapArea>("tap_area"),
    Row<cmd::COpenPlace>("open_place"),
    Row<cmd::CPetCanProduce>("pet_can_produce"),
    Row<cmd::CPetHunger>("pet_hunger"),
    Row<cmd::CCanClosePanel>("can_close_panel"),
    Row<cmd::CBlockInput>("block_input"),
    Row<cmd::CCancelTutorial>("cancel_tutorial"),
    Row<cmd::CFillWell>("fill_well"),
    Row<cmd::CGrassPriority>("grass_priority"),
    {"show_window", nullptr},
    Row<cmd::CAddBooster>("add_booster"),
    Row<cmd::CDragBoxState>("drag_box_state"),
    {"show_faq", nullptr},
    Row<cmd::CAddMoneyFor>("add_money_for"),
};

const TutorialFactoryRow<ITrigger> kTriggerRows[] = {
    {"landed", nullptr},     {"event", nullptr},       {"counter", nullptr},
    {"stored", nullptr},     {"timer", nullptr},       {"frame", nullptr},
    {"produced", nullptr},   {"water_level", nullptr}, {"has_pets", nullptr},
    {"booster_not_used", nullptr}, {"start_production", nullptr}, {"has_product", nullptr},
    {"wait_window", nullptr},
};

const TutorialFactoryRow<IPrerequisite> kPrerequisiteRows[] = {
    {"meet_first_time", &Make<IPrerequisite, prq::CMeetFirstTime>},
    {"contains", &Make<IPrerequisite, prq::CContains>},
    {"flag", &Make<IPrerequisite, prq::CFlag>},
    {"level_uncompleted", &Make<IPrerequisite, prq::CLevelUncompleted>},
};

// N is deduced from the array, so a row added to a table is picked up with no count to update.
// Register passes over rows with a null creator: after filling, Has("arrow") is false while
// Has("hide") is true. Were a name listed twice, the later row would win.
template <typename T, size_t N>
TutorialFactory<T>* Fill(const TutorialFactoryRow<T> (&rows)[N])
{
    auto* factory = new TutorialFactory<T>; // never freed: scripts load until exit
    for (const TutorialFactoryRow<T>& row : rows)
        factory->Register(row.name, row.creator);
    return factory;
}

} // namespace

// The static is filled once, on the first call, so no start-up order between source files matters.
// The reference is not const: a Register or Unregister made through it lasts for the rest of the
// run.
TutorialFactory<ICommand>& GetCommandFactory()
{
    static TutorialFactory<ICommand>* factory = Fill(kCommandRows);
    return *factory;
}

TutorialFactory<ITrigger>& GetTriggerFactory()
{
    static TutorialFactory<ITrigger>* factory = Fill(kTriggerRows);
    return *factory;
}

TutorialFactory<IPrerequisite>& GetPrerequisiteFactory()
{
    static TutorialFactory<IPrerequisite>* factory = Fill(kPrerequisiteRows);
    return *factory;
}

// Writes through count unconditionally, so it must not be null. The count includes rows without a
// creator and can exceed the number of names the factory makes.
const TutorialFactoryRow<ICommand>* GetCommandRows(size_t* count)
{
    *count = std::size(kCommandRows);
    return kCommandRows;
}

const TutorialFactoryRow<ITrigger>* GetTriggerRows(size_t* count)
{
    *count = std::size(kTriggerRows);
    return kTriggerRows;
}

const TutorialFactoryRow<IPrerequisite>* GetPrerequisiteRows(size_t* count)
{
    *count = std::size(kPrerequisiteRows);
    return kPrerequisiteRows;
}

template <typename T>
std::unique_ptr<T> CreateAndLoad(const TutorialFactory<T>& factory, const char* kind,
                                 const zj::core::CSettingsGroup& element)
{
    // Kept as a string of its own because Create takes one and the debug line needs its terminated
    // text.
    const std::string name(zj::res::KeyText(element.GetName()));
    std::unique_ptr<T> made = factory.Create(name);
    if (!made) {
        // Scripts are outside input: the text goes through "%s" only.
        DebugPrint("Tutorial: unknown %s '%s' skipped", kind, name.c_str());
        return nullptr;
    }
    // Load is called here, once, so callers get an object that has already read its attributes and
    // must not load it again.
    made->Load(element);
    return made;
}

// The template's body is in this source file, so other files can link only against the
// instantiations listed here. A factory for a further interface needs its own line.
template std::unique_ptr<ICommand> CreateAndLoad(const TutorialFactory<ICommand>&, const char*,
                                                 const zj::core::CSettingsGroup&);
template std::unique_ptr<ITrigger> CreateAndLoad(const TutorialFactory<ITrigger>&, const char*,
                                                 const zj::core::CSettingsGroup&);
template std::unique_ptr<IPrerequisite> CreateAndLoad(const TutorialFactory<IPrerequisite>&, const char*,
                                                      const zj::core::CSettingsGroup&);

} // namespace game::tutorial
