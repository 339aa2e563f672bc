/*
 * Checks the bytes of a script dump against the layout that the views read in place. The walk goes
 * down from level records to scene scripts, blocks and their parts, and holds each record to the
 * end of the one around it. Levels, scene scripts and command trees pass their positions through
 * parameters, while the parts of a block share m_cursor and m_end, which Block sets before it
 * calls KindParts. The first mismatch stores a reason with its offset, and false then passes
 * straight up to the caller.
 */
#include "qe/scripts/ScriptDumpValidator.h"

#include "qe/scripts/ScriptDump.h"
#include "qe/scripts/ScriptDumpFormat.h"

namespace qe::scripts {

namespace {

using namespace dump;

// Walks the dump in 64-bit positions, so that no stored size or count can wrap a bound.
// Every record size is a multiple of 4: the fixed parts, guids, arguments and key strings
// all are, so each record starts 4-aligned and its key strings are read in place.
class CScriptValidator {
public:
    CScriptValidator(const uint8_t* bytes, uint64_t size) : m_bytes(bytes), m_size(size) {}

    // Level records lie back to back after the tag. A level of 108 bytes at offset 4 moves the
    // position to 112; a dump that is only the tag passes with no levels.
    bool Run()
    {
        if (m_size < kTagSize || ReadU32(m_bytes) != kScriptDumpTag)
            return Fail("bad tag", 0);
        for (uint64_t at = kTagSize; at < m_size;) {
            if (!Level(at, &at))
                return false;
        }
        return true;
    }

    const std::string& Reason() const { return m_reason; }

private:
    // Gives false itself, so that a check can store its reason and leave in one return statement.
    bool Fail(const char* reason, uint64_t at)
    {
        m_reason = std::string(reason) + " at offset " + std::to_string(at);
        return false;
    }

    // Neither read checks a bound; callers first make sure that the field lies inside the dump.
    uint32_t U32(uint64_t at) const { return ReadU32(m_bytes + at); }
    uint16_t U16(uint64_t at) const { return ReadU16(m_bytes + at); }

    // A key string whose bytes the caller has checked to lie inside the dump.
    bool Key(uint64_t at)
    {
        const uint16_t length = U16(at);
        if (U16(at + 2) != kKeyCapacity)
            return Fail("key string capacity is not 88", at);
        // With length at most 87 the terminator read below stays inside the record: 8 header bytes
        // plus 87 is offset 95 of 96.
        if (length >= kKeyCapacity)
            return Fail("key string is longer than 87 characters", at);
        if (m_bytes[at + zj::core::CKeyString::kHeaderSize + length] != 0)
            return Fail("key string has no terminator", at);
        return true;
    }

    bool Level(uint64_t at, uint64_t* next)
    {
        // The bound is written as what is left after the position. This must pass before the size
        // field, which is in the fixed part, can be read.
        if (m_size - at < kLevelRecordSize)
            return Fail("level record past the end", at);
        const uint64_t size = U32(at + kLevelSizeAt);
        if (size < kLevelRecordSize || size > m_size - at)
            return Fail("level record size is below its fixed part or past the end", at);
        if (size % 4 != 0)
            return Fail("level record size is not a multiple of 4", at);
        if (!Key(at))
            return false;
        const uint64_t end = at + size;
        uint64_t cursor = at + kLevelRecordSize;
        uint64_t blocks = 0;
        const uint32_t scenes = U32(at + kLevelSceneCountAt);
        for (uint32_t i = 0; i < scenes; ++i) {
            // A scene count that is too high ends at the first missing record, because no room is
            // left for its fixed part.
            if (!SceneScript(cursor, end, &cursor, &blocks))
                return false;
        }
        // Catches a scene count that is too low, which would leave bytes of the level unvisited.
        if (cursor != end)
            return Fail("level record size does not match its scene scripts", at);
        // The sum is taken from the stored counts of all kinds, which SceneScript adds up as it
        // walks.
        if (blocks != U32(at + kLevelBlockCountAt))
            return Fail("level block count is not the sum of its scene scripts' counts", at);
        *next = end;
        return true;
    }

    bool SceneScript(uint64_t at, uint64_t limit, uint64_t* next, uint64_t* blocks)
    {
        if (limit - at < kSceneScriptSize)
            return Fail("scene script record past the level record", at);
        const uint64_t size = U32(at + kSceneScriptSizeAt);
        if (size < kSceneScriptSize || size > limit - at)
            return Fail("scene script size is below its fixed part or past the level record", at);
        if (size % 4 != 0)
            return Fail("scene script size is not a multiple of 4", at);
        const uint64_t end = at + size;
        uint64_t cursor = at + kSceneScriptSize;
        for (uint32_t k = 0; k < kBlockKindCount; ++k) {
            const auto kind = static_cast<BlockKind>(k);
            // The offset must be right even for a kind with no blocks. Without action blocks the
            // environment blocks start at 88; after one action block of 316 bytes they start at
            // 404.
            if (kind != kActionBlock && U32(at + CSceneScriptView::OffsetAt(kind)) != cursor - at)
                return Fail("kind offset is not the end of the previous kind", at);
            const uint32_t count = U32(at + CSceneScriptView::CountAt(kind));
            *blocks += count;
            for (uint32_t i = 0; i < count; ++i) {
                if (!Block(kind, cursor, end, &cursor))
                    return false;
            }
        }
        if (cursor != end)
            return Fail("scene script size does not match its blocks", at);
        *next = end;
        return true;
    }

    // Counts in the fixed part of the block at at.
    uint64_t Count32(uint64_t at, size_t field) const { return U32(at + field); }
    uint64_t Count16(uint64_t at, size_t field) const { return U16(at + field); }

    bool Block(BlockKind kind, uint64_t at, uint64_t limit, uint64_t* next)
    {
        if (limit - at < 4)
            return Fail("block record past the scene script", at);
        const uint64_t size = U32(at);
        // Comparing with the kind's fixed size and then with the room left lets KindParts read any
        // fixed field without a check of its own.
        if (size < KindFixedSize(kind))
            return Fail("block size is below its fixed part", at);
        if (size > limit - at)
            return Fail("block record past the scene script", at);
        if (size % 4 != 0)
            return Fail("block size is not a multiple of 4", at);
        // From here on the part checks work on this block: the cursor starts behind the fixed part
        // and moves on with each part.
        m_end = at + size;
        m_cursor = at + KindFixedSize(kind);
        if (!Key(at + kBlockIdAt) || !KindParts(kind, at))
            return false;
        *next = m_end;
        return true;
    }

    // The calls that move the cursor stand in the order in which the parts are stored, which is
    // not always the order of their count fields. Swapping two of them would check the wrong
    // bytes. Keys in the fixed part have set offsets and leave the cursor alone.
    bool KindParts(BlockKind kind, uint64_t at)
    {
        switch (kind) {
        case kActionBlock: {
            const uint32_t flags = U32(at + 308);
            return Key(at + 108) && Key(at + 204) && Guids(Count32(at, 300)) && Guids(Count32(at, 304)) &&
                   OptionalTree(flags & 1, at) && OptionalTree(flags & 2, at) && Commands(Count32(at, 312));
        }
        case kEnvironmentBlock:
            return Key(at + 108) && Guids(Count32(at, 204)) && Guids(Count32(at, 208)) && Commands(Count32(at, 212));
        case kAutoActionBlock:
            // Here the tree comes before the guid list, although the count at 108 comes before the
            // flag at 112.
            return OptionalTree(U32(at + 112) & 1, at) && Guids(Count32(at, 108));
        case kSceneBlock: {
            const uint32_t flags = U32(at + 304);
            // The first tree directly follows the guid lists; only the second has a stored offset,
            // compared once the cursor has passed the first.
            return Key(at + 108) && Key(at + 204) && Guids(Count32(at, 300)) && Guids(Count32(at, 308)) &&
                   OptionalTree(flags & 1, at) && TreeAtOffset(flags & 2, at, 312);
        }
        case kMinigameBlock:
            // The arguments come first after the fixed part, ahead of both guid lists.
            return Key(at + 108) && Arguments(Count32(at, 216)) && Guids(Count32(at, 204)) &&
                   Guids(Count32(at, 208)) && TreeAtOffset(U32(at + 220) & 1, at, 212);
        case kSceneEventBlock:
            return Key(at + 108) && Guids(Count32(at, 204)) && OptionalTree(U32(at + 208) & 1, at);
        case kGroupBlock:
            return Guids(Count32(at, 108)) && Guids(Count32(at, 112)) && Guids(Count32(at, 116));
        case kCycleBlock:
            return Guids(Count32(at, 108)) && Guids(Count32(at, 112)) && Guids(Count32(at, 116)) &&
                   Guids(Count32(at, 120));
        case kOrBlock:
            return Guids(Count32(at, 108));
        case kExternalEventBlock:
            // Two 16-bit counts share the last 4 bytes of the fixed part: guids at 108, arguments
            // at 110.
            return Arguments(Count16(at, 110)) && Guids(Count16(at, 108));
        default:
            return Fail("unknown block kind", at);
        }
    }

    bool Guids(uint64_t count)
    {
        // Division rounds down to whole guids: with 20 bytes left, a count of 2 passes and 3
        // fails.
        if (count > (m_end - m_cursor) / kGuidSize)
            return Fail("guid list past the block", m_cursor);
        m_cursor += count * kGuidSize;
        return true;
    }

    // Checks the name and value keys of each argument without moving the cursor. The caller must
    // have made sure that the whole list fits, since Key checks no bounds.
    bool ArgumentKeys(uint64_t at, uint64_t count)
    {
        for (uint64_t i = 0; i < count; ++i) {
            if (!Key(at + i * kArgumentSize) || !Key(at + i * kArgumentSize + kKeySize))
                return false;
        }
        return true;
    }

    bool Arguments(uint64_t count)
    {
        // The count is bounded before the keys are read, as ArgumentKeys would otherwise run past
        // the block.
        if (count > (m_end - m_cursor) / kArgumentSize)
            return Fail("argument list past the block", m_cursor);
        if (!ArgumentKeys(m_cursor, count))
            return false;
        m_cursor += count * kArgumentSize;
        return true;
    }

    // present is a masked flag, so any value but 0 means a tree, such as 2 for the second flag.
    // Without a tree the cursor stays put and the next part begins right there.
    bool OptionalTree(uint32_t present, uint64_t block)
    {
        if (present == 0)
            return true;
        if (m_cursor == m_end)
            return Fail("tree flag set with no tree", block);
        // The root counts as depth 1, and on success the cursor moves to the end of the tree.
        return Tree(m_cursor, m_end, 1, &m_cursor);
    }

    // A tree whose offset from the block start is stored in the fixed field.
    bool TreeAtOffset(uint32_t present, uint64_t block, size_t field)
    {
        // In a minigame block without arguments or guids the tree begins at 224, so the field at
        // 212 must hold 224. With the flag clear the field is not looked at.
        if (present != 0 && U32(block + field) != m_cursor - block)
            return Fail("tree offset is not where the tree begins", block);
        return OptionalTree(present, block);
    }

    // Walks the commands records one after another from the cursor; a count of 0 leaves it where
    // it is.
    bool Commands(uint64_t count)
    {
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t at = m_cursor;
            if (m_end - at < kCommandsRecordSize)
                return Fail("commands record past the block", at);
            const uint64_t size = U32(at + kCommandsSizeAt);
            if (size < kCommandsRecordSize || size > m_end - at)
                return Fail("commands record size is below its fixed part or past the block", at);
            if (size % 4 != 0)
                return Fail("commands record size is not a multiple of 4", at);
            const uint32_t hasTree = U32(at + kCommandsHasTreeAt);
            if (hasTree > 1)
                return Fail("commands record tree flag is neither 0 nor 1", at);
            if (!Key(at))
                return false;
            if (hasTree == 1) {
                if (size == kCommandsRecordSize)
                    return Fail("tree flag set with no tree", at);
                uint64_t treeEnd = 0;
                // The tree is held to its own record and not just to the block, so it cannot reach
                // into the next record.
                if (!Tree(at + kCommandsRecordSize, at + size, 1, &treeEnd))
                    return false;
            }
            m_cursor = at + size;
        }
        return true;
    }

    // Checks one command and, for a group, its children by calling itself with the group's end as
    // their limit. next is set only on success.
    bool Tree(uint64_t at, uint64_t limit, uint32_t depth, uint64_t* next)
    {
        // This also bounds the recursion here: a command at depth 64 passes, a child below it
        // fails.
        if (depth > kMaxTreeDepth)
            return Fail("command trees nest deeper than 64", at);
        // The first 8 bytes hold size and type, which must be readable before either can be
        // judged.
        if (limit - at < 8)
            return Fail("command record past its holder", at);
        const uint64_t size = U32(at);
        const uint32_t type = U32(at + 4);
        if (size < 8 || size > limit - at)
            return Fail("command record size is below 8 or past its holder", at);
        if (size % 4 != 0)
            return Fail("command record size is not a multiple of 4", at);
        const uint64_t end = at + size;
        if (type == kParallel || type == kSequence) {
            if (size < kGroupCommandSize)
                return Fail("group command size is below its fixed part", at);
            uint64_t cursor = at + kGroupCommandSize;
            const uint32_t children = U32(at + 8);
            for (uint32_t i = 0; i < children; ++i) {
                if (cursor == end)
                    return Fail("children do not fill their group", at);
                if (!Tree(cursor, end, depth + 1, &cursor))
                    return false;
            }
            // The children must end exactly where the group does. Two named commands of 300 bytes
            // give 12 + 600, so the group's size must be 612.
            if (cursor != end)
                return Fail("children do not fill their group", at);
        } else if (type == kNamed) {
            // The argument count lies at 104, so this has to hold before it is read.
            if (size < kNamedCommandSize)
                return Fail("named command size is below its fixed part", at);
            const uint64_t count = U32(at + kCommandArgumentCountAt);
            // Counts of 0 and 1 both need 300 bytes; 2 arguments need 108 + 2 * 192, which is 492.
            if (size != NamedCommandSize(count))
                return Fail("named command size does not match its argument count", at);
            // The first argument slot exists even when the count is 0, so its two keys must be
            // well formed as well.
            if (!Key(at + kCommandNameAt) || !ArgumentKeys(at + kCommandArgumentsAt, count > 0 ? count : 1))
                return false;
        } else {
            return Fail("command type above 2", at);
        }
        *next = end;
        return true;
    }

    const uint8_t* m_bytes;
    uint64_t m_size;
    // The block being walked: its end and the position of its next part.
    uint64_t m_end = 0;
    // Never passes m_end, since each part is bounded before it is stepped over; the subtractions
    // from m_end rely on this.
    uint64_t m_cursor = 0;
    std::string m_reason;
};

} // namespace

// reason is written only on failure and keeps its old text when the dump passes. The bytes are
// only read and must stay valid during the call.
bool ValidateScriptDump(const uint8_t* bytes, size_t size, std::string* reason)
{
    CScriptValidator validator(bytes, size);
    if (validator.Run())
        return true;
    *reason = validator.Reason();
    return false;
}

} // namespace qe::scripts
