/*
 * Reads, writes and checks the byte layout of a pack: a header, a table of fixed-size entry
 * records, and file data addressed by offsets from the start of the pack. Numbers pass through the
 * little-endian load and store helpers, so the Decode and Encode functions mirror each other.
 * FindGamePackFaults works from the outside in, testing the total size, the header, the table's
 * extent and then each record, because every step reads bytes that the previous one has shown to
 * be present. It stops at the first stage that fails.
 */
#include "engine/fs/GamePackFormat.h"

#include "engine/core/StoredKeyString.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zj::fs {

namespace {

constexpr size_t kCapacityAt = 2;
constexpr size_t kHashAt = 4;

// Building the value byte by byte works at any alignment and on any host byte order: 78 56 34 12
// gives 0x12345678. The casts come before the shifts so that a high top byte is not shifted into
// the sign bit of an int.
uint32_t LoadU32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t LoadU16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

void StoreU32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

void StoreU16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

// Text beyond 159 characters is cut off. The arguments must fit the format exactly, as nothing
// here converts them.
template <typename... Args>
std::string Format(const char* format, Args... args)
{
    char line[160];
    std::snprintf(line, sizeof(line), format, args...);
    return line;
}

// The header's own faults, reported as the three comparisons whenever one of them fails.
std::vector<std::string> HeaderFaults(const GamePackHeader& header, uint32_t mappedSize)
{
    if (header.magic == kGamePackMagic && header.packSize == mappedSize && header.charSize == kGamePackCharSize)
        return {};
    return {Format("magic: 0x%08X, expect: 0x%08X", header.magic, kGamePackMagic),
            Format("pack_size: 0x%08X, expect: 0x%08X", header.packSize, mappedSize),
            Format("char_size: 0x%08X, expect: 0x%08X", header.charSize, kGamePackCharSize)};
}

} // namespace

// Reads 16 bytes with no length test, so the caller must have made sure that a whole header is
// there.
GamePackHeader GamePackHeader::Decode(const uint8_t* bytes)
{
    GamePackHeader header;
    header.magic = LoadU32(bytes);
    header.entryCount = LoadU32(bytes + 4);
    header.packSize = LoadU32(bytes + 8);
    header.charSize = LoadU32(bytes + 12);
    return header;
}

void GamePackHeader::Encode(uint8_t* bytes) const
{
    StoreU32(bytes, magic);
    StoreU32(bytes + 4, entryCount);
    StoreU32(bytes + 8, packSize);
    StoreU32(bytes + 12, charSize);
}

uint32_t GamePackEntry::GetSize() const
{
    return LoadU32(m_record + kSizeAt);
}

uint32_t GamePackEntry::GetOffset() const
{
    return LoadU32(m_record + kOffsetAt);
}

void GamePackEntry::Encode(const core::CKeyString& name, uint32_t size, uint32_t offset, uint8_t* record)
{
    // Clearing the record first leaves the unused tail of the name as zeros, so equal input gives
    // equal bytes.
    std::memset(record, 0, kSize);
    const size_t length = name.GetLength() <= kGamePackMaxNameLength ? name.GetLength() : kGamePackMaxNameLength;
    CGamePackName stored;
    // The name is stored as given, cut to the maximum length. It should already have gone through
    // NormaliseGamePackName, because CGamePack::FindEntry searches for the folded form. The hash
    // below covers the cut name, matching what is stored.
    stored.AssignN(core::CKeyString::kWide, name.GetData(), length);
    StoreU16(record, static_cast<uint16_t>(length));
    StoreU16(record + kCapacityAt, kGamePackNameCapacity);
    StoreU16(record + kHashAt, stored.ComputeHash(core::CKeyString::kWide));
    std::memcpy(record + core::CKeyString::kHeaderSize, stored.GetData(), length * 2);
    StoreU32(record + kSizeAt, size);
    StoreU32(record + kOffsetAt, offset);
}

// An empty result means the name is sound; otherwise it is the text of the fault.
std::string GamePackEntry::CheckName(const uint8_t* record)
{
    const uint16_t capacity = LoadU16(record + kCapacityAt);
    if (capacity != kGamePackNameCapacity)
        return "name capacity " + std::to_string(capacity) + ", expect " + std::to_string(kGamePackNameCapacity);
    CGamePackName copy;
    const core::StoredKeyFault fault = core::ReadStoredKeyString(core::CKeyString::kWide, record, kNameRecordSize, copy);
    if (fault != core::StoredKeyFault::kNone)
        return core::DescribeStoredKeyFault(fault);
    return std::string();
}

// "Data\UI.TGA" becomes "data/ui.tga". Letters outside A to Z stay as they are, and the length
// never changes.
std::u16string NormaliseGamePackName(std::u16string_view name)
{
    std::u16string out(name);
    for (char16_t& unit : out) {
        if (unit == u'\\')
            unit = u'/';
        else if (unit >= u'A' && unit <= u'Z')
            unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
    return out;
}

std::vector<std::string> FindGamePackFaults(const uint8_t* data, size_t bytes)
{
    if (data == nullptr || bytes > UINT32_MAX)
        return {"no pack data of 32-bit size"};
    const auto size = static_cast<uint32_t>(bytes);
    if (size < GamePackHeader::kSize)
        return {Format("header: 0x%08X bytes, expect: 0x%08zX", size, GamePackHeader::kSize)};
    const GamePackHeader header = GamePackHeader::Decode(data);
    std::vector<std::string> faults = HeaderFaults(header, size);
    if (!faults.empty())
        return faults;
    // Computed in 64 bits because the count comes straight from the file: a huge one could wrap a
    // 32-bit product to a small table end that passes.
    const uint64_t tableEnd = GamePackHeader::kSize + uint64_t{GamePackEntry::kSize} * header.entryCount;
    if (tableEnd > size)
        return {Format("entries: 0x%08X, end 0x%" PRIX64 " past pack_size 0x%08X", header.entryCount, tableEnd, size)};
    for (uint32_t i = 0; i < header.entryCount; ++i) {
        const uint8_t* record = data + GamePackHeader::kSize + GamePackEntry::kSize * i;
        const GamePackEntry entry(record);
        // Widened before adding: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits
        // and pass, but here it is 0x100000010 and is refused.
        if (uint64_t{entry.GetOffset()} + entry.GetSize() > size)
            return {Format("entry %u: offset 0x%08X + size 0x%08X past pack_size 0x%08X", i, entry.GetOffset(),
                           entry.GetSize(), size)};
        const std::string nameFault = GamePackEntry::CheckName(record);
        if (!nameFault.empty())
            return {Format("entry %u: %s", i, nameFault.c_str())};
        // Lookups binary-search the table: a name out of order hides others.
        if (i > 0) {
            const GamePackEntry previous(record - GamePackEntry::kSize);
            // Comparing neighbours is enough to prove the whole table ascending. Equal names are
            // let through, and a lookup then returns whichever of them the search meets first.
            if (previous.GetName().Compare(core::CKeyString::kWide, entry.GetName()) > 0)
                return {Format("entry %u: name sorts before that of entry %u", i, i - 1)};
        }
    }
    return {};
}

} // namespace zj::fs
