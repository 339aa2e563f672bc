/*
 * Reads the tables of a binary package into a CLayout and looks up single asset slots by it.
 * ReadLayout works through magic, header, profile names and optional aliases, checking that each
 * table fits before reading it and stopping at the first fault. ReadAssetSlot depends on a layout
 * accepted that way.
 */
#include "engine/res/PackageFormat.h"

#include <cstring>

namespace zj::res::package_format {

namespace {

bool Fits(uint64_t at, uint64_t count, size_t size)
{
    return at <= size && count <= size - at;
}

// Reads one checked name record at at; what names it in *fault.
bool ReadName(CRecordReader& reader, uint64_t at, CAssetKey& name, const char* what, std::string* fault)
{
    if (reader.Key(static_cast<size_t>(at), name))
        return true;
    *fault = std::string(what) + ": " + reader.GetFault();
    return false;
}

} // namespace

LayoutStatus ReadLayout(const uint8_t* data, size_t size, CLayout* layout, std::string* fault)
{
    if (data == nullptr)
        return LayoutStatus::kNull;
    // Tested before the header size, so that short data of another kind is reported as wrong magic
    // and not as damaged.
    if (size < sizeof(kMagic) || std::memcmp(data, kMagic, sizeof(kMagic)) != 0)
        return LayoutStatus::kWrongMagic;
    if (size < kHeaderSize) {
        *fault = "header truncated";
        return LayoutStatus::kDamaged;
    }
    CRecordReader reader(data, size);
    // The id is read ahead of the counts so that the caller can name an empty package in its
    // message.
    if (!ReadName(reader, kIdAt, layout->id, "package id", fault))
        return LayoutStatus::kDamaged;
    layout->infoArea = reader.U32(kInfoAreaAt);
    layout->dataArea = reader.U32(kDataAreaAt);
    layout->assetCount = reader.U16(kAssetCountAt);
    layout->profileCount = reader.U8(kProfileCountAt);
    layout->flags = reader.U8(kFlagsAt);
    if (layout->assetCount == 0)
        return LayoutStatus::kEmpty;
    if (layout->profileCount == 0)
        return LayoutStatus::kNoProfile;
    const uint64_t tableEnd = kHeaderSize + layout->profileCount * ProfileSize(layout->assetCount);
    if (tableEnd > size) {
        *fault = "profile table past the end";
        return LayoutStatus::kDamaged;
    }
    if (layout->infoArea > size || layout->dataArea > size) {
        *fault = "info or data area past the end";
        return LayoutStatus::kDamaged;
    }
    layout->profiles.assign(layout->profileCount, CAssetKey());
    for (uint32_t p = 0; p < layout->profileCount; ++p) {
        if (!ReadName(reader, kHeaderSize + p * ProfileSize(layout->assetCount), layout->profiles[p], "profile name",
                      fault))
            return LayoutStatus::kDamaged;
    }
    layout->aliases.clear();
    // The flags are compared as a whole value, not as a bit; with any other value the package has
    // no aliases.
    if (layout->flags != kFlagAliases)
        return LayoutStatus::kOk;
    if (!Fits(tableEnd, kAliasCountSize, size)) {
        *fault = "alias count past the end";
        return LayoutStatus::kDamaged;
    }
    const uint64_t aliasCount = reader.U32(static_cast<size_t>(tableEnd));
    const uint64_t aliasesAt = tableEnd + kAliasCountSize;
    // The count comes from the file, so it is checked against the size before the resize below
    // allocates memory for it.
    if (!Fits(aliasesAt, aliasCount * kAliasSize, size)) {
        *fault = "alias table past the end";
        return LayoutStatus::kDamaged;
    }
    layout->aliases.resize(static_cast<size_t>(aliasCount));
    for (uint64_t a = 0; a < aliasCount; ++a) {
        auto& [alias, target] = layout->aliases[static_cast<size_t>(a)];
        const uint64_t at = aliasesAt + a * kAliasSize;
        if (!ReadName(reader, at, alias, "alias name", fault) ||
            !ReadName(reader, at + kKeyRecordSize, target, "alias target", fault))
            return LayoutStatus::kDamaged;
    }
    return LayoutStatus::kOk;
}

// Checks no indexes itself: profile and asset must be below the counts of the layout. For a slot
// at byte 200, the info offset is read there and the blob offsets at 204 and 208; callers add the
// start of the info or data area.
CAssetSlot ReadAssetSlot(const uint8_t* data, size_t size, const CLayout& layout, uint32_t profile, uint32_t asset)
{
    const CRecordReader reader(data, size);
    const auto at = static_cast<size_t>(AssetSlotAt(layout.assetCount, profile, asset));
    CAssetSlot slot;
    slot.info = reader.U32(at);
    slot.blobs[0] = reader.U32(at + 4);
    slot.blobs[1] = reader.U32(at + 8);
    return slot;
}

} // namespace zj::res::package_format
