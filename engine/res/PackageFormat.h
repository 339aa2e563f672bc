#pragma once

#include "engine/res/KeyStringValue.h"
#include "engine/res/RecordCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The binary asset package file (all integers little-endian):
//   header (112 bytes): magic "ZJG" and the byte 3, u32 info area offset, u32 data area
//     offset, the package id (key string record), u16 asset count N, u8 profile count P,
//     u8 flags (1: an alias table follows the profile table);
//   P profiles of 96 + 12 N bytes: the name, then per asset the u32 offset of its info
//     record (from the info area) and of its first and second data blob (from the data
//     area; kNoBlob for none);
//   with flags 1, the alias table: u32 count A, then A pairs of names (alias, profile);
//   info records: each asset's description in its record layout;
//   data blobs: u32 byte count, then the bytes.
namespace zj::res::package_format {

inline constexpr uint8_t kMagic[4] = {'Z', 'J', 'G', 3};
inline constexpr size_t kInfoAreaAt = 4;
inline constexpr size_t kDataAreaAt = 8;
inline constexpr size_t kIdAt = 12;
inline constexpr size_t kAssetCountAt = kIdAt + kKeyRecordSize;
inline constexpr size_t kProfileCountAt = kAssetCountAt + 2;
inline constexpr size_t kFlagsAt = kProfileCountAt + 1;
inline constexpr size_t kHeaderSize = kFlagsAt + 1;
static_assert(kAssetCountAt == 108 && kProfileCountAt == 110 && kFlagsAt == 111 && kHeaderSize == 112);

inline constexpr size_t kAssetSlotSize = 12;
inline constexpr size_t kAliasCountSize = 4;
inline constexpr size_t kAliasSize = 2 * kKeyRecordSize;
inline constexpr uint32_t kNoBlob = 0xFFFFFFFF;
inline constexpr uint8_t kFlagAliases = 1;
inline constexpr uint32_t kMaxAssets = 0xFFFF;
inline constexpr uint32_t kMaxProfiles = 0xFF;
// Bytes of an info record the package itself reads: up to the end of the type name.
inline constexpr size_t kTypeAt = 104;
inline constexpr size_t kRecordTypeEnd = kTypeAt + kKeyRecordSize;
// The field of each record naming the package that stores the asset.
inline constexpr size_t kRecordPackageAt = 392;

inline constexpr uint64_t ProfileSize(uint64_t assetCount)
{
    return kKeyRecordSize + kAssetSlotSize * assetCount;
}

// Offset of one profile's entry for an asset (the three u32 offsets).
inline constexpr uint64_t AssetSlotAt(uint64_t assetCount, uint64_t profile, uint64_t asset)
{
    return kHeaderSize + profile * ProfileSize(assetCount) + kKeyRecordSize + kAssetSlotSize * asset;
}

// The checked header and tables of a package.
struct CLayout {
    uint32_t infoArea = 0;
    uint32_t dataArea = 0;
    uint32_t assetCount = 0;
    uint32_t profileCount = 0;
    uint8_t flags = 0;
    CAssetKey id;
    std::vector<CAssetKey> profiles;
    // Alias name and the profile it stands for; only with flags 1.
    std::vector<std::pair<CAssetKey, CAssetKey>> aliases;
};

enum class LayoutStatus {
    kOk,
    kNull,       // no data
    kWrongMagic, // not a package of this version
    kEmpty,      // no asset
    kNoProfile,  // no profile
    kDamaged,    // a table or name lies outside the data or is malformed
};

// Reads and checks the header, the profile table and the alias table of size bytes. The
// id is read before the counts, so kEmpty and kNoProfile carry it. *fault tells what is
// damaged.
LayoutStatus ReadLayout(const uint8_t* data, size_t size, CLayout* layout, std::string* fault);

// The offsets one profile stores for one asset.
struct CAssetSlot {
    uint32_t info = 0;
    uint32_t blobs[2] = {kNoBlob, kNoBlob};
};
CAssetSlot ReadAssetSlot(const uint8_t* data, size_t size, const CLayout& layout, uint32_t profile,
                         uint32_t asset);

} // namespace zj::res::package_format
