#pragma once

// The forms of the localised texts: string files (XML, one per language), packed string
// tables (T, a text block, then {number, offset} pairs) and strings dumps (a count, one
// 104-byte record per language, the tables). All integers are little-endian. Tables and
// dumps may come from packages or downloads, so readers check every size and offset
// before they trust it.
#include "engine/fs/DataBlock.h"
#include "engine/res/KeyStringValue.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zj::res {

inline constexpr size_t kDumpRecordSize = 104;
inline constexpr size_t kDumpRecordOffsetAt = 96;
inline constexpr size_t kDumpRecordSizeAt = 100;

// The texts of one string file, UTF-8, by number.
using StringFileTexts = std::map<int32_t, std::string>;

// Reads a string file: an element with "id" starts a number, the next element that closes
// with text gives its text. False for malformed XML.
bool ParseStringFile(const uint8_t* data, size_t size, StringFileTexts* out);

// The packed table of texts with 2-byte (UTF-16) or 4-byte (UTF-32) characters.
std::vector<uint8_t> PackStringTable(const StringFileTexts& texts, bool utf32);

// The language code of a string file name: after its first "#" up to the next "." (or
// the end); empty without "#".
std::string LanguageCodeOfFile(std::string_view name);

// One language of a dump.
struct CDumpLanguage {
    CAssetKey code;
    std::vector<uint8_t> table;
};

// A dump of the tables in order, or an empty vector when it would not fit 32 bits.
std::vector<uint8_t> BuildStringsDump(const std::vector<CDumpLanguage>& languages);

// Where one language's table lies in a dump.
struct CDumpRecord {
    CAssetKey code;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// The records of a dump of size bytes, each table inside the dump. False, with the reason
// in *fault, for a damaged dump.
bool ReadDumpRecords(const uint8_t* dump, size_t size, std::vector<CDumpRecord>* out, std::string* fault);

// Number to character offset of a UTF-16 table of size bytes at any alignment. An empty
// table gives an empty map. False, with the reason in *fault, when T is odd or too large,
// the pair area is not whole pairs, or an offset falls outside the text block (whose last
// character must be the terminator).
bool ReadStringTable(const uint8_t* table, size_t size, std::unordered_map<int32_t, int32_t>* out,
                     std::string* fault);

} // namespace zj::res
