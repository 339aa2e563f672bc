#pragma once

// The per-network choice of identifiers and texts. "strings_mapping.config" maps names to
// ints per social network, with "*" standing for any other network; text values in other
// configuration files may likewise be objects keyed by network name. The game loads the
// mapping once at start-up with the social plug-in's network and reads it through
// FindStringsMappingId and GetStringsMappingText. Main thread only.
#include <map>
#include <string>

namespace game {
class Value;
}

class CStringsMapping {
public:
    // The file the mapping reads from the project configuration.
    static constexpr const char* kConfigFile = "strings_mapping.config";

    // The game's one mapping, empty until loaded; it lives for the whole run.
    static CStringsMapping& GetInstance();

    // An empty mapping of its own; the game uses GetInstance.
    CStringsMapping() = default;

    // Reads the configuration file for the network through the configuration cache.
    void Load(const std::string& networkName);
    // Takes each key of config: its member named after the network, else its member "*",
    // as an int (0 when it has neither). Keys that config lacks keep their earlier ids.
    void Load(const std::string& networkName, const game::Value& config);

    const std::string& GetNetworkName() const { return m_networkName; }
    // 0 for a name that is not mapped.
    int FindId(const std::string& name) const;
    // An object gives its member named after the network, else its member "*"; any other
    // value its own text. Empty for what is not a text.
    const std::string& GetText(const game::Value& value) const;

private:
    std::string m_networkName;
    std::map<std::string, int> m_ids;
};

// The game's mapping: the id mapped to name, or 0.
int FindStringsMappingId(const std::string& name);
// The game's mapping: the network's text of value.
const std::string& GetStringsMappingText(const game::Value& value);
