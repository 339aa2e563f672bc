/*
 * Binary packages are registered with the resource manager, from searched folders, single files or
 * memory, then loaded and released while a counting factory records what it is asked to create and
 * release. Most checks compare those counts, the package's state and the lines logged to "res".
 * The packages come from SimplePackage and SoundPackage, whose blobs are readable text such as
 * "a@p", so a blob tells which package it came from. Init comes before any registration, and
 * packages are then loaded through a CPackagesHolder, a list or the load flag of the registering
 * call.
 */
#include "engine/res/ResourceManager.h"
#include "tools/pack/tests/ResourcePackSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/res/Package.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zj::res::test {
namespace {

using zj::core::Result;
using zj::fs::test::CLogWatch;
using zj::fs::test::LogLine;
using Names = std::vector<std::string>;

// Binary mode over the working and shared folders, with one counting factory.
class BinaryModeTest : public CResourceTreeTest {
protected:
    // The base's SetUp does not run by itself once it is overridden. The factory takes the one
    // type that the packages of these tests contain, "TestSound".
    void SetUp() override
    {
        CResourceTreeTest::SetUp();
        m_factory = std::make_unique<CCountingFactory>(std::vector<std::string>{"TestSound"});
    }

    // Can be called again in the same test to change the profile; the packages already registered
    // stay.
    Result Init(const std::string& profile = "xj") { return m_manager->Init(Key(profile), false); }

    // Lives as long as the fixture, so its counts add up over all loads of a test and are not
    // reset by a new Init or a new round.
    std::unique_ptr<CCountingFactory> m_factory;
};

// Two packages share the id "p" but hold different assets, "a" in the shared folder and "b" in the
// working one, so the asset created tells which of them was registered.
TEST_F(BinaryModeTest, TheSharedFolderShadowsAPackageOfTheSameIdAndBrokenOnesAreSkipped)
{
    WriteShared("packages/p.pkg", AsText(SimplePackage("p", {"a"})));
    Write("packages/sub/p.pkg", AsText(SimplePackage("p", {"b"})));
    Write("packages/other.pkg", AsText(SimplePackage("other", {"c"})));
    // Starts like a package but has no usable contents after the first four bytes; it must cost
    // one error line and not fail Init.
    Write("packages/broken.pkg", "ZJG\3 but nothing else");
    Write("packages/ignored.xml", "not searched in binary mode");
    CLogWatch log;

    EXPECT_EQ(Init(), zj::core::kResultOk);

    std::vector<CAssetKey> ids;
    m_manager->GetPackageIds(&ids);
    // Sorted because the order in which packages are found is not part of what is tested.
    Names sorted = Texts(ids);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Names{"other", "p"}));
    EXPECT_EQ(log.Count(LogLine("res", 3, "Package 'p' has non unique id")), 1) << log.Text();
    // The line is matched in two pieces, its start here and the file name next, so the folder part
    // of the path does not matter.
    EXPECT_EQ(log.Count("][res][3]: Can not load package from '"), 1) << log.Text();
    EXPECT_EQ(log.Count("broken.pkg'\n"), 1) << log.Text();
    EXPECT_EQ(log.Count(LogLine("res", 1, "CResourceManager::SearchForBinPackages()")), 1);
    EXPECT_EQ(log.Count(LogLine("res", 1, "SearchForPackages returned: 0x00000000")), 1);

    CPackagesHolder holder;
    holder.SetPackageIds("p");
    holder.LoadPackages(false);
    EXPECT_EQ(m_factory->Creates("a"), 1) << "the shared folder's package";
    EXPECT_EQ(m_factory->Creates("b"), 0);
    ASSERT_NE(m_factory->Received("a"), nullptr);
    EXPECT_FALSE(m_factory->Received("a")->owned) << "a package's description";
    EXPECT_EQ(m_factory->Received("a")->blocks, (Names{"a@p"}));
}

TEST_F(BinaryModeTest, ASecondInitSwitchesTheRegisteredPackagesToTheNewProfile)
{
    // Both profiles have the asset "a", with volume 10 or 11 and its own blob, so description and
    // data can each be seen to switch.
    Write("packages/p.pkg", AsText(SoundPackage("p", {{"xj", {{"a", 10, "xj blob"}}}, {"xj_ru", {{"a", 11, "ru blob"}}}})));
    ASSERT_EQ(Init("xj"), zj::core::kResultOk);
    // Kept so that the package after the second Init can be compared by identity: it must be the
    // same object, not an equal one read again.
    const std::shared_ptr<CPackage> package = Package("p");
    CPackagesHolder holder;
    holder.SetPackageIds("p");
    holder.LoadPackages(false);
    EXPECT_EQ(m_factory->Received("a")->blocks, (Names{"xj blob"}));

    CLogWatch log;
    ASSERT_EQ(Init("xj_ru"), zj::core::kResultOk);
    EXPECT_EQ(Package("p"), package);
    EXPECT_EQ(log.Count("SearchForBinPackages"), 0) << "registered packages are kept, not searched again";
    // The holder still has its ids, so loading again is enough to get the asset from the new
    // profile.
    holder.LoadPackages(false);
    EXPECT_EQ(m_factory->Received("a")->blocks, (Names{"ru blob"}));
    EXPECT_EQ(m_factory->Received("a")->desc->GetVolume(), 11.0f);
}

// One registration or load and what it must leave.
struct RegistrationCase {
    const char* name;
    // Gets the manager, a list that may take the packages and the place for the id; only the
    // result of its last call is returned, so failures of earlier calls show up in the state or
    // the counts.
    std::function<Result(CResourceManager&, CHeldPackages*, CAssetKey*)> act;
    Result result;
    const char* logged; // the one "res" error line expected, or ""
    int32_t state;      // of package "p" afterwards; -2: not registered
    size_t held;        // packages in the list afterwards
    int creates;        // assets created
};

// GoogleTest finds this by the argument's namespace and prints the name of a failing case instead
// of its raw bytes.
void PrintTo(const RegistrationCase& c, std::ostream* out)
{
    *out << c.name;
}

// The bytes behind the memory blocks; they outlive every package.
const Bytes& PackageP()
{
    // Built on first use and kept until the program ends, so every case can register the same
    // memory without a copy.
    static const Bytes bytes = SimplePackage("p", {"a", "b"});
    return bytes;
}

// Makes a block that only points at the bytes, so the vector must neither change nor go away while
// a package uses it.
zj::fs::CDataBlock ViewOf(const Bytes& bytes)
{
    return zj::fs::CDataBlock{bytes.data(), static_cast<uint32_t>(bytes.size()), zj::fs::kBlockMappingView};
}

// Package "q" holds an asset of the same id as package "p"; the factory refuses the
// second one. Unloading "q" must leave "p"'s asset alone, for packages read from a file
// (whose entries forget their ids on unloading) and held in memory (whose entries keep
// them) alike.
class RefusedAssetTest : public BinaryModeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RefusedAssetTest, IsNotReleasedWhenItsPackageUnloads)
{
    // Static because in the in-memory variant the registered packages refer to these bytes and
    // live on in the manager after the test body has returned.
    static const Bytes p = SimplePackage("p", {"a"});
    static const Bytes q = SimplePackage("q", {"a", "b"});
    ASSERT_EQ(Init(), zj::core::kResultOk);
    if (GetParam()) {
        Write("p.pkg", AsText(p));
        Write("q.pkg", AsText(q));
        ASSERT_EQ(m_manager->LoadPackageFromFile(zj::fs::CPath(u"p.pkg"), nullptr, false, nullptr), 0u);
        ASSERT_EQ(m_manager->LoadPackageFromFile(zj::fs::CPath(u"q.pkg"), nullptr, false, nullptr), 0u);
    } else {
        ASSERT_EQ(m_manager->RegisterPackage(ViewOf(p), nullptr, false, nullptr), 0u);
        ASSERT_EQ(m_manager->RegisterPackage(ViewOf(q), nullptr, false, nullptr), 0u);
    }
    // Stays in scope to the end and is not released, so "p" keeps its asset "a" through both
    // rounds.
    CPackagesHolder first;
    first.SetPackageIds("p");
    first.LoadPackages(false);
    // Twice, so that an id kept from an earlier load would be released too.
    for (int round = 0; round < 2; ++round) {
        CPackagesHolder second;
        second.SetPackageIds("q");
        second.LoadPackages(false);
        // The count is still 1 from loading "p": the attempt made for "q" did not create a second
        // asset.
        ASSERT_EQ(m_factory->Creates("a"), 1) << "the duplicate is refused";
        second.ReleasePackages();
        // Releasing may leave the unloading pending; finishing it here makes the release counts
        // final before they are read.
        Package("q")->CompletePendingOperation();
        EXPECT_EQ(m_factory->Releases("a"), 0) << "p's asset stays";
        // "b" belongs to "q" alone, so it is created and released in each round: 1 after the
        // first, 2 after the second.
        EXPECT_EQ(m_factory->Releases("b"), round + 1);
    }
    EXPECT_TRUE(m_factory->IsLoaded(Key("a")));
}

INSTANTIATE_TEST_SUITE_P(Sources, RefusedAssetTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "FromFile" : "InMemory"); });

class RegistrationTest : public BinaryModeTest, public ::testing::WithParamInterface<RegistrationCase> {
protected:
    void SetUp() override
    {
        BinaryModeTest::SetUp();
        // Both files lie outside "packages", so Init does not register them; cases that never
        // register "p" expect state -2 although its file is there.
        Write("p.pkg", AsText(PackageP()));
        Write("q.pkg", AsText(SimplePackage("q", {"c"})));
        ASSERT_EQ(Init(), zj::core::kResultOk);
    }
};

TEST_P(RegistrationTest, RegistersAndLoads)
{
    const RegistrationCase& c = GetParam();
    // Lives until the checks are done, so the state and the count of held packages are read while
    // the list still holds them.
    CHeldPackages list;
    CAssetKey id;
    // Starts after SetUp has finished, so the lines of its Init are not counted.
    CLogWatch log;
    EXPECT_EQ(c.act(*m_manager, &list, &id), c.result);
    if (std::string(c.logged).empty()) {
        EXPECT_EQ(log.Count("][res][3]: "), 0) << log.Text();
    } else {
        EXPECT_EQ(log.Count(LogLine("res", 3, c.logged)), 1) << log.Text();
    }
    EXPECT_EQ(StateOf("p"), c.state);
    EXPECT_EQ(list.GetPackages().size(), c.held);
    // "p" has two assets, so a full load gives 2 and a case that creates nothing gives 0.
    EXPECT_EQ(m_factory->newResourceCalls, c.creates);
    // Refused calls promise nothing about the id, so it is checked after a success only.
    if (c.result == zj::core::kResultOk) {
        EXPECT_EQ(Text(id), "p");
    }
}

// Has static storage, so the table's lambdas can use it without capturing, which their function
// signature would allow but the cases do not need.
const zj::fs::CPath kPathP(u"p.pkg");

// The load cases come in pairs. With a list the package ends in state 2, is held once and has
// created nothing yet; without one it ends in state 1 with both assets created and nothing held.
// State 0 is a package that is registered but not loaded.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistrationTest,
    ::testing::Values(
        RegistrationCase{"RegisterBadData",
                         [](CResourceManager& m, CHeldPackages*, CAssetKey* id) {
                             // Static, so the bytes are still there after the lambda has returned.
                             static const Bytes junk(200, 'x');
                             return m.RegisterPackage(ViewOf(junk), id, false, nullptr);
                         },
                         zj::core::kErrorInvalidData, "Can not register package", -2, 0, 0},
        RegistrationCase{"RegisterDuplicate",
                         [](CResourceManager& m, CHeldPackages*, CAssetKey* id) {
                             // The result of this first call is dropped; that it worked shows in
                             // the expected state 0, which the refused second call must leave
                             // alone.
                             m.RegisterPackage(ViewOf(PackageP()), id, false, nullptr);
                             return m.RegisterPackage(ViewOf(PackageP()), id, false, nullptr);
                         },
                         zj::core::kErrorIdNotUnique, "Package 'p' has non unique id", 0, 0, 0},
        RegistrationCase{"RegisterOnly",
                         [](CResourceManager& m, CHeldPackages*, CAssetKey* id) {
                             return m.RegisterPackage(ViewOf(PackageP()), id, false, nullptr);
                         },
                         zj::core::kResultOk, "", 0, 0, 0},
        RegistrationCase{"RegisterAndLoadIntoAList",
                         [](CResourceManager& m, CHeldPackages* list, CAssetKey* id) {
                             return m.RegisterPackage(ViewOf(PackageP()), id, true, list);
                         },
                         zj::core::kResultOk, "", 2, 1, 0},
        RegistrationCase{"RegisterAndLoadWithoutAList",
                         [](CResourceManager& m, CHeldPackages*, CAssetKey* id) {
                             return m.RegisterPackage(ViewOf(PackageP()), id, true, nullptr);
                         },
                         zj::core::kResultOk, "", 1, 0, 2},
        RegistrationCase{"FileMissing",
                         [](CResourceManager& m, CHeldPackages*, CAssetKey* id) {
                             return m.LoadPackageFromFile(zj::fs::CPath(u"missing.pkg"), id, false, nullptr);
                         },
                         zj::core::kErrorInvalidData, "Can not load package from 'missing.pkg'", -2, 0, 0},
        RegistrationCase{"FileDuplicate",
                         [](CResourceManager& m, CHeldPackages*, CAssetKey* id) {
                             // The same refusal as for memory, but the message names the file
                             // instead of the package id.
                             m.LoadPackageFromFile(kPathP, id, false, nullptr);
                             return m.LoadPackageFromFile(kPathP, id, false, nullptr);
                         },
                         zj::core::kErrorIdNotUnique, "Package from 'p.pkg' has non unique id", 0, 0, 0},
        RegistrationCase{"FileAndLoadIntoAList",
                         [](CResourceManager& m, CHeldPackages* list, CAssetKey* id) {
                             return m.LoadPackageFromFile(kPathP, id, true, list);
                         },
                         zj::core::kResultOk, "", 2, 1, 0},
        RegistrationCase{"FileAndLoadWithoutAList",
                         [](CResourceManager& m, CHeldPackages*, CAssetKey* id) {
                             return m.LoadPackageFromFile(kPathP, id, true, nullptr);
                         },
                         zj::core::kResultOk, "", 1, 0, 2},
        RegistrationCase{"LoadUnknown",
                         [](CResourceManager& m, CHeldPackages* list, CAssetKey*) {
                             // "p.pkg" exists on disk, yet loading by id looks only at registered
                             // packages and must not go searching for it.
                             return m.LoadPackage(Key("p"), list);
                         },
                         zj::core::kErrorPackageNotRegistered, "Package 'p' is not registered", -2, 0, 0},
        RegistrationCase{"LoadRegisteredTwice",
                         [](CResourceManager& m, CHeldPackages* list, CAssetKey* id) {
                             // Loading the same package twice into one list succeeds both times
                             // and adds two entries, hence the expected count of 2 for a single
                             // package.
                             m.LoadPackageFromFile(kPathP, id, false, nullptr);
                             m.LoadPackage(Key("p"), list);
                             return m.LoadPackage(Key("p"), list);
                         },
                         zj::core::kResultOk, "", 2, 2, 0},
        RegistrationCase{"UnregisterLoaded",
                         [](CResourceManager& m, CHeldPackages*, CAssetKey* id) {
                             // Loaded in full first, which accounts for the 2 assets created;
                             // unregistering must then work although the package is loaded.
                             m.LoadPackageFromFile(kPathP, id, true, nullptr);
                             return m.UnregisterPackage(Key("p"), false);
                         },
                         zj::core::kResultOk, "", -2, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BinaryModeTest, ReadAssetDataAsksTheLoadedPackageTheRecordNames)
{
    Write("packages/p.pkg", AsText(SimplePackage("p", {"a"})));
    ASSERT_EQ(Init(), zj::core::kResultOk);
    CPackagesHolder holder;
    holder.SetPackageIds("p");
    holder.LoadPackages(false);
    ASSERT_NE(m_factory->Received("a"), nullptr);
    // A copy, because the original belongs to the package and the description is used again below
    // after the package has been unloaded.
    CSoundAssetDesc desc = *m_factory->Received("a")->desc;
    EXPECT_EQ(Text(desc.GetCollection()), "p") << "the package's id at offset 392";

    std::unique_ptr<CAssetData> data;
    ASSERT_EQ(m_manager->ReadAssetData(&desc, &data), zj::core::kResultOk);
    ASSERT_NE(data, nullptr);
    // Must hold before the first block is read below.
    ASSERT_EQ(data->blockCount, 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->blocks[0].data), data->blocks[0].size), "a@p");
    EXPECT_EQ(data->blocks[0].kind, zj::fs::kBlockMappingView);
    // Given back before the package is released, as the block is a view and not a copy of its own.
    m_manager->FreeAssetData(std::move(data), true);

    // The description still names "p", but a registered package that is not loaded does not
    // answer; the read fails just as it does for the unknown collection further down.
    holder.ReleasePackages();
    Package("p")->CompletePendingOperation();
    EXPECT_EQ(m_manager->ReadAssetData(&desc, &data), zj::core::kErrorOwnerNotFound) << "no longer loaded";
    desc.SetCollection(Key("elsewhere"));
    EXPECT_EQ(m_manager->ReadAssetData(&desc, &data), zj::core::kErrorOwnerNotFound);
}

TEST_F(BinaryModeTest, ReleaseAllLeavesEveryPackageRegisteredAndUnloaded)
{
    Write("packages/p.pkg", AsText(SimplePackage("p", {"a", "b"})));
    Write("packages/q.pkg", AsText(SimplePackage("q", {"c"})));
    ASSERT_EQ(Init(), zj::core::kResultOk);
    Trace trace;
    CRecordingAudioManager audio(&trace);
    CPackagesHolder holder;
    // Several ids go into one string, separated by a space.
    holder.SetPackageIds("p q");
    holder.LoadPackages(false);
    // Two assets from "p" and one from "q".
    EXPECT_EQ(m_factory->LoadedCount(), 3u);
    // The holder has not released anything at this point, so the packages are unloaded although
    // something still asks for them.
    EXPECT_EQ(m_manager->ReleaseAllResources(), zj::core::kResultOk);
    // Exactly one call reaches the audio manager, however many packages are unloaded.
    EXPECT_EQ(trace, (Trace{"audio stop all"}));
    EXPECT_EQ(StateOf("p"), CPackage::kStateRegistered);
    EXPECT_EQ(StateOf("q"), CPackage::kStateRegistered);
    EXPECT_EQ(m_factory->LoadedCount(), 0u);
    EXPECT_FALSE(Package("p")->IsMapped()) << "a package from a file lets its mapping go when unloaded";
}

} // namespace
} // namespace zj::res::test
