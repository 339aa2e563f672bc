// Stored script dumps: the tag check, the descriptor taken over as it is, and the
// validator, over damaged copies of converter output and a seeded mutation run.
#include "qe/tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace qe::test {
namespace {

// Byte offsets into the converted kScripts, chained so that a changed record size moves the later
// ones along. The tag takes bytes 0 to 3, the level record starts at 4, its one scene script at 4
// + 108 = 112 and the first block at 112 + 88 = 200.
constexpr size_t kLevel = 4;
constexpr size_t kScene = kLevel + sd::kLevelRecordSize;
constexpr size_t kAction = kScene + sd::kSceneScriptSize;
// The action block: its fixed part, one condition guid, then the correct tree (a sequence
// of a one-argument hide and a two-argument show), then one commands record.
constexpr size_t kSequence = kAction + 316 + 8;
constexpr size_t kHide = kSequence + 12;
// One argument makes a named command of 108 + 192 = 300 bytes; show has two and takes 108 + 384 =
// 492.
constexpr size_t kShow = kHide + 300;
constexpr size_t kCommands = kShow + 492;
constexpr size_t kMinigame = kCommands + 404;
constexpr size_t kExternal = kMinigame + 224 + 192 + 300;

// The offsets above and the patches below count on exactly these elements: another attribute, guid
// or command here moves the records behind it.
const char* const kScripts =
    "<action_block id=\"a\" guid=\"a\" object=\"o\"><condition_inputs><i guid=\"c\"/></condition_inputs>"
    "<correct_commands><sequence><hide x=\"1\"/><show y=\"2\" z=\"3\"/></sequence></correct_commands>"
    "<commands active_object=\"alt\"><sleep t=\"1\"/></commands></action_block>"
    "<minigame_block id=\"m\" guid=\"m\" minigame=\"mg\"><arguments><a key=\"k\" value=\"v\"/></arguments>"
    "<commands><hide a=\"1\"/></commands></minigame_block>"
    "<external_event_block id=\"x\" guid=\"x\"><arguments><a key=\"k\" value=\"v\"/></arguments>"
    "<unblock_inputs><i guid=\"u\"/></unblock_inputs></external_event_block>";

using Patch = std::function<void(std::string&)>;

// Inserts bytes at at, inside the block of kind that starts at block, and adds their
// length to the sizes stored at inner (records before at that hold it), to the block's,
// its scene script's and its level record's sizes and to the offsets of the later kinds.
void GrowBlock(std::string& dump, sd::BlockKind kind, size_t block, size_t at, const std::string& bytes,
               const std::vector<size_t>& inner = {})
{
    dump.insert(at, bytes);
    const auto added = static_cast<uint32_t>(bytes.size());
    std::vector<size_t> sizes = inner;
    sizes.insert(sizes.end(), {block, kScene + sd::kSceneScriptSizeAt, kLevel + sd::kLevelSizeAt});
    // Later kinds start later by the inserted length, empty ones too, since an empty kind stores
    // the offset at which the next one starts.
    for (uint32_t k = kind + 1; k < sd::kBlockKindCount; ++k)
        sizes.push_back(kScene + sd::CSceneScriptView::OffsetAt(static_cast<sd::BlockKind>(k)));
    for (const size_t field : sizes)
        PutU32(dump, field, U32(dump, field) + added);
}

// A tree of depth sequences around the hide of an auto action block's dump.
std::string Nest(const std::string& dump, uint32_t depth)
{
    std::string headers;
    for (uint32_t i = 0; i < depth; ++i) {
        std::string header(12, '\0');
        // Group i holds its own head, the heads inside it and the 300-byte hide, so with depth 2
        // the sizes are 324 and then 312. The heads lie in a row because a group's first child
        // follows its 12-byte head directly.
        PutU32(header, 0, 12 * (depth - i) + 300);
        PutU32(header, 4, sd::kSequence);
        PutU32(header, 8, 1);
        headers += header;
    }
    std::string nested = dump;
    // The auto action block is the scene's first block here, so it starts at kAction, with its
    // tree behind the 116 fixed bytes.
    GrowBlock(nested, sd::kAutoActionBlock, kAction, kAction + 116, headers);
    return nested;
}

class ScriptDumpValidatorTest : public CScriptTest {
protected:
    std::string Convert(const char* scripts)
    {
        WriteLevel({{"s1", "g1", "", scripts}});
        return ConvertLevel();
    }

    // Loads bytes as a stored dump; the result and what was logged.
    bool Load(const std::string& bytes, qe::scripts::CScriptDump* out)
    {
        const zj::fs::CDataBlock in{Data(bytes), static_cast<uint32_t>(bytes.size()), zj::fs::kBlockMappingView};
        // With false the block is taken as a finished dump; with true, as in
        // ReleaseFreesConvertedBytes, it is level text to convert.
        return qe::scripts::LoadScriptDump(out, in, false, std::u16string());
    }

    // A dump file of level "t" whose script part is scripts.
    void WriteDumpFile(const std::string& scripts)
    {
        std::string file = BuildDumpFile("levels/t/level.xml");
        ASSERT_FALSE(file.empty());
        // The built file's last kTagSize bytes make way for scripts, which brings its own tag.
        file.resize(file.size() - sd::kTagSize);
        Write("levels/_b_t.xml", file + scripts);
    }
};

TEST_F(ScriptDumpValidatorTest, ConverterOutputPassesAndIsTakenOverUnchanged)
{
    const std::string dump = Convert(kScripts);
    // Ties the offset constants to the converter's output: 716 is the minigame block's size, 224 +
    // 192 + 300, and 312 the external event block's, 112 + 192 + 8.
    ASSERT_EQ(U32(dump, kMinigame), 716u);
    ASSERT_EQ(dump.size(), kExternal + 312);
    qe::scripts::CScriptDump out;
    const zj::fs::CDataBlock in{Data(dump), static_cast<uint32_t>(dump.size()), zj::fs::kBlockMappingView};
    ASSERT_TRUE(qe::scripts::LoadScriptDump(&out, in, false, std::u16string()));
    EXPECT_EQ(out.GetBlock().data, in.data);
    EXPECT_EQ(out.GetBlock().size, in.size);
    EXPECT_EQ(out.GetBlock().kind, zj::fs::kBlockMappingView);
    // A view is left to its owner.
    out.Release();
    EXPECT_EQ(out.GetBlock().data, nullptr);
    EXPECT_EQ(out.GetBlock().kind, 0u);
    EXPECT_EQ(U32(dump, 0), qe::scripts::kScriptDumpTag);
}

// Text goes through the converter, so the dump owns a new heap block, unlike the view taken over
// above, and Release has to free it.
TEST_F(ScriptDumpValidatorTest, ReleaseFreesConvertedBytes)
{
    WriteLevel({{"s1", "g1", "", kScripts}});
    zj::fs::CDataBlock text;
    ASSERT_TRUE(zj::fs::GetDefaultFileAccessList().MapFile(zj::fs::CPath(u"levels/t/level.xml"), &text));
    qe::scripts::CScriptDump out;
    ASSERT_TRUE(qe::scripts::LoadScriptDump(&out, text, true, u"levels/t/"));
    zj::fs::CDataBlock::Release(&text);
    EXPECT_EQ(out.GetBlock().kind, zj::fs::kBlockCHeap);
    EXPECT_EQ(out.GetBlock().size, kExternal + 312);
    out.Release(); // the address checks catch a leak or a double free
    EXPECT_EQ(out.GetBlock().data, nullptr);
    EXPECT_EQ(out.GetBlock().size, 0u);
}

TEST_F(ScriptDumpValidatorTest, VersionOneIsRefusedWithItsReport)
{
    // A tag with 1 as its last byte, which is the version the report quotes. No record follows, so
    // the refusal comes from the tag.
    const std::string bytes = "QSC\x01";
    const CLogWatch log;
    qe::scripts::CScriptDump out;
    EXPECT_FALSE(Load(bytes, &out));
    EXPECT_EQ(log.Count(LogLine("message", 1,
                                "caption: Error\nmessage: quest level script bindump is corrupted or has incompatible "
                                "version. Supported version 2, version in bindump 1.\n")),
              1)
        << log.Text();
    EXPECT_EQ(out.GetBlock().data, nullptr);
}

// The patch works at fixed offsets, so it has to match the layout of its scripts; reason is only a
// part of the validator's text.
struct CDamageCase {
    const char* name;
    const char* scripts; // null: kScripts
    Patch patch;
    const char* reason;
};

class DamagedScriptDumpTest : public ScriptDumpValidatorTest, public ::testing::WithParamInterface<CDamageCase> {};

TEST_P(DamagedScriptDumpTest, RefusesTheLevelWithItsReason)
{
    std::string dump = Convert(GetParam().scripts != nullptr ? GetParam().scripts : kScripts);
    ASSERT_FALSE(dump.empty());
    std::string reason;
    // The undamaged dump has to pass, otherwise the refusal below could come from something other
    // than the patch.
    ASSERT_TRUE(qe::scripts::ValidateScriptDump(Data(dump), dump.size(), &reason)) << reason;
    GetParam().patch(dump);
    EXPECT_FALSE(qe::scripts::ValidateScriptDump(Data(dump), dump.size(), &reason));
    EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;

    WriteDumpFile(dump);
    const CLogWatch log;
    CLevelEntry entry;
    EXPECT_FALSE(m_registry->LoadLevelData(&entry, zj::fs::CPath(u"levels/_b_t.xml")));
    EXPECT_EQ(log.Count(LogLine("qe", 3, "Script dump is damaged: " + reason)), 1) << log.Text();
    EXPECT_EQ(log.Count(LogLine("qe", 3, "Can not load script for level")), 1);
    EXPECT_EQ(log.Count(LogLine("qe", 3, "Can not load level data for path 'levels/_b_t.xml'")), 1);
}

Patch SetU32(size_t at, uint32_t value)
{
    // Captured by value, as the patch stays in the static table after this call has returned.
    return [at, value](std::string& dump) { PutU32(dump, at, value); };
}

Patch AddU32(size_t at, int32_t delta)
{
    // A negative delta wraps: -4 becomes 0xFFFFFFFC, and the unsigned sum is the old value less 4.
    return [at, delta](std::string& dump) { PutU32(dump, at, U32(dump, at) + static_cast<uint32_t>(delta)); };
}

// Records one byte longer than their contents, made so that the records around them
// keep sizes of multiples of 4: the first size that is not one names the damage.
void OddBlock(std::string& dump)
{
    // The external event block gets 3 bytes and then the minigame block 1, so the scene script and
    // the level record grow by 4 while the minigame block becomes 717. The later block goes first,
    // because the second insert moves it and kExternal would no longer be its start.
    GrowBlock(dump, sd::kExternalEventBlock, kExternal, kExternal + 312, std::string(3, '\0'));
    GrowBlock(dump, sd::kMinigameBlock, kMinigame, kExternal, std::string(1, '\x7f'));
}

void OddCommandsRecord(std::string& dump)
{
    // Three spare bytes at the block's end come first, then one byte before them that counts for
    // the commands record too. The block grows from 1532 to 1536 and stays a multiple of 4; the
    // record grows from 404 to 405.
    GrowBlock(dump, sd::kActionBlock, kAction, kMinigame, std::string(3, '\0'));
    GrowBlock(dump, sd::kActionBlock, kAction, kMinigame, std::string(1, '\x7f'), {kCommands + sd::kCommandsSizeAt});
}

void OddGroupCommand(std::string& dump)
{
    // As above, but the single byte goes behind the last child of the sequence, whose size becomes
    // 805, with the block again at 1536.
    GrowBlock(dump, sd::kActionBlock, kAction, kMinigame, std::string(3, '\0'));
    GrowBlock(dump, sd::kActionBlock, kAction, kCommands, std::string(1, '\x7f'), {kSequence});
}

const char* const kAuto = "<auto_action_block id=\"a\" guid=\"a\"><commands><hide a=\"1\"/></commands></auto_action_block>";

// Many values sit at the edge of a rule. 0x20000000 guids of 8 bytes come to 2^32, which is 0 in
// 32 bits, so a list size computed in 32 bits would seem to fit. 0xFFFF in the external event
// block fills its 16-bit guid count and clears the argument count beside it. A key's first four
// bytes hold the length in the low half and the capacity in the high half. Sixty-four sequences
// around a hide make 65 levels, one too many.
const CDamageCase kDamaged[] = {
    {"LevelSizeZero", nullptr, SetU32(kLevel + sd::kLevelSizeAt, 0), "level record size"},
    {"LevelSizePastTheEnd", nullptr, AddU32(kLevel + sd::kLevelSizeAt, 1), "level record size"},
    {"LevelSizeCutsItsSceneScript", nullptr, AddU32(kLevel + sd::kLevelSizeAt, -4), "past the level record"},
    {"LevelSizeLeavesRoom", "", [](std::string& dump) {
         // The size grows by 108 and as many bytes are appended, so it still agrees with the end
         // of the dump. The one scene script ends at 108 + 88 = 196 of now 304 bytes, and that
         // mismatch is what is left to find.
         PutU32(dump, kLevel + sd::kLevelSizeAt, U32(dump, kLevel + sd::kLevelSizeAt) + 108);
         dump += dump.substr(kLevel, 108);
     }, "level record size does not match"},
    {"SceneSizeZero", nullptr, SetU32(kScene + sd::kSceneScriptSizeAt, 0), "scene script size"},
    {"SceneSizePastTheEnd", nullptr, SetU32(kScene + sd::kSceneScriptSizeAt, 0x7FFFFFFF), "scene script size"},
    {"TrailingBytes", nullptr, [](std::string& dump) { dump += "junk"; }, "level record past the end"},
    {"KindOffsetNotTheEnd", nullptr, AddU32(kScene + sd::CSceneScriptView::OffsetAt(sd::kMinigameBlock), 8),
     "kind offset is not the end of the previous kind"},
    {"EmptyKindOffset", nullptr, SetU32(kScene + sd::CSceneScriptView::OffsetAt(sd::kCycleBlock), 0),
     "kind offset is not the end of the previous kind"},
    {"BlockCountNotTheSum", nullptr, AddU32(kLevel + sd::kLevelBlockCountAt, 1), "level block count"},
    {"BlockSizeBelowFixedPart", nullptr, SetU32(kMinigame, 223), "block size is below its fixed part"},
    {"BlockSizeZero", nullptr, SetU32(kExternal, 0), "block size is below its fixed part"},
    {"BlockPastTheSceneScript", nullptr, AddU32(kExternal, 4), "block record past the scene script"},
    {"GuidListPastTheBlock", nullptr, SetU32(kAction + 300, 0x20000000), "guid list past the block"},
    {"ShortGuidListPastTheBlock", nullptr, SetU32(kExternal + 108, 0xFFFF), "guid list past the block"},
    {"ArgumentListPastTheBlock", nullptr, SetU32(kMinigame + 216, 4), "argument list past the block"},
    {"CommandsRecordPastTheBlock", nullptr, SetU32(kAction + 312, 2), "commands record past the block"},
    {"CommandsRecordSizePastTheBlock", nullptr, AddU32(kCommands + sd::kCommandsSizeAt, 1),
     "commands record size"},
    {"CommandsTreeFlagWithoutTree", nullptr, SetU32(kCommands + sd::kCommandsSizeAt, 104), "tree flag set with no tree"},
    {"CommandsTreeFlagTwo", nullptr, SetU32(kCommands + sd::kCommandsHasTreeAt, 2), "tree flag is neither"},
    {"BlockTreeFlagWithoutTree", "<auto_action_block id=\"a\" guid=\"a\"/>", SetU32(kAction + 112, 1),
     "tree flag set with no tree"},
    {"TreeOffsetMismatch", nullptr, AddU32(kMinigame + 212, 4), "tree offset is not where the tree begins"},
    {"CommandTypeThree", nullptr, SetU32(kHide + 4, 3), "command type above 2"},
    {"NamedCommandBelow300", nullptr, SetU32(kHide, 108), "named command size is below its fixed part"},
    {"NamedCommandSizeBreaksTheRule", nullptr, SetU32(kHide + sd::kCommandArgumentCountAt, 2),
     "named command size does not match its argument count"},
    {"NamedCommandOfTwoArgumentsIn300", nullptr, SetU32(kShow + sd::kCommandArgumentCountAt, 1),
     "named command size does not match its argument count"},
    {"ChildrenShortOfTheGroup", nullptr, SetU32(kSequence + 8, 1), "children do not fill their group"},
    {"ChildrenPastTheGroup", nullptr, SetU32(kSequence + 8, 3), "children do not fill their group"},
    {"CommandPastItsGroup", nullptr, AddU32(kSequence, -4), "past its holder"},
    {"TreeNestedDeeperThanTheLimit", kAuto, [](std::string& dump) { dump = Nest(dump, 64); },
     "command trees nest deeper than 64"},
    {"KeyWithoutTerminator", nullptr, [](std::string& dump) { dump[kAction + sd::kBlockIdAt + 8 + 1] = 'z'; },
     "key string has no terminator"},
    {"KeyOfLength88", nullptr, SetU32(kHide + sd::kCommandNameAt, 88 | (88u << 16)), "longer than 87"},
    {"KeyOfOtherCapacity", nullptr, SetU32(kMinigame + 108, 2 | (96u << 16)), "capacity is not 88"},
    {"BlockOneByteLonger", nullptr, OddBlock, "block size is not a multiple of 4"},
    {"LevelOneByteLonger", nullptr,
     [](std::string& dump) { GrowBlock(dump, sd::kExternalEventBlock, kExternal, kExternal + 312, "\x7f"); },
     "level record size is not a multiple of 4"},
    {"CommandsRecordOneByteLonger", nullptr, OddCommandsRecord, "commands record size is not a multiple of 4"},
    {"GroupCommandOneByteLonger", nullptr, OddGroupCommand, "command record size is not a multiple of 4"},
    {"ArgumentKeyDamaged", nullptr, [](std::string& dump) { dump[kShow + 108 + 192 + 96 + 9] = 'z'; },
     "key string has no terminator"},
};

INSTANTIATE_TEST_SUITE_P(Table, DamagedScriptDumpTest, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptDumpValidatorTest, SixtyFourLevelsOfTreePass)
{
    // Sixty-three sequences and the hide inside them make 64 levels, the deepest tree allowed; the
    // damage table nests one more.
    const std::string dump = Nest(Convert(kAuto), 63);
    std::string reason;
    EXPECT_TRUE(qe::scripts::ValidateScriptDump(Data(dump), dump.size(), &reason)) << reason;
}

TEST_F(ScriptDumpValidatorTest, TagAloneAndTwoLevelRecordsPass)
{
    const std::string one = Convert(kScripts);
    // Level records stand back to back after a single tag, so the second copy goes in without its
    // own.
    const std::string two = one + one.substr(sd::kTagSize);
    std::string reason;
    EXPECT_TRUE(qe::scripts::ValidateScriptDump(Data(two), two.size(), &reason)) << reason;
    const std::string tag = one.substr(0, 4);
    EXPECT_TRUE(qe::scripts::ValidateScriptDump(Data(tag), tag.size(), &reason)) << reason;
}

// Every mutation of converter output either loads or is refused; the address checks
// catch any read outside the bytes or at a misaligned address, and the level made from
// an accepted one builds its set and runs its commands, through the real block kinds
// and through recording blocks in their place.
class MutatedScriptDumpTest : public ScriptDumpValidatorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MutatedScriptDumpTest, LoadsOrIsRefused)
{
    const std::string good = Convert(kScripts);
    ASSERT_FALSE(good.empty());
    ASSERT_NE(CreateLevel(), nullptr);
    std::vector<std::unique_ptr<CScopedBlockKind>> kinds;
    // GetParam() in the condition keeps the loop from running for the real kinds. The recording
    // kinds stay in place until kinds is destroyed at the end of the test.
    for (uint32_t k = 0; GetParam() && k < sd::kBlockKindCount; ++k)
        kinds.push_back(std::make_unique<CScopedBlockKind>(static_cast<sd::BlockKind>(k), &m_journal));
    // A fixed seed and plain remainders, not library distributions, give the same sequence of
    // numbers on every platform.
    std::mt19937 random(61);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string bytes = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        // Truncation can leave nothing, and the remainder below needs a size above zero.
        for (int c = 0; c < changes && !bytes.empty(); ++c) {
            const size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                // Four bytes have to fit, so the last three positions change nothing. Values below
                // 1024 are of the order of real counts and record sizes such as 300 or 716.
                if (at + 4 <= bytes.size())
                    PutU32(bytes, at, static_cast<uint32_t>(random() % 1024));
                break;
            default:
                bytes.resize(at);
                break;
            }
        }
        // A block of exactly its own size, so that a read past it is caught.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        std::string reason;
        if (!qe::scripts::ValidateScriptDump(copy.get(), bytes.size(), &reason)) {
            EXPECT_FALSE(reason.empty());
            continue;
        }
        ++accepted;
        // What was accepted builds a set whose blocks read their records in place.
        qe::scripts::CScriptDump dump;
        // The view leaves ownership with copy, which is declared earlier and so outlives dump and
        // the set.
        dump.GetBlock() = zj::fs::CDataBlock{copy.get(), static_cast<uint32_t>(bytes.size()), zj::fs::kBlockMappingView};
        if (std::unique_ptr<qe::scripts::CScriptSet> set = dump.CreateScriptSet(m_level.get(), 0)) {
            set->Update();
            set->Update();
            // The level is shared by the rounds, while set ends with this block and the bytes with
            // this round. Detaching first keeps the scenes from holding on to scripts that are
            // about to go.
            for (size_t s = 0; s < m_level->GetSceneCount(); ++s)
                m_level->GetScene(s)->SetScript(nullptr);
        }
    }
    // Guards against a run in which the validator refuses everything and the set code is never
    // reached.
    EXPECT_GT(accepted, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MutatedScriptDumpTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Recording" : "Real"); });

} // namespace
} // namespace qe::test
