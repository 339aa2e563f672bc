/*
 * Damages a small well-formed package one field at a time and checks how CPackage takes it. A
 * fault in the header, the profile table or the alias table must make Parse refuse the whole
 * package, while a fault in one asset's records must cost only that asset. Each DamageCase edits a
 * fresh copy of the bytes, which MemoryPackage parses from a buffer ending at an unreadable page,
 * so a read past the end crashes the test. A last test makes the bytes read-only and runs through
 * parsing, loading and release.
 */
#include "engine/res/Package.h"

#include "engine/fs/tests/FsTestSupport.h"
#include "engine/res/PackageFormat.h"
#include "tools/pack/tests/PackTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace zj::res;
using namespace zj::res::test;
using namespace zj::tools;
using namespace zj::tools::test;
using zj::fs::test::CLogWatch;
namespace pf = zj::res::package_format;

// The package of three images with one alias, as the writer lays it out: header,
// profile table (2 profiles), alias table, info records, blobs.
Bytes Package()
{
    CPackageWriter writer = ThreeImages();
    writer.AddAlias("ru", "xj_ru");
    return Written(writer);
}

// These positions hold only for three assets, two profiles and one alias. A change to ThreeImages
// or to the alias moves them.
constexpr size_t kTableEnd = pf::kHeaderSize + 2 * pf::ProfileSize(3);
constexpr size_t kInfoArea = kTableEnd + pf::kAliasCountSize + pf::kAliasSize;

// The slot belongs to the first profile, xj. As the cases below use it, it starts with the info
// record's offset from the info area, followed at +4 and +8 by two blob offsets from the data
// area.
size_t SlotOf(uint32_t asset)
{
    return static_cast<size_t>(pf::AssetSlotAt(3, 0, asset));
}

// The first data blob's offset of asset b in the first profile, from the file's start.
size_t BlobOfB(const Bytes& bytes)
{
    return GetU32(bytes, pf::kDataAreaAt) + GetU32(bytes, SlotOf(1) + 4);
}

struct DamageCase {
    const char* name;
    void (*damage)(Bytes& bytes);
    const char* fault; // what the log names
};

class RefusedPackage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(RefusedPackage, IsRefusedWithoutReadingOutsideItsData)
{
    Bytes bytes = Package();
    GetParam().damage(bytes);
    CLogWatch log;
    // The alias ru stands for xj_ru, so this profile needs the alias table as well as the second
    // profile.
    MemoryPackage memory(bytes, "ru");
    EXPECT_EQ(memory.parsed, zj::core::kErrorInvalidData);
    EXPECT_EQ(memory.package->GetState(), CPackage::kStateNoData);
    // The first count allows a single package message in all; the second requires that message to
    // name the expected fault.
    EXPECT_EQ(log.Count("[res][3]: Package '"), 1) << log.Text();
    EXPECT_EQ(log.Count(std::string("' is damaged: ") + GetParam().fault), 1) << log.Text();
    EXPECT_EQ(memory.package->Load(memory.host.Callback(), false), zj::core::kNoticeEmpty);
}

// In the key string cases a record has its length at 0, its hash at 4 and 5 and its text at 8. An
// alias name takes 96 bytes, leaving 88 for the text, so a length of 88 has no room for the
// terminator. The target's terminator is at kTableEnd + 4 (count) + 96 (name) + 8 (text start) + 5
// (letters of xj_ru).
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedPackage,
    ::testing::Values(
        DamageCase{"HeaderTruncated", [](Bytes& b) { b.resize(100); }, "header truncated"},
        DamageCase{"InfoAreaPastTheEnd", [](Bytes& b) { PutU32(b, pf::kInfoAreaAt, 0xFFFFFFF0u); },
                   "info or data area past the end"},
        DamageCase{"DataAreaPastTheEnd",
                   [](Bytes& b) { PutU32(b, pf::kDataAreaAt, static_cast<uint32_t>(b.size() + 1)); },
                   "info or data area past the end"},
        DamageCase{"HugeAssetCount", [](Bytes& b) { b[108] = b[109] = 0xFF; }, "profile table past the end"},
        DamageCase{"HugeProfileCount", [](Bytes& b) { b[110] = 0xFF; }, "profile table past the end"},
        DamageCase{"ProfileTableTruncated", [](Bytes& b) { b.resize(kTableEnd - 1); }, "profile table past the end"},
        DamageCase{"HugeAliasCount", [](Bytes& b) { PutU32(b, kTableEnd, 0xFFFFFFFFu); }, "alias table past the end"},
        DamageCase{"AliasTableTruncated",
                   [](Bytes& b) {
                       // Cuts one byte off the alias record. Both area offsets are zeroed because
                       // they would otherwise point past the shortened file and could be reported
                       // in place of the alias table.
                       b.resize(kInfoArea - 1);
                       PutU32(b, pf::kInfoAreaAt, 0);
                       PutU32(b, pf::kDataAreaAt, 0);
                   },
                   "alias table past the end"},
        DamageCase{"AliasCountTruncated",
                   [](Bytes& b) {
                       b.resize(kTableEnd + 2);
                       PutU32(b, pf::kInfoAreaAt, 0);
                       PutU32(b, pf::kDataAreaAt, 0);
                   },
                   "alias count past the end"},
        DamageCase{"PackageIdWithoutHash", [](Bytes& b) { b[pf::kIdAt + 4] = b[pf::kIdAt + 5] = 0; },
                   "package id: key string without hash"},
        DamageCase{"ProfileNameWithWrongHash", [](Bytes& b) { b[pf::kHeaderSize + pf::ProfileSize(3) + 8] = 'X'; },
                   "profile name: key string hash does not match its text"},
        DamageCase{"AliasNameTooLong", [](Bytes& b) { b[kTableEnd + 4] = 88; },
                   "alias name: key string length exceeds its record"},
        DamageCase{"AliasTargetWithoutTerminator",
                   [](Bytes& b) { b[kTableEnd + 4 + 96 + 8 + 5] = 'x'; },
                   "alias target: key string without terminator"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

class DamagedAsset : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedAsset, FailsAloneAndTheOthersLoad)
{
    Bytes bytes = Package();
    GetParam().damage(bytes);
    // The default profile is xj, the one whose slots the cases damage.
    MemoryPackage memory(bytes);
    ASSERT_EQ(memory.parsed, zj::core::kResultOk);
    CPackage* package = memory.package.get();
    CFakePackageHost& host = memory.host;
    CLogWatch log;
    ASSERT_EQ(package->Load(host.Callback(), false), zj::core::kResultOk);
    EXPECT_EQ(host.trace, (std::vector<std::string>{"create a", "create c"}));
    EXPECT_EQ(log.Count("[res][3]: Package 'pack' is damaged: asset 1: " + std::string(GetParam().fault)), 1)
        << log.Text();
    EXPECT_EQ(package->LoadAssetAt(host.Callback(), 1, 1), zj::core::kErrorInvalidData);
    std::unique_ptr<CAssetData> data;
    EXPECT_EQ(package->GetAssetData(Key("c"), &data, nullptr), zj::core::kResultOk);
    EXPECT_EQ(package->Release(false, false), zj::core::kResultOk);
    EXPECT_EQ(host.Releases("a"), 1);
    EXPECT_EQ(host.Releases(""), 0); // the failed asset was never created, so never released
}

// BlobRunsPastTheEnd changes the length at the blob's start, not its offset. SecondBlobPastTheEnd
// fills the slot of a blob that b does not have.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedAsset,
    ::testing::Values(
        DamageCase{"InfoRecordPastTheEnd", [](Bytes& b) { PutU32(b, SlotOf(1), 0xFFFFFF00u); },
                   "info record past the end"},
        DamageCase{"InfoRecordRunsPastTheEnd",
                   [](Bytes& b) {
                       // A record start (id and type) 300 bytes before the end of the file.
                       const size_t info = GetU32(b, pf::kInfoAreaAt);
                       // Id and type are copied whole and still check out; the rest of the record
                       // does not fit in the last 300 bytes. Slots count from the info area, hence
                       // the subtraction below.
                       const size_t moved = b.size() - 300;
                       std::copy_n(b.begin() + info + GetU32(b, SlotOf(1)), pf::kRecordTypeEnd, b.begin() + moved);
                       PutU32(b, SlotOf(1), static_cast<uint32_t>(moved - info));
                   },
                   "info record runs past the end"},
        DamageCase{"TypeNameDamaged",
                   [](Bytes& b) {
                       const size_t record = GetU32(b, pf::kInfoAreaAt) + GetU32(b, SlotOf(1));
                       // Flips a bit of the stored hash, not of the text, so the two no longer
                       // agree.
                       b[record + pf::kTypeAt + 4] ^= 0x40;
                   },
                   "type name: key string hash does not match its text"},
        DamageCase{"IdWithoutHash",
                   [](Bytes& b) {
                       const size_t record = GetU32(b, pf::kInfoAreaAt) + GetU32(b, SlotOf(1));
                       b[record + 8 + 4] = b[record + 8 + 5] = 0;
                   },
                   "key string without hash at offset 8"},
        DamageCase{"BlobPastTheEnd", [](Bytes& b) { PutU32(b, SlotOf(1) + 4, 0xFFFFFFFEu); },
                   "data blob 1 past the end"},
        DamageCase{"BlobRunsPastTheEnd", [](Bytes& b) { PutU32(b, BlobOfB(b), 0x7FFFFFFFu); },
                   "data blob 1 runs past the end"},
        DamageCase{"SecondBlobPastTheEnd",
                   [](Bytes& b) { PutU32(b, SlotOf(1) + 8, static_cast<uint32_t>(b.size())); },
                   "data blob 2 past the end"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(DamagedPackage, NothingIsWrittenIntoThePackageData)
{
    const Bytes bytes = Package();
    CFakePackageHost host;
    // MemoryPackage parses in its constructor, so it cannot be used here: the protection must be
    // in place before Parse. The buffer is declared before the package and so outlives it.
    CGuardedBuffer buffer(bytes);
    // mprotect needs a page-aligned start, but the data ends at a page border and may start inside
    // a page. The start is rounded down and the length grown by the same amount: with data 1000
    // bytes into a page, the call starts 1000 bytes earlier and covers 1000 + size bytes.
    ASSERT_EQ(::mprotect(const_cast<uint8_t*>(buffer.Block().data) -
                             (reinterpret_cast<uintptr_t>(buffer.Block().data) % ::sysconf(_SC_PAGESIZE)),
                         (reinterpret_cast<uintptr_t>(buffer.Block().data) % ::sysconf(_SC_PAGESIZE)) + bytes.size(),
                         PROT_READ),
              0);
    auto package = CreatePackage(Key("ru"), zj::fs::CPath());
    ASSERT_EQ(package->Parse(buffer.Block()), zj::core::kResultOk);
    ASSERT_EQ(package->Load(host.Callback(), false), zj::core::kResultOk);
    EXPECT_EQ(host.Created("b").blocks, std::vector<std::string>{"b@xj_ru"});
    std::unique_ptr<CAssetData> data;
    EXPECT_EQ(package->GetAssetData(Key("b"), &data, nullptr), zj::core::kResultOk);
    EXPECT_EQ(package->Release(false, false), zj::core::kResultOk);
}

} // namespace
