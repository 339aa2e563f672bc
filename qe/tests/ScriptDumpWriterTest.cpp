// The script dump converter, checked field by field at the offsets of the dump layout.
#include "qe/tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace qe::test {
namespace {

using qe::scripts::CScriptDumpWriter;

// Where the first level record and its first scene script start.
constexpr size_t kLevelAt = 4;
constexpr size_t kSceneAt = kLevelAt + sd::kLevelRecordSize;
// The first block of a one-scene dump is at 4 + 108 + 88 = 200, whatever its kind, since empty
// kinds take no room.
constexpr size_t kFirstBlock = kSceneAt + sd::kSceneScriptSize;

uint64_t Guid(const std::string& text)
{
    return GuidTextToBits(text);
}

// Shares the reading of the scene script's head, which has a count for a kind and an offset
// measured from the scene script's start.
class ScriptDumpWriterTest : public CScriptTest {
protected:
    // The dump of one scene "s1" with the scripts body.
    std::string ConvertScripts(const char* scripts)
    {
        WriteLevel({{"s1", "g1", "", scripts}});
        return ConvertLevel();
    }
    static uint32_t Count(const std::string& dump, sd::BlockKind kind)
    {
        return U32(dump, kSceneAt + sd::CSceneScriptView::CountAt(kind));
    }
    static uint32_t Offset(const std::string& dump, sd::BlockKind kind)
    {
        // Action blocks have no stored offset to read: they start right behind the 88-byte head.
        return kind == sd::kActionBlock ? 88 : U32(dump, kSceneAt + sd::CSceneScriptView::OffsetAt(kind));
    }
};

TEST_F(ScriptDumpWriterTest, SceneWithoutBlocksIsAnEmptyRecord)
{
    // Empty scripts and missing ones have to give the same 200 bytes: tag 4, level record 108,
    // scene script 88.
    for (const char* scripts : {"", static_cast<const char*>(nullptr)}) {
        const std::string dump = ConvertScripts(scripts);
        ASSERT_EQ(dump.size(), kSceneAt + 88) << (scripts == nullptr ? "no scripts" : "empty scripts");
        EXPECT_EQ(U32(dump, 0), qe::scripts::kScriptDumpTag);
        EXPECT_EQ(KeyText(dump, kLevelAt), "t");
        EXPECT_EQ(U32(dump, kLevelAt + sd::kLevelSceneCountAt), 1u);
        EXPECT_EQ(U32(dump, kLevelAt + sd::kLevelBlockCountAt), 0u);
        EXPECT_EQ(U32(dump, kLevelAt + sd::kLevelSizeAt), 108u + 88u);
        EXPECT_EQ(U64(dump, kSceneAt), Guid("g1"));
        EXPECT_EQ(U32(dump, kSceneAt + sd::kSceneScriptSizeAt), 88u);
        // Nothing follows the head, so the offsets of the empty kinds all point at its end, 88,
        // which is also the scene script's size.
        for (uint32_t k = 0; k < sd::kBlockKindCount; ++k) {
            EXPECT_EQ(Count(dump, static_cast<sd::BlockKind>(k)), 0u);
            EXPECT_EQ(Offset(dump, static_cast<sd::BlockKind>(k)), 88u);
        }
    }
}

TEST_F(ScriptDumpWriterTest, EmptyKindsStoreTheNextKindsOffset)
{
    const std::string dump = ConvertScripts(("<or_block id=\"o\" guid=\"b1\"/>" + OrBlock("p", "b2", {"x", "y"}) +
                                             "<external_event_block id=\"e\" guid=\"b3\"/>")
                                                .c_str());
    // An or block is 112 fixed bytes plus 8 for a member, so 112 with none and 128 with two.
    const uint32_t first = 112, second = 112 + 16;
    for (uint32_t k = 0; k <= sd::kOrBlock; ++k)
        EXPECT_EQ(Offset(dump, static_cast<sd::BlockKind>(k)), 88u) << k;
    EXPECT_EQ(Count(dump, sd::kOrBlock), 2u);
    EXPECT_EQ(Count(dump, sd::kCycleBlock), 0u);
    // Both or blocks lie before this kind and empty kinds add nothing: 88 + 112 + 128 = 328.
    EXPECT_EQ(Offset(dump, sd::kExternalEventBlock), 88u + first + second);
    EXPECT_EQ(Count(dump, sd::kExternalEventBlock), 1u);
    EXPECT_EQ(U32(dump, kSceneAt + sd::kSceneScriptSizeAt), 88u + first + second + 112u);
    EXPECT_EQ(U32(dump, kFirstBlock), first);
    EXPECT_EQ(U32(dump, kFirstBlock + first), second);
    EXPECT_EQ(U32(dump, kFirstBlock + first + 108), 2u);
    EXPECT_EQ(U64(dump, kFirstBlock + first + 112), Guid("x"));
    EXPECT_EQ(U64(dump, kFirstBlock + first + 120), Guid("y"));
    EXPECT_EQ(U64(dump, kFirstBlock + sd::kBlockGuidAt), Guid("b1"));
    EXPECT_EQ(KeyText(dump, kFirstBlock + sd::kBlockIdAt), "o");
}

TEST_F(ScriptDumpWriterTest, LevelRecordCountsEveryBlockOfEveryScene)
{
    const std::string one = OrBlock("a", "a", {});
    WriteLevel({{"s1", "g1", "", (one + one).c_str()}, {"s2", "g2", "", one.c_str()}, {"s3", "g3", "", nullptr}});
    const std::string dump = ConvertLevel();
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(U32(dump, kLevelAt + sd::kLevelSceneCountAt), 3u);
    EXPECT_EQ(U32(dump, kLevelAt + sd::kLevelBlockCountAt), 3u);
    // The 112-byte block occurs twice, once and not at all: 312 + 200 + 88 behind the 108 of the
    // level record gives 708. The second scene script therefore starts 312 bytes after the first.
    EXPECT_EQ(U32(dump, kLevelAt + sd::kLevelSizeAt), 108u + (88 + 224) + (88 + 112) + 88);
    EXPECT_EQ(dump.size(), 4u + U32(dump, kLevelAt + sd::kLevelSizeAt));
    EXPECT_EQ(U64(dump, kSceneAt + 88 + 224), Guid("g2"));
}

TEST_F(ScriptDumpWriterTest, EveryChildOfASceneGroupIsAScene)
{
    // The group's children count as scenes under the tags scene, x and anything alike, in document
    // order. The childless element beside the group adds none, which the count of three shows.
    for (const std::string id : {"a", "b", "c"})
        Write("levels/t/" + id + ".xml", ScriptSceneXml(id, "g" + id, "", ""));
    Write("levels/t/level.xml",
          zj::res::test::Xml("<level id=\"t\"><scenes><group><scene id=\"a\"/><x id=\"b\"/><anything id=\"c\"/>"
                             "</group><ignored id=\"a\"/></scenes></level>"));
    const std::string dump = ConvertLevel();
    ASSERT_EQ(U32(dump, kLevelAt + sd::kLevelSceneCountAt), 3u);
    EXPECT_EQ(U64(dump, kSceneAt), Guid("ga"));
    EXPECT_EQ(U64(dump, kSceneAt + 88), Guid("gb"));
    EXPECT_EQ(U64(dump, kSceneAt + 176), Guid("gc"));
}

TEST_F(ScriptDumpWriterTest, BlocksCountInColumnsOfChildrenButNotDeeper)
{
    // Or blocks stand in the group's column, in a column inside that one, and at the top. The one
    // in the inner column is neither counted nor stored, so the total of 3 is the group and two or
    // blocks.
    const std::string dump = ConvertScripts(
        ("<group id=\"g\" guid=\"g\"><column>" + OrBlock("in", "i", {}) + "<column>" + OrBlock("deeper", "d", {}) +
         "</column></column></group>" + OrBlock("top", "t", {}))
            .c_str());
    EXPECT_EQ(Count(dump, sd::kGroupBlock), 1u);
    ASSERT_EQ(Count(dump, sd::kOrBlock), 2u);
    EXPECT_EQ(U32(dump, kLevelAt + sd::kLevelBlockCountAt), 3u);
    const size_t ors = kSceneAt + Offset(dump, sd::kOrBlock);
    EXPECT_EQ(KeyText(dump, ors + sd::kBlockIdAt), "in");
    EXPECT_EQ(KeyText(dump, ors + 112 + sd::kBlockIdAt), "top");
    // The group's members are the children of its columns, the inner column itself included.
    EXPECT_EQ(U32(dump, kFirstBlock + 116), 2u);
    EXPECT_EQ(U64(dump, kFirstBlock + 120), Guid("i"));
}

TEST_F(ScriptDumpWriterTest, GuidListsKeepDocumentOrder)
{
    // The first three lists stand in the XML in the reverse of their stored order, and the unblock
    // guids are unsorted. That tells the fixed order of the lists from the document order kept
    // inside one.
    const std::string dump = ConvertScripts(("<cycle id=\"c\" guid=\"c\">" + GuidList("loop_blocks", {"l1"}) +
                                             GuidList("block_inputs", {"b1", "b2"}) +
                                             GuidList("unblock_inputs", {"u3", "u1", "u2"}) +
                                             "<column><a guid=\"m1\"/></column><column><b guid=\"m2\"/></column></cycle>")
                                                .c_str());
    const size_t block = kFirstBlock;
    EXPECT_EQ(U32(dump, block + 108), 3u);
    EXPECT_EQ(U32(dump, block + 112), 2u);
    EXPECT_EQ(U32(dump, block + 116), 1u);
    // One member from each of two columns: the columns are merged into a single list.
    EXPECT_EQ(U32(dump, block + 120), 2u);
    const std::vector<std::string> order = {"u3", "u1", "u2", "b1", "b2", "l1", "m1", "m2"};
    // Eight guids run on from 124 without gaps, and the block ends with them at 124 + 64 = 188.
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(U64(dump, block + 124 + 8 * i), Guid(order[i])) << order[i];
    EXPECT_EQ(U32(dump, block), 124u + 8 * order.size());
}

// The body finishes the action block's start tag: further attributes if there are some, the
// closing bracket, then the content.
struct CActionFlagsCase {
    const char* name;
    const char* body;
    uint32_t flags;
};

class ActionFlagsTest : public ScriptDumpWriterTest, public ::testing::WithParamInterface<CActionFlagsCase> {};

TEST_P(ActionFlagsTest, FlagsMarkTreesAndTheHint)
{
    const std::string scripts = std::string("<action_block id=\"a\" guid=\"a\" object=\"obj\" active_object=\"item\" ") +
                                GetParam().body + "</action_block>";
    const std::string dump = ConvertScripts(scripts.c_str());
    // The flags add up: 1 for a correct tree, 2 for an incorrect tree and 4 for the hint, so a
    // block with the three of them stores 7.
    EXPECT_EQ(U32(dump, kFirstBlock + 308), GetParam().flags);
    EXPECT_EQ(KeyText(dump, kFirstBlock + 108), "obj");
    EXPECT_EQ(KeyText(dump, kFirstBlock + 204), "item");
}

// An element with no command in it gives no tree and no flag, and the hint needs the exact text
// true: True and 1 leave it off. The last case has the incorrect tree first in the XML, which
// makes no difference to the flags.
const CActionFlagsCase kActionFlags[] = {
    {"Nothing", ">", 0},
    {"Correct", "><correct_commands><sleep a=\"1\"/></correct_commands>", 1},
    {"IncorrectOnly", "><incorrect_commands><sleep a=\"1\"/></incorrect_commands>", 2},
    {"EmptyTreesAreAbsent", "><correct_commands/><incorrect_commands/>", 0},
    {"HintTrue", "ignored_by_hint=\"true\">", 4},
    {"HintOtherTexts", "ignored_by_hint=\"True\">", 0},
    {"HintOne", "ignored_by_hint=\"1\">", 0},
    {"All", "ignored_by_hint=\"true\"><incorrect_commands><b/></incorrect_commands><correct_commands><a/>"
            "</correct_commands>", 7},
};

INSTANTIATE_TEST_SUITE_P(Table, ActionFlagsTest, ::testing::ValuesIn(kActionFlags),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptDumpWriterTest, ActionTreesFollowTheListsThenTheCommandsRecords)
{
    // The XML order differs from the stored one, which is the guid list, the correct tree, the
    // incorrect tree and then the commands records in document order.
    const std::string dump = ConvertScripts(
        "<action_block id=\"a\" guid=\"a\">"
        "<commands active_object=\"one\"><hide x=\"1\"/></commands>"
        "<condition_inputs><i guid=\"c\"/></condition_inputs>"
        "<incorrect_commands><show x=\"2\"/></incorrect_commands>"
        "<correct_commands><parallel><hide x=\"3\"/></parallel></correct_commands>"
        "<commands active_object=\"two\"/></action_block>");
    const size_t block = kFirstBlock;
    EXPECT_EQ(U32(dump, block + 300), 1u);
    EXPECT_EQ(U32(dump, block + 304), 0u);
    EXPECT_EQ(U32(dump, block + 312), 2u);
    EXPECT_EQ(U64(dump, block + 316), Guid("c"));
    // The 316 fixed bytes and one guid of 8 put the correct tree at 324. From here the test walks
    // on by record size: 312 for the parallel with its hide, 300 for show, then 404 and 104 for
    // the commands records, 1444 in all.
    const size_t correct = block + 324;
    EXPECT_EQ(U32(dump, correct + 4), sd::kParallel);
    EXPECT_EQ(U32(dump, correct + 8), 1u);
    EXPECT_EQ(U32(dump, correct), 12u + 300u);
    const size_t incorrect = correct + 312;
    EXPECT_EQ(KeyText(dump, incorrect + sd::kCommandNameAt), "show");
    const size_t first = incorrect + 300;
    EXPECT_EQ(KeyText(dump, first), "one");
    EXPECT_EQ(U32(dump, first + sd::kCommandsSizeAt), 104u + 300u);
    EXPECT_EQ(U32(dump, first + sd::kCommandsHasTreeAt), 1u);
    EXPECT_EQ(KeyText(dump, first + 104 + sd::kCommandNameAt), "hide");
    const size_t second = first + 404;
    EXPECT_EQ(KeyText(dump, second), "two");
    // A commands element without commands still has its record, just the 104-byte head with the
    // tree flag at 0.
    EXPECT_EQ(U32(dump, second + sd::kCommandsSizeAt), 104u);
    EXPECT_EQ(U32(dump, second + sd::kCommandsHasTreeAt), 0u);
    EXPECT_EQ(U32(dump, block), second + 104 - block);
}

TEST_F(ScriptDumpWriterTest, MinigameAndSceneBlocksStoreTheirTreeOffsets)
{
    const std::string dump = ConvertScripts(
        "<scene_block id=\"s\" guid=\"s\" object=\"door\" scene=\"next\">"
        "<postopen_commands><show a=\"1\"/></postopen_commands><preopen_commands><hide a=\"1\"/></preopen_commands>"
        "<block_inputs><i guid=\"b\"/></block_inputs></scene_block>"
        "<minigame_block id=\"m\" guid=\"m\" minigame=\"puzzle\" pos=\"1 2\" ignored_by_hint=\"true\">"
        "<commands><sleep t=\"1\"/></commands><unblock_inputs><i guid=\"u\"/></unblock_inputs>"
        "<arguments><arg key=\"k1\" value=\"v1\"/><arg key=\"k2\" value=\"v2\"/></arguments></minigame_block>");
    const size_t scene = kSceneAt + Offset(dump, sd::kSceneBlock);
    EXPECT_EQ(KeyText(dump, scene + 108), "door");
    EXPECT_EQ(KeyText(dump, scene + 204), "next");
    EXPECT_EQ(U32(dump, scene + 304), 3u);
    EXPECT_EQ(U32(dump, scene + 308), 1u);
    // The stored offset is that of the postopen tree, 624 from the block's start, because the guid
    // list and the 300-byte preopen tree come before it. The XML names postopen first, so its
    // order does not decide the layout.
    EXPECT_EQ(U32(dump, scene + 312), 316u + 8u + 300u);
    EXPECT_EQ(KeyText(dump, scene + 316 + 8 + sd::kCommandNameAt), "hide");
    EXPECT_EQ(KeyText(dump, scene + U32(dump, scene + 312) + sd::kCommandNameAt), "show");

    const size_t minigame = kSceneAt + Offset(dump, sd::kMinigameBlock);
    EXPECT_EQ(KeyText(dump, minigame + 108), "puzzle");
    EXPECT_EQ(U32(dump, minigame + 216), 2u);
    EXPECT_EQ(U32(dump, minigame + 220), 3u);
    EXPECT_EQ(U32(dump, minigame + 208), 1u);
    EXPECT_EQ(KeyText(dump, minigame + 224 + 192), "k2");
    EXPECT_EQ(KeyText(dump, minigame + 224 + 192 + 96), "v2");
    // Two arguments of 192, a key and a value of 96 bytes apiece, and one guid come before the
    // tree, which puts it at 616.
    EXPECT_EQ(U32(dump, minigame + 212), 224u + 384u + 8u);
    EXPECT_EQ(KeyText(dump, minigame + U32(dump, minigame + 212) + sd::kCommandNameAt), "sleep");
}

TEST_F(ScriptDumpWriterTest, SceneEventAndExternalEventFields)
{
    const std::string dump = ConvertScripts(
        "<scene_event_block id=\"o\" guid=\"o\" event=\"open\"><commands><a/></commands></scene_event_block>"
        "<scene_event_block id=\"c\" guid=\"c\" event=\"close\"/>"
        "<external_event_block id=\"x\" guid=\"x\"><arguments><a key=\"k\" value=\"v\"/></arguments>"
        "<unblock_inputs><i guid=\"1\"/><i guid=\"2\"/></unblock_inputs></external_event_block>");
    const size_t open = kSceneAt + Offset(dump, sd::kSceneEventBlock);
    // The open event with a tree gives 3; the close event without one gives 0 below. That second
    // block starts after the first one's 212 fixed bytes and 300-byte command.
    EXPECT_EQ(U32(dump, open + 208), 3u);
    EXPECT_EQ(U16(dump, open + 108 + 2), sd::kKeyCapacity);
    EXPECT_EQ(U32(dump, open + 212 + 300 + 208), 0u);
    const size_t external = kSceneAt + Offset(dump, sd::kExternalEventBlock);
    // Two 16-bit counts share four bytes, guids before arguments, although the data behind them
    // has the arguments first and then the guids.
    EXPECT_EQ(U16(dump, external + 108), 2u);
    EXPECT_EQ(U16(dump, external + 110), 1u);
    EXPECT_EQ(KeyText(dump, external + 112 + 96), "v");
    EXPECT_EQ(U64(dump, external + 112 + 192 + 8), Guid("2"));
    EXPECT_EQ(U32(dump, external), 112u + 192u + 16u);
}

TEST_F(ScriptDumpWriterTest, NamedCommandsStoreAttributesInKeyOrderThenChildren)
{
    // The XML gives b before a and z before y, so the expected a, b, y show sorting by key. They
    // also show that a child element yields one argument, its first in key order: z is dropped.
    const std::string dump = ConvertScripts(
        "<auto_action_block id=\"a\" guid=\"a\"><commands><hide b=\"2\" a=\"1\"><x z=\"9\" y=\"8\"/></hide>"
        "</commands></auto_action_block>");
    const size_t command = kFirstBlock + 116;
    EXPECT_EQ(U32(dump, command + 4), sd::kNamed);
    EXPECT_EQ(U32(dump, command + sd::kCommandArgumentCountAt), 3u);
    EXPECT_EQ(U32(dump, command), 684u);
    const std::vector<std::pair<std::string, std::string>> arguments = {{"a", "1"}, {"b", "2"}, {"y", "8"}};
    for (size_t i = 0; i < arguments.size(); ++i) {
        EXPECT_EQ(KeyText(dump, command + 108 + 192 * i), arguments[i].first);
        EXPECT_EQ(KeyText(dump, command + 108 + 192 * i + 96), arguments[i].second);
    }
    // Key strings carry their hash.
    zj::res::CAssetKey key = zj::res::MakeKey("hide");
    // The hash is 16 bits, 4 bytes into the key string behind length and capacity, and must equal
    // what the asset key computes for the same narrow text.
    EXPECT_EQ(U16(dump, command + sd::kCommandNameAt + 4), key.ComputeHash(zj::res::kNarrow));
}

struct CSizeCase {
    const char* element;
    uint32_t count;
    uint32_t size;
};

class NamedCommandSizeTest : public ScriptDumpWriterTest, public ::testing::WithParamInterface<CSizeCase> {};

// The size is 108 + 192 * max(count, 1): no argument and one argument both take 300 and two take
// 492, so the count cannot be told from the size alone.
TEST_P(NamedCommandSizeTest, FirstSlotIsAlwaysReserved)
{
    const std::string scripts =
        std::string("<auto_action_block id=\"a\" guid=\"a\"><commands>") + GetParam().element + "</commands></auto_action_block>";
    const std::string dump = ConvertScripts(scripts.c_str());
    EXPECT_EQ(U32(dump, kFirstBlock + 116 + sd::kCommandArgumentCountAt), GetParam().count);
    EXPECT_EQ(U32(dump, kFirstBlock + 116), GetParam().size);
    EXPECT_EQ(U32(dump, kFirstBlock), 116u + GetParam().size);
}

const CSizeCase kSizes[] = {
    {"<none/>", 0, 300},
    {"<one a=\"1\"/>", 1, 300},
    {"<child><c k=\"v\"/></child>", 1, 300},
    {"<two a=\"1\" b=\"2\"/>", 2, 492},
    {"<three a=\"1\" b=\"2\" c=\"3\"/>", 3, 684},
};

INSTANTIATE_TEST_SUITE_P(Table, NamedCommandSizeTest, ::testing::ValuesIn(kSizes));

TEST_F(ScriptDumpWriterTest, AutoActionTreeFlagAndGroupCommands)
{
    // An empty parallel inside a tree stays as a 12-byte group with no children, while an empty
    // commands element makes no tree, so the second block is just its 116 fixed bytes.
    const std::string dump = ConvertScripts(
        "<auto_action_block id=\"a\" guid=\"a\"><commands><sequence><sleep t=\"1\"/><parallel/></sequence>"
        "</commands><unblock_inputs><i guid=\"u\"/></unblock_inputs></auto_action_block>"
        "<auto_action_block id=\"e\" guid=\"e\"><commands/></auto_action_block>");
    EXPECT_EQ(U32(dump, kFirstBlock + 112), 1u);
    EXPECT_EQ(U32(dump, kFirstBlock + 108), 1u);
    const size_t sequence = kFirstBlock + 116;
    EXPECT_EQ(U32(dump, sequence + 4), sd::kSequence);
    EXPECT_EQ(U32(dump, sequence + 8), 2u);
    EXPECT_EQ(U32(dump, sequence), 12u + 300u + 12u);
    EXPECT_EQ(U32(dump, sequence + 12 + 300 + 4), sd::kParallel);
    EXPECT_EQ(U32(dump, sequence + 12 + 300 + 8), 0u);
    // In this block the guid list comes after the tree, not before it as in the action block, so
    // it starts at 116 + 324 = 440.
    EXPECT_EQ(U64(dump, sequence + 324), Guid("u"));
    const size_t empty = kFirstBlock + U32(dump, kFirstBlock);
    EXPECT_EQ(U32(dump, empty + 112), 0u);
    EXPECT_EQ(U32(dump, empty), 116u);
}

TEST_F(ScriptDumpWriterTest, MinigameWithSevenHundredArgumentsConverts)
{
    // The 700 arguments take 134400 bytes, so this one block is larger than the staging buffer's
    // first capacity of 0x20000 = 131072.
    std::string arguments;
    for (int i = 0; i < 700; ++i)
        arguments += "<a key=\"k" + std::to_string(i) + "\" value=\"v" + std::to_string(i) + "\"/>";
    const std::string scripts = "<minigame_block id=\"m\" guid=\"m\" minigame=\"big\"><arguments>" + arguments +
                                "</arguments><commands><named " + "x=\"1\"/></commands></minigame_block>";
    const std::string dump = ConvertScripts(scripts.c_str());
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(U32(dump, kFirstBlock + 216), 700u);
    EXPECT_EQ(KeyText(dump, kFirstBlock + 224 + 192 * 699), "k699");
    EXPECT_EQ(KeyText(dump, kFirstBlock + 224 + 192 * 699 + 96), "v699");
    // The tree follows the arguments at 224 + 134400 = 134624, an offset that 16 bits could not
    // hold.
    EXPECT_EQ(U32(dump, kFirstBlock + 212), 224u + 192u * 700);
    EXPECT_EQ(U32(dump, kFirstBlock), 224u + 192u * 700 + 300u);
    std::string reason;
    EXPECT_TRUE(qe::scripts::ValidateScriptDump(Data(dump), dump.size(), &reason)) << reason;
}

TEST_F(ScriptDumpWriterTest, TextsLongerThan87BytesRefuseTheLevel)
{
    // The capacity of 88 includes the terminator, so 88 characters are one too many; substr(1)
    // makes the longest accepted text, 87.
    const std::string id(88, 'x');
    EXPECT_FALSE(ConvertScripts(("<or_block id=\"" + id.substr(1) + "\" guid=\"g\"/>").c_str()).empty());
    // The watch starts after the accepted case. The three refusals reach the limit through a block
    // id, an attribute and an attribute of a child element.
    const CLogWatch log;
    EXPECT_TRUE(ConvertScripts(("<or_block id=\"" + id + "\" guid=\"g\"/>").c_str()).empty());
    EXPECT_TRUE(ConvertScripts(AutoBlock("a", "a", "<hide a=\"" + id + "\"/>").c_str()).empty());
    EXPECT_TRUE(ConvertScripts(AutoBlock("a", "a", "<hide a=\"1\"><x k=\"" + id + "\"/></hide>").c_str()).empty());
    EXPECT_EQ(log.Count("Script text is longer than 87 bytes"), 3) << log.Text();
}

TEST_F(ScriptDumpWriterTest, DeepTreesConvertAndPassTheValidator)
{
    std::string deep = "<hide a=\"1\"/>";
    // Even rounds wrap the tree in a sequence, odd ones in a parallel. Fifty groups and the hide
    // make 51 levels, under the validator's limit of 64, and each group adds only its 12-byte
    // head.
    for (int i = 0; i < 50; ++i)
        deep = (i % 2 == 0 ? "<sequence>" : "<parallel>") + deep + (i % 2 == 0 ? "</sequence>" : "</parallel>");
    const std::string dump = ConvertScripts(AutoBlock("a", "a", deep).c_str());
    ASSERT_FALSE(dump.empty());
    std::string reason;
    EXPECT_TRUE(qe::scripts::ValidateScriptDump(Data(dump), dump.size(), &reason)) << reason;
    EXPECT_EQ(U32(dump, kFirstBlock + 116), 50u * 12 + 300);
}

TEST_F(ScriptDumpWriterTest, TextThatDoesNotParseGivesFalse)
{
    // Neither element is closed. The result has to be false with out still empty, so the caller
    // has nothing to free.
    const std::string text = "<level id=\"t\"><scenes>";
    zj::fs::CDataBlock out;
    EXPECT_FALSE(qe::scripts::ConvertScriptXml(zj::res::test::BlockOf(text), u"levels/t/", &out));
    EXPECT_EQ(out.data, nullptr);
}

TEST(ScriptDumpWriter, StagingBufferDoublesAndKeepsWhatIsStaged)
{
    CScriptDumpWriter writer;
    EXPECT_EQ(writer.GetStagingCapacity(), 0x20000u);
    // Advance gives an offset and not an address, so it stays good when the buffer grows and At
    // can look it up anew. Taking 0x1FFF0 leaves 16 bytes of 0x20000.
    const size_t first = writer.Advance(0x1FFF0);
    writer.At(first)[0] = 0xAB;
    EXPECT_TRUE(writer.Fits(16));
    EXPECT_FALSE(writer.Fits(17));
    const size_t second = writer.Advance(0x30000);
    EXPECT_EQ(second, 0x1FFF0u);
    // 0x1FFF0 + 0x30000 = 0x4FFF0 bytes are needed. One doubling gives 0x40000, still too few, so
    // the capacity doubles again.
    EXPECT_EQ(writer.GetStagingCapacity(), 0x80000u);
    EXPECT_EQ(writer.At(first)[0], 0xAB);
    writer.At(second)[0x2FFFF] = 0xCD;
    const uint8_t* chunk = writer.Flush();
    EXPECT_EQ(chunk[0], 0xAB);
    EXPECT_EQ(chunk[0x1FFF0 + 0x2FFFF], 0xCD);
    EXPECT_EQ(writer.GetTotal(), 0x4FFF0u);
    EXPECT_EQ(writer.GetCursor(), 0u);
    // This byte was 0xAB before the flush. Zero here means that the staging buffer is cleared, so
    // a field the next record leaves unset does not pick up old bytes.
    EXPECT_EQ(writer.At(0)[0], 0);
    zj::fs::CDataBlock block;
    ASSERT_TRUE(writer.TakeData(&block));
    EXPECT_EQ(block.kind, zj::fs::kBlockCHeap);
    EXPECT_EQ(block.size, 0x4FFF0u);
    // The last byte, set through second: 0x1FFF0 + 0x2FFFF = 0x4FFEF.
    EXPECT_EQ(block.data[0x4FFEF], 0xCD);
    zj::fs::CDataBlock::Release(&block);
}

} // namespace
} // namespace qe::test
