/*
 * Converts localised texts between their three forms. An XML string file is parsed into a map by
 * number, the map is packed into a binary table, and the tables of several languages are joined
 * into one dump. The readers go the other way: one finds each language's table in a dump, the
 * other turns a table into a map from number to text offset. Writers and readers share the
 * little-endian layout, so a change to one side needs the same change to the other.
 */
#include "engine/res/StringTable.h"

#include "engine/core/Unicode.h"
#include "engine/core/XmlParser.h"
#include "engine/res/RecordCodec.h"
#include "engine/res/XmlNumbers.h"

#include <cstring>
#include <limits>

namespace zj::res {

namespace {

// State passed between the parser callbacks: number is the id still waiting for its text, and -1
// means that none is waiting.
struct CStringFileReader {
    StringFileTexts* texts;
    int32_t number = -1;
};

bool OnAttribute(void* user, zj::core::CXmlElementRecord*, int, const char* name, size_t nameLength,
                 const char* value, size_t valueLength, bool)
{
    if (std::string_view(name, nameLength) != "id")
        return true;
    CAssetKey key;
    ReadKeyStringValue(std::string_view(value, valueLength), key);
    // A later id replaces one still waiting. If 5 closes without text and 6 follows with "Hi",
    // only 6 gets an entry.
    static_cast<CStringFileReader*>(user)->number = ReadXmlInteger(KeyText(key));
    return true;
}

bool OnText(void* user, zj::core::CXmlElementRecord*, int, const char* text, size_t length, bool)
{
    auto* reader = static_cast<CStringFileReader*>(user);
    // Empty text leaves the id waiting, so the text may still come from a later element.
    if (reader->number == -1 || length == 0)
        return true;
    (*reader->texts)[reader->number] = std::string(text, length);
    // Clearing the number keeps later text without an id of its own from overwriting this entry.
    reader->number = -1;
    return true;
}

// The caller must have grown bytes to at least at + 4 already.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* bytes)
{
    // The top byte is made unsigned before the shift, since 0x80 or more shifted by 24 does not
    // fit a signed int. Reading single bytes also works at any alignment.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Appends text in characters of width bytes and a terminator; the characters added.
size_t AppendText(std::vector<uint8_t>& block, const std::string& text, bool utf32)
{
    std::vector<char32_t> points;
    for (size_t at = 0; at < text.size();) {
        size_t consumed = 0;
        points.push_back(zj::core::DecodeUtf8(text.data() + at, text.size() - at, &consumed));
        // Moving on by at least one byte makes the loop end even when the decoder consumes
        // nothing.
        at += consumed != 0 ? consumed : 1;
    }
    size_t count = 0;
    const auto put = [&](uint32_t unit, size_t width) {
        for (size_t i = 0; i < width; ++i)
            block.push_back(static_cast<uint8_t>(unit >> (8 * i)));
        ++count;
    };
    for (const char32_t point : points) {
        if (utf32) {
            put(point, 4);
            continue;
        }
        char16_t units[2];
        // A code point above U+FFFF becomes two units and counts as two characters, which keeps
        // the offsets in units of the stored width.
        const size_t n = zj::core::EncodeUtf16(point, units);
        for (size_t i = 0; i < n; ++i)
            put(units[i], 2);
    }
    put(0, utf32 ? 4 : 2);
    return count;
}

} // namespace

bool ParseStringFile(const uint8_t* data, size_t size, StringFileTexts* out)
{
    if (data == nullptr || size == 0)
        return false;
    CStringFileReader reader{out};
    return zj::core::ParseXml(reinterpret_cast<const char*>(data), size, &reader, nullptr, OnAttribute, nullptr,
                              nullptr, OnText) != 0;
}

std::vector<uint8_t> PackStringTable(const StringFileTexts& texts, bool utf32)
{
    // The first four bytes are held back for the text size, known only after all texts are
    // appended. With 1 "Hi" and 2 "A" in UTF-16, the texts take 6 and 4 bytes with terminators, so
    // the size is 10, the offsets are 0 and 3, and two 8-byte pairs bring the table to 30 bytes.
    std::vector<uint8_t> table(4);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    size_t characters = 0;
    for (const auto& [number, text] : texts) {
        pairs.emplace_back(number, static_cast<int32_t>(characters));
        characters += AppendText(table, text, utf32);
    }
    PutU32(table, 0, static_cast<uint32_t>(table.size() - 4));
    for (const auto& [number, offset] : pairs) {
        const size_t at = table.size();
        table.resize(at + 8);
        PutU32(table, at, static_cast<uint32_t>(number));
        PutU32(table, at + 4, static_cast<uint32_t>(offset));
    }
    return table;
}

std::string LanguageCodeOfFile(std::string_view name)
{
    const size_t hash = name.find('#');
    if (hash == std::string_view::npos)
        return std::string();
    // Dots before the "#" do not matter: "text.v2#en.xml" gives "en".
    const std::string_view rest = name.substr(hash + 1);
    return std::string(rest.substr(0, rest.find('.')));
}

std::vector<uint8_t> BuildStringsDump(const std::vector<CDumpLanguage>& languages)
{
    // The sum is made in 64 bits so that an oversized dump is noticed instead of wrapping round.
    uint64_t total = 4 + uint64_t{kDumpRecordSize} * languages.size();
    for (const CDumpLanguage& language : languages)
        total += language.table.size();
    if (total > std::numeric_limits<uint32_t>::max())
        return {};
    std::vector<uint8_t> dump(static_cast<size_t>(total));
    PutU32(dump, 0, static_cast<uint32_t>(languages.size()));
    // Tables follow the last record, at offsets counted from the start of the dump. Two languages
    // with tables of 30 and 50 bytes put them at 4 + 208 = 212 and at 242, for 292 bytes in all.
    size_t tableAt = 4 + kDumpRecordSize * languages.size();
    for (size_t i = 0; i < languages.size(); ++i) {
        const size_t recordAt = 4 + kDumpRecordSize * i;
        CRecordWriter writer(dump.data() + recordAt, kDumpRecordSize);
        writer.PutKey(0, languages[i].code);
        writer.PutU32(kDumpRecordOffsetAt, static_cast<uint32_t>(tableAt));
        writer.PutU32(kDumpRecordSizeAt, static_cast<uint32_t>(languages[i].table.size()));
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!languages[i].table.empty())
            std::memcpy(dump.data() + tableAt, languages[i].table.data(), languages[i].table.size());
        tableAt += languages[i].table.size();
    }
    return dump;
}

bool ReadDumpRecords(const uint8_t* dump, size_t size, std::vector<CDumpRecord>* out, std::string* fault)
{
    out->clear();
    if (dump == nullptr || size < 4) {
        *fault = "a dump of " + std::to_string(size) + " bytes has no language count";
        return false;
    }
    const uint32_t count = GetU32(dump);
    // Checking the count against the size first keeps every record read below inside the dump.
    if (4 + uint64_t{kDumpRecordSize} * count > size) {
        *fault = std::to_string(count) + " language records do not fit a dump of " + std::to_string(size) + " bytes";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const size_t recordAt = 4 + kDumpRecordSize * i;
        CRecordReader reader(dump + recordAt, kDumpRecordSize);
        CDumpRecord record;
        record.offset = reader.U32(kDumpRecordOffsetAt);
        record.size = reader.U32(kDumpRecordSizeAt);
        if (!reader.Key(0, record.code)) {
            *fault = "language record " + std::to_string(i) + ": " + reader.GetFault();
            return false;
        }
        // Added in 32 bits, an offset of 0xFFFFFFFF and a size of 2 would wrap to 1 and pass. On
        // failure, out still holds the records before this one, so callers should use it only
        // after true.
        if (uint64_t{record.offset} + record.size > size) {
            *fault = "the table of language record " + std::to_string(i) + " lies outside the dump";
            return false;
        }
        out->push_back(record);
    }
    return true;
}

bool ReadStringTable(const uint8_t* table, size_t size, std::unordered_map<int32_t, int32_t>* out,
                     std::string* fault)
{
    out->clear();
    if (table == nullptr || size == 0)
        return true;
    if (size < 4) {
        *fault = "a table of " + std::to_string(size) + " bytes has no text size";
        return false;
    }
    const uint64_t textBytes = GetU32(table);
    // Characters are two bytes wide, so an odd size cannot be right. The subtraction cannot wrap,
    // because sizes below 4 have already returned.
    if (textBytes % 2 != 0 || textBytes > size - 4) {
        *fault = "text block of " + std::to_string(textBytes) + " bytes in a table of " + std::to_string(size);
        return false;
    }
    const uint64_t pairBytes = size - 4 - textBytes;
    if (pairBytes % 8 != 0) {
        *fault = "pair area of " + std::to_string(pairBytes) + " bytes";
        return false;
    }
    const int64_t characters = static_cast<int64_t>(textBytes / 2);
    // A terminator as the last character ends every text that starts inside the block.
    const uint8_t* text = table + 4;
    // The count is tested first so that an empty block is not read before its start.
    const bool terminated = characters > 0 && text[textBytes - 2] == 0 && text[textBytes - 1] == 0;
    const uint8_t* pairs = text + textBytes;
    out->reserve(static_cast<size_t>(pairBytes / 8));
    for (uint64_t at = 0; at < pairBytes; at += 8) {
        const auto number = static_cast<int32_t>(GetU32(pairs + at));
        const auto offset = static_cast<int32_t>(GetU32(pairs + at + 4));
        // Offsets count characters, not bytes: a 10-byte text block allows 0 to 4. A missing
        // terminator fails the table only when there is a pair to check, and a repeated number
        // keeps its last offset.
        if (offset < 0 || offset >= characters || !terminated) {
            *fault = "string " + std::to_string(number) + " at offset " + std::to_string(offset) + " of " +
                     std::to_string(characters) + " characters" + (terminated ? "" : " without a terminator");
            out->clear();
            return false;
        }
        (*out)[number] = offset;
    }
    return true;
}

} // namespace zj::res
