/*
 * Pins the byte layout of the records that descriptions are encoded into, and checks that decoding
 * gives the same description back. Loaded builds a description from XML, EncodeRecord turns it
 * into bytes, and the Expect helpers compare these at fixed offsets. Decoded then reads the record
 * into a new description, which has to be given up through Dispose. The last tests damage a good
 * record in one place at a time and expect decoding to refuse it with a message.
 */
#include "engine/res/AnimImageAssetDesc.h"
#include "engine/res/GuiAssetDesc.h"
#include "engine/res/SoundAssetDesc.h"
#include "engine/res/XmlAssetLoader.h"

#include "engine/res/tests/ResTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zj::res;
using namespace zj::res::test;

using Bytes = std::vector<uint8_t>;

// Records are little-endian, and putting the bytes together by hand keeps the check independent of
// the host's byte order and alignment. The top byte is cast first, because it would otherwise be
// promoted to int and a value from 0x80 up would shift into the sign bit.
uint32_t U32(const Bytes& bytes, size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

uint16_t U16(const Bytes& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

float F32(const Bytes& bytes, size_t at)
{
    // The bits are copied, not converted: a numeric cast would turn the pattern of 1.0f into a
    // huge number.
    const uint32_t bits = U32(bytes, at);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The key string record at at: length, capacity 88, the text's hash, 0, text, zero padding.
void ExpectKey(const Bytes& bytes, size_t at, const std::string& text)
{
    SCOPED_TRACE("key string at " + std::to_string(at));
    EXPECT_EQ(U16(bytes, at), text.size());
    EXPECT_EQ(U16(bytes, at + 2), 88);
    // The hash is computed anew from the expected text, so a stale one in the record fails here.
    EXPECT_EQ(U16(bytes, at + 4), Key(text).GetHashOrCompute(kNarrow));
    EXPECT_EQ(U16(bytes, at + 6), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + at + 8), text.size()), text);
    // ASSERT leaves the helper at the first bad byte, which avoids up to 88 reports for one fault.
    for (size_t i = text.size(); i < 88; ++i)
        ASSERT_EQ(bytes[at + 8 + i], 0) << "padding byte " << i;
}

void ExpectZero(const Bytes& bytes, size_t at, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(bytes[at + i], 0) << "byte " << at + i;
}

// A description of type read from a profile with body, given distinct base values.
template <typename Desc>
std::unique_ptr<Desc> Loaded(const std::string& type, const std::string& body)
{
    // The root element is the type up to its dot, so AnimatedImage.3 gives AnimatedImage; without
    // a dot the whole type is used. The body has to close the profile itself, either with /> or
    // with > and a closing tag.
    const CAssetKey wanted = Key("xj");
    auto desc = std::make_unique<Desc>(Key(type), EmptyKey(), &wanted);
    const std::string root = type.substr(0, type.find('.'));
    const std::string document = Xml("<" + root + " id='the-id'><profile id='xj' " + body + "</" + root + ">");
    EXPECT_EQ(CXmlAssetLoader::Load(BlockOf(document), desc.get()), zj::core::kResultOk);
    // The document has no collection, so it is set by hand to give that field a value to look for.
    desc->SetCollection(Key("the-collection"));
    return desc;
}

template <typename Desc>
std::unique_ptr<Desc> Decoded(const Desc& source, const Bytes& record)
{
    // Starts with no id and no wanted profile, so what the tests find in it afterwards has to come
    // from the record.
    auto decoded = std::make_unique<Desc>(source.GetType(), EmptyKey(), nullptr);
    std::string fault;
    EXPECT_TRUE(decoded->DecodeRecord(record.data(), record.size(), &fault)) << fault;
    EXPECT_FALSE(decoded->IsOwned());
    EXPECT_EQ(decoded->GetWantedProfile(), nullptr);
    return decoded;
}

// release() takes the pointer out of the unique_ptr first, so that its own delete does not run on
// an object that DisposeDecodedDesc deals with.
template <typename Desc>
void Dispose(std::unique_ptr<Desc>& desc)
{
    DisposeDecodedDesc(desc.release());
}

// A key string takes 8 bytes of header and 88 of text, 96 in all, which gives the steps 8, 104,
// 200, 296 and 392 and ends at 488. The base closes at 504, where the fields of the derived types
// begin.
void ExpectBase(const Bytes& record, const std::string& type, const std::string& file1, const std::string& file2)
{
    ExpectZero(record, 0, 8);
    ExpectKey(record, 8, "the-id");
    ExpectKey(record, 104, type);
    ExpectKey(record, 200, file1);
    ExpectKey(record, 296, file2);
    ExpectKey(record, 392, "the-collection");
    ExpectZero(record, 488, 8);
    EXPECT_EQ(U32(record, 496), CXmlAssetDesc::kFound);
    ExpectZero(record, 500, 4);
}

// Checked apart from IsEqual, which can leave such fields out: sounds with different files compare
// equal, and so do any two GUI descriptions.
void ExpectBaseEqual(const CXmlAssetDesc& a, const CXmlAssetDesc& b)
{
    EXPECT_EQ(Text(a.GetId()), Text(b.GetId()));
    EXPECT_EQ(Text(a.GetType()), Text(b.GetType()));
    EXPECT_EQ(Text(a.GetFile(0)), Text(b.GetFile(0)));
    EXPECT_EQ(Text(a.GetFile(1)), Text(b.GetFile(1)));
    EXPECT_EQ(Text(a.GetCollection()), Text(b.GetCollection()));
    EXPECT_EQ(a.GetFlags(), b.GetFlags());
}

// A key longer than a record holds is cut to 87 characters, and its hash is that of the
// cut text, so that the record reads back as that text.
TEST(RecordCodec, ALongKeyIsStoredCutWithTheHashOfTheCutText)
{
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += static_cast<char>('a' + i % 26);
    // The wider key is needed to bring all 120 characters to the writer; an asset key would have
    // cut them already.
    zj::core::CKeyStringStorage<200> key;
    key.AssignN(kNarrow, text.data(), text.size());
    Bytes record(kKeyRecordSize);
    CRecordWriter(record.data(), record.size()).PutKey(0, key);
    ExpectKey(record, 0, text.substr(0, 87));
    CAssetKey read;
    CRecordReader reader(record.data(), record.size());
    ASSERT_TRUE(reader.Key(0, read)) << reader.GetFault();
    EXPECT_TRUE(read.Equals(kNarrow, Key(text.substr(0, 87))));
}

TEST(RecordCodec, ImageRecordHasEveryFieldAtItsOffset)
{
    auto desc = Loaded<CImageAssetDesc>("Atlas", "file='f1.png' atlas='the-atlas' internal_format='RGB565'>"
                                                 "<image_size width='512' height='256'/>"
                                                 "<logical_size width='64' height='32'/>"
                                                 "<logical_pos x='128' y='-64'/>"
                                                 "<initial_size width='7' height='9'/></profile>");
    desc->SetSurfaceFlags(0x1234);
    desc->Finalize();
    const Bytes record = desc->EncodeRecord();
    ASSERT_EQ(record.size(), 576u);
    ExpectBase(record, "Atlas", "f1.png", "the-atlas");
    ExpectZero(record, 504, 8);
    EXPECT_EQ(U16(record, 512), 512);
    EXPECT_EQ(U16(record, 514), 256);
    EXPECT_EQ(U16(record, 524), 64);
    EXPECT_EQ(U16(record, 526), 32);
    EXPECT_EQ(static_cast<int16_t>(U16(record, 536)), 128);
    EXPECT_EQ(static_cast<int16_t>(U16(record, 538)), -64);
    EXPECT_EQ(U16(record, 548), 7);
    EXPECT_EQ(U16(record, 550), 9);
    // The texture rectangle is the logical one divided by the image size of 512 by 256: left
    // 128/512 = 0.25, top -64/256 = -0.25, right (128 + 64)/512 = 0.375, bottom (-64 + 32)/256 =
    // -0.125.
    EXPECT_FLOAT_EQ(F32(record, 552), 0.25f);
    EXPECT_FLOAT_EQ(F32(record, 556), -0.25f);
    EXPECT_FLOAT_EQ(F32(record, 560), 0.375f);
    EXPECT_FLOAT_EQ(F32(record, 564), -0.125f);
    EXPECT_EQ(U16(record, 568), 5);
    EXPECT_EQ(U16(record, 570), 0x1234);
    EXPECT_EQ(U32(record, 572), 1u);

    auto decoded = Decoded(*desc, record);
    ExpectBaseEqual(*desc, *decoded);
    EXPECT_TRUE(decoded->IsEqual(*desc));
    EXPECT_EQ(decoded->GetTexRect(), desc->GetTexRect());
    // Encoding again and comparing bytes also catches a lost field that IsEqual does not look at.
    EXPECT_EQ(decoded->EncodeRecord(), record);
    Dispose(decoded);
}

TEST(RecordCodec, AnimatedRecordHasEveryFieldAtItsOffset)
{
    auto desc = Loaded<CAnimImageAssetDescV3>(
        "AnimatedImage.3", "file='anim.png' image='base-image'><image_size width='100' height='50'/>"
                           "<frames width='10' height='5'><frame x='1' y='2' width='3' height='4' draw_x='-5' "
                           "draw_y='6'/><frame x='20'/></frames><initial_frame_size width='11' height='12'/>"
                           "<sequence type='backward pingpong'><frame number='1' delay='40'/>"
                           "<frame number='0' delay='60'/></sequence></profile>");
    desc->Finalize();
    const Bytes record = desc->EncodeRecord();
    ASSERT_EQ(record.size(), 6108u);
    ExpectBase(record, "AnimatedImage.3", "anim.png", "");
    EXPECT_EQ(U16(record, 512), 100);
    // The image part ends at 576, the full size of an image record, and the animation's own fields
    // follow.
    ExpectKey(record, 576, "base-image");
    ExpectZero(record, 672, 8);
    ExpectZero(record, 680, 8);
    // A frame part takes 12 bytes, so the second one starts at 700.
    EXPECT_EQ(U16(record, 688), 1);
    EXPECT_EQ(U16(record, 690), 2);
    EXPECT_EQ(U16(record, 692), 3);
    EXPECT_EQ(U16(record, 694), 4);
    EXPECT_EQ(static_cast<int16_t>(U16(record, 696)), -5);
    EXPECT_EQ(U16(record, 698), 6);
    EXPECT_EQ(U16(record, 700 + 8), 20);   // second part's x
    EXPECT_EQ(U16(record, 700 + 12), 10);  // its width became the frame size
    // Four floats per part, as fractions of the 100 by 50 image: 1/100, 2/50, (1 + 3)/100 and (2 +
    // 4)/50. The second part follows 16 bytes later with 20/100 = 0.2.
    EXPECT_FLOAT_EQ(F32(record, 1960), 0.01f);
    EXPECT_FLOAT_EQ(F32(record, 1964), 0.04f);
    EXPECT_FLOAT_EQ(F32(record, 1968), 0.04f);
    EXPECT_FLOAT_EQ(F32(record, 1972), 0.12f);
    EXPECT_FLOAT_EQ(F32(record, 1976), 0.2f);
    EXPECT_EQ(U16(record, 2992), 10);
    EXPECT_EQ(U16(record, 2994), 5);
    EXPECT_EQ(U16(record, 3004), 11);
    EXPECT_EQ(U16(record, 3006), 12);
    EXPECT_EQ(U32(record, 3008), 2u);
    ExpectZero(record, 3012, 16);
    // A sequence item takes 12 bytes as well; the items stay in the order of the document, frame 1
    // before frame 0.
    EXPECT_EQ(U16(record, 3028), 1);
    EXPECT_EQ(U16(record, 3030), 40);
    EXPECT_EQ(U16(record, 3040), 0);
    EXPECT_EQ(U16(record, 3042), 60);
    EXPECT_EQ(U16(record, 6092), 5);
    EXPECT_EQ(U16(record, 6094), 2);
    // The total of the delays, 40 + 60.
    EXPECT_EQ(U32(record, 6096), 100u);
    EXPECT_EQ(U32(record, 6100), 1u);
    EXPECT_EQ(U32(record, 6104), 1u);

    auto decoded = Decoded(*desc, record);
    ExpectBaseEqual(*desc, *decoded);
    EXPECT_FALSE(decoded->IsEqual(*desc)); // animations compare equal only when both are owned
    // The clone can be compared where the decoded description cannot, so this is the check that
    // the contents survived.
    EXPECT_TRUE(CloneDesc(*decoded)->IsEqual(*desc));
    EXPECT_TRUE(decoded->IsComplete());
    EXPECT_TRUE(decoded->HasFrameParts());
    EXPECT_EQ(decoded->EncodeRecord(), record);
    Dispose(decoded);
}

TEST(RecordCodec, GuiRecordIsTheBaseRecord)
{
    // The layout and the templates file use the two file slots of the base, so nothing follows
    // byte 504.
    auto desc = Loaded<CGuiAssetDesc>("Gui", "file='layout.xml' templates_file='templates.xml'/>");
    const Bytes record = desc->EncodeRecord();
    ASSERT_EQ(record.size(), 504u);
    ExpectBase(record, "Gui", "layout.xml", "templates.xml");
    auto decoded = Decoded(*desc, record);
    ExpectBaseEqual(*desc, *decoded);
    EXPECT_EQ(Text(decoded->GetTemplatesFile()), "templates.xml");
    Dispose(decoded);
}

TEST(RecordCodec, SoundRecordFollowsTheBase)
{
    auto desc = Loaded<CSoundAssetDesc>("Sound", "file='s.ogg' type='voice' volume='42.5' repeat_count='-1' "
                                                 "max_concurrent_sound_play='-300' "
                                                 "concurrent_sound_play_delay='250.25'/>");
    const Bytes record = desc->EncodeRecord();
    ASSERT_EQ(record.size(), 520u);
    ExpectBase(record, "Sound", "s.ogg", "");
    EXPECT_FLOAT_EQ(F32(record, 504), 42.5f);
    EXPECT_FLOAT_EQ(F32(record, 508), 250.25f);
    EXPECT_EQ(record[512], 3);
    EXPECT_EQ(record[513], 0);
    EXPECT_EQ(static_cast<int16_t>(U16(record, 514)), -1);
    // The stored 16 bits read as 65236 without a sign; the cast turns them back into -300.
    EXPECT_EQ(static_cast<int16_t>(U16(record, 516)), -300);
    ExpectZero(record, 518, 2);
    auto decoded = Decoded(*desc, record);
    ExpectBaseEqual(*desc, *decoded);
    EXPECT_TRUE(decoded->IsEqual(*desc));
    Dispose(decoded);
}

// The name becomes part of the test's name, so it may hold just letters and digits. The lambdas
// below capture nothing, which is what lets them convert to a plain function pointer.
struct RefusalCase {
    const char* name;
    void (*damage)(Bytes& record);
};

class RecordRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RecordRefusal, DamagedRecordIsRefused)
{
    auto desc = Loaded<CAnimImageAssetDescV3>("AnimatedImage.3", "file='anim.png'/>");
    Bytes record = desc->EncodeRecord();
    GetParam().damage(record);
    // A raw pointer, because the description goes to DisposeDecodedDesc after a refused record
    // too.
    auto* decoded = new CAnimImageAssetDescV3(desc->GetType(), EmptyKey(), nullptr);
    std::string fault;
    EXPECT_FALSE(decoded->DecodeRecord(record.data(), record.size(), &fault));
    EXPECT_FALSE(fault.empty());
    DisposeDecodedDesc(decoded);
}

// The offsets follow the layout checked above. Flipping 0x20 turns the a of anim.png into A, so
// the text no longer fits its hash. A length of 88 leaves no room for the terminator.
// AnimatedImage.3 has 15 characters, so byte 15 of its text is the terminator. The two bytes set
// to 1 at 6094 make a count of 257, and 6107 is one byte short of the full record.
INSTANTIATE_TEST_SUITE_P(
    Faults, RecordRefusal,
    ::testing::Values(RefusalCase{"ZeroHash", [](Bytes& r) { r[8 + 4] = r[8 + 5] = 0; }},
                      RefusalCase{"WrongHash", [](Bytes& r) { r[200 + 8] ^= 0x20; }},
                      RefusalCase{"LengthOf88", [](Bytes& r) { r[392] = 88; }},
                      RefusalCase{"NoTerminator", [](Bytes& r) { r[104 + 8 + 15] = 'x'; }},
                      RefusalCase{"ReferenceDamaged", [](Bytes& r) { r[576] = 200; }},
                      RefusalCase{"TooManyFrameParts", [](Bytes& r) { r[3008] = 65; }},
                      RefusalCase{"TooManySequenceItems", [](Bytes& r) { r[6094] = r[6095] = 1; }},
                      RefusalCase{"RecordTooShort", [](Bytes& r) { r.resize(6107); }}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
