#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zj::core {

// The identifier string of the engine: an 8-byte header (length in characters,
// capacity in bytes, cached hash, reserved word) followed inline by the characters and
// a terminator, so that it can be copied by value and stored as it is in packages.
// The character width (1, 2 or 4 bytes; wide text is char16_t) is not stored: every
// operation takes it first. A record lives in a CKeyStringStorage, or is a view of
// stored bytes (reinterpret_cast of a const record); the const operations never write
// into it, so views of read-only mappings are safe.
//
// Every writer keeps the text and its terminator inside the capacity: a text that does
// not fit is cut at a character boundary (never inside a UTF-8 sequence or a surrogate
// pair) and a warning is logged.
class CKeyString {
public:
    static constexpr int kNarrow = 1;
    static constexpr int kWide = 2;
    static constexpr size_t kHeaderSize = 8;

    CKeyString(const CKeyString&) = delete; // a copy of the header alone would lose the text
    CKeyString& operator=(const CKeyString&) = delete;

    // Text is NUL-terminated, of the given width.
    void Assign(int width, const void* text);
    void AssignN(int width, const void* text, size_t count);
    void Append(int width, const CKeyString& other);
    void AppendText(int width, const void* text);
    void Clear(int width);

    // Characters before the terminator for width 1, 2 or 4; 0 for any other width.
    static size_t TextLength(int width, const void* text);

    // Rotate right by one bit and add each little-endian 16-bit word of the characters
    // ((length x width + 1) / 2 words, so an odd narrow text takes in its terminator);
    // 0 becomes 1. Stores the hash and clears the reserved word.
    uint16_t ComputeHash(int width);
    // The cached hash, or the hash computed now without storing it.
    uint16_t GetHashOrCompute(int width) const { return m_hash != 0 ? m_hash : HashOfCharacters(width); }

    // Lengths, then hashes, then characters. Inline: identifiers are compared everywhere.
    bool Equals(int width, const CKeyString& other) const
    {
        if (m_length != other.m_length)
            return false;
        if (GetHashOrCompute(width) != other.GetHashOrCompute(width))
            return false;
        return std::memcmp(Characters(), other.Characters(), static_cast<size_t>(m_length) * width) == 0;
    }
    // -1, 0 or 1: unsigned characters in order, a prefix before the longer text.
    int Compare(int width, const CKeyString& other) const;
    int CompareText(int width, const void* text) const;
    // Index of the first occurrence of text at or after start, or -1.
    int Find(int width, const void* text, int start) const;

    uint16_t GetLength() const { return m_length; }
    uint16_t GetCapacity() const { return m_capacity; }
    uint16_t GetHash() const { return m_hash; }
    const void* GetData() const { return Characters(); }
    // The characters as text of width 1 or 2, terminated.
    const char* GetText() const { return static_cast<const char*>(GetData()); }
    const char16_t* GetWideText() const { return static_cast<const char16_t*>(GetData()); }

    // One step of the hash: rotate right by one bit within 16 bits, add the word.
    static constexpr uint16_t AddHashWord(uint16_t hash, uint16_t word)
    {
        return static_cast<uint16_t>(static_cast<uint16_t>((hash >> 1) | (hash << 15)) + word);
    }
    // A computed hash is never 0, which marks "not computed".
    static constexpr uint16_t FinishHash(uint16_t hash) { return hash == 0 ? 1 : hash; }

protected:
    constexpr CKeyString(uint16_t length, uint16_t capacity, uint16_t hash)
        : m_length(length), m_capacity(capacity), m_hash(hash), m_reserved(0)
    {
    }
    ~CKeyString() = default;

    // Copies the header of other apart from the capacity, which belongs to the owner.
    void CopyHeaderFrom(const CKeyString& other)
    {
        m_length = other.m_length;
        m_hash = other.m_hash;
        m_reserved = 0;
    }

private:
    friend struct CKeyStringLayout;

    unsigned char* Characters() { return reinterpret_cast<unsigned char*>(this) + kHeaderSize; }
    const unsigned char* Characters() const
    {
        return reinterpret_cast<const unsigned char*>(this) + kHeaderSize;
    }
    uint16_t HashOfCharacters(int width) const;
    // Writes count units of text at character index at, cut to the capacity.
    void Store(int width, const void* text, size_t count, size_t at);

    uint16_t m_length;
    uint16_t m_capacity;
    uint16_t m_hash;
    uint16_t m_reserved;
};

struct CKeyStringLayout {
    static_assert(sizeof(CKeyString) == CKeyString::kHeaderSize);
    static_assert(offsetof(CKeyString, m_length) == 0);
    static_assert(offsetof(CKeyString, m_capacity) == 2);
    static_assert(offsetof(CKeyString, m_hash) == 4);
    static_assert(offsetof(CKeyString, m_reserved) == 6);
};

// Storage of a key string with room for N bytes of characters and terminator; it sets
// the capacity word. Literal constructors are constexpr, so global keys are
// constant-initialised.
template <size_t N>
class CKeyStringStorage : public CKeyString {
    static_assert(N >= 1 && N <= 0xFFFF, "the capacity is a 16-bit byte count");

public:
    constexpr CKeyStringStorage() : CKeyString(0, static_cast<uint16_t>(N), 0) {}

    template <size_t M>
    constexpr CKeyStringStorage(const char (&text)[M]) // implicit from a literal on purpose
        : CKeyString(static_cast<uint16_t>(M - 1), static_cast<uint16_t>(N), NarrowLiteralHash(text, M - 1))
    {
        static_assert(M <= N, "the literal and its terminator must fit");
        for (size_t i = 0; i < M; ++i)
            m_characters[i] = static_cast<unsigned char>(text[i]);
    }

    template <size_t M>
    constexpr CKeyStringStorage(const char16_t (&text)[M]) // implicit from a literal on purpose
        : CKeyString(static_cast<uint16_t>(M - 1), static_cast<uint16_t>(N), WideLiteralHash(text, M - 1))
    {
        static_assert(M * 2 <= N, "the literal and its terminator must fit");
        for (size_t i = 0; i < M; ++i) {
            m_characters[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
            m_characters[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
        }
    }

    CKeyStringStorage(const CKeyStringStorage& other) : CKeyString(0, static_cast<uint16_t>(N), 0)
    {
        *this = other;
    }

    CKeyStringStorage& operator=(const CKeyStringStorage& other)
    {
        if (this != &other) {
            CopyHeaderFrom(other);
            for (size_t i = 0; i < N; ++i)
                m_characters[i] = other.m_characters[i];
        }
        return *this;
    }

    ~CKeyStringStorage() = default;

private:
    // A literal's hash is known at compile time, so global keys carry it from the start.
    static constexpr uint16_t NarrowLiteralHash(const char* text, size_t count)
    {
        uint16_t hash = 0;
        for (size_t i = 0; i < count; i += 2) {
            const auto low = static_cast<unsigned char>(text[i]);
            const auto high = static_cast<unsigned char>(i + 1 < count ? text[i + 1] : 0);
            hash = AddHashWord(hash, static_cast<uint16_t>(low | (high << 8)));
        }
        return FinishHash(hash);
    }

    static constexpr uint16_t WideLiteralHash(const char16_t* text, size_t count)
    {
        uint16_t hash = 0;
        for (size_t i = 0; i < count; ++i)
            hash = AddHashWord(hash, static_cast<uint16_t>(text[i]));
        return FinishHash(hash);
    }

    unsigned char m_characters[N] = {};
};

} // namespace zj::core
