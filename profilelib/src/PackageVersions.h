#pragma once

#include "netlib/src/converters/JsonObject.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace profilelib {

// The version vectors of the synchronised packages: per package id, one counter per
// device that wrote it. This device's counter rises by one before each new upload; the
// server's table tells whether another device changed a package since this one saw it.
// No lock: the client is its only user, on its thread.
class PackageVersions {
public:
    using VersionMap = std::map<std::string, uint64_t>;
    using KeySet = std::set<std::string>;

    void SetDeviceId(const std::string& deviceId) { m_DeviceId = deviceId; }
    const std::string& GetDeviceId() const { return m_DeviceId; }
    void Clear();
    void SetPackages(const netlib::converters::JsonObject& packages) { m_Packages = packages; }
    netlib::converters::JsonObject GetPackages() const { return m_Packages; }

    // This device's counter of the package; 0 when absent.
    uint64_t GetVersion(const std::string& packageId) const;
    // Raises this device's counter of the package by one; the new value.
    uint64_t IncrementVersion(const std::string& packageId);

    // Every counter of the package in the table; empty when the table lacks it.
    static VersionMap GetPackageVersionMap(const std::string& packageId, const netlib::converters::JsonObject& table);
    static KeySet GetKeySet(const netlib::converters::JsonObject& object);

    // Merges the server's table; true when the server knows counters of other devices
    // that this table lacks or holds otherwise, or when this device never wrote it.
    bool UpdateFromServer(const std::string& packageId, const netlib::converters::JsonObject& serverTable);
    // Rebuilds the table from the server's, adding this device's own counter where the
    // server has none for it, unless onlyServerVersions.
    void MergePackages(const netlib::converters::JsonObject& serverTable, bool onlyServerVersions);

private:
    std::string m_DeviceId;
    netlib::converters::JsonObject m_Packages;
};

} // namespace profilelib
