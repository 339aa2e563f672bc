#pragma once

// Binary packages of "TestSound" assets for the resource manager's tests in binary mode.
#include "engine/res/SoundAssetDesc.h"
#include "engine/res/tests/ResourceTestSupport.h"
#include "tools/pack/PackageWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace zj::res::test {

using Bytes = std::vector<uint8_t>;

// One asset of one profile: its id, the volume its record stores and its one blob.
struct CSoundSpec {
    std::string id;
    float volume;
    std::string blob;
};

// The stored record of a sound description with id, file "<id>.ogg" and volume.
inline Bytes SoundRecord(const std::string& id, float volume)
{
    CSoundAssetDesc desc(Key("TestSound"), Key(id), nullptr);
    desc.SetFile(0, Key(id + ".ogg"));
    Bytes record = desc.EncodeRecord();
    std::memcpy(record.data() + CXmlAssetDesc::kBaseRecordSize, &volume, sizeof(volume)); // little-endian host
    return record;
}

// A package id holding, per profile, the assets given (the same ids in every profile).
inline Bytes SoundPackage(const std::string& id, const std::vector<std::pair<std::string, std::vector<CSoundSpec>>>& profiles,
                          const std::vector<std::pair<std::string, std::string>>& aliases = {})
{
    zj::tools::CPackageWriter writer(id);
    for (const auto& [profile, assets] : profiles) {
        writer.AddProfile(profile);
        for (const CSoundSpec& asset : assets)
            writer.AddAssetRecord(SoundRecord(asset.id, asset.volume), {Bytes(asset.blob.begin(), asset.blob.end())});
    }
    for (const auto& [alias, profile] : aliases)
        writer.AddAlias(alias, profile);
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(writer.Write(&bytes, &error)) << error;
    return bytes;
}

// A one-profile ("xj") package of the ids given, each blob "<id>@<package>".
inline Bytes SimplePackage(const std::string& id, const std::vector<std::string>& assets)
{
    std::vector<CSoundSpec> specs;
    for (const std::string& asset : assets)
        specs.push_back({asset, 50, asset + "@" + id});
    return SoundPackage(id, {{"xj", specs}});
}

inline std::string AsText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace zj::res::test
