#include "engine/fs/GamePackFormat.h"

#include "engine/core/StoredKeyString.h"

#include <cstring>

namespace zj::fs {

namespace {

constexpr size_t kCapacityAt = 2;
constexpr size_t kHashAt = 4;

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

} // namespace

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
    std::memset(record, 0, kSize);
    const size_t length = name.GetLength() <= kGamePackMaxNameLength ? name.GetLength() : kGamePackMaxNameLength;
    CGamePackName stored;
    stored.AssignN(core::CKeyString::kWide, name.GetData(), length);
    StoreU16(record, static_cast<uint16_t>(length));
    StoreU16(record + kCapacityAt, kGamePackNameCapacity);
    StoreU16(record + kHashAt, stored.ComputeHash(core::CKeyString::kWide));
    std::memcpy(record + core::CKeyString::kHeaderSize, stored.GetData(), length * 2);
    StoreU32(record + kSizeAt, size);
    StoreU32(record + kOffsetAt, offset);
}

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

} // namespace zj::fs
