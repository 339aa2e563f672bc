#pragma once

#include "engine/fs/Path.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zj::res {
class CXmlAssetDesc;
}

namespace zj::tools {

// Writes a binary asset package (the format of engine/res/PackageFormat.h): header,
// profile table, alias table when aliases are given, info records, then data blobs.
// Every profile lists the same number of assets, in asset order. The package id is
// stored in each record's package field (offset 392), and every key string the writer
// forms carries its hash.
class CPackageWriter {
public:
    explicit CPackageWriter(std::string packageId) : m_id(std::move(packageId)) {}

    // Starts a profile; the assets added afterwards belong to it.
    void AddProfile(std::string name);
    // Adds an asset to the last profile: a description (its encoded record) or record
    // bytes written as given, and up to two data blobs.
    void AddAsset(const zj::res::CXmlAssetDesc& desc, std::vector<std::vector<uint8_t>> blobs = {});
    void AddAssetRecord(std::vector<uint8_t> record, std::vector<std::vector<uint8_t>> blobs = {});
    void AddAlias(std::string alias, std::string profile);
    // Stores flags instead of the value the aliases decide (1 with aliases, else 0).
    void SetFlagsByte(uint8_t flags) { m_flags = flags; }

    // False, with the reason in *error, for a package the format cannot hold or readers refuse.
    bool Write(std::vector<uint8_t>* out, std::string* error) const;
    // Writes to a new temporary file of its own beside path (never through a link), then
    // renames it over path.
    bool WriteFile(const zj::fs::CPath& path, std::string* error) const;

private:
    struct CAsset {
        std::vector<uint8_t> record;
        std::vector<std::vector<uint8_t>> blobs;
    };
    struct CProfile {
        std::string name;
        std::vector<CAsset> assets;
    };

    bool Check(std::string* error) const;

    std::string m_id;
    std::vector<CProfile> m_profiles;
    std::vector<std::pair<std::string, std::string>> m_aliases;
    std::optional<uint8_t> m_flags;
    bool m_assetBeforeProfile = false;
};

} // namespace zj::tools
