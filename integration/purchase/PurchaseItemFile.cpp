/*
 * Turns a property map into the bytes of an item file and back. Writing appends the magic and then
 * each key and value as a counted text; reading walks one cursor over the same layout, and each
 * helper checks the bytes left before it moves the cursor.
 */
#include "integration/purchase/PurchaseItemFile.h"

#include <cstring>

namespace purchase {

namespace {

void AppendUInt32(std::string* bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes->push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendText(std::string* bytes, const std::string& text)
{
    // The count includes the NUL: "ab" becomes 03 00 00 00 61 62 00, and an empty text has length
    // 1, never 0.
    AppendUInt32(bytes, static_cast<uint32_t>(text.size() + 1));
    bytes->append(text);
    bytes->push_back('\0');
}

// Reads cursor into cursor + 4 as a little-endian number.
bool ReadUInt32(const uint8_t*& cursor, const uint8_t* end, uint32_t* value)
{
    if (end - cursor < 4)
        return false;
    *value = uint32_t(cursor[0]) | uint32_t(cursor[1]) << 8 | uint32_t(cursor[2]) << 16 | uint32_t(cursor[3]) << 24;
    cursor += 4;
    return true;
}

// One length and its bytes, as text up to the first NUL.
bool ReadText(const uint8_t*& cursor, const uint8_t* end, std::string* text)
{
    uint32_t length = 0;
    if (!ReadUInt32(cursor, end, &length) || length == 0 || length > static_cast<size_t>(end - cursor))
        return false;
    const void* nul = std::memchr(cursor, 0, length);
    // The text may end early at a NUL, but the cursor still skips the full length, so the next
    // entry starts in the right place.
    const size_t used = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - cursor) : length;
    text->assign(reinterpret_cast<const char*>(cursor), used);
    cursor += length;
    return true;
}

} // namespace

std::string WriteItemFile(const std::map<std::string, std::string>& properties)
{
    std::string bytes;
    AppendUInt32(&bytes, kItemFileMagic);
    for (const auto& [key, value] : properties) {
        AppendText(&bytes, key);
        AppendText(&bytes, value);
    }
    return bytes;
}

bool ReadItemFile(const uint8_t* data, size_t size, std::map<std::string, std::string>* properties)
{
    const uint8_t* cursor = data;
    const uint8_t* const end = data + size;
    uint32_t magic = 0;
    if (!ReadUInt32(cursor, end, &magic) || magic != kItemFileMagic)
        return false;
    // Entries gather here first, so that damage found late in the file leaves the caller's map
    // untouched. A repeated key keeps its last value.
    std::map<std::string, std::string> read;
    while (cursor != end) {
        std::string key;
        std::string value;
        if (!ReadText(cursor, end, &key) || !ReadText(cursor, end, &value))
            return false;
        // The value has been read by now, so dropping an entry with an empty key does not upset
        // the next one.
        if (!key.empty())
            read[key] = std::move(value);
    }
    for (auto& [key, value] : read)
        (*properties)[key] = std::move(value);
    return true;
}

} // namespace purchase
