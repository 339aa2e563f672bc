/*
 * Turns a level's settings tree and the XML of its scenes into one binary dump: a tag, a level
 * record, then per scene a record holding its blocks grouped by kind. A record's fixed part is
 * staged and flushed, and what follows it is appended as further chunks; the pointer that Flush
 * returned then serves to patch counts, offsets and sizes into the flushed copy. Positions are
 * measured from flushed bytes alone, so a record has to begin with an empty staging buffer. A
 * false result travels up through the callers and abandons the whole conversion.
 */
#include "qe/scripts/ScriptDumpWriter.h"

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/TextConversion.h"
#include "engine/fs/Path.h"
#include "engine/res/KeyStringValue.h"
#include "qe/LevelDump.h"
#include "qe/LevelSceneList.h"
#include "qe/scripts/ScriptDump.h"
#include "qe/scripts/ScriptDumpFormat.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace qe::scripts {

namespace {

using zj::core::CKeyStringStorage;
using zj::core::CSettingsGroup;
using namespace dump;

// Element and attribute names looked up in the XML. The number is the storage size, which leaves
// room for a terminator: "scripts" has 7 characters in 8, while "commands" has 8 and so takes 16.
const CKeyStringStorage<8> kLevel("level");
const CKeyStringStorage<8> kId("id");
const CKeyStringStorage<8> kScenes("scenes");
const CKeyStringStorage<8> kScene("scene");
const CKeyStringStorage<8> kGuid("guid");
const CKeyStringStorage<8> kScripts("scripts");
const CKeyStringStorage<8> kObject("object");
const CKeyStringStorage<16> kActiveObject("active_object");
const CKeyStringStorage<16> kIgnoredByHint("ignored_by_hint");
const CKeyStringStorage<24> kConditionInputs("condition_inputs");
const CKeyStringStorage<16> kUnblockInputs("unblock_inputs");
const CKeyStringStorage<16> kBlockInputs("block_inputs");
const CKeyStringStorage<16> kLoopBlocks("loop_blocks");
const CKeyStringStorage<8> kInputs("inputs");
const CKeyStringStorage<24> kCorrectCommands("correct_commands");
const CKeyStringStorage<24> kIncorrectCommands("incorrect_commands");
const CKeyStringStorage<16> kCommands("commands");
const CKeyStringStorage<24> kPreopenCommands("preopen_commands");
const CKeyStringStorage<24> kPostopenCommands("postopen_commands");
const CKeyStringStorage<16> kMinigame("minigame");
const CKeyStringStorage<16> kArguments("arguments");
const CKeyStringStorage<8> kKey("key");
const CKeyStringStorage<8> kValue("value");
const CKeyStringStorage<8> kEvent("event");
const CKeyStringStorage<8> kColumn("column");

std::string_view Name(const CSettingsGroup& node)
{
    return zj::res::KeyText(node.GetName());
}

// Returns false in every case, so a caller can log and give up in one return statement. The text
// is printed with an explicit length because a string_view need not be terminated.
bool Fail(const char* what, std::string_view text)
{
    zj::core::GetLog().Write("qe", 3, "Script %s: '%.*s'", what, static_cast<int>(text.size()), text.data());
    return false;
}

// Stores text as a key string at the staging offset; a text too long for one refuses the level.
bool PutKey(CScriptDumpWriter& writer, size_t at, std::string_view text)
{
    // The terminator needs one of the 88 bytes, so 87 bytes pass and 88 are refused rather than
    // cut short.
    if (text.size() >= kKeyCapacity)
        return Fail("text is longer than 87 bytes", text);
    StoreKey(writer.At(at), text);
    return true;
}

bool PutAttribute(CScriptDumpWriter& writer, size_t at, const CSettingsGroup& node, const zj::core::CKeyString& key)
{
    return PutKey(writer, at, node.GetAttribute(key));
}

// Counts flushed bytes only: anything still staged is missing from the result, so callers flush
// before they measure. The default size limit keeps the value within 32 bits.
uint32_t Distance(const CScriptDumpWriter& writer, uint64_t start)
{
    return static_cast<uint32_t>(writer.GetTotal() - start);
}

// The first child of the named child of node, the root of a tree; null when either is missing.
const CSettingsGroup* TreeOf(const CSettingsGroup& node, const zj::core::CKeyString& child)
{
    const CSettingsGroup* holder = node.FindChild(child, false);
    return holder != nullptr ? holder->GetFirstChild() : nullptr;
}

// Appends the guid of every child of list in document order; the count of them.
uint32_t WriteGuids(const CSettingsGroup& list, CScriptDumpWriter& writer)
{
    uint32_t count = 0;
    for (const CSettingsGroup* child = list.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        // Emptying a full buffer here keeps a long list from doubling the staging buffer. The list
        // may then span several chunks, which TakeData joins without gaps.
        if (!writer.Fits(kGuidSize))
            writer.Flush();
        StoreU64(writer.At(writer.Advance(kGuidSize)), GuidTextToBits(child->GetAttribute(kGuid)));
        ++count;
    }
    return count;
}

// The guid list of node's child named name.
uint32_t WriteGuidList(const CSettingsGroup& node, const zj::core::CKeyString& name, CScriptDumpWriter& writer)
{
    const CSettingsGroup* list = node.FindChild(name, false);
    // Leaving before the flush keeps a missing or empty list from adding an empty chunk.
    if (list == nullptr || list->GetFirstChild() == nullptr)
        return 0;
    const uint32_t count = WriteGuids(*list, writer);
    // The guids must be out of the staging buffer before the next Distance or the next record,
    // both of which count from the flushed total.
    writer.Flush();
    return count;
}

// The guids of the children of every "column" child of node.
uint32_t WriteMemberList(const CSettingsGroup& node, CScriptDumpWriter& writer)
{
    // All columns run together into one list with one count: columns of 2 and 3 children give 5
    // guids, and the column borders are not recorded.
    uint32_t count = 0;
    for (const CSettingsGroup* column = node.GetFirstChild(); column != nullptr; column = column->GetNextSibling()) {
        if (column->GetName().Equals(zj::res::kNarrow, kColumn))
            count += WriteGuids(*column, writer);
    }
    if (count != 0)
        writer.Flush();
    return count;
}

// Arguments from the "key" and "value" of every child of node's "arguments"; the count.
bool WriteArguments(const CSettingsGroup& node, CScriptDumpWriter& writer, uint32_t* count)
{
    *count = 0;
    const CSettingsGroup* list = node.FindChild(kArguments, false);
    if (list == nullptr)
        return true;
    for (const CSettingsGroup* child = list->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        // The arguments stay staged behind the block's fixed fields, and the caller flushes both
        // together. Advance may move the buffer, so positions are kept as offsets and turned into
        // pointers only at the write.
        const size_t at = writer.Advance(kArgumentSize);
        if (!PutAttribute(writer, at, *child, kKey) || !PutAttribute(writer, at + kKeySize, *child, kValue))
            return false;
        ++*count;
    }
    return true;
}

// Writes a fixed part with the active object, a tree flag and a size, followed by the tree if
// there is one. Only the element's first child is taken as the tree.
bool WriteCommandsRecord(const CSettingsGroup& element, CScriptDumpWriter& writer)
{
    const uint64_t start = writer.GetTotal();
    const size_t at = writer.Advance(kCommandsRecordSize);
    if (!PutAttribute(writer, at, element, kActiveObject))
        return false;
    const CSettingsGroup* tree = element.GetFirstChild();
    StoreU32(writer.At(at + kCommandsHasTreeAt), tree != nullptr ? 1 : 0);
    // Flushed before the tree is written, because the tree takes its own start from the flushed
    // total. The pointer stays usable while later chunks are added, since growing the chunk list
    // moves the owning pointers and not the bytes.
    uint8_t* copy = writer.Flush() + at;
    if (tree != nullptr && !WriteCommandTree(*tree, writer))
        return false;
    // The size covers the fixed part and the whole tree, so it can only be stored once the tree is
    // out.
    StoreU32(copy + kCommandsSizeAt, Distance(writer, start));
    return true;
}

bool WriteCommandsRecords(const CSettingsGroup& element, CScriptDumpWriter& writer)
{
    for (const CSettingsGroup* child = element.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        if (child->GetName().Equals(zj::res::kNarrow, kCommands) && !WriteCommandsRecord(*child, writer))
            return false;
    }
    return true;
}

// One block record: the common header, then the kind's fields and parts.
class CBlockWriter {
public:
    // Has to be built before any byte of the block is staged: m_start is the block's position in
    // the dump and m_at its offset in the staging buffer.
    CBlockWriter(const CSettingsGroup& element, CScriptDumpWriter& writer)
        : m_element(element), m_writer(writer), m_start(writer.GetTotal()), m_at(writer.GetCursor())
    {
    }

    bool Write(BlockKind kind)
    {
        m_writer.Advance(KindFixedSize(kind));
        StoreU64(m_writer.At(m_at + kBlockGuidAt), GuidTextToBits(m_element.GetAttribute(kGuid)));
        if (!PutAttribute(m_writer, m_at + kBlockIdAt, m_element, kId))
            return false;
        // WriteKind also performs the flush that sets m_copy, so the size below can be stored only
        // after it succeeds.
        if (!WriteKind(kind))
            return false;
        // The block's total size goes to its first four bytes and includes the lists, arguments
        // and trees appended behind the fixed part.
        StoreU32(m_copy, Distance(m_writer, m_start));
        return true;
    }

private:
    bool WriteKind(BlockKind kind)
    {
        switch (kind) {
        case kActionBlock:
            return Action();
        case kEnvironmentBlock:
            return Environment();
        case kAutoActionBlock:
            return AutoAction();
        case kSceneBlock:
            return SceneBlock();
        case kMinigameBlock:
            return Minigame();
        case kSceneEventBlock:
            return SceneEvent();
        case kGroupBlock:
        case kCycleBlock:
            return GroupOrCycle(kind == kCycleBlock);
        case kOrBlock:
            FlushFixed();
            Store(108, WriteGuidList(m_element, kInputs, m_writer));
            return true;
        case kExternalEventBlock:
            return ExternalEvent();
        // A kind without a layout here fails the conversion instead of leaving a half-written
        // block.
        default:
            return false;
        }
    }

    // Ends the staging phase of the block. Before this call fields are set with Stage or
    // PutAttribute; after it the staged bytes are gone and Store has to be used on the flushed
    // copy.
    void FlushFixed() { m_copy = m_writer.Flush() + m_at; }
    void Store(size_t at, uint32_t value) { StoreU32(m_copy + at, value); }
    // Staged before the flush.
    void Stage(size_t at, uint32_t value) { StoreU32(m_writer.At(m_at + at), value); }
    // Where the next appended part will start, counted from the block's first byte; correct only
    // while nothing is staged.
    uint32_t Offset() const { return Distance(m_writer, m_start); }
    // A missing tree writes nothing and counts as success; the block's flags or offsets record its
    // absence.
    bool Tree(const CSettingsGroup* root) { return root == nullptr || WriteCommandTree(*root, m_writer); }

    bool Action()
    {
        const CSettingsGroup* correct = TreeOf(m_element, kCorrectCommands);
        const CSettingsGroup* incorrect = TreeOf(m_element, kIncorrectCommands);
        if (!PutAttribute(m_writer, m_at + 108, m_element, kObject) ||
            !PutAttribute(m_writer, m_at + 204, m_element, kActiveObject))
            return false;
        // Bit 0 marks a correct tree, bit 1 an incorrect tree and bit 2 a block ignored by hints.
        // A block with only a correct tree that is ignored by hints gets 1 + 4 = 5.
        uint32_t flags = (correct != nullptr ? 1u : 0u) | (incorrect != nullptr ? 2u : 0u);
        if (m_element.GetAttribute(kIgnoredByHint) == "true")
            flags |= 4;
        Stage(308, flags);
        Stage(312, static_cast<uint32_t>(m_element.GetChildCount(kCommands)));
        FlushFixed();
        // The parts follow the fixed fields in this order: condition guids, unblock guids, correct
        // tree, incorrect tree, commands records. No offsets to them are stored, so the order is
        // part of the format.
        Store(300, WriteGuidList(m_element, kConditionInputs, m_writer));
        Store(304, WriteGuidList(m_element, kUnblockInputs, m_writer));
        return Tree(correct) && Tree(incorrect) && WriteCommandsRecords(m_element, m_writer);
    }

    bool Environment()
    {
        if (!PutAttribute(m_writer, m_at + 108, m_element, kObject))
            return false;
        Stage(212, static_cast<uint32_t>(m_element.GetChildCount(kCommands)));
        FlushFixed();
        Store(204, WriteGuidList(m_element, kUnblockInputs, m_writer));
        Store(208, WriteGuidList(m_element, kBlockInputs, m_writer));
        return WriteCommandsRecords(m_element, m_writer);
    }

    bool AutoAction()
    {
        // Only the first "commands" child that the lookup returns supplies the tree, unlike the
        // action and environment blocks, which write a record per such child.
        const CSettingsGroup* tree = TreeOf(m_element, kCommands);
        Stage(112, tree != nullptr ? 1 : 0);
        FlushFixed();
        if (!Tree(tree))
            return false;
        // In this kind the tree comes before the guid list, so the count at 108 is filled in last.
        Store(108, WriteGuidList(m_element, kUnblockInputs, m_writer));
        return true;
    }

    bool SceneBlock()
    {
        const CSettingsGroup* preopen = TreeOf(m_element, kPreopenCommands);
        const CSettingsGroup* postopen = TreeOf(m_element, kPostopenCommands);
        if (!PutAttribute(m_writer, m_at + 108, m_element, kObject) ||
            !PutAttribute(m_writer, m_at + 204, m_element, kScene))
            return false;
        // Bit 0 stands for the preopen tree and bit 1 for the postopen tree, so a block with both
        // stores 3.
        Stage(304, (preopen != nullptr ? 1u : 0u) | (postopen != nullptr ? 2u : 0u));
        FlushFixed();
        Store(300, WriteGuidList(m_element, kUnblockInputs, m_writer));
        Store(308, WriteGuidList(m_element, kBlockInputs, m_writer));
        if (!Tree(preopen))
            return false;
        // The second tree starts at a distance that depends on both lists and the first tree, so
        // its offset is stored. Without a postopen tree the field keeps the zero it was staged
        // with.
        if (postopen != nullptr)
            Store(312, Offset());
        return Tree(postopen);
    }

    bool Minigame()
    {
        const CSettingsGroup* tree = TreeOf(m_element, kCommands);
        if (!PutAttribute(m_writer, m_at + 108, m_element, kMinigame))
            return false;
        uint32_t flags = tree != nullptr ? 1u : 0u;
        if (m_element.GetAttribute(kIgnoredByHint) == "true")
            flags |= 2;
        Stage(220, flags);
        uint32_t arguments = 0;
        // Runs before the flush, so the arguments land directly behind the fixed fields and ahead
        // of the guid lists. It may grow the staging buffer, which is why Stage works out its
        // address anew at each call.
        if (!WriteArguments(m_element, m_writer, &arguments))
            return false;
        Stage(216, arguments);
        FlushFixed();
        Store(204, WriteGuidList(m_element, kConditionInputs, m_writer));
        Store(208, WriteGuidList(m_element, kUnblockInputs, m_writer));
        // Taken after the arguments and both lists have been flushed, so the offset points at the
        // first byte of the tree.
        if (tree != nullptr)
            Store(212, Offset());
        return Tree(tree);
    }

    bool SceneEvent()
    {
        const CSettingsGroup* tree = TreeOf(m_element, kCommands);
        StoreKey(m_writer.At(m_at + 108), std::string_view());
        // Bit 0 says that a tree follows, bit 1 that the event is "open"; any other event text
        // leaves bit 1 clear. An open event with a tree gives 3.
        Stage(208, (tree != nullptr ? 1u : 0u) | (m_element.GetAttribute(kEvent) == "open" ? 2u : 0u));
        FlushFixed();
        Store(204, WriteGuidList(m_element, kUnblockInputs, m_writer));
        return Tree(tree);
    }

    bool GroupOrCycle(bool cycle)
    {
        FlushFixed();
        Store(108, WriteGuidList(m_element, kUnblockInputs, m_writer));
        Store(112, WriteGuidList(m_element, kBlockInputs, m_writer));
        if (cycle)
            Store(116, WriteGuidList(m_element, kLoopBlocks, m_writer));
        // A cycle block has one list more than a group, the loop blocks counted at 116, which
        // moves its member count from 116 to 120.
        Store(cycle ? 120 : 116, WriteMemberList(m_element, m_writer));
        return true;
    }

    bool ExternalEvent()
    {
        uint32_t arguments = 0;
        if (!WriteArguments(m_element, m_writer, &arguments))
            return false;
        // This kind keeps its two counts in 16 bits, inputs at 108 and arguments at 110. 65535
        // still fits; 65536 would wrap to 0, so it is refused.
        if (arguments > std::numeric_limits<uint16_t>::max())
            return Fail("external event block has more than 65535 arguments", Name(m_element));
        StoreU16(m_writer.At(m_at + 110), static_cast<uint16_t>(arguments));
        FlushFixed();
        const uint32_t unblock = WriteGuidList(m_element, kUnblockInputs, m_writer);
        // The input count is known only after the list is written, so a refusal here comes with
        // the guids already flushed; the false result discards the dump as a whole.
        if (unblock > std::numeric_limits<uint16_t>::max())
            return Fail("external event block has more than 65535 inputs", Name(m_element));
        StoreU16(m_copy + 108, static_cast<uint16_t>(unblock));
        return true;
    }

    const CSettingsGroup& m_element;
    CScriptDumpWriter& m_writer;
    // Position in the dump, measured in flushed bytes; the base for the block's size and its
    // offsets.
    uint64_t m_start;
    size_t m_at;
    // Null until FlushFixed runs; then the block's first byte in its chunk, which the writer owns
    // until TakeData.
    uint8_t* m_copy = nullptr;
};

// The named-command layout: name, the reserved first argument, then one argument per
// attribute in key order and one per child element (its first attribute).
bool WriteNamedCommand(const CSettingsGroup& element, CScriptDumpWriter& writer, uint64_t start)
{
    const size_t at = writer.Advance(kNamedCommandSize);
    StoreKey(writer.At(at + kCommandNameAt), std::string_view());
    StoreKey(writer.At(at + kCommandArgumentsAt), std::string_view());
    StoreKey(writer.At(at + kCommandArgumentsAt + kKeySize), std::string_view());
    StoreU32(writer.At(at + 4), kNamed);
    if (!PutKey(writer, at + kCommandNameAt, Name(element)))
        return false;
    uint32_t count = 0;
    // Returns the offset of the next argument slot. The first slot is already part of
    // kNamedCommandSize, so only later ones advance the cursor: two attributes and one child make
    // three slots but two advances.
    const auto next = [&]() {
        if (count != 0)
            writer.Advance(kArgumentSize);
        return at + kCommandArgumentsAt + kArgumentSize * count++;
    };
    for (size_t i = 0; i < element.GetAttributeCount(); ++i) {
        const zj::core::CKeyString& key = element.GetAttributeKey(i);
        const size_t slot = next();
        if (!PutKey(writer, slot, zj::res::KeyText(key)) || !PutKey(writer, slot + kKeySize, element.GetAttribute(key)))
            return false;
    }
    // A child contributes only its first attribute, as a key and value pair; its other attributes
    // and its own children are not written.
    for (const CSettingsGroup* child = element.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        const zj::core::CKeyString& key = child->GetAttributeKey(0);
        const size_t slot = next();
        if (!PutKey(writer, slot, zj::res::KeyText(key)) || !PutKey(writer, slot + kKeySize, child->GetAttribute(key)))
            return false;
    }
    StoreU32(writer.At(at + kCommandArgumentCountAt), count);
    // Name and arguments leave as one chunk, so the size stored next covers the complete command.
    uint8_t* copy = writer.Flush() + at;
    StoreU32(copy, Distance(writer, start));
    return true;
}

} // namespace

CScriptDumpWriter::CScriptDumpWriter(uint64_t limit) : m_limit(limit), m_staging(kStagingSize, 0) {}

CScriptDumpWriter::~CScriptDumpWriter() = default;

size_t CScriptDumpWriter::Advance(size_t size)
{
    // Subtracting from the limit avoids the overflow that adding the sizes could cause. With a
    // limit of 100, 60 bytes flushed and 30 staged, 10 remain and a request for 20 fails. The
    // m_failed test makes the message appear once.
    if (!m_failed && size > m_limit - m_total - m_cursor) {
        m_failed = true;
        zj::core::GetLog().Write("qe", 3, "Script dump is larger than 4 GB");
    }
    // A failed writer stages every write from the start again; records are far smaller
    // than the staging buffer, which therefore never moves.
    if (m_failed)
        m_cursor = 0;
    if (!Fits(size)) {
        size_t capacity = m_staging.size();
        // Doubles until the request fits: with 131072 bytes and the cursor at 131000, a request
        // for 200 grows the buffer to 262144. Staged bytes and offsets survive the resize, but
        // pointers obtained from At do not.
        while (size > capacity - m_cursor)
            capacity *= 2;
        m_staging.resize(capacity, 0);
    }
    const size_t at = m_cursor;
    m_cursor += size;
    return at;
}

uint8_t* CScriptDumpWriter::Flush()
{
    // Still returns writable memory, so callers can go on patching through the result; the values
    // land in the staging buffer and TakeData refuses the dump.
    if (m_failed) {
        m_cursor = 0;
        return m_staging.data();
    }
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[m_cursor > 0 ? m_cursor : 1]);
    std::memcpy(chunk.get(), m_staging.data(), m_cursor);
    // Advance promises zero bytes, and fields that a record leaves unset rely on it. Clearing the
    // used part is enough, as the rest was not handed out since it was last zeroed.
    std::memset(m_staging.data(), 0, m_cursor);
    m_total += m_cursor;
    m_chunks.emplace_back(std::move(chunk), m_cursor);
    m_cursor = 0;
    return m_chunks.back().first.get();
}

bool CScriptDumpWriter::TakeData(zj::fs::CDataBlock* out)
{
    if (m_failed)
        return false;
    // Allocated with malloc to match the C heap kind set on the block below. At least one byte is
    // requested because malloc(0) may return null, which would look like a failure.
    auto* bytes = static_cast<uint8_t*>(std::malloc(m_total > 0 ? m_total : 1));
    if (bytes == nullptr)
        return false;
    size_t at = 0;
    for (auto& [chunk, size] : m_chunks) {
        std::memcpy(bytes + at, chunk.get(), size);
        at += size;
        // Each chunk is freed as soon as it is copied, and pointers from earlier Flush calls end
        // here; all patching must be finished before.
        chunk.reset();
    }
    m_chunks.clear();
    *out = zj::fs::CDataBlock{bytes, static_cast<uint32_t>(m_total), zj::fs::kBlockCHeap};
    m_total = 0;
    return true;
}

bool CollectBlocks(const CSettingsGroup& scripts, std::string_view name, CScriptDumpWriter& writer, uint32_t* count)
{
    // kBlockKindCount doubles as the mark for "no such kind": an unknown name then writes nothing,
    // reports 0 and still succeeds.
    BlockKind kind = kBlockKindCount;
    for (uint32_t k = 0; k < kBlockKindCount; ++k) {
        if (name == KindElementName(static_cast<BlockKind>(k)))
            kind = static_cast<BlockKind>(k);
    }
    *count = 0;
    if (kind == kBlockKindCount)
        return true;
    const auto write = [&](const CSettingsGroup& element) {
        // Past the size limit the write functions can still return true, so the flag is checked
        // here to end the walk early.
        if (writer.HasFailed())
            return false;
        if (Name(element) != name)
            return true;
        ++*count;
        return CBlockWriter(element, writer).Write(kind);
    };
    // Visits each child and then the blocks in its columns, whatever the child's own kind, so an
    // action block inside a group is found when actions are collected. Columns nested any deeper
    // are not searched.
    for (const CSettingsGroup* q = scripts.GetFirstChild(); q != nullptr; q = q->GetNextSibling()) {
        if (!write(*q))
            return false;
        for (const CSettingsGroup* r = q->GetFirstChild(); r != nullptr; r = r->GetNextSibling()) {
            if (!r->GetName().Equals(zj::res::kNarrow, kColumn))
                continue;
            for (const CSettingsGroup* block = r->GetFirstChild(); block != nullptr; block = block->GetNextSibling()) {
                if (!write(*block))
                    return false;
            }
        }
    }
    return true;
}

bool WriteCommandTree(const CSettingsGroup& element, CScriptDumpWriter& writer, uint32_t depth)
{
    // The root has depth 1, so a tree of 64 levels passes and the 65th is refused. This also
    // bounds the recursion.
    if (depth > kMaxTreeDepth)
        return Fail("command tree nests deeper than 64", Name(element));
    const uint64_t start = writer.GetTotal();
    const std::string_view name = Name(element);
    if (name != "parallel" && name != "sequence")
        return WriteNamedCommand(element, writer, start);
    const size_t at = writer.Advance(kGroupCommandSize);
    StoreU32(writer.At(at + 4), name == "parallel" ? kParallel : kSequence);
    // The group header goes out before its children, whose records follow directly; its count and
    // size are patched in once they are written.
    uint8_t* copy = writer.Flush() + at;
    uint32_t count = 0;
    for (const CSettingsGroup* child = element.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        if (!WriteCommandTree(*child, writer, depth + 1))
            return false;
        ++count;
    }
    StoreU32(copy + 8, count);
    StoreU32(copy, Distance(writer, start));
    return true;
}

bool WriteSceneScript(const std::string& sceneId, CScriptDumpWriter& writer, uint32_t* blockCount,
                      const std::u16string& folder)
{
    CSettingsGroup document;
    zj::core::CSettings::LoadXml(document,
                                 zj::fs::CPath(folder).Join(zj::core::AnsiToWide(sceneId)).Append(u".xml"));
    // When no scene with this id is found, a record is still written, with guid 0 and every count
    // 0, so the level's scene count keeps matching its records.
    const CSettingsGroup* scene = document.FindChildByAttribute(kScene, kId, sceneId, false);
    const CSettingsGroup* scripts = scene != nullptr ? scene->FindChild(kScripts, false) : nullptr;

    const uint64_t base = writer.GetTotal();
    const size_t at = writer.Advance(kSceneScriptSize);
    StoreU64(writer.At(at), scene != nullptr ? GuidTextToBits(scene->GetAttribute(kGuid)) : 0);
    uint8_t* copy = writer.Flush() + at;
    // One pass over the scripts per kind puts blocks of the same kind next to each other, whatever
    // their order in the XML.
    for (uint32_t k = 0; k < kBlockKindCount; ++k) {
        const auto kind = static_cast<BlockKind>(k);
        uint32_t count = 0;
        if (scripts != nullptr && !CollectBlocks(*scripts, KindElementName(kind), writer, &count))
            return false;
        *blockCount += count;
        StoreU32(copy + CSceneScriptView::CountAt(kind), count);
        // The end of one kind is the start of the next, so it is stored as the next kind's offset,
        // and after the last kind as the record's size. A kind without blocks gives the following
        // kind the same offset as its own.
        const uint32_t end = Distance(writer, base);
        StoreU32(copy + (k + 1 < kBlockKindCount ? CSceneScriptView::OffsetAt(static_cast<BlockKind>(k + 1))
                                                 : kSceneScriptSizeAt),
                 end);
    }
    return true;
}

bool ConvertScriptXml(const zj::fs::CDataBlock& text, const std::u16string& folder, zj::fs::CDataBlock* out)
{
    CSettingsGroup document;
    if (text.data == nullptr || !CSettingsGroup::LoadXmlFromMemory(document, text.data, text.size))
        return false;
    CScriptDumpWriter writer;
    StoreU32(writer.At(writer.Advance(kTagSize)), kScriptDumpTag);
    // The tag is flushed first so that the level record's start, and with it the level size,
    // leaves the tag out.
    writer.Flush();

    const CSettingsGroup& level = *document.GetChild(kLevel, false);
    const uint64_t start = writer.GetTotal();
    const size_t at = writer.Advance(kLevelRecordSize);
    if (!PutAttribute(writer, at, level, kId))
        return false;
    uint8_t* copy = writer.Flush() + at;
    std::vector<std::string> ids;
    std::string fault;
    if (!qe::dump::ListLevelScenes(level, &ids, &fault)) {
        zj::core::GetLog().Write("qe", 3, "Script level file %s", fault.c_str());
        return false;
    }
    uint32_t blocks = 0;
    for (const std::string& id : ids) {
        // The flag is tested as well as the result, because a scene can return true although the
        // dump has passed its limit.
        if (!WriteSceneScript(id, writer, &blocks, folder) || writer.HasFailed())
            return false;
    }
    const auto scenes = static_cast<uint32_t>(ids.size());
    // The level record was flushed before its scenes, so both counts and the size are patched into
    // its copy, ahead of TakeData freeing the chunks.
    StoreU32(copy + kLevelSceneCountAt, scenes);
    StoreU32(copy + kLevelBlockCountAt, blocks);
    StoreU32(copy + kLevelSizeAt, Distance(writer, start));
    return writer.TakeData(out);
}

} // namespace qe::scripts
