/*
 * Edits, measures, hashes, compares and searches inline key strings whose character width the
 * caller passes each time. Assigning and appending all go through Store, which cuts to the
 * capacity, rewrites the terminator and drops the cached hash. A record does not remember the
 * width it was filled with, so callers must keep to one width per record.
 */
#include "engine/core/KeyString.h"

#include "engine/core/Log.h"
#include "engine/core/Unicode.h"

#include <cstring>

namespace zj::core {

namespace {

bool IsSupportedWidth(int width) { return width == 1 || width == 2 || width == 4; }

// One character of the given width at index of a byte run (any alignment).
uint32_t LoadUnit(const unsigned char* bytes, int width, size_t index)
{
    // Copying the bytes out avoids misaligned reads. Widths other than 1 and 2 are read as 4, so
    // callers check the width first.
    switch (width) {
    case 1:
        return bytes[index];
    case 2: {
        char16_t unit;
        std::memcpy(&unit, bytes + 2 * index, 2);
        return unit;
    }
    default: {
        char32_t unit;
        std::memcpy(&unit, bytes + 4 * index, 4);
        return unit;
    }
    }
}

// The largest count of units of text, at most limit, that ends on a character boundary.
size_t CutToCharacter(int width, const void* text, size_t count, size_t limit)
{
    if (width == 1)
        return Utf8CutPoint(static_cast<const char*>(text), count, limit);
    if (width == 2)
        return Utf16CutPoint(static_cast<const char16_t*>(text), count, limit);
    // At width 4 each unit is a whole character, so the limit itself is a valid cut.
    return limit;
}

// Meaningful only for unequal values; callers test for equality first.
int Sign(uint32_t a, uint32_t b) { return a < b ? -1 : 1; }

} // namespace

void CKeyString::Store(int width, const void* text, size_t count, size_t at)
{
    if (!IsSupportedWidth(width))
        return;
    // The capacity is in bytes: 88 bytes hold 44 wide units, so at most 43 characters and the
    // terminator.
    const size_t unitsWithTerminator = m_capacity / static_cast<size_t>(width);
    if (unitsWithTerminator > 0 && at >= unitsWithTerminator)
        at = unitsWithTerminator - 1; // a length the capacity cannot hold is never extended
    // With narrow capacity 8 and 5 characters present, room is 2: appending "wxyz" keeps "wx" and
    // the terminator takes byte 7.
    const size_t room = unitsWithTerminator > at ? unitsWithTerminator - 1 - at : 0;
    size_t kept = count;
    if (count > room) {
        kept = CutToCharacter(width, text, count, room);
        GetLog().Write("core", 2, "key string of capacity %u cut: %zu of %zu characters kept",
            static_cast<unsigned>(m_capacity), at + kept, at + count);
    }
    unsigned char* characters = Characters();
    // The characters are about to change, and Equals would trust a stale hash.
    m_hash = 0;
    if (unitsWithTerminator == 0) {
        m_length = 0; // not even a terminator fits
        return;
    }
    // The source may lie in this same buffer, as when a string is appended to itself, hence
    // memmove, with the terminator written only afterwards.
    std::memmove(characters + at * width, text, kept * width);
    std::memset(characters + (at + kept) * width, 0, width);
    m_length = static_cast<uint16_t>(at + kept);
}

void CKeyString::Assign(int width, const void* text) { Store(width, text, TextLength(width, text), 0); }

void CKeyString::AssignN(int width, const void* text, size_t count) { Store(width, text, count, 0); }

void CKeyString::Append(int width, const CKeyString& other)
{
    // The length comes from other's header, not from a scan, so both strings must use the same
    // width.
    Store(width, other.Characters(), other.m_length, m_length);
}

void CKeyString::AppendText(int width, const void* text) { Store(width, text, TextLength(width, text), m_length); }

void CKeyString::Clear(int width)
{
    m_length = 0;
    m_hash = 0;
    m_reserved = 0;
    if (IsSupportedWidth(width) && m_capacity >= width)
        std::memset(Characters(), 0, width);
}

size_t CKeyString::TextLength(int width, const void* text)
{
    size_t length = 0;
    switch (width) {
    case 1:
        return std::strlen(static_cast<const char*>(text));
    case 2:
        for (auto* unit = static_cast<const char16_t*>(text); unit[length] != 0;)
            ++length;
        return length;
    case 4:
        for (auto* unit = static_cast<const char32_t*>(text); unit[length] != 0;)
            ++length;
        return length;
    default:
        return 0;
    }
}

uint16_t CKeyString::HashOfCharacters(int width) const
{
    const unsigned char* bytes = Characters();
    const size_t words = (static_cast<size_t>(m_length) * width + 1) / 2;
    uint16_t hash = 0;
    // Words are built byte by byte, so the result does not depend on host byte order. Narrow "abc"
    // gives words 0x6261 and 0x0063: 0x6261 rotated is 0xB130, plus 0x0063 is 0xB193. The zero
    // high byte is the terminator, which matches NarrowLiteralHash.
    for (size_t i = 0; i < words; ++i)
        hash = AddHashWord(hash, static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return FinishHash(hash);
}

uint16_t CKeyString::ComputeHash(int width)
{
    m_reserved = 0;
    m_hash = HashOfCharacters(width);
    return m_hash;
}

int CKeyString::Compare(int width, const CKeyString& other) const
{
    if (!IsSupportedWidth(width))
        return 0;
    const size_t common = m_length < other.m_length ? m_length : other.m_length;
    if (width == 1) {
        const int order = std::memcmp(Characters(), other.Characters(), common);
        if (order != 0)
            return order < 0 ? -1 : 1;
    } else {
        for (size_t i = 0; i < common; ++i) {
            // Whole units are compared because memcmp on little-endian bytes would put 0x0100
            // before 0x00FF.
            const uint32_t a = LoadUnit(Characters(), width, i);
            const uint32_t b = LoadUnit(other.Characters(), width, i);
            if (a != b)
                return Sign(a, b);
        }
    }
    if (m_length == other.m_length)
        return 0;
    return m_length < other.m_length ? -1 : 1;
}

int CKeyString::CompareText(int width, const void* text) const
{
    if (!IsSupportedWidth(width))
        return 0;
    const auto* other = static_cast<const unsigned char*>(text);
    for (size_t i = 0;; ++i) {
        // Past its end this string reads as 0, so "ab" against "abc" compares 0 with 'c' and gives
        // -1. The loop stops at text's terminator at the latest.
        const uint32_t a = i < m_length ? LoadUnit(Characters(), width, i) : 0;
        const uint32_t b = LoadUnit(other, width, i);
        if (a != b)
            return Sign(a, b);
        if (a == 0)
            return 0;
    }
}

int CKeyString::Find(int width, const void* text, int start) const
{
    if (!IsSupportedWidth(width))
        return -1;
    const size_t first = start < 0 ? 0 : static_cast<size_t>(start);
    const size_t count = TextLength(width, text);
    // The first test keeps the subtraction in the second from going below zero.
    if (first > m_length || count > m_length - first)
        return -1;
    const size_t bytes = count * width;
    // Steps by whole characters, so a wide match cannot begin in the middle of a unit. An empty
    // text is found at first, even when that is the end.
    for (size_t i = first; i + count <= m_length; ++i) {
        if (std::memcmp(Characters() + i * width, text, bytes) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace zj::core
