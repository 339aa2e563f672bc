/*
 * Describes the block kinds in one table and writes numbers and key strings in the byte layout
 * that the views read back. The 64-bit store is made of two 32-bit ones, low half first, and
 * StoreKey fills its header with the 16-bit one.
 */
#include "qe/scripts/ScriptDumpFormat.h"

#include "engine/res/KeyStringValue.h"

#include <cstring>

namespace qe::scripts::dump {

namespace {

struct CKindInfo {
    const char* element;
    size_t fixedSize;
};

// Indexed by BlockKind, so the rows must keep that enum's order. Each size includes the 108 common
// bytes: the 112 of or_block leave 4 for its guid count.
constexpr CKindInfo kKinds[kBlockKindCount] = {
    {"action_block", 316},   {"environment_block", 216}, {"auto_action_block", 116}, {"scene_block", 316},
    {"minigame_block", 224}, {"scene_event_block", 212}, {"group", 120},             {"cycle", 124},
    {"or_block", 112},       {"external_event_block", 112},
};

} // namespace

const char* KindElementName(BlockKind kind)
{
    return kKinds[kind].element;
}

size_t KindFixedSize(BlockKind kind)
{
    return kKinds[kind].fixedSize;
}

void StoreU16(uint8_t* at, uint16_t value)
{
    // Shifting the bytes out gives little-endian order on any host and needs no alignment.
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void StoreU32(uint8_t* at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void StoreU64(uint8_t* at, uint64_t value)
{
    StoreU32(at, static_cast<uint32_t>(value));
    StoreU32(at + 4, static_cast<uint32_t>(value >> 32));
}

void StoreKey(uint8_t* at, std::string_view text)
{
    zj::res::CAssetKey key;
    // An empty view may have no data pointer at all.
    key.AssignN(zj::res::kNarrow, text.empty() ? "" : text.data(), text.size());
    const uint16_t hash = key.ComputeHash(zj::res::kNarrow);
    // Clearing first supplies the 0 after the hash and the terminator: a text of 5 bytes is
    // followed by 83 zeros.
    std::memset(at, 0, kKeySize);
    StoreU16(at, static_cast<uint16_t>(text.size()));
    StoreU16(at + 2, kKeyCapacity);
    StoreU16(at + 4, hash);
    if (!text.empty())
        std::memcpy(at + zj::core::CKeyString::kHeaderSize, text.data(), text.size());
}

bool CGuidListView::Contains(uint64_t guid) const
{
    for (uint32_t i = 0; i < m_count; ++i) {
        if (Guid(i) == guid)
            return true;
    }
    return false;
}

} // namespace qe::scripts::dump
