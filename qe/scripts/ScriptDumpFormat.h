#pragma once

#include "engine/core/KeyString.h"
#include "qe/LevelDump.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The script dump: the tag, then level records, each holding its scene script records,
// each holding its blocks grouped by kind; blocks hold guid lists, arguments, commands
// records and command trees. All numbers are little-endian and every size counts the
// whole record from its first byte. The run time reads the dump in place through these
// views; a stored dump is only viewed after ValidateScriptDump has accepted it.
namespace qe::scripts::dump {

using qe::dump::KeyAt;
using qe::dump::KeyTextAt;
using qe::dump::ReadU16;
using qe::dump::ReadU32;
using qe::dump::ReadU64;

inline constexpr size_t kTagSize = 4;
inline constexpr size_t kKeySize = qe::dump::kKeySize;
inline constexpr uint16_t kKeyCapacity = qe::dump::kKeyCapacity;
inline constexpr size_t kGuidSize = 8;
// A key string name and a key string value.
inline constexpr size_t kArgumentSize = 2 * kKeySize;

inline constexpr size_t kLevelRecordSize = 108;
inline constexpr size_t kLevelSceneCountAt = 96;
inline constexpr size_t kLevelBlockCountAt = 100;
inline constexpr size_t kLevelSizeAt = 104;

inline constexpr size_t kSceneScriptSize = 88;
inline constexpr size_t kSceneScriptSizeAt = 84;

inline constexpr size_t kBlockHeaderSize = 108;
inline constexpr size_t kBlockGuidAt = 4;
inline constexpr size_t kBlockIdAt = 12;

inline constexpr size_t kCommandsRecordSize = 104;
inline constexpr size_t kCommandsSizeAt = 96;
inline constexpr size_t kCommandsHasTreeAt = 100;

inline constexpr size_t kGroupCommandSize = 12;
inline constexpr size_t kNamedCommandSize = 300;
inline constexpr size_t kCommandNameAt = 8;
inline constexpr size_t kCommandArgumentCountAt = 104;
inline constexpr size_t kCommandArgumentsAt = 108;

// Command trees nest at most this deep: commands create their children recursively.
inline constexpr uint32_t kMaxTreeDepth = 64;

// Command record types.
enum CommandType : uint32_t { kParallel = 0, kSequence = 1, kNamed = 2 };

// The ten block kinds in the order of the scene script record.
enum BlockKind : uint32_t {
    kActionBlock,
    kEnvironmentBlock,
    kAutoActionBlock,
    kSceneBlock,
    kMinigameBlock,
    kSceneEventBlock,
    kGroupBlock,
    kCycleBlock,
    kOrBlock,
    kExternalEventBlock,
    kBlockKindCount,
};

// The element name of a kind in the script XML.
const char* KindElementName(BlockKind kind);
// The size of a kind's fixed part, common part included.
size_t KindFixedSize(BlockKind kind);

// The size a named command with count arguments has: the first slot is always reserved.
inline constexpr uint64_t NamedCommandSize(uint64_t count)
{
    return count <= 1 ? kNamedCommandSize : kCommandArgumentsAt + kArgumentSize * count;
}

// Writes a key string record of capacity 88 at at: length, capacity, the hash, 0, the
// text and zeros up to its end. text must be shorter than 88 bytes.
void StoreKey(uint8_t* at, std::string_view text);
void StoreU16(uint8_t* at, uint16_t value);
void StoreU32(uint8_t* at, uint32_t value);
void StoreU64(uint8_t* at, uint64_t value);

class CLevelScriptView {
public:
    explicit CLevelScriptView(const uint8_t* at) : m_at(at) {}
    const zj::core::CKeyString& Id() const { return KeyAt(m_at); }
    uint32_t SceneCount() const { return ReadU32(m_at + kLevelSceneCountAt); }
    uint32_t BlockCount() const { return ReadU32(m_at + kLevelBlockCountAt); }
    uint32_t Size() const { return ReadU32(m_at + kLevelSizeAt); }
    const uint8_t* FirstSceneScript() const { return m_at + kLevelRecordSize; }
    const uint8_t* Data() const { return m_at; }

private:
    const uint8_t* m_at;
};

class CSceneScriptView {
public:
    explicit CSceneScriptView(const uint8_t* at) : m_at(at) {}
    uint64_t Guid() const { return ReadU64(m_at); }
    uint32_t Count(BlockKind kind) const { return ReadU32(m_at + CountAt(kind)); }
    // Offset of the kind's first block from the record start; action blocks start at 88.
    uint32_t Offset(BlockKind kind) const
    {
        return kind == kActionBlock ? static_cast<uint32_t>(kSceneScriptSize) : ReadU32(m_at + OffsetAt(kind));
    }
    const uint8_t* FirstBlock(BlockKind kind) const { return m_at + Offset(kind); }
    uint32_t Size() const { return ReadU32(m_at + kSceneScriptSizeAt); }
    const uint8_t* Next() const { return m_at + Size(); }
    const uint8_t* Data() const { return m_at; }

    static constexpr size_t CountAt(BlockKind kind) { return kind == kActionBlock ? 8 : 12 + 8 * (kind - 1); }
    // Only for kinds after the first.
    static constexpr size_t OffsetAt(BlockKind kind) { return 16 + 8 * (kind - 1); }

private:
    const uint8_t* m_at;
};

class CBlockView {
public:
    explicit CBlockView(const uint8_t* at) : m_at(at) {}
    uint32_t Size() const { return ReadU32(m_at); }
    uint64_t Guid() const { return ReadU64(m_at + kBlockGuidAt); }
    const zj::core::CKeyString& Id() const { return KeyAt(m_at + kBlockIdAt); }
    const uint8_t* Next() const { return m_at + Size(); }
    const uint8_t* Data() const { return m_at; }
    uint32_t U32At(size_t at) const { return ReadU32(m_at + at); }
    uint16_t U16At(size_t at) const { return ReadU16(m_at + at); }
    const zj::core::CKeyString& KeyAtOffset(size_t at) const { return KeyAt(m_at + at); }

private:
    const uint8_t* m_at;
};

// A guid list: count guids of two 32-bit halves, low half first.
class CGuidListView {
public:
    CGuidListView(const uint8_t* at, uint32_t count) : m_at(at), m_count(count) {}
    uint32_t Count() const { return m_count; }
    uint64_t Guid(uint32_t index) const { return ReadU64(m_at + kGuidSize * index); }
    bool Contains(uint64_t guid) const;
    const uint8_t* Data() const { return m_at; }
    const uint8_t* End() const { return m_at + kGuidSize * m_count; }

private:
    const uint8_t* m_at;
    uint32_t m_count;
};

// An alternative command tree with the active item that selects it.
class CCommandsRecordView {
public:
    explicit CCommandsRecordView(const uint8_t* at) : m_at(at) {}
    const zj::core::CKeyString& ActiveObject() const { return KeyAt(m_at); }
    uint32_t Size() const { return ReadU32(m_at + kCommandsSizeAt); }
    bool HasTree() const { return ReadU32(m_at + kCommandsHasTreeAt) != 0; }
    const uint8_t* Tree() const { return m_at + kCommandsRecordSize; }
    const uint8_t* Next() const { return m_at + Size(); }

private:
    const uint8_t* m_at;
};

class CCommandRecordView {
public:
    explicit CCommandRecordView(const uint8_t* at) : m_at(at) {}
    uint32_t Size() const { return ReadU32(m_at); }
    uint32_t Type() const { return ReadU32(m_at + 4); }
    // Group types.
    uint32_t ChildCount() const { return ReadU32(m_at + 8); }
    const uint8_t* FirstChild() const { return m_at + kGroupCommandSize; }
    // Named commands.
    const zj::core::CKeyString& Name() const { return KeyAt(m_at + kCommandNameAt); }
    uint32_t ArgumentCount() const { return ReadU32(m_at + kCommandArgumentCountAt); }
    // index 0 is the first argument in record order.
    const zj::core::CKeyString& ArgumentName(size_t index) const { return KeyAt(Argument(index)); }
    const zj::core::CKeyString& ArgumentValue(size_t index) const { return KeyAt(Argument(index) + kKeySize); }
    std::string_view ArgumentText(size_t index) const { return KeyTextAt(Argument(index) + kKeySize); }
    const uint8_t* Next() const { return m_at + Size(); }
    const uint8_t* Data() const { return m_at; }

private:
    const uint8_t* Argument(size_t index) const { return m_at + kCommandArgumentsAt + kArgumentSize * index; }

    const uint8_t* m_at;
};

} // namespace qe::scripts::dump
