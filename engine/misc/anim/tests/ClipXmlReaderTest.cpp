/*
 * Feeds small XML documents to the clip reader and checks the flat byte block that comes back.
 * ParseClip parses and also runs the validator over the result; documents that must be refused go
 * to ParseClipXml directly, because ParseClip reports a refusal as a test failure. Expected bytes
 * come from KeyBytes, Put, PutValue and the small converters ahead of the attribute table. Offsets
 * are literal numbers of the stored layout: a 24-byte header, the object records, then four zero
 * bytes. A change of that layout therefore has to be made in the reader and in these numbers
 * together.
 */
#include "engine/misc/anim/ClipXmlReader.h"

#include "engine/core/KeyString.h"
#include "engine/diag/tests/ProcessLog.h"
#include "engine/misc/anim/tests/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zj::misc::anim;
using namespace zj::misc::anim::test;

// The 96-byte key string record of text as the reader must store it: capacity 88, hash
// computed, zeros after the terminator.
std::vector<unsigned char> KeyBytes(const std::string& text, uint16_t capacity = 88)
{
    // The record is an 8-byte head followed by capacity bytes of text: length at 0, capacity at 2,
    // hash at 4 and two zero bytes at 6. The text must be at most capacity - 1 bytes, since the
    // copy below has no check of its own and the last byte has to stay zero as the terminator.
    std::vector<unsigned char> bytes(capacity + 8u, 0);
    const auto length = static_cast<uint16_t>(text.size());
    std::memcpy(bytes.data(), &length, 2);
    std::memcpy(bytes.data() + 2, &capacity, 2);
    std::memcpy(bytes.data() + 8, text.data(), text.size());
    uint16_t hash = 0;
    // An empty text keeps hash 0 without going through FinishHash, so the empty key is zero except
    // for its capacity.
    if (!text.empty()) {
        // The hash takes the text two bytes at a time, low byte first. An odd length is rounded up
        // and the terminator fills the high byte: "big" gives two words, 'b' with 'i' and 'g' with
        // 0.
        for (size_t i = 0; i < (text.size() + 1) / 2; ++i)
            hash = zj::core::CKeyString::AddHashWord(hash, static_cast<uint16_t>(bytes[8 + 2 * i] | bytes[9 + 2 * i] << 8));
        hash = zj::core::CKeyString::FinishHash(hash);
    }
    std::memcpy(bytes.data() + 4, &hash, 2);
    return bytes;
}

// Overwrites bytes from offset on. The vector must already be long enough, because nothing here
// grows it or checks the range.
void Put(std::vector<unsigned char>& bytes, size_t offset, const std::vector<unsigned char>& what)
{
    std::memcpy(bytes.data() + offset, what.data(), what.size());
}

// T decides how many bytes are written, so callers name it: PutValue<int16_t> with 255 writes two
// bytes, while a plain literal would be taken as an int and spill into the neighbouring field.
template <class T>
void PutValue(std::vector<unsigned char>& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

TEST(ClipXmlReader, AMinimalClipIsTheHeaderAndTheTerminator)
{
    const ClipBlock block = ParseClip(ClipDocument("", " id=\"ignored\" x=\"1.5\" y=\"-2\" w=\"640\" h=\"480\""));
    ASSERT_TRUE(block);
    // The smallest data is 28 bytes: 24 of header and the 4-byte zero that stands where the next
    // record's size would be. That leaves no room for the root's id, which is dropped.
    EXPECT_EQ(ReadAt<uint32_t>(block.get(), 0), 28u);
    // Offset 4 holds the absolute_transform flag, 0 when the root lacks the attribute.
    EXPECT_EQ(ReadAt<uint32_t>(block.get(), 4), 0u);
    EXPECT_EQ(ReadAt<float>(block.get(), 8), 1.5f);
    EXPECT_EQ(ReadAt<float>(block.get(), 12), -2.0f);
    EXPECT_EQ(ReadAt<float>(block.get(), 16), 640.0f);
    EXPECT_EQ(ReadAt<float>(block.get(), 20), 480.0f);
    EXPECT_EQ(ReadAt<uint32_t>(block.get(), 24), 0u);
}

// Every byte of an image record with an id and one keypoint, against a record built by
// hand from the layout: defaults, key strings and zeros.
TEST(ClipXmlReader, AnImageRecordIsByteExact)
{
    const ClipBlock block = ParseClip(ClipDocument("<image id=\"hero\" i_id=\"hero_png\"><kp t=\"40\" p=\"1 2\"/></image>"));
    ASSERT_TRUE(block);
    // 372 bytes of image record and one 72-byte keypoint. Starting from zeros means that each
    // field not written below is checked to be zero too, among them the position at 104, the
    // corners at 112 and the keypoint's colour at 424.
    std::vector<unsigned char> expected(372 + 72, 0);
    PutValue<uint32_t>(expected, 0, 372 + 72);
    PutValue<uint32_t>(expected, 4, 2);
    Put(expected, 8, KeyBytes("hero"));
    for (size_t i = 0; i < 4; ++i)
        PutValue<int16_t>(expected, 148 + 2 * i, 255);
    // Even an absent string is a full record with its capacity of 88 stored, so these 96 bytes are
    // not all zero.
    Put(expected, 172, KeyBytes(""));
    // The one-byte count of keypoints. The two bytes after it count sounds and markers and stay 0
    // here.
    expected[271] = 1;
    Put(expected, 276, KeyBytes("hero_png"));
    PutValue<int32_t>(expected, 372, 40);
    PutValue<float>(expected, 376, 1.0f);
    PutValue<float>(expected, 380, 2.0f);
    EXPECT_EQ(ReadAt<uint32_t>(block.get(), 0), 24u + 444 + 4);
    EXPECT_EQ(std::memcmp(block.get() + 24, expected.data(), expected.size()), 0);
    EXPECT_EQ(ReadAt<uint32_t>(block.get(), 24 + 444), 0u);
}

TEST(ClipXmlReader, AnImageWithKeypointsSoundAndMarkerHasItsEntriesInOrder)
{
    const ClipBlock block = ParseClip(ClipDocument("<image id=\"a\">"
                                                   "<kp t=\"0\" c=\"-1\" itpl=\"true\"/><kp t=\"500\" k=\"0.25\" cf=\"7\" fl=\"3\"/>"
                                                   "<sd k=\"500\" id=\"moo\"/><kpid k=\"-1\" id=\"mark\"/></image>"));
    ASSERT_TRUE(block);
    const unsigned char* record = block.get() + 24;
    // 372 for the image, 2 * 72 for the keypoints, 100 for the sound and 100 for the marker make
    // 716; header and terminator add 28 for 744. A sound or marker is a 4-byte time and a 96-byte
    // key string.
    EXPECT_EQ(ReadAt<uint32_t>(record, 0), 716u);
    EXPECT_EQ(ReadAt<uint32_t>(block.get(), 0), 744u);
    EXPECT_EQ(record[271], 2);
    EXPECT_EQ(record[272], 1);
    EXPECT_EQ(record[273], 1);
    // Keypoints at 372 and 444.
    EXPECT_EQ(ReadAt<int16_t>(record, 372 + 52), 255);
    EXPECT_EQ(record[372 + 68], 1);
    EXPECT_EQ(ReadAt<int32_t>(record, 444), 500);
    EXPECT_EQ(ReadAt<float>(record, 444 + 12), 0.25f);
    EXPECT_EQ(ReadAt<int32_t>(record, 444 + 60), 3);
    EXPECT_EQ(ReadAt<int32_t>(record, 444 + 64), 7);
    // A keypoint without "c" is transparent black.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ReadAt<int16_t>(record, 444 + 52 + 2 * i), 0);
    // The sound point at 516, the marker at 616.
    EXPECT_EQ(ReadAt<int32_t>(record, 516), 500);
    EXPECT_EQ(std::memcmp(record + 520, KeyBytes("moo").data(), 96), 0);
    EXPECT_EQ(ReadAt<int32_t>(record, 616), -1);
    EXPECT_EQ(std::memcmp(record + 620, KeyBytes("mark").data(), 96), 0);

    // The accessors must arrive at the same places as the literal offsets: 372, then 372 + 2 * 72
    // = 516, then 516 + 100 = 616.
    const auto* view = FirstRecord(block);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(GetClipRecordKeypoints(view)), record + 372);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(GetClipRecordSoundPoints(view)), record + 516);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(GetClipRecordMarkers(view)), record + 616);
}

TEST(ClipXmlReader, TextTailHasItsCapacitiesAndWhiteBackground)
{
    // bk, bk_c and tx are missing, so their defaults show: empty strings at 392 and 512 and a
    // white background colour at 488.
    const ClipBlock block = ParseClip(ClipDocument("<text ft=\"big\" tx_fl=\"5\" bnd=\"1 2 3 4\" ins=\"5 6 7 8\"><kp/></text>"));
    ASSERT_TRUE(block);
    const unsigned char* record = block.get() + 24;
    EXPECT_EQ(ReadAt<uint32_t>(record, 0), 576u + 72);
    EXPECT_EQ(ReadAt<uint32_t>(record, 4), 5u);
    EXPECT_EQ(std::memcmp(record + 276, KeyBytes("big").data(), 96), 0);
    EXPECT_EQ(ReadAt<int32_t>(record, 372), 5);
    EXPECT_EQ(ReadAt<float>(record, 376), 1.0f);
    EXPECT_EQ(ReadAt<float>(record, 388), 4.0f);
    EXPECT_EQ(std::memcmp(record + 392, KeyBytes("").data(), 96), 0);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ReadAt<int16_t>(record, 488 + 2 * i), 255);
    EXPECT_EQ(ReadAt<float>(record, 496), 5.0f);
    EXPECT_EQ(ReadAt<float>(record, 508), 8.0f);
    // The text itself has a capacity of 56, not 88, so it fills 64 bytes and the tail ends at 512
    // + 64 = 576, where the keypoints begin.
    EXPECT_EQ(std::memcmp(record + 512, KeyBytes("", 56).data(), 64), 0);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(GetClipRecordKeypoints(FirstRecord(block))), record + 576);
}

TEST(ClipXmlReader, CyrillicTextIsStoredAsUtf8)
{
    // Six characters of two bytes each. The stored length counts bytes, so it is 12, well below
    // the 55 that a capacity of 56 can hold beside the terminator.
    const std::string text = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"; // a greeting in Cyrillic
    const ClipBlock block = ParseClip(ClipDocument("<text tx=\"" + text + "\"/>"));
    ASSERT_TRUE(block);
    EXPECT_EQ(std::memcmp(block.get() + 24 + 512, KeyBytes(text, 56).data(), 64), 0);
}

TEST(ClipXmlReader, PathCountsAndParticleTail)
{
    const ClipBlock block = ParseClip(ClipDocument(
        "<path closed=\"3\"><p p1=\"0.1 0.2\" p2=\"0.3 0.4\" a=\"0.5 0.6\"/><p a=\"1 1\"/><kp t=\"9\"/></path>"
        "<particle p_id=\"smoke\" adv_time=\"250\" fix_emit=\"true\" scale=\"true\"/>"));
    ASSERT_TRUE(block);
    const unsigned char* path = block.get() + 24;
    // A path point takes 24 bytes (p1, p2 and a, two floats each), stored between the path's fixed
    // 280 bytes and its keypoints. 280 + 2 * 24 + 72 = 400 is also where the particle record
    // begins.
    EXPECT_EQ(ReadAt<uint32_t>(path, 0), 280u + 48 + 72);
    // The attribute's 3 is stored as 1; the byte after it counts the path points.
    EXPECT_EQ(path[276], 1);
    EXPECT_EQ(path[277], 2);
    EXPECT_EQ(ReadAt<float>(path, 280), 0.1f);
    EXPECT_EQ(ReadAt<float>(path, 280 + 12), 0.4f);
    EXPECT_EQ(ReadAt<float>(path, 280 + 20), 0.6f);
    // The second point begins at 280 + 24 = 304, and its a lies 16 bytes in, behind p1 and p2.
    EXPECT_EQ(ReadAt<float>(path, 304 + 16), 1.0f);
    EXPECT_EQ(ReadAt<int32_t>(path, 328), 9);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(GetClipRecordKeypoints(FirstRecord(block))), path + 328);
    const unsigned char* particle = path + 400;
    EXPECT_EQ(ReadAt<uint32_t>(particle, 0), 380u);
    EXPECT_EQ(std::memcmp(particle + 276, KeyBytes("smoke").data(), 96), 0);
    EXPECT_EQ(ReadAt<int32_t>(particle, 372), 250);
    EXPECT_EQ(particle[376], 1);
    EXPECT_EQ(particle[377], 1);
    EXPECT_EQ(ReadAt<uint32_t>(block.get(), 0), 24u + 400 + 380 + 4);
}

// A "path" inside an object is no object, and unknown elements are skipped.
TEST(ClipXmlReader, UnknownElementsAndDeepPathsAreIgnored)
{
    const ClipBlock block = ParseClip(ClipDocument("<group><path/></group><image><path/><foo a=\"2\"/></image><bar/>"));
    ASSERT_TRUE(block);
    // One bare image remains of the whole body: neither the group's path nor the bar left a
    // record. The image's own a at 144 is still 0, so the a of foo did not reach it.
    EXPECT_EQ(ReadAt<uint32_t>(block.get(), 0), 24u + 372 + 4);
    EXPECT_EQ(ReadAt<uint32_t>(block.get() + 24, 4), 2u);
    EXPECT_EQ(ReadAt<float>(block.get() + 24, 144), 0.0f);
}

// One document and the bytes expected at one place of its data. The name becomes part of the
// test's name, which gtest requires to be unique in the suite and made of letters, digits and
// underscores.
struct AttributeCase {
    const char* name;
    const char* body;      // inside the Clip
    const char* clipAttrs; // on the Clip element
    size_t offset;         // from the start of the data
    // Its length is also the number of bytes compared, so a case may cover one field or several
    // neighbouring ones.
    std::vector<unsigned char> bytes;
};

std::vector<unsigned char> U8(uint8_t v) { return {v}; }
// Copies the floats' form in memory, so the comparison is bit for bit, with no tolerance.
std::vector<unsigned char> F32s(std::vector<float> values)
{
    std::vector<unsigned char> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}
// Channels in stored order, red first, 16 bits each.
std::vector<unsigned char> Colour(int16_t r, int16_t g, int16_t b, int16_t a)
{
    const int16_t values[4] = {r, g, b, a};
    std::vector<unsigned char> bytes(8);
    std::memcpy(bytes.data(), values, 8);
    return bytes;
}
std::vector<unsigned char> I32(int32_t v)
{
    std::vector<unsigned char> bytes(4);
    std::memcpy(bytes.data(), &v, 4);
    return bytes;
}

constexpr size_t kRec = 24;      // the first record
// Holds for an image alone: a text's keypoints begin at 576, and a path's at 280 plus 24 for each
// point. In an image without keypoints the first sound sits here, which the SoundTime case uses.
constexpr size_t kKp = 24 + 372; // its first keypoint, for an image

class ClipAttributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(ClipAttributes, StoreTheirValue)
{
    const AttributeCase& c = GetParam();
    const ClipBlock block = ParseClip(ClipDocument(c.body, c.clipAttrs));
    ASSERT_TRUE(block);
    // Asserted before the bytes are taken, so that a block shorter than expected ends the test
    // instead of being read past its end.
    ASSERT_GE(ReadAt<uint32_t>(block.get(), 0), c.offset + c.bytes.size());
    EXPECT_EQ(std::vector<unsigned char>(block.get() + c.offset, block.get() + c.offset + c.bytes.size()), c.bytes);
}

// Flags such as snap or itpl are set by the exact word true; True and 1 leave them 0. closed is an
// integer instead: 2 and -1 both give 1, and the word true gives 0. Colours are packed alpha, red,
// green, blue from the highest byte: 16711680 is 0xFF0000, red with alpha 0, and -2147483393 is
// 0x800000FF, blue 255 with alpha 128. Lists shorter than their field are filled up with zeros.
INSTANTIATE_TEST_SUITE_P(Table, ClipAttributes,
    ::testing::Values(AttributeCase{"SnapTrue", "<image snap=\"true\"/>", "", kRec + 268, U8(1)},
        AttributeCase{"SnapCapital", "<image snap=\"True\"/>", "", kRec + 268, U8(0)},
        AttributeCase{"SnapOne", "<image snap=\"1\"/>", "", kRec + 268, U8(0)},
        AttributeCase{"AddB", "<image add_b=\"true\"/>", "", kRec + 269, U8(1)},
        AttributeCase{"AddBOne", "<image add_b=\"1\"/>", "", kRec + 269, U8(0)},
        AttributeCase{"Vis", "<image vis=\"true\"/>", "", kRec + 270, U8(1)},
        AttributeCase{"VisCapital", "<image vis=\"True\"/>", "", kRec + 270, U8(0)},
        AttributeCase{"Itpl", "<image><kp itpl=\"true\"/></image>", "", kKp + 68, U8(1)},
        AttributeCase{"ItplOne", "<image><kp itpl=\"1\"/></image>", "", kKp + 68, U8(0)},
        AttributeCase{"FixEmit", "<particle fix_emit=\"true\"/>", "", kRec + 376, U8(1)},
        AttributeCase{"FixEmitCapital", "<particle fix_emit=\"True\"/>", "", kRec + 376, U8(0)},
        AttributeCase{"Scale", "<particle scale=\"true\"/>", "", kRec + 377, U8(1)},
        AttributeCase{"ScaleOne", "<particle scale=\"1\"/>", "", kRec + 377, U8(0)},
        AttributeCase{"AbsoluteTransform", "", " absolute_transform=\"true\"", 4, I32(1)},
        AttributeCase{"AbsoluteTransformOne", "", " absolute_transform=\"1\"", 4, I32(0)},
        AttributeCase{"ClosedTwo", "<path closed=\"2\"/>", "", kRec + 276, U8(1)},
        AttributeCase{"ClosedMinusOne", "<path closed=\"-1\"/>", "", kRec + 276, U8(1)},
        AttributeCase{"ClosedZero", "<path closed=\"0\"/>", "", kRec + 276, U8(0)},
        AttributeCase{"ClosedTrueIsNoInteger", "<path closed=\"true\"/>", "", kRec + 276, U8(0)},
        AttributeCase{"ColourMinusOne", "<image c=\"-1\"/>", "", kRec + 148, Colour(255, 255, 255, 255)},
        AttributeCase{"ColourUnsignedWhite", "<image c=\"4294967295\"/>", "", kRec + 148, Colour(255, 255, 255, 255)},
        AttributeCase{"ColourRed", "<image c=\"16711680\"/>", "", kRec + 148, Colour(255, 0, 0, 0)},
        AttributeCase{"ColourKeypoint", "<image><kp c=\"-2147483393\"/></image>", "", kKp + 52, Colour(0, 0, 255, 128)},
        AttributeCase{"ColourBackground", "<text bk_c=\"65280\"/>", "", kRec + 488, Colour(0, 255, 0, 0)},
        AttributeCase{"TwoFloats", "<image p=\"1.5 -2.25\"/>", "", kRec + 104, F32s({1.5f, -2.25f})},
        AttributeCase{"ShortList", "<image p=\"3\"/>", "", kRec + 104, F32s({3.0f, 0.0f})},
        AttributeCase{"EightFloats", "<image py=\"1 2 3 4 5 6 7 8\"/>", "", kRec + 112,
            F32s({1, 2, 3, 4, 5, 6, 7, 8})},
        AttributeCase{"ShortCorners", "<image><kp py=\"1 2 3\"/></image>", "", kKp + 16, F32s({1, 2, 3, 0, 0, 0, 0, 0})},
        AttributeCase{"FourFloats", "<text bnd=\"0.5 1 2 3\"/>", "", kRec + 376, F32s({0.5f, 1, 2, 3})},
        AttributeCase{"ModesAndFlags", "<image flip=\"3\" uflags=\"-7\" at=\"2\" ad=\"1\"/>", "", kRec + 156,
            [] {
                // Four neighbouring 32-bit fields, bytes 156 to 171 of the record, checked in one
                // go: flip, uflags, at and ad.
                std::vector<unsigned char> b;
                for (int32_t v : {3, -7, 2, 1}) {
                    auto i = I32(v);
                    b.insert(b.end(), i.begin(), i.end());
                }
                return b;
            }()},
        // An object's attributes do not come from its children nor from unknown children.
        AttributeCase{"ChildAttributeStaysWithTheChild", "<image a=\"1\"><kp a=\"2\"/><foo a=\"3\"/></image>", "",
            kRec + 144, F32s({1.0f})},
        AttributeCase{"KeypointTakesItsOwn", "<image a=\"1\"><kp a=\"2\"/></image>", "", kKp + 48, F32s({2.0f})},
        // Attributes of another element, or of another kind, are ignored.
        AttributeCase{"KindAttributeOnAnotherKind", "<image closed=\"1\" adv_time=\"5\"/>", "", kRec + 276,
            KeyBytes("")},
        AttributeCase{"ObjectAttributeOnAKeypoint", "<image><kp vis=\"true\" flip=\"4\"/></image>", "", kRec + 268,
            std::vector<unsigned char>(3, 0)},
        AttributeCase{"RootAttributeOnAnObject", "<image absolute_transform=\"true\" x=\"4\"/>", "", 4,
            std::vector<unsigned char>(8, 0)},
        AttributeCase{"SoundTime", "<image><sd k=\"300\"/></image>", "", kKp, I32(300)}),
    [](const ::testing::TestParamInfo<AttributeCase>& info) { return std::string(info.param.name); });

// Over-long values are cut on a character boundary and the data stays valid.
TEST(ClipXmlReader, OverLongValuesAreCutOnACharacterBoundary)
{
    std::string cyrillic;
    // Two-byte characters make an odd limit fall inside a character. A capacity of 88 leaves 87
    // bytes, so 43 characters or 86 bytes are kept; a capacity of 56 leaves 55, so 27 characters
    // or 54 bytes.
    for (int i = 0; i < 45; ++i)
        cyrillic += "\xD0\xB6"; // 90 bytes
    // Long enough to be cut twice: first to 1023 bytes as an attribute value, then to 87 for the
    // key string, with a warning for each.
    const std::string huge(3000, 'x');
    // Counts the matching warnings in the log of the whole process. The log is flushed first, as a
    // line still waiting to be written would be missed.
    auto warnings = [](const char* attribute, size_t kept) {
        zj::core::GetLog().Flush();
        return zj::test::CProcessLog::Get().Count(std::string("[xml][2]: ClipsXmlParser - value of attribute \"")
            + attribute + "\" cut to " + std::to_string(kept) + " bytes");
    };
    // Counts are taken before the parse and compared as differences, since the shared log may
    // already hold the same lines from an earlier test.
    const size_t idBefore = warnings("id", 86);
    const size_t valueBefore = warnings("ft", 1023);
    const size_t ftBefore = warnings("ft", 87);
    const size_t txBefore = warnings("tx", 54);
    // A value of 87 bytes just fits. A needless cut would be reported with this length, so the
    // count must not move.
    const size_t bkBefore = warnings("bk", 87);
    const ClipBlock block = ParseClip(
        ClipDocument("<text id=\"" + cyrillic + "\" ft=\"" + huge + "\" tx=\"" + cyrillic + "\" bk=\"" + std::string(87, 'b') + "\"/>"));
    ASSERT_TRUE(block);
    const unsigned char* record = block.get() + 24;
    EXPECT_EQ(std::memcmp(record + 8, KeyBytes(cyrillic.substr(0, 86)).data(), 96), 0);
    EXPECT_EQ(std::memcmp(record + 276, KeyBytes(std::string(87, 'x')).data(), 96), 0);
    EXPECT_EQ(std::memcmp(record + 392, KeyBytes(std::string(87, 'b')).data(), 96), 0);
    EXPECT_EQ(std::memcmp(record + 512, KeyBytes(cyrillic.substr(0, 54), 56).data(), 64), 0);
    // Each cut is reported once, naming its attribute; a value that fits is not.
    EXPECT_EQ(warnings("id", 86), idBefore + 1);
    EXPECT_EQ(warnings("ft", 1023), valueBefore + 1);
    EXPECT_EQ(warnings("ft", 87), ftBefore + 1);
    EXPECT_EQ(warnings("tx", 54), txBefore + 1);
    EXPECT_EQ(warnings("bk", 87), bkBefore);
}

// One kind of entry that the record counts in a single byte. The document is open, then entry
// repeated, then close; message is the exact text of the box.
struct LimitCase {
    const char* name;
    const char* open;
    const char* entry;
    const char* close;
    const char* message;
};

class ClipLimits : public ::testing::TestWithParam<LimitCase> {};

// 255 entries are taken; the 256th shows the message and refuses the clip.
TEST_P(ClipLimits, The256thEntryRefusesTheClip)
{
    const LimitCase& c = GetParam();
    std::string entries;
    // 255 is the largest value a one-byte count can hold, so this is the fullest document that may
    // pass.
    for (int i = 0; i < 255; ++i)
        entries += c.entry;
    CRecordingMessageBoxes boxes;
    const ClipBlock block = ParseClip(ClipDocument(std::string(c.open) + entries + c.close));
    EXPECT_TRUE(block);
    EXPECT_TRUE(boxes.shown.empty());

    const std::string xml = ClipDocument(std::string(c.open) + entries + c.entry + c.close);
    // An arbitrary address that is compared and not dereferenced. A refused parse has to leave the
    // out pointer at it, so the caller is handed nothing to free.
    unsigned char* const untouched = reinterpret_cast<unsigned char*>(&boxes);
    unsigned char* out = untouched;
    ::testing::internal::CaptureStderr(); // error lines are echoed there
    EXPECT_FALSE(ParseClipXml(&out, xml.data(), xml.size()));
    // Ends the capture before the checks; gtest allows one capture of stderr at a time.
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, untouched);
    EXPECT_NE(error.find(std::string("[message][3]: caption: Error\nmessage: ") + c.message), std::string::npos) << error;
    // Asserted, because the lines after it index the first box.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, c.message);
    EXPECT_EQ(boxes.shown[0].caption, "Error");
}

INSTANTIATE_TEST_SUITE_P(Table, ClipLimits,
    ::testing::Values(LimitCase{"Keypoints", "<image>", "<kp/>", "</image>",
                          "ClipsXmlParser - clip can't have more than 255 keypoints, aborting"},
        LimitCase{"SoundPoints", "<clip>", "<sd k=\"1\"/>", "</clip>",
            "ClipsXmlParser - clip can't have more than 255 soundpoints, aborting"},
        LimitCase{"Markers", "<particle>", "<kpid k=\"1\"/>", "</particle>",
            "ClipsXmlParser - clip can't have more than 255 soundpoints, aborting"},
        LimitCase{"PathPoints", "<path>", "<p a=\"0.5 0.5\"/>", "</path>",
            "ClipsXmlParser - path can't have more than 255 points, aborting"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    // An owning string, because ClipDocument and ManyImages return temporaries; a plain pointer
    // into one would dangle once the table is built.
    std::string xml;
    const char* logged; // part of the error line on stderr; empty: not checked
};

class ClipRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ClipRefusals, GiveFalseAndLeaveTheOutPointer)
{
    const RefusalCase& c = GetParam();
    CRecordingMessageBoxes boxes;
    unsigned char marker = 0;
    unsigned char* out = &marker;
    ::testing::internal::CaptureStderr();
    // The result is kept and checked once stderr is restored, so nothing but the parse runs inside
    // the capture.
    const bool read = ParseClipXml(&out, c.xml.data(), c.xml.size());
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(read);
    EXPECT_EQ(out, &marker);
    if (*c.logged != 0) {
        EXPECT_NE(error.find(c.logged), std::string::npos) << error;
        // Refusals are logged at level 3, while the cuts of over-long values are logged at 2.
        EXPECT_NE(error.find("[xml][3]"), std::string::npos) << error;
    }
}

// Each empty image costs 372 bytes of data, so count sets the size of the result exactly: 28 + 372
// * count.
std::string ManyImages(int count)
{
    std::string body;
    for (int i = 0; i < count; ++i)
        body += "<image/>";
    return ClipDocument(body);
}

// The order rules follow the stored order of a record: path points, keypoints, sounds, markers. An
// entry that comes after one of a later kind is refused, not sorted in. 2819 images would need 28
// + 2819 * 372 = 1,048,696 bytes, 120 above the limit.
INSTANTIATE_TEST_SUITE_P(Table, ClipRefusals,
    ::testing::Values(RefusalCase{"NotXml", "this is no XML at all", ""},
        RefusalCase{"NoDeclaration", "<Clip></Clip>", ""},
        RefusalCase{"NoClip", "<?xml version=\"1.0\"?><Movie><image/></Movie>", "outside the Clip"},
        RefusalCase{"EmptyDocumentElement", "<?xml version=\"1.0\"?><Movie/>", "no complete Clip"},
        RefusalCase{"KeypointOfTheRoot", ClipDocument("<kp t=\"1\"/>"), "outside an object"},
        RefusalCase{"KeypointAfterItsObject", ClipDocument("<image/><kp/>"), "outside an object"},
        RefusalCase{"SoundOfTheRoot", ClipDocument("<sd/>"), "outside an object"},
        RefusalCase{"MarkerOfTheRoot", ClipDocument("<kpid/>"), "outside an object"},
        RefusalCase{"PathPointOfTheRoot", ClipDocument("<p/>"), "outside an object"},
        RefusalCase{"ClipInsideAnObject", ClipDocument("<image><Clip/></image>"), "second Clip"},
        RefusalCase{"SecondClip", ClipDocument("<Clip/>"), "second Clip"},
        RefusalCase{"ObjectInAnObject", ClipDocument("<image><text/></image>"), "inside another object"},
        RefusalCase{"KeypointAfterSound", ClipDocument("<image><sd/><kp/></image>"), "kp after sd or kpid"},
        RefusalCase{"KeypointAfterMarker", ClipDocument("<image><kpid/><kp/></image>"), "kp after sd or kpid"},
        RefusalCase{"SoundAfterMarker", ClipDocument("<image><kpid/><sd/></image>"), "sd after kpid"},
        RefusalCase{"PathPointAfterKeypoint", ClipDocument("<path><kp/><p/></path>"), "p after kp"},
        RefusalCase{"PathPointInAnImage", ClipDocument("<image><p/></image>"), "not a path"},
        RefusalCase{"ChildInAChild", ClipDocument("<image><kp><sd/></kp></image>"), "inside another one"},
        RefusalCase{"UnclosedClip", "<?xml version=\"1.0\"?><Clip><image/>", ""},
        RefusalCase{"LargerThanTheBuffer", ManyImages(2819),
            "ClipsXmlParser - clip data larger than 1048576 bytes, aborting"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The largest clip that fits: 2818 images, header and terminator make 1,048,324 bytes.
TEST(ClipXmlReader, DataUpToTheBufferSizeIsRead)
{
    // 252 bytes of the 1,048,576 stay unused, less than one more image needs, so this count and
    // the 2819 of the refusal table lie on either side of the limit.
    const ClipBlock block = ParseClip(ManyImages(2818));
    ASSERT_TRUE(block);
    EXPECT_EQ(ReadAt<uint32_t>(block.get(), 0), 24u + 2818u * 372u + 4u);
}

} // namespace
