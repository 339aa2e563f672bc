/*
 * Checks what the converter writes for level XML, byte by byte and through the record views, and
 * which XML it refuses. Tests write level and scene files, convert them, and read the resulting
 * dump with the helpers below or with views that step from record to record. The field-by-field
 * test pins absolute offsets, each worked out from the record before it, so one changed record
 * size shifts the checks after it. Tables cover single attribute rules and rejections. The
 * rejection test reloads the whole registry, to show that one bad level does not keep a good one
 * from loading.
 */
#include "qe/tests/LevelTestSupport.h"

#include "qe/LevelDumpValidator.h"

#include <cmath>

namespace qe::test {
namespace {

using namespace qe::dump;

float F32(const std::string& bytes, size_t at)
{
    return ReadF32(Data(bytes) + at);
}

int16_t I16(const std::string& bytes, size_t at)
{
    return ReadI16(Data(bytes) + at);
}

// The key-string hash of a narrow text: each little-endian 16-bit word of the characters
// (an odd text takes in its terminator) added after rotating right by one bit; 0 gives 1.
uint16_t HashOf(const std::string& text)
{
    // For "img" the first word is 0x6D69. Rotated right it is 0xB6B4, and adding 0x0067 for the
    // odd last character gives 0xB71B. An empty text skips the loop and gives 1.
    uint16_t hash = 0;
    for (size_t i = 0; i < text.size(); i += 2) {
        // The unsigned cast keeps a byte of 0x80 or more from being sign-extended into the high
        // half of the word.
        const auto low = static_cast<unsigned char>(text[i]);
        const auto high = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : 0);
        // The shifts are done in int, so the inner cast drops the bits above 16 before the word is
        // added, and the outer one wraps the sum.
        hash = static_cast<uint16_t>(static_cast<uint16_t>((hash >> 1) | (hash << 15)) + (low | (high << 8)));
    }
    return hash == 0 ? 1 : hash;
}

// A key string record of capacity 88 as stored: length, capacity, hash, 0, text, zeros.
void ExpectKey(const std::string& bytes, size_t at, const std::string& text)
{
    // The checks below are shared by many calls, so the trace tells which key and offset failed.
    SCOPED_TRACE("key '" + text + "' at " + std::to_string(at));
    // Leaves the helper before the reads and substr calls below can run past the end of a short
    // dump.
    ASSERT_LE(at + kKeySize, bytes.size());
    EXPECT_EQ(ReadU16(Data(bytes) + at), text.size());
    EXPECT_EQ(ReadU16(Data(bytes) + at + 2), 88);
    EXPECT_EQ(ReadU16(Data(bytes) + at + 4), HashOf(text));
    EXPECT_EQ(ReadU16(Data(bytes) + at + 6), 0);
    EXPECT_EQ(bytes.substr(at + 8, text.size()), text);
    // The unused room must be zero up to the full capacity, not just one terminator: "img" is
    // followed by 85 zero bytes. The text must not be longer than 88, or the subtraction wraps.
    EXPECT_EQ(bytes.substr(at + 8 + text.size(), 88 - text.size()), std::string(88 - text.size(), '\0'));
}

// Same shape as a key string, but with capacity 248, so the record takes 8 + 248 = 256 bytes. The
// word at offset 4, where a key string keeps its hash, must be zero.
void ExpectPackages(const std::string& bytes, size_t at, const std::string& text)
{
    SCOPED_TRACE("packages '" + text + "' at " + std::to_string(at));
    EXPECT_EQ(ReadU16(Data(bytes) + at), text.size());
    EXPECT_EQ(ReadU16(Data(bytes) + at + 2), 248);
    EXPECT_EQ(U32(bytes, at + 4), 0u);
    EXPECT_EQ(bytes.substr(at + 8, text.size()), text);
    EXPECT_EQ(bytes.substr(at + 8 + text.size(), 248 - text.size()), std::string(248 - text.size(), '\0'));
}

// A color takes 8 bytes: four signed 16-bit channels in the order red, green, blue, alpha.
void ExpectColor(const std::string& bytes, size_t at, int16_t r, int16_t g, int16_t b, int16_t a)
{
    EXPECT_EQ(I16(bytes, at), r);
    EXPECT_EQ(I16(bytes, at + 2), g);
    EXPECT_EQ(I16(bytes, at + 4), b);
    EXPECT_EQ(I16(bytes, at + 6), a);
}

using LevelDumpWriterTest = CLevelTest;

// Follows the tiny level from its header to the last group child, with literal offsets instead of
// the writer's constants, so that a changed constant cannot hide a changed layout.
TEST_F(LevelDumpWriterTest, TinyLevelIsWrittenFieldByField)
{
    const std::string dump = ConvertScene(
        kTinyObjects, "flags=\"1\" size=\"800 600\" work_area=\"1 2 3 4\" packages=\"sp\" guid=\"10\"");
    // The sum is 8 for the header, 360 for the level record, 396 for the scene record and 2448 for
    // its objects.
    ASSERT_EQ(dump.size(), 3212u);
    // Header and level record.
    EXPECT_EQ(U32(dump, 0), 0x02545351u);
    EXPECT_EQ(U32(dump, 4), 3212u);
    ExpectKey(dump, 8, "tiny");
    // The level record is an id key of 96 bytes, packages of 256, then two words. The scene count
    // is therefore at 96 + 256 = 352 and the size at 356.
    ExpectPackages(dump, 8 + 96, "pk1 pk2");
    EXPECT_EQ(U32(dump, 8 + 352), 1u);
    // The level size leaves out the 8-byte header, unlike the total above it: 3204 against 3212.
    EXPECT_EQ(U32(dump, 8 + 356), 3212u - 8);
    // Scene record.
    const size_t scene = 368;
    ExpectKey(dump, scene, "s1");
    ExpectPackages(dump, scene + 96, "sp");
    // The guid is stored as 64 bits and is not read as a decimal number: the text "10" gives 66.
    EXPECT_EQ(ReadU64(Data(dump) + scene + 352), 66u);
    EXPECT_EQ(U32(dump, scene + 360), 1u);
    EXPECT_EQ(U32(dump, scene + 364), 800u);
    EXPECT_EQ(U32(dump, scene + 368), 600u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(U32(dump, scene + 372 + 4 * i), i + 1);
    EXPECT_EQ(U32(dump, scene + 388), 5u);
    // The size covers the scene record and its objects: 3212 - 368 = 2844.
    EXPECT_EQ(U32(dump, scene + 392), 3212u - scene);

    // Image: a label of 3 characters takes 4 bytes.
    const size_t image = 764;
    ExpectKey(dump, image, "img");
    ExpectKey(dump, image + 96, "");
    EXPECT_EQ(U32(dump, image + 192), 7u);
    EXPECT_EQ(ReadU64(Data(dump) + image + 196), 1u);
    EXPECT_EQ(U32(dump, image + 204), 4u);
    EXPECT_EQ(U32(dump, image + 208), 3u);
    EXPECT_EQ(U32(dump, image + 212), 0u);
    EXPECT_EQ(dump.substr(image + 216, 4), std::string("abc\0", 4));
    // The payload starts after the 216-byte header and the padded label: 764 + 216 + 4 = 984.
    const size_t imagePayload = image + 220;
    ExpectKey(dump, imagePayload, "pic");
    ExpectColor(dump, imagePayload + 96, 20, 30, 40, 10);
    EXPECT_EQ(F32(dump, imagePayload + 104), 1.5f);
    EXPECT_EQ(F32(dump, imagePayload + 108), 2.5f);
    EXPECT_EQ(F32(dump, imagePayload + 112), 10.0f);
    EXPECT_EQ(F32(dump, imagePayload + 116), 20.0f);
    EXPECT_EQ(F32(dump, imagePayload + 120), 0.25f);
    EXPECT_EQ(U32(dump, imagePayload + 124), 1u);
    EXPECT_EQ(U32(dump, imagePayload + 128), 0u);

    // Clip: a label of 4 characters takes 8 bytes.
    const size_t clip = imagePayload + 132;
    // The size in the record is the padded one. Four characters and a zero byte make 5, rounded up
    // to 8, which keeps the payload on a multiple of 4.
    EXPECT_EQ(U32(dump, clip + 204), 8u);
    EXPECT_EQ(U32(dump, clip + 208), 4u);
    EXPECT_EQ(dump.substr(clip + 216, 8), std::string("abcd\0\0\0\0", 8));
    const size_t clipPayload = clip + 224;
    ExpectKey(dump, clipPayload, "anim");
    ExpectColor(dump, clipPayload + 96, 1, 2, 3, 255);
    EXPECT_EQ(F32(dump, clipPayload + 104), 3.0f);
    EXPECT_EQ(F32(dump, clipPayload + 108), 4.0f);
    EXPECT_EQ(F32(dump, clipPayload + 112), 2.0f);
    EXPECT_EQ(F32(dump, clipPayload + 116), 3.0f);
    EXPECT_EQ(F32(dump, clipPayload + 120), 0.5f);
    EXPECT_EQ(U32(dump, clipPayload + 124), 1u);
    EXPECT_EQ(U32(dump, clipPayload + 128), 1u);
    EXPECT_EQ(U32(dump, clipPayload + 132), 0u);
    EXPECT_EQ(U32(dump, clipPayload + 136), 1u);

    // Video: play on opening from bit 0, loop from bit 1.
    const size_t video = clipPayload + 140;
    // An empty label takes no bytes at all, not even a terminator, so the payload follows the
    // header directly.
    EXPECT_EQ(U32(dump, video + 204), 0u);
    EXPECT_EQ(U32(dump, video + 208), 5u);
    const size_t videoPayload = video + 216;
    ExpectKey(dump, videoPayload, "mov");
    ExpectColor(dump, videoPayload + 96, 2, 3, 4, 1);
    EXPECT_EQ(F32(dump, videoPayload + 104), 5.0f);
    EXPECT_EQ(F32(dump, videoPayload + 108), 6.0f);
    EXPECT_EQ(F32(dump, videoPayload + 112), 7.0f);
    EXPECT_EQ(F32(dump, videoPayload + 116), 8.0f);
    // Play is 0 while loop is 1, so the two bits cannot be swapped without failing here.
    EXPECT_EQ(U32(dump, videoPayload + 120), 0u);
    EXPECT_EQ(U32(dump, videoPayload + 124), 1u);
    EXPECT_EQ(F32(dump, videoPayload + 128), 0.75f);
    EXPECT_EQ(U32(dump, videoPayload + 132), 1u);
    EXPECT_EQ(U32(dump, videoPayload + 136), 1u);

    // Area of three points.
    const size_t area = videoPayload + 140;
    EXPECT_EQ(U32(dump, area + 208), 2u);
    const size_t areaPayload = area + 216;
    EXPECT_EQ(F32(dump, areaPayload), 1.0f);
    EXPECT_EQ(F32(dump, areaPayload + 4), 1.0f);
    EXPECT_EQ(F32(dump, areaPayload + 8), 2.0f);
    EXPECT_EQ(F32(dump, areaPayload + 12), 2.0f);
    EXPECT_EQ(F32(dump, areaPayload + 16), 0.125f);
    // The points start at payload offset 24, each as two floats. Three of them make the payload 24
    // + 3 * 8 = 48 bytes, which places the group.
    EXPECT_EQ(U32(dump, areaPayload + 20), 3u);
    const float points[] = {0, 0, 10, 0, 10, 10.5f};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(F32(dump, areaPayload + 24 + 4 * i), points[i]);

    // Group of two images beside a "properties" child.
    const size_t group = areaPayload + 48;
    ExpectKey(dump, group + 96, "farm_bed");
    EXPECT_EQ(U32(dump, group + 208), 1u);
    // The "properties" element is not an object: its one entry is counted here, and the child
    // count below stays 2.
    EXPECT_EQ(U32(dump, group + 212), 1u);
    ExpectKey(dump, group + 216, "k");
    ExpectKey(dump, group + 216 + 96, "v");
    // A property is two keys of 96 bytes, so one property moves the payload by 192.
    const size_t groupPayload = group + 216 + 192;
    EXPECT_EQ(U32(dump, groupPayload + 4), 2u);
    // The size counts from the payload itself and includes its two words: 8 + 2 * 348 = 704. Each
    // child is a 216-byte header with an image payload of 132.
    EXPECT_EQ(U32(dump, groupPayload), 3212u - groupPayload);
    ExpectKey(dump, groupPayload + 8, "g1");
    ExpectKey(dump, groupPayload + 8 + 348, "g2");

    std::string reason;
    // Ties the writer to the validator: what one writes the other must accept.
    EXPECT_TRUE(ValidateLevelDump(Data(dump), dump.size(), &reason)) << reason;
}

// Reads the same level through the views, to show that their offsets and steps agree with the
// writer's.
TEST_F(LevelDumpWriterTest, RecordViewsReadWhatWasWritten)
{
    const std::string dump = ConvertScene(kTinyObjects, "guid=\"+\" work_area=\"0x10 010 -3\"");
    ASSERT_FALSE(dump.empty());
    const CLevelRecordView level = CLevelRecordView::OfDump(Data(dump));
    // The level record begins with its id key, so the record's address is also the key's.
    EXPECT_EQ(KeyTextAt(level.Data()), "tiny");
    EXPECT_EQ(zj::res::KeyText(level.Packages()), "pk1 pk2");
    const CSceneRecordView scene(level.FirstScene());
    EXPECT_EQ(scene.Guid(), 63u);
    // The work area text "0x10 010 -3" is read with C prefixes: 16 in hexadecimal, 8 in octal,
    // then -3. The fourth number is absent and gives 0.
    EXPECT_EQ(scene.WorkArea(0), 16);
    EXPECT_EQ(scene.WorkArea(1), 8);
    EXPECT_EQ(scene.WorkArea(2), -3);
    EXPECT_EQ(scene.WorkArea(3), 0);
    // With one scene, the step past it must land exactly on the end of the dump.
    EXPECT_EQ(scene.Next(), Data(dump) + dump.size());

    std::vector<uint32_t> types;
    const uint8_t* record = scene.FirstObject();
    for (uint32_t i = 0; i < scene.ObjectCount(); ++i) {
        types.push_back(CObjectRecordView(record).Type());
        record = NextObjectRecord(record);
    }
    // The type codes in document order: image 3, clip 4, video 5, area 2, group 1.
    EXPECT_EQ(types, (std::vector<uint32_t>{3, 4, 5, 2, 1}));
    // Stepping over the group skips its children too, so five steps reach the end of the scene.
    EXPECT_EQ(record, scene.Next());

    const CObjectRecordView image(scene.FirstObject());
    EXPECT_STREQ(image.Label(), "abc");
    EXPECT_EQ(CImagePayloadView(image.Payload()).FlipH(), 1u);
    const CObjectRecordView clip(NextObjectRecord(image.Data()));
    EXPECT_EQ(CClipPayloadView(clip.Payload()).Animation(), 1u);
    EXPECT_EQ(zj::res::KeyText(CClipPayloadView(clip.Payload()).AssetId()), "anim");
    const CObjectRecordView video(NextObjectRecord(clip.Data()));
    EXPECT_EQ(CVideoPayloadView(video.Payload()).Loop(), 1u);
    const CObjectRecordView area(NextObjectRecord(video.Data()));
    EXPECT_EQ(CAreaPayloadView(area.Payload()).PointY(2), 10.5f);
    const CObjectRecordView group(NextObjectRecord(area.Data()));
    EXPECT_EQ(zj::res::KeyText(group.PropertyValue(0)), "v");
    const CGroupPayloadView children(group.Payload());
    const CObjectRecordView second(NextObjectRecord(children.FirstChild()));
    EXPECT_EQ(zj::res::KeyText(second.Id()), "g2");
    // The last child ends where its group and the scene end, as no padding or closing record
    // follows it.
    EXPECT_EQ(NextObjectRecord(second.Data()), scene.Next());
}

// One object element and the payload field it must give.
struct CAttributeCase {
    const char* name;
    std::string element;
    size_t field;      // offset from the payload, or from the record when fromRecord
    bool fromRecord;
    uint32_t expected; // the u32 bits of the field
};

// Copies the bytes, since reading a float through an integer pointer is undefined. Bits(7.5f) is
// 0x40F00000.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Lets GoogleTest print the case by name when it fails, instead of dumping its bytes.
void PrintTo(const CAttributeCase& rule, std::ostream* out)
{
    *out << rule.name;
}

class AttributeRulesTest : public LevelDumpWriterTest, public ::testing::WithParamInterface<CAttributeCase> {};

// Converts a scene that holds just the one element, so the first object of the first scene is the
// one under test.
TEST_P(AttributeRulesTest, FieldHoldsTheRuledValue)
{
    const CAttributeCase& rule = GetParam();
    const std::string dump = ConvertScene(rule.element);
    ASSERT_FALSE(dump.empty());
    const CObjectRecordView object(CSceneRecordView(CLevelRecordView::OfDump(Data(dump)).FirstScene()).FirstObject());
    const uint8_t* base = rule.fromRecord ? object.Data() : object.Payload();
    // Reads 32 bits whatever the field is. At the color offsets 96 and 100 this takes in two
    // 16-bit channels at once, so an expected 0 covers both.
    EXPECT_EQ(ReadU32(base + rule.field), rule.expected);
}

// Absent and empty differ: a clip without animation_flags gets 1, an empty one gets 0. Otherwise
// bit 0 decides, so "3" gives 1 and "2" gives 0. A flip counts only for the exact text "true".
// Flags may run from -2147483648 to 4294967295 and are kept as 32 bits, so "-1" and the largest
// value are stored alike. Only the first "properties" element is read, and only "property"
// elements in it are counted.
const CAttributeCase kAttributeCases[] = {
    {"FlipTrue", "<image flip_h=\"true\"/>", 124, false, 1},
    {"FlipTitleCase", "<image flip_h=\"True\"/>", 124, false, 0},
    {"FlipOne", "<image flip_h=\"1\"/>", 124, false, 0},
    {"ClipAnimationAbsent", "<clip/>", 128, false, 1},
    {"ClipAnimationEmpty", "<clip animation_flags=\"\"/>", 128, false, 0},
    {"ClipAnimationThree", "<clip animation_flags=\"3\"/>", 128, false, 1},
    {"ClipAnimationTwo", "<clip animation_flags=\"2\"/>", 128, false, 0},
    {"VideoPlayBit", "<video animation_flags=\"1\"/>", 120, false, 1},
    {"VideoNoLoopBit", "<video animation_flags=\"1\"/>", 124, false, 0},
    {"VideoLoopBit", "<video animation_flags=\"2\"/>", 124, false, 1},
    {"VideoNoPlayBit", "<video animation_flags=\"2\"/>", 120, false, 0},
    {"VideoEmptyFlags", "<video animation_flags=\"\"/>", 120, false, 0},
    {"EmptyColorRed", "<image color=\"\"/>", 96, false, 0},
    {"EmptyColorAlpha", "<image color=\"\"/>", 100, false, 0},
    {"OneNumberPairFirst", "<image offset=\"7.5\"/>", 104, false, Bits(7.5f)},
    {"OneNumberPairSecond", "<image offset=\"7.5\"/>", 108, false, 0},
    {"PairStopsAtText", "<image size=\"2 x\"/>", 116, false, 0},
    {"EmptyAngle", "<image angle=\"\"/>", 120, false, 0},
    {"NegativeFlags", "<image object_flags=\"-1\"/>", 192, true, 0xFFFFFFFFu},
    {"LargestFlags", "<image object_flags=\"4294967295\"/>", 192, true, 0xFFFFFFFFu},
    {"LowestFlags", "<image object_flags=\"-2147483648\"/>", 192, true, 0x80000000u},
    {"NoProperties", "<image/>", 212, true, 0},
    {"EmptyProperties", "<image><properties/></image>", 212, true, 0},
    {"PropertiesOfOtherNames",
     "<image><properties><other key=\"a\" value=\"b\"/><property key=\"c\" value=\"d\"/></properties></image>", 212,
     true, 1},
    {"SecondPropertiesIgnored",
     "<image><properties/><properties><property key=\"c\" value=\"d\"/></properties></image>", 212, true, 0},
    {"NoLabel", "<image label=\"\"/>", 204, true, 0},
};

// Names each test after its case, so the names must be unique within the table.
INSTANTIATE_TEST_SUITE_P(Table, AttributeRulesTest, ::testing::ValuesIn(kAttributeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With %i the prefix sets the base: "0x10" gives 16 and "010" gives 8, where a decimal scan would
// stop at the x.
TEST_F(LevelDumpWriterTest, SceneSizeScansWithPercentI)
{
    const std::string dump = ConvertScene("", "size=\"0x10 010\"");
    ASSERT_FALSE(dump.empty());
    const CSceneRecordView scene(CLevelRecordView::OfDump(Data(dump)).FirstScene());
    EXPECT_EQ(scene.Width(), 16);
    EXPECT_EQ(scene.Height(), 8);
}

TEST_F(LevelDumpWriterTest, GroupElementsOfTheLevelFileNameScenes)
{
    // Directly under "scenes" the element "other" names no scene, while inside a group an element
    // of any name does. No file is written for "x", so taking it for a scene would refuse the
    // level.
    Write("levels/g/level.xml",
          zj::res::test::Xml("<level id=\"g\"><scenes><scene id=\"a\"/><other id=\"x\"/>"
                             "<group><any id=\"b\"/><scene id=\"c\"/></group></scenes></level>"));
    for (const char* id : {"a", "b", "c"})
        Write(std::string("levels/g/") + id + ".xml", SceneXml(id, "", ""));
    const std::string dump = Convert("levels/g/level.xml");
    ASSERT_FALSE(dump.empty());
    const CLevelRecordView level = CLevelRecordView::OfDump(Data(dump));
    std::vector<std::string> ids;
    const uint8_t* scene = level.FirstScene();
    for (uint32_t i = 0; i < level.SceneCount(); ++i, scene = CSceneRecordView(scene).Next())
        ids.emplace_back(KeyTextAt(scene));
    // Scenes inside a group are written flat, in document order, with no trace of the group.
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
}

// A level file that must not convert, and the reason line it logs.
struct CRejectionCase {
    const char* name;
    std::string objects;    // of scene "s1"
    std::string attributes; // of scene "s1"
    // Compared as part of a log line, and the test expects it exactly once.
    std::string reason;     // text in the log
    // False leaves the scene file out, for the case where it cannot be read.
    bool sceneFile = true;  // write "s1.xml"
    std::string levelId = "tiny";
    // Differs from "s1" when the file exists but holds no scene of the id the level asks for.
    std::string fileSceneId = "s1"; // the "scene" element in "s1.xml"
};

void PrintTo(const CRejectionCase& rejection, std::ostream* out)
{
    *out << rejection.name;
}

class XmlRejectionTest : public LevelDumpWriterTest, public ::testing::WithParamInterface<CRejectionCase> {};

// Puts a bad and a good level side by side and reloads both. The bad one must log its reason and
// then one line from each of the two loading steps above it.
TEST_P(XmlRejectionTest, LevelIsRefusedAndTheOthersLoad)
{
    const CRejectionCase& rejection = GetParam();
    Write("levels/bad/level.xml", LevelXml(rejection.levelId, {"s1"}));
    if (rejection.sceneFile)
        Write("levels/bad/s1.xml", SceneXml(rejection.fileSceneId, rejection.attributes, rejection.objects));
    Write("levels/good/level.xml", LevelXml("good", {"s1"}));
    Write("levels/good/s1.xml", SceneXml("s1", "", "<image/>"));
    const CLogWatch log;
    m_registry->ReloadLevels(true);
    EXPECT_EQ(log.Count(rejection.reason), 1) << log.Text();
    EXPECT_EQ(log.Count(LogLine("qe", 3, "Can not load level data for path './levels/bad/level.xml'")), 1) << log.Text();
    EXPECT_EQ(log.Count(LogLine("qe", 3, "Can not load level from './levels/bad/level.xml'")), 1);
    // Only the good level may be registered. The check after it shows that the level can also be
    // created, not just counted.
    EXPECT_EQ(m_registry->GetLevelCount(), 1u);
    EXPECT_NE(m_registry->CreateLevel("good"), nullptr);
}

// These two stand on either side of the limit: a capacity of 88 holds 87 characters and the
// terminator. They must be defined before kRejections, whose initializers read them, as objects in
// one file are initialized in order of definition.
const std::string k87(87, 'i');
const std::string k88(88, 'i');

// Numbers must fill the whole attribute: "1a", " 1" and "1 2" are refused, not read up to the bad
// character. 4294967296 and -2147483649 are each one past the range that the attribute table
// accepts. Texts that reach the capacity are refused, not cut short: 88 bytes for keys and 248 for
// packages.
const CRejectionCase kRejections[] = {
    {"MissingSceneFile", "", "", "Level file './levels/bad/s1.xml' cannot be read", false},
    {"NoSceneOfThatId", "", "", "has no \"scene\" element of id 's1'", true, "tiny", "s2"},
    {"UnknownObjectElement", "<image/><sprite/>", "", "has an element 'sprite' that is no object"},
    {"UnknownElementInGroup", "<group><image/><text/></group>", "", "has an element 'text' that is no object"},
    {"ObjectFlagsNotNumeric", "<image object_flags=\"x\"/>", "", "Attribute 'object_flags' is not a 32-bit"},
    {"SceneFlagsNotNumeric", "", "flags=\"1a\"", "Attribute 'flags' is not a 32-bit"},
    {"ClipAnimationNotNumeric", "<clip animation_flags=\"on\"/>", "", "Attribute 'animation_flags' is not"},
    {"VideoAnimationNotNumeric", "<video animation_flags=\" 1\"/>", "", "Attribute 'animation_flags' is not"},
    {"AngleNotNumeric", "<image angle=\"half\"/>", "", "Attribute 'angle' is not a number"},
    {"AreaAngleNotNumeric", "<area angle=\"1 2\"/>", "", "Attribute 'angle' is not a number"},
    {"DecimalPast32Bits", "<image object_flags=\"4294967296\"/>", "", "Attribute 'object_flags' is not a 32-bit"},
    {"NegativePast32Bits", "<image object_flags=\"-2147483649\"/>", "", "Attribute 'object_flags' is not a 32-bit"},
    {"ObjectId88", "<image id=\"" + k88 + "\"/>", "", "Attribute 'id' is longer than 87 bytes"},
    {"Ctype88", "<image ctype=\"" + k88 + "\"/>", "", "Attribute 'ctype' is longer than 87 bytes"},
    {"ImageId88", "<image image_id=\"" + k88 + "\"/>", "", "Attribute 'image_id' is longer than 87 bytes"},
    {"PropertyValue88", "<image><properties><property key=\"k\" value=\"" + k88 + "\"/></properties></image>", "",
     "Attribute 'value' is longer than 87 bytes"},
    {"ScenePackages248", "", "packages=\"" + std::string(248, 'p') + "\"",
     "Attribute 'packages' is longer than 247 bytes"},
    {"LevelId88", "", "", "Attribute 'id' is longer than 87 bytes", true, k88},
};

INSTANTIATE_TEST_SUITE_P(Table, XmlRejectionTest, ::testing::ValuesIn(kRejections),
                         [](const auto& info) { return std::string(info.param.name); });

// The accepted side of the length limits in the rejection table. Reading the texts back shows that
// they are stored whole.
TEST_F(LevelDumpWriterTest, TextsOneShortOfTheCapacityConvert)
{
    const std::string dump = ConvertScene("<image id=\"" + k87 + "\"/>",
                                          "packages=\"" + std::string(247, 'p') + "\"");
    ASSERT_FALSE(dump.empty());
    const CSceneRecordView scene(CLevelRecordView::OfDump(Data(dump)).FirstScene());
    EXPECT_EQ(zj::res::KeyText(scene.Packages()), std::string(247, 'p'));
    EXPECT_EQ(zj::res::KeyText(CObjectRecordView(scene.FirstObject()).Id()), k87);
}

// The 700 properties alone need 700 * 192 = 134400 bytes and the 20000 points 160000, so the dump
// is far larger than the tiny level, and values written early must survive later growth.
TEST_F(LevelDumpWriterTest, LargeContentGrowsTheBuffer)
{
    std::string properties = "<properties>";
    for (int i = 0; i < 700; ++i)
        properties += "<property key=\"key" + std::to_string(i) + "\" value=\"value" + std::to_string(i) + "\"/>";
    std::string points;
    for (int i = 0; i < 20000; ++i)
        points += "<point offset=\"" + std::to_string(i) + " " + std::to_string(-i) + "\"/>";
    const std::string dump =
        ConvertScene("<image id=\"big\">" + properties + "</properties></image><area id=\"many\">" + points + "</area>");
    ASSERT_FALSE(dump.empty());
    std::string reason;
    ASSERT_TRUE(ValidateLevelDump(Data(dump), dump.size(), &reason)) << reason;
    const CSceneRecordView scene(CLevelRecordView::OfDump(Data(dump)).FirstScene());
    const CObjectRecordView image(scene.FirstObject());
    ASSERT_EQ(image.PropertyCount(), 700u);
    for (size_t i = 0; i < 700; ++i) {
        // ASSERT stops at the first mismatch, where EXPECT could report thousands.
        ASSERT_EQ(zj::res::KeyText(image.PropertyKey(i)), "key" + std::to_string(i));
        ASSERT_EQ(zj::res::KeyText(image.PropertyValue(i)), "value" + std::to_string(i));
    }
    const CObjectRecordView area(NextObjectRecord(image.Data()));
    const CAreaPayloadView payload(area.Payload());
    ASSERT_EQ(payload.PointCount(), 20000u);
    for (size_t i = 0; i < 20000; ++i) {
        ASSERT_EQ(payload.PointX(i), static_cast<float>(i));
        // The index is cast before it is negated, since negating a size_t would wrap. Whole
        // numbers this small are exact as floats, so plain equality holds.
        ASSERT_EQ(payload.PointY(i), -static_cast<float>(i));
    }
    // The steps over both large records must add up to the exact end of the dump.
    EXPECT_EQ(NextObjectRecord(area.Data()), Data(dump) + dump.size());
}

} // namespace
} // namespace qe::test
