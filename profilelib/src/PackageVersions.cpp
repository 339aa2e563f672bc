#include "profilelib/src/PackageVersions.h"

#include "gemkplatform/src/common/Log.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace profilelib {

using netlib::converters::JsonObject;

namespace {

// The package's object of the table; an empty one when the table has none.
JsonObject PackageOf(const std::string& packageId, const JsonObject& table)
{
    return table.HasValue(packageId.c_str()) ? table.GetValue<JsonObject>(packageId.c_str()) : JsonObject();
}

} // namespace

void PackageVersions::Clear()
{
    m_Packages = JsonObject();
}

uint64_t PackageVersions::GetVersion(const std::string& packageId) const
{
    const JsonObject package = PackageOf(packageId, m_Packages);
    return package.HasValue(m_DeviceId.c_str()) ? package.GetValue<uint64_t>(m_DeviceId.c_str()) : 0;
}

uint64_t PackageVersions::IncrementVersion(const std::string& packageId)
{
    JsonObject package = PackageOf(packageId, m_Packages);
    const uint64_t version = GetVersion(packageId) + 1;
    package[m_DeviceId.c_str()] = Json::UInt64(version);
    m_Packages[packageId.c_str()] = package.GetJsonValue();
    return version;
}

PackageVersions::VersionMap PackageVersions::GetPackageVersionMap(const std::string& packageId, const JsonObject& table)
{
    VersionMap versions;
    if (!table.HasValue(packageId.c_str()))
        return versions;
    const JsonObject package = table.GetValue<JsonObject>(packageId.c_str());
    for (const std::string& device : package.GetKeys())
        versions[device] = package.GetValue<uint64_t>(device.c_str());
    return versions;
}

PackageVersions::KeySet PackageVersions::GetKeySet(const JsonObject& object)
{
    const std::vector<std::string> keys = object.GetKeys();
    return KeySet(keys.begin(), keys.end());
}

bool PackageVersions::UpdateFromServer(const std::string& packageId, const JsonObject& serverTable)
{
    VersionMap server = GetPackageVersionMap(packageId, serverTable);
    VersionMap local = GetPackageVersionMap(packageId, m_Packages);
    const bool ownMissing = local.count(m_DeviceId) == 0;
    // This device's own counter takes no part in the comparison.
    server.erase(m_DeviceId);
    local.erase(m_DeviceId);
    // A server pair counts unless the local map holds the same device with the same
    // counter: a device local lacks, and one whose counter differs either way.
    std::vector<VersionMap::value_type> difference;
    std::set_difference(server.begin(), server.end(), local.begin(), local.end(), std::back_inserter(difference));
    MergePackages(serverTable, !difference.empty());
    return !difference.empty() || ownMissing;
}

void PackageVersions::MergePackages(const JsonObject& serverTable, const bool onlyServerVersions)
{
    KeySet ids = GetKeySet(serverTable);
    const KeySet local = GetKeySet(m_Packages);
    ids.insert(local.begin(), local.end());
    GEMK_LOG(gemk::log::Level::Info)
        .Message("Merging packages")
        .AddParam(gemk::log::Param("onlyServerVersions", onlyServerVersions));
    JsonObject merged;
    for (const std::string& id : ids) {
        VersionMap versions = GetPackageVersionMap(id, serverTable);
        // The counter of the table before this merge; a server entry for this device stays.
        const uint64_t own = GetVersion(id);
        if (!onlyServerVersions && own != 0)
            versions.emplace(m_DeviceId, own);
        Json::Value package(Json::objectValue);
        for (const auto& [device, counter] : versions)
            package[device] = Json::UInt64(counter);
        merged[id.c_str()] = package;
    }
    m_Packages = merged;
}

} // namespace profilelib
