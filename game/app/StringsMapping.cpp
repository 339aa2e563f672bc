/*
 * Resolves names and texts by social network, where a member named after the network wins over the
 * "*" member. Loading stores the network name and flattens the configuration into a map of ints,
 * while texts are resolved at each call against the stored name, so loading has to come first.
 */
#include "game/app/StringsMapping.h"

#include "game/app/ConfigManager.h"
#include "game/app/Value.h"

namespace {

// The member named after the network when there is one, else the member "*".
const game::Value& NetworkMember(const game::Value& value, const std::string& network)
{
    return value.HasKey(network) ? value[network] : value["*"];
}

} // namespace

CStringsMapping& CStringsMapping::GetInstance()
{
    static CStringsMapping mapping;
    return mapping;
}

void CStringsMapping::Load(const std::string& networkName)
{
    Load(networkName, game::GetProjectConfig(kConfigFile));
}

void CStringsMapping::Load(const std::string& networkName, const game::Value& config)
{
    m_networkName = networkName;
    // Ids are fixed for the network at this point: an entry with "*" of 5 and no member for the
    // network stores 5.
    for (const auto& [key, entry] : config.AsMap())
        m_ids[key] = NetworkMember(entry, m_networkName).AsInt();
}

int CStringsMapping::FindId(const std::string& name) const
{
    const auto found = m_ids.find(name);
    return found != m_ids.end() ? found->second : 0;
}

const std::string& CStringsMapping::GetText(const game::Value& value) const
{
    if (value.GetType() == game::Value::ValueTypeObject)
        return NetworkMember(value, m_networkName).AsString();
    return value.AsString();
}

int FindStringsMappingId(const std::string& name)
{
    return CStringsMapping::GetInstance().FindId(name);
}

const std::string& GetStringsMappingText(const game::Value& value)
{
    return CStringsMapping::GetInstance().GetText(value);
}
