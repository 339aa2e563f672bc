/*
 * Checks which blocks of compiled clip data ValidateClipData accepts and which it must refuse. One
 * clip holding all five record kinds is parsed into a valid block, and the table's cases then
 * damage a fresh copy of it at fixed byte offsets. Those offsets follow from the document in
 * FullClip, so a change to its records or entries has to be carried into them.
 */
#include "engine/misc/anim/ClipData.h"

#include "engine/misc/anim/tests/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zj::misc::anim;
using namespace zj::misc::anim::test;

// A clip with every kind and every entry: a path with two points, an image with keypoints,
// a sound and a marker, and a text.
std::string FullClip()
{
    // The numbers of points, keypoints, sounds and markers here fix the record sizes that the
    // offsets below add up.
    return ClipDocument("<path id=\"route\"><p a=\"0 0\"/><p a=\"1 1\"/><kp t=\"0\"/></path>"
                        "<image id=\"hero\" i_id=\"hero_png\" path=\"route\"><kp t=\"0\"/><kp t=\"100\"/>"
                        "<sd k=\"0\" id=\"moo\"/><kpid k=\"100\" id=\"done\"/></image>"
                        "<text tx=\"hello\" ft=\"font\"/><clip clip_id=\"nested\"/><particle p_id=\"smoke\"/>");
}

// Offsets in the full clip.
constexpr size_t kPath = 24;
// The path record is 280 bytes plus two points of 24 and one keypoint of 72, so the image starts
// at 24 + 400 = 424.
constexpr size_t kImage = kPath + 280 + 48 + 72;
// The image is 372 bytes, two keypoints of 72 and two entries of 100 (the sound, then the marker),
// which puts the text at 424 + 716 = 1140.
constexpr size_t kText = kImage + 372 + 144 + 200;

template <class T>
void Write(std::vector<unsigned char>& data, size_t offset, T value)
{
    // Copying bytes works at offsets not aligned for T. The offset is not checked, so the caller
    // keeps the whole value inside the data.
    std::memcpy(data.data() + offset, &value, sizeof(T));
}
template <class T>
T Read(const std::vector<unsigned char>& data, size_t offset)
{
    T value;
    std::memcpy(&value, data.data() + offset, sizeof(T));
    return value;
}

struct DamageCase {
    // Ends the generated test's name, so googletest needs it unique and made of letters, digits or
    // underscores.
    const char* name;
    // Changes the data; answers the block size to validate (the data's size is the default).
    std::function<size_t(std::vector<unsigned char>&)> damage;
};

class ClipValidator : public ::testing::TestWithParam<DamageCase> {
protected:
    // The block's first word is its total size, which tells how many bytes to copy. Each case gets
    // its own copy to damage.
    static std::vector<unsigned char> Valid()
    {
        const ClipBlock block = ParseClip(FullClip());
        const uint32_t total = ReadAt<uint32_t>(block.get(), 0);
        return std::vector<unsigned char>(block.get(), block.get() + total);
    }
};

TEST(ClipValidatorBase, TheFullClipPasses)
{
    const ClipBlock block = ParseClip(FullClip());
    ASSERT_TRUE(block);
    const uint32_t total = ReadAt<uint32_t>(block.get(), 0);
    EXPECT_TRUE(ValidateClipData(block.get(), total));
    EXPECT_TRUE(ValidateClipData(block.get(), total + 0)); // exactly the block
    // Walking the records visits each kind once, in order.
    std::vector<uint32_t> kinds;
    for (const ClipObjectRecord* r = FirstRecord(block); r != nullptr; r = NextClipRecord(r))
        kinds.push_back(r->kind);
    // The numbers follow the document's order: path 1, image 2, text 5, clip 4, particle 3.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{1, 2, 5, 4, 3}));
}

// Each damaged buffer sits in a heap block of exactly the validated size, so a read past
// it is caught by the address sanitizer.
TEST_P(ClipValidator, RefusesDamagedData)
{
    std::vector<unsigned char> data = Valid();
    // Makes sure the data passes before the damage, so that the refusal below is due to the damage
    // alone.
    ASSERT_TRUE(ValidateClipData(data.data(), data.size()));
    const size_t size = GetParam().damage(data);
    // Array new aligns the bytes for a 4-byte word, so a case is not refused merely for a
    // misaligned start.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[size]);
    std::memcpy(exact.get(), data.data(), std::min(size, data.size()));
    EXPECT_FALSE(ValidateClipData(exact.get(), size));
}

INSTANTIATE_TEST_SUITE_P(Table, ClipValidator,
    ::testing::Values(
        DamageCase{"TotalAboveTheBlock",
            [](std::vector<unsigned char>& d) {
                return d.size() - 4; // the header claims 4 bytes more than there are
            }},
        DamageCase{"TotalBelowTheMinimum",
            [](std::vector<unsigned char>& d) {
                // 24 bytes hold the header but leave no room for the 4-byte terminator; an empty
                // clip takes 28.
                Write<uint32_t>(d, 0, 24);
                return d.size();
            }},
        DamageCase{"BlockBelowTheMinimum",
            [](std::vector<unsigned char>&) { return size_t{20}; }},
        DamageCase{"TotalNotAMultipleOfFour",
            [](std::vector<unsigned char>& d) {
                // Two bytes fewer still lies inside the block, so a check against the block size
                // alone would let this total pass.
                Write<uint32_t>(d, 0, Read<uint32_t>(d, 0) - 2);
                return d.size();
            }},
        DamageCase{"RecordShorterThanItsKind",
            [](std::vector<unsigned char>& d) {
                // 300 bytes would end the text record before its key at offset 512.
                Write<uint32_t>(d, kText, 300);
                return d.size();
            }},
        DamageCase{"RecordSizeNotItsEntries",
            [](std::vector<unsigned char>& d) {
                // Byte 271 is the keypoint count. The record size still covers two keypoints, so
                // the two no longer agree.
                d[kImage + 271] = 1; // one keypoint fewer than the size holds
                return d.size();
            }},
        DamageCase{"PathPointsNotInTheSize",
            [](std::vector<unsigned char>& d) {
                // Byte 277 is the point count: three points need 24 bytes more than the record's
                // size gives.
                d[kPath + 277] = 3;
                return d.size();
            }},
        DamageCase{"RecordRunsPastTheTotal",
            [](std::vector<unsigned char>& d) {
                // The last record (the particle) claims a keypoint beyond the terminator.
                const size_t particle = d.size() - 4 - 380;
                // Size and keypoint count are raised together, so they agree with each other and
                // only the limit of the data is broken.
                Write<uint32_t>(d, particle, 380 + 72);
                d[particle + 271] = 1;
                return d.size();
            }},
        DamageCase{"HugeRecordSize",
            [](std::vector<unsigned char>& d) {
                // A multiple of 4 that would wrap a 32-bit offset: 424 + 0xFFFFFFF0 comes out as
                // 408, before the image itself.
                Write<uint32_t>(d, kImage, 0xFFFFFFF0u);
                return d.size();
            }},
        DamageCase{"UnknownKind",
            [](std::vector<unsigned char>& d) {
                Write<uint32_t>(d, kImage + 4, 9);
                return d.size();
            }},
        DamageCase{"KindZero",
            [](std::vector<unsigned char>& d) {
                Write<uint32_t>(d, kImage + 4, 0);
                return d.size();
            }},
        DamageCase{"MissingTerminator",
            [](std::vector<unsigned char>& d) {
                // The last four bytes were the terminator. Now they read as the size of another
                // record, with no data behind it.
                Write<uint32_t>(d, d.size() - 4, 380);
                return d.size();
            }},
        DamageCase{"TotalCutsTheTerminatorOff",
            [](std::vector<unsigned char>& d) {
                // The total and the block shrink together, so they still match, but the records
                // now run to the very end.
                Write<uint32_t>(d, 0, Read<uint32_t>(d, 0) - 4);
                return d.size() - 4;
            }},
        DamageCase{"TerminatorBeforeTheTotal",
            [](std::vector<unsigned char>& d) {
                // The total matches the longer block, yet the records end four bytes before it.
                Write<uint32_t>(d, 0, Read<uint32_t>(d, 0) + 4);
                d.resize(d.size() + 4, 0);
                return d.size();
            }},
        DamageCase{"KeyLengthReachesCapacity",
            [](std::vector<unsigned char>& d) {
                // A key is a length, a capacity and a hash of two bytes each, with its text from
                // byte 8. The text has 88 bytes, so a length of 88 leaves no room for the closing
                // nul.
                Write<uint16_t>(d, kImage + 8, 88);
                Write<uint16_t>(d, kImage + 12, 0);
                return d.size();
            }},
        DamageCase{"KeyWithoutTerminator",
            [](std::vector<unsigned char>& d) {
                d[kImage + 8 + 8 + 4] = 'x'; // after "hero"
                return d.size();
            }},
        DamageCase{"KeyWithNulInside",
            [](std::vector<unsigned char>& d) {
                // The length still says 4, but the text now ends after the first letter.
                d[kImage + 8 + 8 + 1] = 0;
                return d.size();
            }},
        DamageCase{"KeyWithWrongHash",
            [](std::vector<unsigned char>& d) {
                // Flipping one bit guarantees a different hash while length and text stay right.
                Write<uint16_t>(d, kImage + 8 + 4, static_cast<uint16_t>(Read<uint16_t>(d, kImage + 8 + 4) ^ 0x10));
                return d.size();
            }},
        DamageCase{"KeyWithWrongCapacity",
            [](std::vector<unsigned char>& d) {
                Write<uint16_t>(d, kImage + 172 + 2, 200);
                return d.size();
            }},
        DamageCase{"TextKeyReachesItsCapacity",
            [](std::vector<unsigned char>& d) {
                // The same rule on a smaller key: this one has room for 56 bytes, so the limit
                // depends on the key.
                Write<uint16_t>(d, kText + 512, 56);
                Write<uint16_t>(d, kText + 512 + 4, 0);
                return d.size();
            }},
        DamageCase{"SoundIdWrongHash",
            [](std::vector<unsigned char>& d) {
                // The sound entry follows the image's two keypoints, and its key starts 4 bytes
                // in.
                const size_t sound = kImage + 372 + 144 + 4;
                Write<uint16_t>(d, sound + 4, static_cast<uint16_t>(Read<uint16_t>(d, sound + 4) + 1));
                return d.size();
            }},
        DamageCase{"MarkerIdNoTerminator",
            [](std::vector<unsigned char>& d) {
                const size_t marker = kImage + 372 + 144 + 100 + 4;
                // Byte 87 is the last of the 88 text bytes. The nul right after "done" is still
                // there, and the block must be refused all the same.
                d[marker + 8 + 87] = 'z';
                return d.size();
            }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(ClipValidatorBase, RefusesAMisalignedBlock)
{
    const ClipBlock block = ParseClip(ClipDocument(""));
    ASSERT_TRUE(block);
    // The vector's storage is aligned, so one byte further on is an odd address. The 28 bytes
    // copied there are a whole empty clip, which leaves the address as the only thing wrong.
    std::vector<unsigned char> shifted(29 + 1);
    std::memcpy(shifted.data() + 1, block.get(), 28);
    EXPECT_FALSE(ValidateClipData(shifted.data() + 1, 28));
    EXPECT_FALSE(ValidateClipData(nullptr, 28));
}

} // namespace
