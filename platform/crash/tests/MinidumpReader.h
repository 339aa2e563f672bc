/*
 * Loads a whole minidump file into memory and lets tests look up its records by their offset in
 * the file. A stream type is found in the directory, its location leads to a record or a list, and
 * those may hold further offsets to strings, register contexts or memory bytes. Data that is
 * absent or reaches past the end of the file comes back as an empty optional or container, which
 * the tests have to check.
 */
#pragma once

#include "platform/crash/MinidumpFormat.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace platform::crash::testing {

// Reads back the records of a minidump file, checking every offset against its size.
class CMinidumpReader {
public:
    // A file that cannot be opened leaves no bytes, so there is no header and each later lookup
    // finds nothing.
    explicit CMinidumpReader(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    size_t Size() const { return m_bytes.size(); }

    template <typename Record>
    std::optional<Record> At(uint64_t rva) const
    {
        // The offset is taken as 64 bits so that adding the size to a 32-bit offset from the file
        // cannot wrap around.
        if (rva + sizeof(Record) > m_bytes.size())
            return std::nullopt;
        Record record;
        // Copied rather than cast, because a record may start at an offset that does not suit its
        // alignment.
        std::memcpy(&record, m_bytes.data() + rva, sizeof(record));
        return record;
    }

    std::optional<minidump::Header> Header() const { return At<minidump::Header>(0); }

    std::vector<minidump::Directory> Directory() const
    {
        std::vector<minidump::Directory> entries;
        const auto header = Header();
        for (uint32_t i = 0; header && i < header->numberOfStreams; ++i) {
            // An entry outside the file is skipped, so the result can be shorter than the count in
            // the header.
            if (const auto entry = At<minidump::Directory>(header->streamDirectoryRva + i * sizeof(minidump::Directory)))
                entries.push_back(*entry);
        }
        return entries;
    }

    // The location of the first stream of that type.
    std::optional<minidump::LocationDescriptor> Stream(uint32_t type) const
    {
        for (const auto& entry : Directory()) {
            if (entry.streamType == type)
                return entry.location;
        }
        return std::nullopt;
    }

    template <typename Record>
    std::optional<Record> StreamRecord(uint32_t type) const
    {
        const auto location = Stream(type);
        // A stream longer than the record is accepted, and only its leading part is read.
        if (!location || location->dataSize < sizeof(Record))
            return std::nullopt;
        return At<Record>(location->rva);
    }

    // The records of a list stream: a 32-bit count, then the records.
    template <typename Record>
    std::vector<Record> List(uint32_t type) const
    {
        std::vector<Record> records;
        const auto location = Stream(type);
        if (!location)
            return records;
        const auto count = At<uint32_t>(location->rva);
        for (uint32_t i = 0; count && i < *count; ++i) {
            // The records follow the 4-byte count directly: record 2 starts at rva + 4 + 2 *
            // sizeof(Record).
            if (const auto record = At<Record>(location->rva + 4 + uint64_t{i} * sizeof(Record)))
                records.push_back(*record);
        }
        return records;
    }

    // A string record as UTF-16 units.
    std::u16string String(uint32_t rva) const
    {
        const auto bytes = At<uint32_t>(rva);
        if (!bytes || rva + 4 + uint64_t{*bytes} > m_bytes.size())
            return u"";
        // The length in front of the text counts bytes, not units: 10 bytes make 5 units.
        std::u16string text(*bytes / 2, u'\0');
        std::memcpy(text.data(), m_bytes.data() + rva + 4, text.size() * 2);
        return text;
    }

    std::vector<uint8_t> Bytes(const minidump::LocationDescriptor& location) const
    {
        if (uint64_t{location.rva} + location.dataSize > m_bytes.size())
            return {};
        return std::vector<uint8_t>(m_bytes.begin() + location.rva, m_bytes.begin() + location.rva + location.dataSize);
    }

private:
    std::vector<char> m_bytes;
};

// ASCII text as UTF-16, for comparing with string records.
inline std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace platform::crash::testing
