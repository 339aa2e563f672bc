#pragma once

#include "engine/core/KeyString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The stored layout of game packs: a 16-byte header, then entries of 240 bytes sorted by
// name, then the files' bytes anywhere after them. All integers are little-endian and are
// read and written field by field.
namespace zj::fs {

// "ZJP" followed by the format version 2, read as a little-endian u32.
inline constexpr uint32_t kGamePackMagic = 0x02504A5Au;
inline constexpr uint32_t kGamePackCharSize = 2;
// The capacity word of a stored name counts UTF-16 units, terminator included.
inline constexpr uint16_t kGamePackNameCapacity = 112;
inline constexpr size_t kGamePackMaxNameLength = kGamePackNameCapacity - 1;

// A file name inside a pack: a width-2 key string with room for the longest stored name.
using CGamePackName = core::CKeyStringStorage<kGamePackNameCapacity * 2>;

struct GamePackHeader {
    static constexpr size_t kSize = 16;

    uint32_t magic = 0;
    uint32_t entryCount = 0;
    uint32_t packSize = 0;
    uint32_t charSize = 0;

    static GamePackHeader Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;
};

// A view of one entry record inside a pack's bytes.
class GamePackEntry {
public:
    static constexpr size_t kSize = 240;
    static constexpr size_t kNameRecordSize = 232;
    static constexpr size_t kSizeAt = 232;
    static constexpr size_t kOffsetAt = 236;

    explicit GamePackEntry(const uint8_t* record) : m_record(record) {}

    // The stored name, viewed in place; only for records that CheckName accepted, whose
    // hash is set, so comparing it never writes into the pack.
    const core::CKeyString& GetName() const { return *reinterpret_cast<const core::CKeyString*>(m_record); }
    uint32_t GetSize() const;
    uint32_t GetOffset() const;

    // Writes a whole record: the name (width 2, its hash, capacity 112 units, zero
    // padding), size and offset. The name must hold at most 111 units.
    static void Encode(const core::CKeyString& name, uint32_t size, uint32_t offset, uint8_t* record);
    // Empty when the name record is sound: a length of at most 111 units, a terminator,
    // capacity 112 and the hash of its text (never 0); else what is wrong with it.
    static std::string CheckName(const uint8_t* record);

private:
    const uint8_t* m_record;
};

// The lines naming what is wrong with the bytes of a whole pack, in the order a reader
// checks them: the header (its three comparisons together), the entry table against the
// size (64-bit arithmetic), then each entry's data range and name. Empty for a sound pack.
std::vector<std::string> FindGamePackFaults(const uint8_t* data, size_t size);

// Turns name into the form stored in packs: "\" becomes "/" and A to Z become a to z.
std::u16string NormaliseGamePackName(std::u16string_view name);

} // namespace zj::fs
