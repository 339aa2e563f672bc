#include "game/tutorial/TutorialFactory.h"

#include "engine/core/SettingsGroup.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ApplicationLink.h"
#include "game/tutorial/Prerequisites.h"

#include <iterator>

namespace game::tutorial {

namespace {

template <typename T, typename C>
std::unique_ptr<T> Make()
{
    return std::make_unique<C>();
}

// Commands and triggers come with their own classes; until then their rows hold no
// creator and the names stay unknown.
const TutorialFactoryRow<ICommand> kCommandRows[] = {
    {"add_money", nullptr},          {"infinite_water", nullptr},   {"plant_grass", nullptr},
    {"time_remains", nullptr},       {"drop_crystals", nullptr},    {"hide", nullptr},
    {"show", nullptr},               {"lock", nullptr},             {"notification", nullptr},
    {"create_pet", nullptr},         {"remove_grass", nullptr},     {"pet_produce_product", nullptr},
    {"create_house", nullptr},       {"arrow", nullptr},            {"arrow_lock", nullptr},
    {"effect", nullptr},             {"create_product", nullptr},   {"car_travel_time", nullptr},
    {"lock_house", nullptr},         {"enemy_can_escape", nullptr}, {"catch_helper", nullptr},
    {"close_panel", nullptr},        {"house_time_remains", nullptr}, {"add_to_storage", nullptr},
    {"set_water", nullptr},          {"tap_area", nullptr},         {"open_place", nullptr},
    {"pet_can_produce", nullptr},    {"pet_hunger", nullptr},       {"can_close_panel", nullptr},
    {"block_input", nullptr},        {"cancel_tutorial", nullptr},  {"fill_well", nullptr},
    {"grass_priority", nullptr},     {"show_window", nullptr},      {"add_booster", nullptr},
    {"drag_box_state", nullptr},     {"show_faq", nullptr},         {"add_money_for", nullptr},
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

template <typename T, size_t N>
TutorialFactory<T>* Fill(const TutorialFactoryRow<T> (&rows)[N])
{
    auto* factory = new TutorialFactory<T>; // never freed: scripts load until exit
    for (const TutorialFactoryRow<T>& row : rows)
        factory->Register(row.name, row.creator);
    return factory;
}

} // namespace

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
    const std::string name(zj::res::KeyText(element.GetName()));
    std::unique_ptr<T> made = factory.Create(name);
    if (!made) {
        // Scripts are outside input: the text goes through "%s" only.
        DebugPrint("Tutorial: unknown %s '%s' skipped", kind, name.c_str());
        return nullptr;
    }
    made->Load(element);
    return made;
}

template std::unique_ptr<ICommand> CreateAndLoad(const TutorialFactory<ICommand>&, const char*,
                                                 const zj::core::CSettingsGroup&);
template std::unique_ptr<ITrigger> CreateAndLoad(const TutorialFactory<ITrigger>&, const char*,
                                                 const zj::core::CSettingsGroup&);
template std::unique_ptr<IPrerequisite> CreateAndLoad(const TutorialFactory<IPrerequisite>&, const char*,
                                                      const zj::core::CSettingsGroup&);

} // namespace game::tutorial
