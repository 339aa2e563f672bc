/*
 * Runs the resource manager against small asset trees written to disk: choosing the profile,
 * searching for collections and packages, loading single assets, and loading, updating,
 * unregistering and releasing packages. The tree has to be written before Init, because Init does
 * the searching, and a factory for the type has to be registered before an asset is loaded. Log
 * lines are checked along with results, since several failures share one result code and differ
 * only in what they log. A log watch sees the lines written from its construction on, so where it
 * is created decides which steps it covers.
 */
#include "engine/res/ResourceManager.h"
#include "engine/res/tests/ResourceTestSupport.h"

#include "engine/res/Collection.h"
#include "engine/res/Package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace zj::res::test {
namespace {

using zj::fs::test::CLogWatch;
using zj::fs::test::LogLine;
using Names = std::vector<std::string>;

// Which profile Init takes and the chain it stores.
struct ProfileCase {
    const char* name;
    // The name handed to Init. An empty one and "__default_profile" both leave the choice to Init.
    const char* requested;
    bool profilesFile; // "project/assetprofiles.xml" with current "xj_ru" -> "xj"
    std::string profile;
    // Starts with the profile itself, followed by the one it falls back to; empty in the cases
    // without a profiles file.
    Names chain;
};

void PrintTo(const ProfileCase& c, std::ostream* out)
{
    *out << c.name;
}


// The plain tests on this fixture run without a parameter and must not call GetParam.
class ResourceManagerProfileTest : public CResourceTreeTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ResourceManagerProfileTest, TakesTheProfileAndItsChain)
{
    // The settings file is there in every case, so the cases with a profiles file also show which
    // of the two wins.
    Write("game.xml", SettingsXml("from_settings"));
    if (GetParam().profilesFile)
        Write("project/assetprofiles.xml", ProfilesXml("xj_ru", {{"xj_ru", "xj"}, {"other", "xj"}}));
    CLogWatch log;
    EXPECT_EQ(m_manager->Init(Key(GetParam().requested), true), zj::core::kResultOk);
    EXPECT_EQ(Text(m_manager->GetProfile()), GetParam().profile);
    EXPECT_EQ(Texts(m_manager->GetProfileChain()), GetParam().chain);
    EXPECT_TRUE(m_manager->IsLive());
    EXPECT_EQ(log.Count(LogLine("res", 1, "Init resource system for profile '" + GetParam().profile + "'.")), 1);
}

// In DefaultWithFile the file's current profile "xj_ru" beats "from_settings", and its parent "xj"
// follows it in the chain. "mine" has no entry in the file, so it is accepted with a chain of only
// itself.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ResourceManagerProfileTest,
    ::testing::Values(ProfileCase{"DefaultWithoutFile", "__default_profile", false, "from_settings", {}},
                      ProfileCase{"EmptyWithoutFile", "", false, "from_settings", {}},
                      ProfileCase{"DefaultWithFile", "__default_profile", true, "xj_ru", {"xj_ru", "xj"}},
                      ProfileCase{"NamedWithFile", "other", true, "other", {"other", "xj"}},
                      ProfileCase{"NamedOutsideTheFile", "mine", true, "mine", {"mine"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourceManagerProfileTest, LiveModeFindsNestedCollectionsAndXmlPackages)
{
    WriteCollection("main.col", "main", {"a", "b"});
    WriteCollection("deep/more.col", "more", {"c"});
    // A collection.xml in a folder whose name does not end in .col must not be picked up.
    Write("assets/plain/collection.xml", CollectionXml("not a collection folder", {"x"}));
    WritePackage("first", "main", {"a"});
    Write("packages/sub/second.xml", PackageXml("second", {{"c", "more"}}));
    // An unreadable package is logged and passed over; "first" and "second" are still found and
    // the search still returns success.
    Write("packages/broken.xml", "not xml");
    CLogWatch log;

    EXPECT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);

    Names collections;
    for (const auto& collection : m_manager->GetCollections())
        collections.push_back(Text(collection->GetName()));
    // Sorted because the order does not matter here; EmptyFoldersInTheSearchAreNoErrors checks it.
    std::sort(collections.begin(), collections.end());
    EXPECT_EQ(collections, (Names{"main", "more"}));
    std::vector<CAssetKey> ids;
    m_manager->GetPackageIds(&ids);
    Names packages = Texts(ids);
    std::sort(packages.begin(), packages.end());
    EXPECT_EQ(packages, (Names{"first", "second"}));
    EXPECT_EQ(StateOf("first"), CPackage::kStateRegistered);
    // The file's path stands in the middle of the line, so its start and its end are matched
    // separately.
    EXPECT_EQ(log.Count("][res][3]: Can not load package from '"), 1) << log.Text();
    EXPECT_EQ(log.Count("broken.xml'\n"), 1) << log.Text();
    for (const char* line : {"CResourceManager::SearchForCollections()", "SearchForCollections returned: 0x00000000",
                             "CResourceManager::SearchForPackages()", "CResourceManager::SearchForXmlPackages()",
                             "SearchForPackages returned: 0x00000000"})
        EXPECT_EQ(log.Count(LogLine("res", 1, line)), 1) << line << "\n" << log.Text();
}

// Folders without collections or packages in them are no failure: the search logs no
// error for them, and finds what the recursive listing finds, in its order.
TEST_F(ResourceManagerProfileTest, EmptyFoldersInTheSearchAreNoErrors)
{
    WriteCollection("b.col", "main", {"a"});
    WriteCollection("deep/a.col", "deeper", {"c"});
    std::filesystem::create_directories(m_working + "/assets/empty/emptier");
    std::filesystem::create_directories(m_working + "/packages/nothing");
    WritePackage("first", "main", {"a"});
    Write("packages/sub/second.xml", PackageXml("second", {{"c", "deeper"}}));
    CLogWatch log;
    EXPECT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    EXPECT_EQ(log.Count("FindFirstFileW"), 0) << log.Text();
    Names collections;
    for (const auto& collection : m_manager->GetCollections())
        collections.push_back(Text(collection->GetName()));
    // "b.col" lies directly in the assets folder and "a.col" one folder deeper, so "main" coming
    // first shows that depth counts before the folder's name.
    EXPECT_EQ(collections, (Names{"main", "deeper"})) << "this folder's first, then those below";
    std::vector<CAssetKey> ids;
    m_manager->GetPackageIds(&ids);
    EXPECT_EQ(Texts(ids), (Names{"first", "second"}));
}

TEST_F(ResourceManagerProfileTest, ADuplicateCollectionIdEndsTheSearchButNotInit)
{
    WriteCollection("a.col", "same", {"a"});
    WriteCollection("b.col", "same", {"b"});
    WriteCollection("c.col", "later", {"c"});
    CLogWatch log;
    EXPECT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    // Only "a.col" is kept: "b.col" repeats its id and is refused, and the search stops there. Had
    // it gone on, "later" would make the size 2.
    EXPECT_EQ(m_manager->GetCollections().size(), 1u);
    EXPECT_EQ(log.Count(LogLine("res", 3, "Collection 'same' has non unique id")), 1) << log.Text();
    // The search returns a failure code, yet Init above answered with success.
    EXPECT_EQ(log.Count(LogLine("res", 1, "SearchForCollections returned: 0x80000009")), 1) << log.Text();
}

TEST_F(ResourceManagerProfileTest, ADuplicateXmlPackageIdEndsThePackageSearch)
{
    WriteCollection("a.col", "main", {"a"});
    Write("packages/one.xml", PackageXml("same", {{"a", "main"}}));
    Write("packages/two.xml", PackageXml("same", {{"a", "main"}}));
    CLogWatch log;
    EXPECT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    // One of the two files registers and the other is refused, whichever is read first.
    EXPECT_EQ(m_manager->GetPackages().size(), 1u);
    EXPECT_EQ(log.Count(LogLine("res", 3, "Package 'same' has non unique id")), 1) << log.Text();
    EXPECT_EQ(log.Count(LogLine("res", 1, "SearchForPackages returned: 0x80000009")), 1) << log.Text();
}

TEST_F(ResourceManagerProfileTest, AnIncompleteCollectionKeepsTheAssetsIndexedBeforeTheGap)
{
    // The collection lists "a" and "b", but only "a" has a description file.
    Write("assets/a.col/collection.xml", CollectionXml("main", {"a", "b"}));
    Write("assets/a.col/a.xml", AssetXml("TestSound", "a", {{"xj", "file=\"a.ogg\""}}));
    Write("assets/a.col/a.ogg", "a data");
    CCountingFactory factory({"TestSound"});
    ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    ASSERT_EQ(m_manager->GetCollections().size(), 1u);
    EXPECT_EQ(m_manager->LoadAsset(Key("a")), zj::core::kResultOk);
    CLogWatch log;
    // "b" is known by id, but its type was never read. The load therefore gets as far as looking
    // for a factory and fails on the empty type, with a different log line than for an id that is
    // not listed at all.
    EXPECT_EQ(m_manager->LoadAsset(Key("b")), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(log.Count(LogLine("res", 3, "Error loading asset 'b', unknown type ''")), 1) << log.Text();
}

TEST_F(ResourceManagerProfileTest, ASecondInitKeepsThePackagesAndChangesTheirProfile)
{
    Write("project/assetprofiles.xml", ProfilesXml("xj", {{"xj_ru", "xj"}}));
    // The two profiles carry different volumes, 10 for "xj" and 11 for "xj_ru", so the volume that
    // arrives tells which profile's values were used.
    WriteCollection("a.col", "main", {"a"}, "TestSound", {"xj", "xj_ru"});
    WritePackage("first", "main", {"a"});
    CCountingFactory factory({"TestSound"});
    ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    const std::shared_ptr<CPackage> package = Package("first");
    ASSERT_NE(package, nullptr);
    auto holder = std::make_unique<CPackagesHolder>();
    holder->SetPackageIds("first");
    // With false the packages are loaded to the end within the call; with true the assets are left
    // to later updates.
    holder->LoadPackages(false);
    ASSERT_NE(factory.Received("a"), nullptr);
    EXPECT_EQ(factory.Received("a")->desc->GetVolume(), 10.0f) << "the first profile's values";

    CLogWatch log;
    ASSERT_EQ(m_manager->Init(Key("xj_ru"), true), zj::core::kResultOk);
    // Packages are kept rather than searched for again, so pointers to them taken before the
    // second Init stay good.
    EXPECT_EQ(Package("first"), package) << "the same package object stays registered";
    EXPECT_EQ(package->GetState(), CPackage::kStateRegistered) << "Init released everything first";
    EXPECT_EQ(log.Count("SearchForXmlPackages"), 0);
    EXPECT_EQ(Texts(m_manager->GetProfileChain()), (Names{"xj_ru", "xj"}));
    // The holder keeps its id list across the Init, so it can load again without being given the
    // ids anew.
    holder->LoadPackages(false);
    EXPECT_EQ(factory.Received("a")->desc->GetVolume(), 11.0f) << "the second profile's values";
}

// A holder that was not tracked when Init dropped every load still has its list; giving
// it back must not take the load another holder made after the Init.
TEST_F(ResourceManagerProfileTest, AHolderFromBeforeASecondInitGivesBackNothingOfTheNewLoads)
{
    WriteCollection("a.col", "main", {"a"});
    WritePackage("p", "main", {"a"});
    CCountingFactory factory({"TestSound"});
    ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    auto first = std::make_unique<CPackagesHolder>();
    first->SetPackageIds("p");
    first->LoadPackages(false);
    ASSERT_EQ(StateOf("p"), CPackage::kStateLoaded);

    // This Init drops the load that "first" made, but "first" does not learn of it and still lists
    // "p".
    ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    ASSERT_EQ(StateOf("p"), CPackage::kStateRegistered);
    CPackagesHolder second;
    second.SetPackageIds("p");
    second.LoadPackages(false);
    ASSERT_EQ(Package("p")->GetLoadCount(), 1u);
    // The second Init has already released "a", so the checks below count from this value and not
    // from zero.
    const int releasedByInit = factory.Releases("a");

    CLogWatch log;
    // The destructor gives back what the holder lists. Taken at face value, that would bring the
    // count from 1 to 0 and unload the package under "second".
    first.reset();
    EXPECT_EQ(Package("p")->GetLoadCount(), 1u);
    EXPECT_EQ(StateOf("p"), CPackage::kStateLoaded) << "still loaded for the second holder";
    EXPECT_EQ(log.Count(LogLine("res", 2, "Package 'p' was released by the resource system already")), 1)
        << log.Text();
    EXPECT_EQ(factory.Releases("a"), releasedByInit);

    second.ReleasePackages();
    // Giving up the last load only starts the unloading; the assets are certain to be gone once
    // the pending operation is completed.
    Package("p")->CompletePendingOperation();
    EXPECT_EQ(StateOf("p"), CPackage::kStateRegistered);
    EXPECT_EQ(factory.Releases("a"), releasedByInit + 1);
}

// One LoadAsset call with its expected answer. Whether the factory must be called follows from the
// result and has no field of its own.
struct LoadAssetCase {
    const char* name;
    bool live;
    const char* id;
    zj::core::Result result;
    const char* logged; // "" for no line at all
};

void PrintTo(const LoadAssetCase& c, std::ostream* out)
{
    *out << c.name;
}


class LoadAssetTest : public CResourceTreeTest, public ::testing::WithParamInterface<LoadAssetCase> {};

TEST_P(LoadAssetTest, AnswersAndLogs)
{
    WriteCollection("a.col", "main", {"known"});
    // No factory is registered for this type, which leaves "untyped" indexed but impossible to
    // create.
    WriteCollection("b.col", "other", {"untyped"}, "NoFactory");
    CCountingFactory factory({"TestSound"});
    ASSERT_EQ(m_manager->Init(Key("xj"), GetParam().live), zj::core::kResultOk);
    CLogWatch log;
    EXPECT_EQ(m_manager->LoadAsset(Key(GetParam().id)), GetParam().result);
    // An empty expectation is strict: no line of any level may appear, not just no error.
    if (std::string(GetParam().logged).empty()) {
        EXPECT_EQ(log.Text(), "");
    } else {
        EXPECT_EQ(log.Count(GetParam().logged), 1) << log.Text();
    }
    EXPECT_EQ(factory.newResourceCalls, GetParam().result == zj::core::kResultOk ? 1 : 0);
}

// BinaryMode asks for the id that loads in live mode, so only the mode can cause the refusal.
// Unknown and NoFactory return the same code; the first logs at level 2 that the asset is not
// found, the second at level 3 with the type that has no factory.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadAssetTest,
    ::testing::Values(LoadAssetCase{"BinaryMode", false, "known", zj::core::kErrorNotAvailable, ""},
                      LoadAssetCase{"EmptyId", true, "", zj::core::kErrorEmptyId, ""},
                      LoadAssetCase{"Unknown", true, "nobody", zj::core::kErrorAssetNotFound,
                                    "][res][2]: Can not find asset 'nobody'\n"},
                      LoadAssetCase{"NoFactory", true, "untyped", zj::core::kErrorAssetNotFound,
                                    "][res][3]: Error loading asset 'untyped', unknown type 'NoFactory'\n"},
                      LoadAssetCase{"Known", true, "known", zj::core::kResultOk,
                                    "][res][1]: <res id=\"known\" collection =\"main\" />\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadAssetTest, TheFactoryGetsTheDescriptionAndTheData)
{
    WriteCollection("a.col", "main", {"known"});
    CCountingFactory factory({"TestSound"});
    ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    ASSERT_EQ(m_manager->LoadAsset(Key("known")), zj::core::kResultOk);
    const auto* received = factory.Received("known");
    ASSERT_NE(received, nullptr);
    EXPECT_TRUE(received->owned);
    EXPECT_EQ(Text(received->desc->GetType()), "TestSound");
    EXPECT_EQ(Text(received->desc->GetCollection()), "main");
    EXPECT_EQ(received->desc->GetVolume(), 10.0f);
    EXPECT_EQ(received->blocks, (Names{"known data"}));
    // The manager does not stop a second load of the same id itself; it passes the refusal on as
    // its own result.
    EXPECT_EQ(m_manager->LoadAsset(Key("known")), zj::core::kErrorIdNotUnique) << "the factory's answer";
}

TEST_F(LoadAssetTest, ADescriptionNamingAnotherIdIsOnlyWarnedAbout)
{
    Write("assets/a.col/collection.xml", CollectionXml("main", {"wanted"}));
    // The file is named after the id in the collection, but the description inside it says
    // "other".
    Write("assets/a.col/wanted.xml", AssetXml("TestSound", "other", {{"xj", "file=\"w.ogg\""}}));
    Write("assets/a.col/w.ogg", "w");
    CCountingFactory factory({"TestSound"});
    ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    CLogWatch log;
    EXPECT_EQ(m_manager->LoadAsset(Key("wanted")), zj::core::kResultOk);
    EXPECT_EQ(log.Count(LogLine("res", 2, "Asset name mismatch: wanted - \"wanted\", got - \"other\"")), 1)
        << log.Text();
    // The asset goes on under the id from its description, so the factory knows it as "other" and
    // not as the id that was asked for.
    EXPECT_NE(factory.Received("other"), nullptr);
}

TEST_F(LoadAssetTest, MissingDataFailsTheAssetAndFreesItsDescription)
{
    Write("assets/a.col/collection.xml", CollectionXml("main", {"a"}));
    // The description is valid and its type has a factory; only the data file it names does not
    // exist.
    Write("assets/a.col/a.xml", AssetXml("TestSound", "a", {{"xj", "file=\"missing.ogg\""}}));
    CCountingFactory factory({"TestSound"});
    ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    CLogWatch log;
    EXPECT_EQ(m_manager->LoadAsset(Key("a")), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(log.Count(LogLine("res", 3, "Error loading asset 'a'")), 1) << log.Text();
    // The data is read before the factory is involved, so a failed read never reaches it.
    EXPECT_EQ(factory.newResourceCalls, 0);
}

// Package "q" lists an asset that "p" created already; the factory refuses it, and
// unloading "q" must not release "p"'s asset, on the first unload or a later one.
TEST_F(ResourceManagerProfileTest, ARefusedAssetIsNotReleasedWhenItsPackageUnloads)
{
    WriteCollection("a.col", "main", {"a", "b"});
    WritePackage("p", "main", {"a"});
    WritePackage("q", "main", {"a", "b"});
    CCountingFactory factory({"TestSound"});
    ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    // This holder keeps "p" loaded through both rounds, so "a" is in use each time "q" tries to
    // create it.
    CPackagesHolder first;
    first.SetPackageIds("p");
    first.LoadPackages(false);
    // The second round shows that the refusal is noted afresh on each load. "b" belongs to "q"
    // alone and is released once per round, giving 1 and then 2, while "a" stays at 0.
    for (int round = 0; round < 2; ++round) {
        CPackagesHolder second;
        second.SetPackageIds("q");
        second.LoadPackages(false);
        ASSERT_EQ(factory.Creates("a"), 1) << "the duplicate is refused";
        second.ReleasePackages();
        Package("q")->CompletePendingOperation();
        EXPECT_EQ(factory.Releases("a"), 0) << "p's asset stays";
        EXPECT_EQ(factory.Releases("b"), round + 1);
    }
    EXPECT_TRUE(factory.IsLoaded(Key("a")));
}

// The two packages and a list to load them into.
class ResourcePackagesTest : public CTwoPackagesTest {
protected:
    // Gets one entry per load, so loading the same package twice adds two. The entries are weak
    // references, and a package can disappear while it is still listed.
    CHeldPackages m_list;
};

TEST_F(ResourcePackagesTest, LoadPackageStartsIncrementallyAndCountsLoads)
{
    CLogWatch log;
    EXPECT_EQ(m_manager->LoadPackage(Key("nobody"), &m_list), zj::core::kErrorPackageNotRegistered);
    EXPECT_EQ(log.Count(LogLine("res", 3, "Package 'nobody' is not registered")), 1) << log.Text();
    // Refused although "one" is registered: without a list there would be nowhere to record the
    // load.
    EXPECT_EQ(m_manager->LoadPackage(Key("one"), nullptr), zj::core::kErrorNotAvailable);

    EXPECT_EQ(m_manager->LoadPackage(Key("one"), &m_list), zj::core::kResultOk);
    EXPECT_EQ(StateOf("one"), CPackage::kStateLoading);
    Package("one")->CompletePendingOperation();
    EXPECT_EQ(m_manager->LoadPackage(Key("one"), &m_list), zj::core::kResultOk);
    EXPECT_EQ(Package("one")->GetLoadCount(), 2u);
    // Package "one" has the three assets "a", "b" and "c". The second load raises the count to 2
    // but creates nothing.
    EXPECT_EQ(m_factory->newResourceCalls, 3) << "a loaded package only counts one more load";
    EXPECT_EQ(m_list.GetPackages().size(), 2u);
}

// A package unregistered while held leaves a dead entry, which completing the list
// reports and dropping it forgets.
TEST_F(ResourcePackagesTest, DeadEntriesAreReportedAndDropped)
{
    ASSERT_EQ(m_manager->LoadPackage(Key("one"), &m_list), zj::core::kResultOk);
    ASSERT_EQ(m_manager->LoadPackage(Key("two"), &m_list), zj::core::kResultOk);
    // The list holds only a weak reference, so it does not keep the package alive, and its entry
    // for "one" is dead from here on.
    ASSERT_EQ(m_manager->UnregisterPackage(Key("one"), true), zj::core::kResultOk);
    CLogWatch log;
    CompleteHeldPackages(m_list);
    EXPECT_EQ(log.Count(LogLine("res", 3,
                  "Abnormal usage of resources subsystem. One of your objects has link to the package which had been "
                  "deleted")),
        1)
        << log.Text();
    m_list.DropDeadPackages();
    ASSERT_EQ(m_list.GetPackages().size(), 1u);
    EXPECT_EQ(m_list.GetPackages()[0].lock(), Package("two"));
}

// One UnregisterPackage call, the state package "one" is in before it, and what it must return,
// log and release.
struct UnregisterCase {
    const char* name;
    const char* id;
    int loads;            // loads before unregistering (into the fixture's list)
    bool finishLoading;   // finish them before unregistering
    zj::core::Result result;
    const char* logged;   // one line expected, or ""
    int releases;         // factory releases during UnregisterPackage
    // Asked of package "one", even in the cases where id names something else.
    bool stillRegistered;
};

void PrintTo(const UnregisterCase& c, std::ostream* out)
{
    *out << c.name;
}


class UnregisterTest : public ResourcePackagesTest, public ::testing::WithParamInterface<UnregisterCase> {};

TEST_P(UnregisterTest, Unregisters)
{
    const UnregisterCase& c = GetParam();
    for (int i = 0; i < c.loads; ++i)
        ASSERT_EQ(m_manager->LoadPackage(Key("one"), &m_list), zj::core::kResultOk);
    // One step creates one asset whatever the number of loads, which leaves two of the three still
    // to be made.
    if (c.loads > 0)
        Package("one")->UpdateStep(); // one asset made
    if (c.finishLoading)
        Package("one")->CompletePendingOperation();
    // Taken after the first step, so the difference below covers only what unregistering itself
    // causes.
    const int createsBefore = m_factory->newResourceCalls;
    CLogWatch log;
    EXPECT_EQ(m_manager->UnregisterPackage(Key(c.id), false), c.result);
    // Only lines of level 3 are ruled out here; others may appear.
    if (std::string(c.logged).empty()) {
        EXPECT_EQ(log.Count("][res][3]: "), 0) << log.Text();
    } else {
        EXPECT_EQ(log.Count(LogLine("res", 3, c.logged)), 1) << log.Text();
    }
    int releases = 0;
    for (const char* id : {"a", "b", "c"})
        releases += m_factory->Releases(id);
    EXPECT_EQ(releases, c.releases);
    EXPECT_EQ(Package("one") != nullptr, c.stillRegistered);
    if (c.stillRegistered) {
        EXPECT_EQ(Package("one")->GetLoadCount(), static_cast<uint32_t>(c.loads)) << "a refusal keeps every load";
    }
    // Picked by the case's name: renaming the case without changing this string would silently
    // switch the check off.
    if (std::string(c.name) == "StillLoading") {
        EXPECT_EQ(m_factory->newResourceCalls - createsBefore, 2) << "loading finished first";
    }
}

// One load does not prevent unregistering, and the three assets are released with the package. Two
// loads do: the call answers kNoticeStillInUse, releases nothing and keeps the count at 2. An
// empty id gives the same result as an unknown one but logs no error.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnregisterTest,
    ::testing::Values(UnregisterCase{"EmptyId", "", 0, false, zj::core::kErrorPackageNotRegistered, "", 0, true},
                      UnregisterCase{"UnknownId", "nobody", 0, false, zj::core::kErrorPackageNotRegistered,
                                     "Package 'nobody' is not registered", 0, true},
                      UnregisterCase{"Registered", "one", 0, false, zj::core::kResultOk, "", 0, false},
                      UnregisterCase{"Loaded", "one", 1, true, zj::core::kResultOk, "", 3, false},
                      UnregisterCase{"LoadedTwice", "one", 2, true, zj::core::kNoticeStillInUse,
                                     "Can not unregister package 'one'", 0, true},
                      // Loading finishes, then the package goes and its last reference releases it.
                      UnregisterCase{"StillLoading", "one", 1, false, zj::core::kResultOk, "", 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourcePackagesTest, AListWithTwoSpacesLoadsBothAndReportsTheEmptyPiece)
{
    CLogWatch log;
    // The text is split at each space into "one", "" and "two". The empty piece is looked up like
    // any other id and logged, but it neither stops the list nor changes the result.
    EXPECT_EQ(LoadPackageList("one  two", &m_list), zj::core::kResultOk);
    EXPECT_EQ(StateOf("one"), CPackage::kStateLoading);
    EXPECT_EQ(StateOf("two"), CPackage::kStateLoading);
    EXPECT_EQ(log.Count(LogLine("res", 3, "Package '' is not registered")), 1) << log.Text();
    // Counting the bare phrase as well shows that neither of the real names was reported.
    EXPECT_EQ(log.Count("is not registered"), 1) << log.Text();
    EXPECT_EQ(LoadPackageList("one", nullptr), zj::core::kErrorNotAvailable);
    EXPECT_EQ(LoadPackageIds(Keys({"two"}), nullptr), zj::core::kErrorNotAvailable);
    EXPECT_EQ(LoadPackageIds(Keys({"two"}), &m_list), zj::core::kResultOk);
    // One load came from the text list and one from the id list; a package that is still loading
    // counts further loads too.
    EXPECT_EQ(Package("two")->GetLoadCount(), 2u);
}

TEST_F(ResourcePackagesTest, EachUpdateCreatesOneAssetPerLoadingPackage)
{
    ASSERT_EQ(LoadPackageList("one two", &m_list), zj::core::kResultOk);
    // Package "one" has "a", "b", "c" and "two" has "d", "e". Each update takes the next asset of
    // both, so the third is left with only "c".
    const std::vector<Names> created = {{"a", "d"}, {"b", "e"}, {"c"}};
    for (const Names& step : created) {
        m_factory->GetTrace().clear();
        m_manager->Update();
        Names creates;
        for (const std::string& line : m_factory->GetTrace()) {
            // rfind with position 0 tests for a prefix. "f create " is nine characters long, so
            // substr(9) leaves the asset id.
            if (line.rfind("f create ", 0) == 0)
                creates.push_back(line.substr(9));
        }
        EXPECT_EQ(creates, step);
    }
    EXPECT_EQ(StateOf("one"), CPackage::kStateLoaded);
    EXPECT_EQ(StateOf("two"), CPackage::kStateLoaded);
}

TEST_F(ResourcePackagesTest, DeferredReleasesRunPerFactoryInTypeOrder)
{
    Trace trace;
    // The factories are registered as zebra, apple, mid, so a run in order of registration would
    // give a different trace. Zebra comes second through its other name, "Bee".
    CCountingFactory zebra({"Zebra", "Bee"}, &trace, "zebra");
    CCountingFactory apple({"Apple", "Yak"}, &trace, "apple");
    CCountingFactory mid({"Mid"}, &trace, "mid");
    m_factory->GetTrace().clear();
    m_manager->Update();
    EXPECT_EQ(trace, (Trace{"apple pending", "zebra pending", "mid pending"}))
        << "each factory once, at its first name in order: Apple, Bee, Mid, TestSound, Yak, Zebra";
    // The fixture's factory writes to a trace of its own, so this shows that it ran once but not
    // its place among the others.
    EXPECT_EQ(m_factory->GetTrace(), (Trace{"f pending"}));
}

TEST_F(ResourcePackagesTest, ReleaseAllStopsTheSoundsFirstThenEmptiesEverything)
{
    Trace trace;
    // Takes "TestSound" over from the fixture's factory, so the packages' assets arrive here. It
    // shares its trace with the audio manager, which makes the order of their calls comparable.
    CCountingFactory factory({"TestSound"}, &trace);
    CRecordingAudioManager audio(&trace);
    auto holder = std::make_unique<CPackagesHolder>();
    holder->SetPackageIds("one two");
    // Loading is left to the updates, and three are needed because "one" has three assets.
    holder->LoadPackages(true);
    m_manager->Update();
    m_manager->Update();
    m_manager->Update();
    ASSERT_TRUE(m_manager->IsTracked(holder.get()));
    // Drops the entries from loading, so the first one left must come from the release.
    trace.clear();

    EXPECT_EQ(m_manager->ReleaseAllResources(), zj::core::kResultOk);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), "audio stop all");
    // The sounds are stopped once for the whole release, not once per package.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "audio stop all"), 1);
    EXPECT_EQ(StateOf("one"), CPackage::kStateRegistered);
    EXPECT_EQ(StateOf("two"), CPackage::kStateRegistered);
    EXPECT_EQ(factory.LoadedCount(), 0u);
    EXPECT_EQ(factory.releaseAllCalls, 1);
    // The holder still exists, but its loads are gone and the manager has stopped tracking it.
    EXPECT_FALSE(m_manager->IsTracked(holder.get()));
}

TEST_F(ResourcePackagesTest, ReleaseAllSkipsTheSoundsWithoutAnAudioManager)
{
    // Makes sure of the premise: an audio manager left installed would make the check below prove
    // nothing.
    ASSERT_EQ(zj::sound::GetAudioManager(), nullptr);
    ASSERT_EQ(m_manager->LoadPackage(Key("one"), &m_list), zj::core::kResultOk);
    Package("one")->CompletePendingOperation();
    EXPECT_EQ(m_manager->ReleaseAllResources(), zj::core::kResultOk);
    EXPECT_EQ(StateOf("one"), CPackage::kStateRegistered);
    EXPECT_EQ(m_factory->LoadedCount(), 0u);
}

TEST_F(ResourcePackagesTest, ReadAssetDataUsesTheCollectionTheDescriptionNames)
{
    ASSERT_EQ(m_manager->LoadAsset(Key("a")), zj::core::kResultOk);
    // A copy, so changing its collection further down leaves the factory's record alone.
    CSoundAssetDesc desc = *m_factory->Received("a")->desc;
    std::unique_ptr<CAssetData> data = std::make_unique<CAssetData>();
    ASSERT_EQ(m_manager->ReadAssetData(&desc, &data), zj::core::kResultOk);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->blockCount, 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->blocks[0].data), data->blocks[0].size), "a data");
    // The blocks that were read are handed back to the manager, which takes over the whole object.
    EXPECT_EQ(m_manager->FreeAssetData(std::move(data), true), zj::core::kResultOk);

    // "a" still exists in "main", but the read follows the collection named in the description and
    // does not search for the id.
    desc.SetCollection(Key("gone"));
    data = std::make_unique<CAssetData>();
    EXPECT_EQ(m_manager->ReadAssetData(&desc, &data), zj::core::kErrorOwnerNotFound);
    EXPECT_EQ(data, nullptr) << "the out pointer is cleared first";
    EXPECT_EQ(m_manager->FreeAssetData(nullptr, true), zj::core::kErrorNull);
}

TEST_F(ResourcePackagesTest, LookupsAndCallbacks)
{
    CAssetKey collection;
    EXPECT_EQ(m_manager->FindAssetCollection(Key("c"), &collection), zj::core::kResultOk);
    EXPECT_EQ(Text(collection), "main");
    EXPECT_EQ(m_manager->FindAssetCollection(Key("zz"), &collection), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(m_manager->FindAssetCollection(Key(""), &collection), zj::core::kErrorEmptyId);
    EXPECT_EQ(m_manager->FindCollection(Key("zz")), nullptr);
    // A failed search gives the end iterator. "one" is registered, so it is the second argument
    // that limits the search to loaded packages.
    EXPECT_EQ(m_manager->FindPackage(Key("one"), true), m_manager->GetPackages().end()) << "not loaded";

    // The new description belongs to the caller, hence the unique_ptr.
    std::unique_ptr<CXmlAssetDesc> made(m_manager->CreateDescription(Key("TestSound"), Key("")));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->GetWantedProfile(), nullptr);
    EXPECT_EQ(Text(*made->GetWantedProfile()), "xj") << "an empty profile means the active one";
    EXPECT_EQ(m_manager->CreateDescription(Key("Other"), Key("xj")), nullptr);

    auto* orphan = new CSoundAssetDesc(Key("Other"), Key("o"), nullptr);
    // The description is handed over with the call and not deleted here, even though the call
    // fails for want of a factory.
    EXPECT_EQ(m_manager->CreateResource(orphan, std::make_unique<CAssetData>()), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(m_manager->ReleaseResource(Key("a"), nullptr), zj::core::kErrorNull);
    // With a factory given, the call gets further and fails because "a" was never loaded.
    EXPECT_EQ(m_manager->ReleaseResource(Key("a"), m_factory.get()), zj::core::kErrorAssetNotFound);

    // Changes the active profile directly, without another Init.
    m_manager->SetProfile(Key("xj_ru"));
    EXPECT_EQ(Text(m_manager->GetProfile()), "xj_ru");
}

} // namespace
} // namespace zj::res::test
