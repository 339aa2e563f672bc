/*
 * Turns script names into ids. Boosters and transports are fixed in the code, while houses,
 * animals and products are looked up in the project configs again at each call.
 */
#include "game/tutorial/NameTables.h"

#include "game/app/ConfigManager.h"
#include "game/app/Value.h"

#include <map>

namespace game::tutorial {

namespace {

// Read only: the writing operator[] would insert members into the shared parse.
const Value& Config(const char* name) { return static_cast<const Value&>(GetProjectConfig(name)); }

// Walks the list in order, so the first entry with the name wins. An entry whose "game" is not a
// string is passed over before its text is read.
int IdOfGameName(const char* config, const std::string& name)
{
    for (const Value& entry : Config(config)["list"].AsList()) {
        const Value& game = entry["game"];
        if (game.GetType() == Value::ValueTypeString && game.AsString() == name)
            return entry["id"].AsInt();
    }
    return 0;
}

} // namespace

int BoosterIdFromName(const std::string& name)
{
    static const std::map<std::string, int> kBoosters = {{"battery", 1},    {"jerrycan", 2}, {"candy", 3},
                                                         {"tambourine", 4}, {"hammer", 5},   {"immunity", 6}};
    auto found = kBoosters.find(name);
    return found == kBoosters.end() ? 0 : found->second;
}

// Here the name is itself the key of the entry, so no search through a list is needed.
int HouseIdFromName(const std::string& name) { return Config("houses.config")["houses"][name].AsInt(); }

int AnimalIdFromName(const std::string& name) { return IdOfGameName("pets.config", name); }

int ProductIdFromName(const std::string& name) { return IdOfGameName("products.config", name); }

int TransportIdFromName(const std::string& name)
{
    if (name == "car")
        return 1;
    return name == "airplane" ? 2 : 0;
}

} // namespace game::tutorial
