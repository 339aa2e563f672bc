/*
 * Builds complete game packs in memory for tests and patches single fields in them. PackBytes
 * writes the header, then the entry table, then the file bytes back to back; EntryAt finds a
 * record, and PutU16 and PutU32 overwrite little-endian values at a byte offset. The patch helpers
 * do no bounds check, so the offset must leave room for the whole value.
 */
#pragma once

#include "engine/core/TextConversion.h"
#include "engine/fs/GamePackFormat.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Game packs written byte by byte in the stored layout, entries in the order given, so
// that the tests can also make packs no writer would (unsorted, damaged).
namespace zj::fs::test {

using PackFiles = std::vector<std::pair<std::string, std::string>>; // name (UTF-8), bytes

// A narrow key's text.
inline std::string Text(const core::CKeyString& narrow)
{
    return std::string(narrow.GetText(), narrow.GetLength());
}

inline std::vector<uint8_t> PackBytes(const PackFiles& files)
{
    size_t total = GamePackHeader::kSize + GamePackEntry::kSize * files.size();
    for (const auto& file : files)
        total += file.second.size();
    std::vector<uint8_t> bytes(total, 0);
    GamePackHeader header;
    header.magic = kGamePackMagic;
    header.entryCount = static_cast<uint32_t>(files.size());
    header.packSize = static_cast<uint32_t>(total);
    header.charSize = kGamePackCharSize;
    header.Encode(bytes.data());
    // File data starts right behind the table: with two files, at the header size plus two entry
    // sizes.
    size_t offset = GamePackHeader::kSize + GamePackEntry::kSize * files.size();
    for (size_t i = 0; i < files.size(); ++i) {
        const std::u16string name = core::Utf8ToWide(files[i].first);
        CGamePackName key;
        key.AssignN(core::CKeyString::kWide, name.data(), name.size());
        // The stored offset counts from the start of the pack, not from the end of the table.
        GamePackEntry::Encode(key, static_cast<uint32_t>(files[i].second.size()), static_cast<uint32_t>(offset),
                              bytes.data() + GamePackHeader::kSize + GamePackEntry::kSize * i);
        // An empty file copies nothing and leaves offset as it is, so the next entry gets the same
        // one.
        std::memcpy(bytes.data() + offset, files[i].second.data(), files[i].second.size());
        offset += files[i].second.size();
    }
    return bytes;
}

inline std::string AsText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

inline void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Lowest byte first: 0x11223344 at 8 stores 44 33 22 11 in bytes 8 to 11.
inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Where entry i's record starts.
inline size_t EntryAt(size_t i)
{
    return GamePackHeader::kSize + GamePackEntry::kSize * i;
}

} // namespace zj::fs::test
