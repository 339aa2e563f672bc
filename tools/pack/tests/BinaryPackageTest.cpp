/*
 * Tests how a binary package is parsed, loaded, updated and released. CPackageWriter makes the
 * packages, which are then parsed from memory or mapped from a file in the test's folder. A fake
 * host supplies the load callback and records every factory call, so the tests can compare states,
 * load counts and calls after each operation. The blobs of the three-image package read as asset
 * id, "@" and profile, such as "a@xj", so a loaded blob shows which profile it came from.
 */
#include "engine/res/Package.h"

#include "engine/fs/FileManager.h"
#include "engine/fs/tests/FsTestSupport.h"
#include "engine/res/PackageFormat.h"
#include "tools/pack/tests/PackTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zj::res;
using namespace zj::res::test;
using namespace zj::tools;
using namespace zj::tools::test;
using zj::core::Result;
using zj::fs::test::CLogWatch;
using zj::fs::test::LogLine;
using Trace = std::vector<std::string>;
namespace pf = zj::res::package_format;

// The blob each asset got, after a non-incremental load of the package.
Trace LoadedBlobs(MemoryPackage& memory)
{
    // An ASSERT cannot be used here because the function returns a value, so a failed load is
    // reported and the loop still runs.
    EXPECT_EQ(memory.package->Load(memory.host.Callback(), false), zj::core::kResultOk);
    Trace blobs;
    // The ids are fixed, so this suits only packages made from the three images. A "-" stands for
    // an asset without blocks, and blocks after the first are not looked at.
    for (const char* id : {"a", "b", "c"}) {
        const CCreated& created = memory.host.Created(id);
        blobs.push_back(created.blocks.empty() ? "-" : created.blocks[0]);
    }
    return blobs;
}

// Parsing alone gives the package its id, its profile and the right number of entries, but the
// entries have no ids before a load.
TEST(BinaryPackage, ParsedPackageIsRegisteredWithItsEntries)
{
    MemoryPackage memory(Written(ThreeImages()));
    ASSERT_EQ(memory.parsed, zj::core::kResultOk);
    EXPECT_EQ(memory.package->GetState(), CPackage::kStateRegistered);
    EXPECT_EQ(Text(memory.package->GetId()), "pack");
    EXPECT_EQ(Text(memory.package->GetSelectedProfile()), "xj");
    ASSERT_EQ(memory.package->GetEntries()->GetEntries().size(), 3u);
    EXPECT_EQ(Text(memory.package->GetEntries()->GetEntries()[0]->GetId()), ""); // until loaded
}

// Asks for the second profile, so that reading the first one by mistake would show in the blob
// texts.
TEST(BinaryPackage, LoadedAssetsGetDecodedDescriptionsAndViewsOfTheirBlobs)
{
    MemoryPackage memory(Written(ThreeImages()), "xj_ru");
    EXPECT_EQ(LoadedBlobs(memory), (Trace{"a@xj_ru", "b@xj_ru", "c@xj_ru"}));
    const CCreated& a = memory.host.Created("a");
    // The blocks are views of the package's bytes, not copies that the asset would own.
    EXPECT_FALSE(a.owned);
    EXPECT_EQ(a.kinds, std::vector<uint32_t>{zj::fs::kBlockMappingView});
    EXPECT_EQ(Text(a.desc->GetFile(0)), "a.png");
    EXPECT_EQ(Text(a.desc->GetCollection()), "pack"); // the package that stores it
    EXPECT_EQ(a.desc->GetWantedProfile(), nullptr);
    const auto& entry = *memory.package->GetEntries()->GetEntries()[2];
    EXPECT_EQ(Text(entry.GetId()), "c");
    EXPECT_EQ(Text(entry.GetType()), "Image");
}

// One request for a profile and the name that should be selected for it; the case name becomes
// part of the test's name.
struct ProfileCase {
    const char* name;
    const char* requested;
    std::vector<std::pair<std::string, std::string>> aliases;
    int flags; // -1: as the aliases decide
    const char* selected;
};

class ProfileSelection : public ::testing::TestWithParam<ProfileCase> {};

// Checks the selected name and also the first blob, since the right name alone would not prove
// that the matching table is read.
TEST_P(ProfileSelection, PicksByNameThenAliasThenTheFirst)
{
    CPackageWriter writer = ThreeImages();
    for (const auto& [alias, target] : GetParam().aliases)
        writer.AddAlias(alias, target);
    // A negative value leaves the flags unset, so the writer derives them from the aliases.
    if (GetParam().flags >= 0)
        writer.SetFlagsByte(static_cast<uint8_t>(GetParam().flags));
    MemoryPackage memory(Written(writer), GetParam().requested);
    ASSERT_EQ(memory.parsed, zj::core::kResultOk);
    EXPECT_EQ(Text(memory.package->GetSelectedProfile()), GetParam().selected);
    EXPECT_EQ(LoadedBlobs(memory)[0], std::string("a@") + GetParam().selected);
}

// The cases follow the order of the lookup. In ByName an alias points elsewhere, but the direct
// match wins. In ByAlias the wanted alias comes second, so the search must go past the first. An
// alias to "gone" is found but its profile is not, which falls back to "xj".
// FlagsThreeIgnoreTheAliases has a fitting alias in the file, yet the flags byte keeps it from
// being used, so "ru" also ends at "xj".
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileSelection,
    ::testing::Values(ProfileCase{"ByName", "xj_ru", {{"ru", "xj"}}, -1, "xj_ru"},
                      ProfileCase{"ByAlias", "ru", {{"de", "xj"}, {"ru", "xj_ru"}}, -1, "xj_ru"},
                      ProfileCase{"NeitherGivesTheFirst", "fr", {{"ru", "xj_ru"}}, -1, "xj"},
                      ProfileCase{"AliasToAMissingProfileGivesTheFirst", "ru", {{"ru", "gone"}}, -1, "xj"},
                      ProfileCase{"FlagsThreeIgnoreTheAliases", "ru", {{"ru", "xj_ru"}}, 3, "xj"},
                      ProfileCase{"DefaultProfileGivesTheFirst", "__default_profile", {}, -1, "xj"}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

TEST(BinaryPackage, NoFirstBlobMeansNoBlocksEvenWithASecond)
{
    Bytes bytes = Written(ThreeImages());
    // The slot of asset 1, "b", in profile 0 of a package with three assets per profile.
    const size_t slot = static_cast<size_t>(pf::AssetSlotAt(3, 0, 1));
    // Offset 4 of the slot holds the first blob and offset 8 the second. The first must be copied
    // before the next line overwrites it.
    PutU32(bytes, slot + 8, GetU32(bytes, slot + 4)); // a second blob ...
    PutU32(bytes, slot + 4, pf::kNoBlob);             // ... behind no first one
    MemoryPackage memory(bytes);
    EXPECT_EQ(LoadedBlobs(memory), (Trace{"a@xj", "-", "c@xj"}));
    // The asset is still created, only without data.
    EXPECT_EQ(memory.host.Creates("b"), 1);
}

// One damaged header: patch changes the bytes of a good package before they are parsed, and result
// and line are what parsing should then give.
struct HeaderCase {
    const char* name;
    void (*patch)(Bytes& bytes);
    Result result;
    const char* line;
};

class HeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderCheck, RefusesThePackage)
{
    Bytes bytes = Written(ThreeImages());
    GetParam().patch(bytes);
    // The watch has to exist before the package, because parsing happens while the package object
    // is set up.
    CLogWatch log;
    MemoryPackage memory(bytes);
    EXPECT_EQ(memory.parsed, GetParam().result);
    EXPECT_EQ(memory.package->GetState(), CPackage::kStateNoData);
    // The line must appear exactly once; the whole log is printed if it does not.
    EXPECT_EQ(log.Count(GetParam().line), 1) << log.Text();
}

// Each patch breaks a single header value. Bytes 108 and 109 are the two halves of the asset
// count, so both must be cleared, and byte 110 is the profile count. A package without assets
// gives a notice and not an error, but it ends without data like the others.
INSTANTIATE_TEST_SUITE_P(
    Table, HeaderCheck,
    ::testing::Values(HeaderCase{"VersionTwo", [](Bytes& b) { b[3] = 2; }, zj::core::kErrorInvalidData,
                                 "[res][3]: Package has wrong magic"},
                      HeaderCase{"NoAsset", [](Bytes& b) { b[108] = b[109] = 0; }, zj::core::kNoticeEmpty,
                                 "[res][2]: Package 'pack' is empty"},
                      HeaderCase{"NoProfile", [](Bytes& b) { b[110] = 0; }, zj::core::kErrorOwnerNotFound,
                                 "[res][2]: Package 'pack' does not contains requested profile"}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(BinaryPackage, ParseOfNoDataIsNull)
{
    auto package = CreatePackage(Key("xj"), zj::fs::CPath());
    EXPECT_EQ(package->Parse(zj::fs::CDataBlock()), zj::core::kErrorNull);
    // Releasing a package that never got data gives a notice, not the error that releasing an
    // unloaded package gives.
    EXPECT_EQ(package->Release(false, false), zj::core::kNoticeEmpty);
}

// One asset that cannot be described does not stop the load: Load still returns OK and the asset
// after it is created.
TEST(BinaryPackage, AnUnknownTypeFailsOnlyItsAsset)
{
    CPackageWriter writer("pack");
    writer.AddProfile("xj");
    writer.AddAsset(ImageDesc("a", "a.png"), {BytesOf("A")});
    // An image description under another type name, so the record is well formed and only its type
    // is unknown.
    CImageAssetDesc odd(Key("Mystery"), Key("m"), nullptr);
    writer.AddAsset(odd);
    writer.AddAsset(ImageDesc("c", "c.png"));
    MemoryPackage memory(Written(writer));
    CLogWatch log;
    ASSERT_EQ(memory.package->Load(memory.host.Callback(), false), zj::core::kResultOk);
    EXPECT_EQ(memory.host.trace, (Trace{"create a", "create c"}));
    EXPECT_EQ(log.Count("no description for type 'Mystery' of asset 1"), 1);
    // Load does not pass the failure on, but asking for that asset alone returns it.
    EXPECT_EQ(memory.package->LoadAssetAt(memory.host.Callback(), 1, 1), zj::core::kErrorAssetNotFound);
}

// Separates two failures: before the load no data is available for a known id, and after it an
// unknown id is not found.
TEST(BinaryPackage, AssetDataOfLoadedAssets)
{
    MemoryPackage memory(Written(ThreeImages()));
    std::unique_ptr<CAssetData> data;
    EXPECT_EQ(memory.package->GetAssetData(Key("b"), &data, nullptr), zj::core::kErrorNotAvailable);
    ASSERT_EQ(memory.package->Load(memory.host.Callback(), false), zj::core::kResultOk);
    EXPECT_EQ(memory.package->GetAssetData(Key("zz"), &data, nullptr), zj::core::kErrorAssetNotFound);
    ASSERT_EQ(memory.package->GetAssetData(Key("b"), &data, nullptr), zj::core::kResultOk);
    ASSERT_EQ(data->blockCount, 1u);
    // The text is built from pointer and size because the blob has no closing zero. The size
    // excludes the 4-byte prefix, so "b@xj" gives 4.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->blocks[0].data), data->blocks[0].size), "b@xj");
    EXPECT_EQ(data->blocks[0].kind, zj::fs::kBlockMappingView);
}

// The load is refused before any state changes, so the package stays registered.
TEST(BinaryPackage, NullCallbackIsRefused)
{
    MemoryPackage memory(Written(ThreeImages()));
    EXPECT_EQ(memory.package->Load(CreateCallback(), true), zj::core::kErrorNotAvailable);
    EXPECT_EQ(memory.package->GetState(), CPackage::kStateRegistered);
}

// The calls a step can make. Update does one step of pending work and Complete does all that is
// left.
enum class Op { LoadIncremental, Load, ReleaseIncremental, Release, ForceRelease, Update, Complete };

// One call and what must hold right after it. In the tables state 0 is unloaded, 1 loaded, 2
// loading and 3 unloading.
struct Step {
    Op op;
    Result result;
    int32_t state;
    uint32_t loads;
    Trace calls; // factory calls made by this step
};

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
};

class LoadSequence : public ::testing::TestWithParam<SequenceCase> {};

// Runs all steps on one package, so each step starts from the state the previous one left.
TEST_P(LoadSequence, StatesCountsAndFactoryCallsFollowEachStep)
{
    MemoryPackage memory(Written(ThreeImages()));
    ASSERT_EQ(memory.parsed, zj::core::kResultOk);
    CPackage& package = *memory.package;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        // Puts the step's number, counted from 0, into any failure message below.
        SCOPED_TRACE("step " + std::to_string(index++));
        // Cleared before every step, so calls lists only what this step caused.
        memory.host.ClearTrace();
        // Update and Complete return nothing, so their steps expect this OK.
        Result result = zj::core::kResultOk;
        switch (step.op) {
        case Op::LoadIncremental:
            result = package.Load(memory.host.Callback(), true);
            break;
        case Op::Load:
            result = package.Load(memory.host.Callback(), false);
            break;
        case Op::ReleaseIncremental:
            result = package.Release(false, true);
            break;
        case Op::Release:
            result = package.Release(false, false);
            break;
        case Op::ForceRelease:
            result = package.Release(true, false);
            break;
        case Op::Update:
            package.UpdateStep();
            break;
        case Op::Complete:
            package.CompletePendingOperation();
            break;
        }
        EXPECT_EQ(result, step.result);
        EXPECT_EQ(package.GetState(), step.state);
        EXPECT_EQ(package.GetLoadCount(), step.loads);
        EXPECT_EQ(memory.host.trace, step.calls);
    }
}

constexpr Result kOk = zj::core::kResultOk;
// For steps and tests that expect no factory call.
const Trace kNone;

// The load count changes when the call is made, while the state follows the work: an incremental
// load gives count 1 and state 2, each Update creates one asset, and the one creating "c" also
// sets state 1. Incremental unloading runs from the last asset to the first, a direct release from
// first to last. A change of direction keeps what is done: once "c" and "b" are released, a new
// load creates only those two, and a release after "a" and "b" were created never touches "c".
INSTANTIATE_TEST_SUITE_P(
    Table, LoadSequence,
    ::testing::Values(
        SequenceCase{"IncrementalLoadThenIncrementalUnload",
                     {{Op::LoadIncremental, kOk, 2, 1, kNone},
                      {Op::Update, kOk, 2, 1, {"create a"}},
                      {Op::Update, kOk, 2, 1, {"create b"}},
                      {Op::Update, kOk, 1, 1, {"create c"}},
                      {Op::Update, kOk, 1, 1, kNone},
                      {Op::ReleaseIncremental, kOk, 3, 0, kNone},
                      {Op::Update, kOk, 3, 0, {"release c Image"}},
                      {Op::Update, kOk, 3, 0, {"release b Image"}},
                      {Op::Update, kOk, 0, 0, {"release a Image"}},
                      {Op::Update, kOk, 0, 0, kNone}}},
        SequenceCase{"DirectLoadAndReleaseWithTwoOwners",
                     {{Op::Load, kOk, 1, 1, {"create a", "create b", "create c"}},
                      {Op::LoadIncremental, kOk, 1, 2, kNone},
                      {Op::Release, zj::core::kNoticeStillInUse, 1, 1, kNone},
                      {Op::Release, kOk, 0, 0, {"release a Image", "release b Image", "release c Image"}},
                      {Op::Release, zj::core::kErrorNotAvailable, 0, 0, kNone},
                      {Op::ReleaseIncremental, zj::core::kErrorNotAvailable, 0, 0, kNone}}},
        SequenceCase{"LoadBeforeTheFirstUnloadCancelsIt",
                     {{Op::Load, kOk, 1, 1, {"create a", "create b", "create c"}},
                      {Op::ReleaseIncremental, kOk, 3, 0, kNone},
                      {Op::LoadIncremental, kOk, 1, 1, kNone},
                      {Op::Update, kOk, 1, 1, kNone}}},
        SequenceCase{"LoadDuringUnloadingResumesForward",
                     {{Op::Load, kOk, 1, 1, {"create a", "create b", "create c"}},
                      {Op::ReleaseIncremental, kOk, 3, 0, kNone},
                      {Op::Update, kOk, 3, 0, {"release c Image"}},
                      {Op::Update, kOk, 3, 0, {"release b Image"}},
                      {Op::LoadIncremental, kOk, 2, 1, kNone},
                      {Op::Update, kOk, 2, 1, {"create b"}},
                      {Op::Complete, kOk, 1, 1, {"create c"}}}},
        SequenceCase{"ReleaseDuringLoadingUnloadsBackwards",
                     {{Op::LoadIncremental, kOk, 2, 1, kNone},
                      {Op::Update, kOk, 2, 1, {"create a"}},
                      {Op::Update, kOk, 2, 1, {"create b"}},
                      {Op::ReleaseIncremental, kOk, 3, 0, kNone},
                      {Op::Complete, kOk, 0, 0, {"release b Image", "release a Image"}}}},
        SequenceCase{"ReleaseBeforeAnyAssetLoadedEndsAtOnce",
                     {{Op::LoadIncremental, kOk, 2, 1, kNone},
                      {Op::ReleaseIncremental, kOk, 3, 0, kNone},
                      {Op::Update, kOk, 0, 0, kNone}}},
        SequenceCase{"DirectLoadDuringLoadingFinishesIt",
                     {{Op::LoadIncremental, kOk, 2, 1, kNone},
                      {Op::Update, kOk, 2, 1, {"create a"}},
                      {Op::Load, kOk, 1, 2, {"create b", "create c"}}}},
        SequenceCase{"ForcedReleaseOfAPartlyUnloadedPackage",
                     {{Op::Load, kOk, 1, 1, {"create a", "create b", "create c"}},
                      {Op::Load, kOk, 1, 2, kNone},
                      {Op::ForceRelease, kOk, 0, 0, {"release a Image", "release b Image", "release c Image"}},
                      {Op::Load, kOk, 1, 1, {"create a", "create b", "create c"}},
                      {Op::ReleaseIncremental, kOk, 3, 0, kNone},
                      {Op::Update, kOk, 3, 0, {"release c Image"}},
                      {Op::ForceRelease, kOk, 0, 0, {"release a Image", "release b Image"}}}}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

// The entry keeps its id after the release because the package's bytes stay in memory; a package
// from a file loses its ids with the mapping.
TEST(BinaryPackage, MemoryPackageKeepsIdsAfterUnloadButDropsDescriptions)
{
    MemoryPackage memory(Written(ThreeImages()));
    ASSERT_EQ(memory.package->Load(memory.host.Callback(), false), kOk);
    ASSERT_EQ(memory.package->Release(false, false), kOk);
    // The description is reached through the binary entry type. The cast is unchecked and fits
    // only because this is a binary package.
    const auto& entry = static_cast<const CBinAssetPackageEntry&>(*memory.package->GetEntries()->GetEntries()[0]);
    EXPECT_EQ(Text(entry.GetId()), "a");
    EXPECT_EQ(entry.GetDescription(), nullptr);
}

// On a loaded memory package SetProfile returns OK but changes nothing, and the request is not
// remembered either. It has to be made again after the release, unlike with a package from a file.
TEST(BinaryPackage, MemoryPackageSwitchesProfileOnlyWhileNotLoaded)
{
    MemoryPackage memory(Written(ThreeImages()));
    ASSERT_EQ(memory.package->Load(memory.host.Callback(), false), kOk);
    EXPECT_EQ(memory.package->SetProfile(Key("xj_ru")), kOk);
    EXPECT_EQ(Text(memory.package->GetSelectedProfile()), "xj");
    ASSERT_EQ(memory.package->Release(false, false), kOk);
    EXPECT_EQ(Text(memory.package->GetSelectedProfile()), "xj"); // kept until set again
    EXPECT_EQ(memory.package->SetProfile(Key("xj_ru")), kOk);
    EXPECT_EQ(Text(memory.package->GetSelectedProfile()), "xj_ru");
    EXPECT_EQ(LoadedBlobs(memory)[1], "b@xj_ru");
    ASSERT_EQ(memory.package->Release(false, false), kOk);
    // An empty key turns into the default profile's name. No profile in the package has that name,
    // so the first one is selected.
    EXPECT_EQ(memory.package->SetProfile(EmptyKey()), kOk);
    EXPECT_EQ(Text(memory.package->GetRequestedProfile()), "__default_profile");
    EXPECT_EQ(Text(memory.package->GetSelectedProfile()), "xj");
}

// A count kept in one byte would be 1 after 257 loads, and the first release would then unload the
// assets. Here 256 releases still leave one owner, so the package stays loaded and "a" is not
// released.
TEST(BinaryPackage, LoadCountDoesNotWrapAtTwoHundredFiftySixOwners)
{
    MemoryPackage memory(Written(ThreeImages()));
    for (int i = 0; i < 257; ++i)
        ASSERT_EQ(memory.package->Load(memory.host.Callback(), false), kOk);
    EXPECT_EQ(memory.package->GetLoadCount(), 257u);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(memory.package->Release(false, false), zj::core::kNoticeStillInUse);
    EXPECT_EQ(memory.package->GetState(), CPackage::kStateLoaded);
    EXPECT_EQ(memory.host.Releases("a"), 0);
}

// A package file in the test's own folder.
class FilePackageTest : public zj::fs::test::CFolderTest {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(ThreeImages().WriteFile(WidePath("pack.pkg"), &error)) << error;
        // The path given here differs from the file loaded on the next line, which is the one the
        // package maps.
        m_package = CreatePackage(Key("xj"), WidePath("source"));
        // This only registers the package; each test does its own load.
        ASSERT_EQ(m_package->LoadFromFile(WidePath("pack.pkg")), kOk);
    }
    void TearDown() override
    {
        // The package goes before the base class cleans up, so that it no longer holds a mapping
        // of the file.
        m_package.reset();
        CFolderTest::TearDown();
    }

    // Counts the mappings of the whole file manager, so tests compare it with a value taken
    // beforehand and not with zero.
    static size_t Mappings() { return zj::fs::GetFileManager().GetMappingPool().GetUsedCount(); }

    CFakePackageHost m_host;
    std::unique_ptr<CPackage> m_package;
};

// Follows the mapping through a whole cycle: absent after registration, made by the load call
// itself before any asset is created, and dropped when the last asset is unloaded.
TEST_F(FilePackageTest, IsMappedOnlyWhileLoaded)
{
    const size_t idle = Mappings();
    EXPECT_FALSE(m_package->IsMapped());
    EXPECT_TRUE(m_package->IsFromFile());
    EXPECT_EQ(Text(m_package->GetId()), "pack");
    EXPECT_EQ(m_package->GetState(), CPackage::kStateRegistered);

    ASSERT_EQ(m_package->Load(m_host.Callback(), true), kOk);
    EXPECT_TRUE(m_package->IsMapped());
    EXPECT_EQ(Mappings(), idle + 1);
    m_package->CompletePendingOperation();
    EXPECT_EQ(m_host.Created("c").blocks, Trace{"c@xj"});
    ASSERT_EQ(m_package->Release(false, true), kOk);
    // Releases only "c". The other two assets still have views into the file, so the mapping has
    // to stay.
    m_package->UpdateStep();
    EXPECT_TRUE(m_package->IsMapped()); // state 3
    EXPECT_EQ(Text(m_package->GetEntries()->GetEntries()[2]->GetId()), ""); // pointed into the mapping
    m_package->CompletePendingOperation();
    EXPECT_FALSE(m_package->IsMapped());
    EXPECT_EQ(Mappings(), idle);
    // The package's own id can still be read without the mapping, while the ids of its entries
    // cannot.
    EXPECT_EQ(Text(m_package->GetId()), "pack");
    EXPECT_EQ(Text(m_package->GetEntries()->GetEntries()[0]->GetId()), "");
}

// While the package is loaded the new profile is only noted and the old one is still reported. The
// release puts it in force, and the next load reads the blobs of "xj_ru".
TEST_F(FilePackageTest, SetProfileOfALoadedPackageSwitchesAfterTheNextUnload)
{
    ASSERT_EQ(m_package->Load(m_host.Callback(), false), kOk);
    EXPECT_EQ(m_package->SetProfile(Key("xj_ru")), kOk);
    EXPECT_EQ(Text(m_package->GetRequestedProfile()), "xj");
    ASSERT_EQ(m_package->Release(false, false), kOk);
    EXPECT_EQ(Text(m_package->GetRequestedProfile()), "xj_ru");
    ASSERT_EQ(m_package->Load(m_host.Callback(), false), kOk);
    EXPECT_EQ(m_host.Created("a").blocks, Trace{"a@xj_ru"});
}

TEST_F(FilePackageTest, AFileThatCannotBeMappedAgainLeavesThePackageAsItWas)
{
    // Registration worked with the file present; removing it now makes the mapping at load time
    // fail.
    ASSERT_EQ(std::remove(PathOf("pack.pkg").c_str()), 0);
    CLogWatch log;
    // The failure comes before any state, load count or factory call, so the package can still be
    // used as a registered one.
    EXPECT_EQ(m_package->Load(m_host.Callback(), false), zj::core::kErrorNotMapped);
    EXPECT_EQ(m_package->GetState(), CPackage::kStateRegistered);
    EXPECT_EQ(m_package->GetLoadCount(), 0u);
    EXPECT_EQ(m_host.trace, kNone);
    EXPECT_EQ(log.Count("[res][3]: CPackage: can not map package: " + PathOf("pack.pkg")), 1);
}

// The new file is a valid package with the same id and a profile "xj", but it has one asset where
// the registered one had three. The load notices the difference, refuses the file and drops the
// new mapping again.
TEST_F(FilePackageTest, AFileReplacedByAnotherPackageIsRefusedAtLoad)
{
    CPackageWriter smaller("pack");
    smaller.AddProfile("xj");
    smaller.AddAsset(ImageDesc("a", "a.png"));
    std::string error;
    ASSERT_TRUE(smaller.WriteFile(WidePath("pack.pkg"), &error)) << error;
    EXPECT_EQ(m_package->Load(m_host.Callback(), false), zj::core::kErrorInvalidData);
    EXPECT_EQ(m_package->GetState(), CPackage::kStateRegistered);
    EXPECT_FALSE(m_package->IsMapped());
}

// Here the file is missing from the start, so the package never becomes registered, unlike one
// whose file disappears later.
TEST_F(FilePackageTest, AMissingFileIsNotMapped)
{
    auto package = CreatePackage(Key("xj"), zj::fs::CPath());
    CLogWatch log;
    EXPECT_EQ(package->LoadFromFile(WidePath("none.pkg")), zj::core::kErrorNotMapped);
    EXPECT_EQ(log.Count("CPackage: can not map package: " + PathOf("none.pkg")), 1);
    EXPECT_EQ(package->GetState(), CPackage::kStateNoData);
}

} // namespace
