// The sounds factory over the real resource manager, with content trees written by the
// test (live mode) and packed by zjpack (binary mode), and the recording audio manager.
#include "engine/sound/openal/SoundsFactory.h"

#include "engine/misc/anim/tests/ClipObjectTestSupport.h"
#include "engine/res/PackagesHolder.h"
#include "engine/res/SoundGroups.h"
#include "engine/res/tests/ResourceTestSupport.h"
#include "tools/pack/tests/RunZjPack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zj::res {
namespace {

using test::Key;
using test::Texts;
using zj::misc::anim::test::CRecordingAudioManager;
using zj::sound::CSoundType;

// Gives "s0", "s1" and so on up to count - 1. The number in a name is its index, so a test can
// match names with positions in its list of types.
std::vector<std::string> Names(size_t count)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.push_back("s" + std::to_string(i));
    return names;
}

// A content tree of "Sound" assets in live mode (profile "xj"), the factory registered.
class SoundsFactoryTest : public test::CResourceTreeTest {
protected:
    void SetUp() override
    {
        CResourceTreeTest::SetUp();
        // StartLive initialises the manager with the profile "xj", so its definition has to be
        // written before a test starts.
        Write("project/assetprofiles.xml", test::ProfilesXml("xj", {{"xj", ""}}));
    }

    void TearDown() override
    {
        // The factory goes before the base class takes down the rest. Tests that have destroyed it
        // themselves still pass through here, so a second call has to be harmless.
        DestroySoundsFactory();
        DestroyCustomSoundGroups();
        CResourceTreeTest::TearDown();
    }

    // Sound assets whose files hold "<asset> data", in the collection "main".
    void Start(const std::vector<std::string>& ids)
    {
        // Each id becomes an asset with a file of its own, for example "a data" for "a", which is
        // 6 bytes. The tests on held bytes count on that size.
        WriteCollection("main.col", "main", ids, "Sound");
        StartLive();
    }

    void StartLive()
    {
        // The factory is made before Init so that it is already in place when the manager starts
        // up.
        m_factory = CreateSoundsFactory();
        ASSERT_EQ(m_manager->Init(Key("xj"), true), zj::core::kResultOk);
    }

    // Asking is not a plain read: it loads a sound that is not loaded yet and moves it to the
    // front of the recent ids.
    CSoundType* Get(const std::string& id) { return m_factory->GetSound(Key(id)); }
    std::vector<std::string> Recent() const { return Texts(m_factory->GetRecentIds()); }

    CRecordingAudioManager m_audio;
    // Not owned through this pointer: DestroySoundsFactory ends the object, after which the
    // pointer must not be used. It stays null until the factory is created.
    CSoundsFactory* m_factory = nullptr;
};

TEST_F(SoundsFactoryTest, TheThousandAndFirstSoundReleasesTheLeastRecentlyAskedOne)
{
    const std::vector<std::string> ids = Names(1001);
    Start(ids);
    // Kept so that a released type can be recognised by its address.
    std::vector<CSoundType*> types;
    for (size_t i = 0; i < 1000; ++i)
        types.push_back(Get(ids[i]));
    // A thousand sounds are still within the default limit, so nothing has been stopped so far.
    EXPECT_EQ(m_factory->GetIndexedCount(), 1000u);
    EXPECT_TRUE(m_audio.stoppedTypes.empty());
    // s0 is asked again, so s1 is the least recently asked.
    EXPECT_EQ(Get("s0"), types[0]);

    ASSERT_NE(Get("s1000"), nullptr);
    // The type behind types[1] has been released by now, so the pointer is compared but never
    // followed.
    EXPECT_EQ(m_audio.stoppedTypes, std::vector<const CSoundType*>{types[1]});
    EXPECT_EQ(m_factory->GetIndexedCount(), 1000u);
    EXPECT_FALSE(m_factory->IsLoaded(Key("s1")));
    EXPECT_TRUE(m_factory->IsLoaded(Key("s0")));
    EXPECT_TRUE(m_factory->IsLoaded(Key("s2")));
    // After s1000 and s0 the order runs down from s999 to s2, which is now the next to go.
    EXPECT_EQ(Recent().front(), "s1000");
    EXPECT_EQ(Recent()[1], "s0");
    EXPECT_EQ(Recent().back(), "s2");
    // A released sound loads again.
    EXPECT_NE(Get("s1"), nullptr);
    // The table was full again, so loading s1 once more pushes out s2.
    EXPECT_FALSE(m_factory->IsLoaded(Key("s2")));
}

struct CRecentCase {
    const char* name;
    std::vector<std::string> asked;
    std::vector<std::string> recent; // most recent first
};

class SoundsFactoryRecent : public SoundsFactoryTest, public ::testing::WithParamInterface<CRecentCase> {};

TEST_P(SoundsFactoryRecent, AskingMovesASoundToTheFront)
{
    Start({"a", "b", "c"});
    for (const std::string& id : GetParam().asked)
        ASSERT_NE(Get(id), nullptr) << id;
    EXPECT_EQ(Recent(), GetParam().recent);
    // Asking twice for the same sound adds no entry, so the count equals the number of different
    // ids asked for.
    EXPECT_EQ(m_factory->GetIndexedCount(), GetParam().recent.size());
    EXPECT_TRUE(m_audio.stoppedTypes.empty());
}

// In "middle_again" the first three requests leave c, b, a. Asking for b gives b, c, a, and asking
// for a then gives a, b, c.
INSTANTIATE_TEST_SUITE_P(Orders, SoundsFactoryRecent,
    ::testing::Values(CRecentCase{"single", {"a"}, {"a"}}, CRecentCase{"single_twice", {"a", "a"}, {"a"}},
        CRecentCase{"loaded", {"a", "b", "c"}, {"c", "b", "a"}},
        CRecentCase{"asked_again", {"a", "b", "c", "a"}, {"a", "c", "b"}},
        CRecentCase{"front_again", {"a", "b", "b"}, {"b", "a"}},
        CRecentCase{"middle_again", {"a", "b", "c", "b", "a"}, {"a", "b", "c"}}),
    [](const ::testing::TestParamInfo<CRecentCase>& info) { return std::string(info.param.name); });

TEST_F(SoundsFactoryTest, AnEmptyIdOrAnUnknownSoundGivesNull)
{
    Start({"a"});
    EXPECT_EQ(m_factory->GetSound(EmptyKey()), nullptr);
    EXPECT_EQ(Get("missing"), nullptr);
    // A failed request leaves nothing behind, neither in the table nor in the recent ids.
    EXPECT_TRUE(m_factory->GetSounds().empty());
    EXPECT_TRUE(Recent().empty());
}

TEST_F(SoundsFactoryTest, TheTypeTakesTheDescriptionsValuesAndKeepsTheData)
{
    // These assets are written one by one because Start offers no way to choose their attributes.
    // The first sets each value that is checked below, while the second names only its file and so
    // shows the defaults.
    Write("assets/main.col/collection.xml", test::CollectionXml("main", {"loud", "plain"}));
    Write("assets/main.col/loud.xml",
        test::AssetXml("Sound", "loud",
            {{"xj", "file=\"loud.ogg\" type=\"Music\" volume=\"37.5\" repeat_count=\"-1\" "
                    "max_concurrent_sound_play=\"3\" concurrent_sound_play_delay=\"250\""}}));
    Write("assets/main.col/loud.ogg", "OggS and more");
    Write("assets/main.col/plain.xml", test::AssetXml("Sound", "plain", {{"xj", "file=\"plain.ogg\""}}));
    Write("assets/main.col/plain.ogg", "x");
    StartLive();

    const CSoundType* loud = Get("loud");
    ASSERT_NE(loud, nullptr);
    EXPECT_EQ(loud->GetGroupCode(), 2); // "music", lower-cased
    EXPECT_FLOAT_EQ(loud->GetVolume(), 37.5f);
    EXPECT_EQ(loud->GetRepeatCount(), -1);
    EXPECT_EQ(loud->GetMaxPlays(), 3);
    EXPECT_FLOAT_EQ(loud->GetPlayDelay(), 250.0f);
    ASSERT_EQ(loud->GetData().blockCount, 1u);
    // Comparing the content, and not just the size, shows that the type still has the file's bytes
    // after loading is over.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loud->GetStreamBytes()), loud->GetStreamSize()),
        "OggS and more");

    const CSoundType* plain = Get("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetGroupCode(), 0);
    EXPECT_FLOAT_EQ(plain->GetVolume(), 100.0f);
    EXPECT_EQ(plain->GetRepeatCount(), 1);
    EXPECT_EQ(plain->GetMaxPlays(), -1);
    // Without the attribute the description supplies 0, whereas a type made without an asset
    // starts at -1.
    EXPECT_FLOAT_EQ(plain->GetPlayDelay(), 0.0f);
    // The 13 bytes of "OggS and more" plus the single byte of the other file.
    EXPECT_EQ(m_factory->GetHeldBytes(), 13u + 1u);
}

TEST_F(SoundsFactoryTest, TheByteLimitTrimsInLeastRecentlyUsedOrder)
{
    // Every file holds 6 bytes ("a data").
    Start({"a", "b", "c", "d", "e"});
    // The first limit is a number of sounds and the second a number of bytes. A thousand sounds
    // are out of reach here, so the bytes alone decide.
    m_factory->SetLimits(1000, 20);
    for (const char* id : {"a", "b", "c"})
        ASSERT_NE(Get(id), nullptr);
    EXPECT_EQ(m_factory->GetHeldBytes(), 18u);
    const CSoundType* a = Get("a");
    const CSoundType* b = Get("b");
    const CSoundType* c = Get("c");
    ASSERT_NE(Get("d"), nullptr); // 18 bytes are within the limit: nothing goes
    EXPECT_TRUE(m_audio.stoppedTypes.empty());
    // The limit is checked before the new sound is added, so the total can end above it: 18 is
    // within 20, and d then makes it 24.
    EXPECT_EQ(m_factory->GetHeldBytes(), 24u);
    // This request also moves b to the front, leaving b, d, c, a. That is why c, and not b,
    // follows a below.
    EXPECT_EQ(Get("b"), b);

    // Over the limit: a goes (the least recently used), then still over it c.
    m_factory->SetLimits(1000, 12);
    // Before e is added, 24 bytes are over 12, so a goes and leaves 18, then c goes and leaves 12.
    // That is within the limit, so d stays, and e brings the total back to 18.
    ASSERT_NE(Get("e"), nullptr);
    EXPECT_EQ(m_audio.stoppedTypes, (std::vector<const CSoundType*>{a, c}));
    EXPECT_EQ(Recent(), (std::vector<std::string>{"e", "b", "d"}));
    EXPECT_EQ(m_factory->GetHeldBytes(), 18u);
}

// Both ways of ending the sounds must stop the types in the same order.
enum class EReleaseBy { ReleaseAll, Destroy };

class SoundsFactoryReleaseAll : public SoundsFactoryTest, public ::testing::WithParamInterface<EReleaseBy> {};

TEST_P(SoundsFactoryReleaseAll, StopsEveryType)
{
    Start({"a", "b", "c"});
    std::vector<const CSoundType*> types;
    // Asked in an order that differs from key order, so the check below can tell the two apart.
    // The list holds c, a, b, which makes key order types[1], types[2], types[0].
    for (const char* id : {"c", "a", "b"})
        types.push_back(Get(id));
    // Discards what has been logged so far, so that the later Take shows just the calls made by
    // the release.
    m_audio.Take();
    if (GetParam() == EReleaseBy::ReleaseAll) {
        EXPECT_EQ(m_factory->ReleaseAll(), zj::core::kResultOk);
        EXPECT_TRUE(m_factory->GetSounds().empty());
        EXPECT_TRUE(Recent().empty());
        EXPECT_EQ(m_factory->GetHeldBytes(), 0u);
    } else {
        // From here on m_factory dangles, so this branch checks the accessor instead of the
        // emptied tables.
        DestroySoundsFactory();
        EXPECT_EQ(GetSoundsFactory(), nullptr);
    }
    // In key order.
    EXPECT_EQ(m_audio.stoppedTypes, (std::vector<const CSoundType*>{types[1], types[2], types[0]}));
    EXPECT_EQ(m_audio.Take(), (std::vector<std::string>(3, "StopAllOfType()")));
}

INSTANTIATE_TEST_SUITE_P(Ways, SoundsFactoryReleaseAll, ::testing::Values(EReleaseBy::ReleaseAll, EReleaseBy::Destroy));

TEST_F(SoundsFactoryTest, ReleasingOneSoundStopsItFirst)
{
    Start({"a", "b"});
    const CSoundType* a = Get("a");
    ASSERT_NE(Get("b"), nullptr);
    // Releasing an id that is not loaded reports an error and must not stop the sounds that are.
    EXPECT_EQ(m_factory->ReleaseResource(Key("missing")), zj::core::kErrorAssetNotFound);
    EXPECT_TRUE(m_audio.stoppedTypes.empty());
    EXPECT_EQ(m_factory->ReleaseResource(Key("a")), zj::core::kResultOk);
    EXPECT_EQ(m_audio.stoppedTypes, std::vector<const CSoundType*>{a});
    EXPECT_EQ(Recent(), std::vector<std::string>{"b"});
    // Only the 6 bytes of "b data" remain, so a release also gives back its share of the held
    // bytes.
    EXPECT_EQ(m_factory->GetHeldBytes(), 6u);
    EXPECT_FALSE(m_factory->IsLoaded(Key("a")));
}

TEST_F(SoundsFactoryTest, IsTheTableOfSoundTypesWhileItExists)
{
    // No factory exists before Start, and creating one is what installs the table.
    EXPECT_EQ(zj::sound::GetSoundLookup(), nullptr);
    Start({"c", "a", "b"});
    zj::sound::ISoundLookup* lookup = zj::sound::GetSoundLookup();
    ASSERT_EQ(lookup, m_factory);

    // Found by id, loaded on demand.
    EXPECT_FALSE(m_factory->IsLoaded(Key("b")));
    // The IsLoaded query above did not load the sound; this request does.
    CSoundType* b = lookup->GetSound(Key("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(lookup->GetSound(Key("b")), b);
    EXPECT_EQ(lookup->GetSound(Key("missing")), nullptr);
    // Loading in the order b, c, a keeps the load order different from the key order expected of
    // the walk.
    ASSERT_NE(lookup->GetSound(Key("c")), nullptr);
    ASSERT_NE(lookup->GetSound(Key("a")), nullptr);

    // Visited in key order; the visitor may stop the walk.
    std::vector<std::string> visited;
    lookup->VisitSounds([&](const zj::core::CKeyString& id, CSoundType& type) {
        visited.emplace_back(KeyText(id));
        // Asking for the sound being visited changes the recent order during the walk, which must
        // not disturb the walk by key.
        EXPECT_EQ(&type, m_factory->GetSound(id));
        return true;
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "b", "c"}));
    visited.clear();
    lookup->VisitSounds([&](const zj::core::CKeyString& id, CSoundType&) {
        visited.emplace_back(KeyText(id));
        // The first visit leaves one id and returns true; the second leaves two and returns false,
        // so c is never reached.
        return visited.size() < 2;
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "b"}));

    DestroySoundsFactory();
    EXPECT_EQ(zj::sound::GetSoundLookup(), nullptr);
}

TEST_F(SoundsFactoryTest, RefusedDescriptionsLeaveNoEntry)
{
    Start({"a"});
    ASSERT_NE(Get("a"), nullptr);
    // A second load of a loaded id.
    EXPECT_EQ(m_manager->LoadAsset(Key("a")), zj::core::kErrorIdNotUnique);
    // The refused load must leave the first entry in place and not replace or drop it.
    EXPECT_EQ(m_factory->GetSounds().size(), 1u);

    // A description of another type.
    const CAssetKey profile = Key("xj");
    // The watch has to exist before the call, as it counts the lines logged while it is alive.
    zj::fs::test::CLogWatch log;
    auto data = std::make_unique<CAssetData>();
    // The description is of the type "File" instead of "Sound", so it is refused with an error
    // code and one log line that names the id.
    EXPECT_EQ(m_factory->OnNewResource(new CSoundAssetDesc(Key("File"), Key("strange"), &profile), std::move(data)),
        zj::core::kErrorAssetNotFound);
    EXPECT_EQ(log.Count(zj::fs::test::LogLine("res", 3,
                  "CCSoundsFactory::OnNewResource called with invalid asset: strange")),
        1);
    EXPECT_FALSE(m_factory->IsLoaded(Key("strange")));
    EXPECT_EQ(Recent(), std::vector<std::string>{"a"});
}

TEST_F(SoundsFactoryTest, DescriptionsAreSoundDescriptions)
{
    StartLive();
    const CAssetKey profile = Key("xj");
    CXmlAssetDesc* desc = m_factory->CreateDescription(Key("x"), profile, Key("Sound"));
    ASSERT_NE(dynamic_cast<CSoundAssetDesc*>(desc), nullptr);
    EXPECT_EQ(KeyText(desc->GetType()), "Sound");
    // This description was never handed over to the factory, so the test has to release it itself.
    ReleaseAssetDesc(desc);
    zj::res::CAssetIdList list;
    // The id "x" names no loaded sound, yet the call succeeds and leaves the list empty.
    EXPECT_EQ(m_factory->GetDependencies(&list, Key("x")), zj::core::kResultOk);
    EXPECT_TRUE(list.empty());
}

// The content packed by zjpack and read back in binary mode: the packaged sounds keep
// their data (which their descriptions do not own), and a sound that is not loaded
// neither loads nor trims the ones that are.
TEST_F(SoundsFactoryTest, PackagedSoundsKeepTheirDataAndAreNeverTrimmedAway)
{
    WriteCollection("main.col", "main", {"a", "b", "c"}, "Sound");
    // The collection has three sounds but the package lists two, which leaves c as an id that
    // cannot be loaded in binary mode.
    WritePackage("main", "main", {"a", "b"});
    const std::string output = PathOf("out");
    const zj::packtest::CZjPackRun run =
        zj::packtest::RunZjPack(m_working, {"packages", m_working, output, "--profile", "xj"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The manager set up for live mode has to go before the folder, the file access list and the
    // settings change under it. The new one then starts on the packed output alone.
    DestroyResourceManager();
    ASSERT_TRUE(zj::fs::GetFileManager().SetCurrentFolder(zj::fs::test::Wide(output)));
    zj::fs::CFileAccessList list;
    list.Add(std::make_shared<zj::fs::CFapWorkingDir>());
    zj::fs::GetDefaultFileAccessList() = list;
    ResetSettings();
    m_manager = CreateResourceManager();
    // As in live mode, the factory follows the manager but comes before Init, whose false argument
    // selects binary mode.
    m_factory = CreateSoundsFactory();
    ASSERT_EQ(m_manager->Init(Key("xj"), false), zj::core::kResultOk);
    auto holder = std::make_unique<CPackagesHolder>();
    holder->SetPackageIds("main");
    holder->LoadPackages(false);
    // Both sounds are in the table before either is asked for: loading the package brings them in.
    ASSERT_EQ(m_factory->GetSounds().size(), 2u) << run.output;

    const CSoundType* a = Get("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->GetStreamBytes()), a->GetStreamSize()), "a data");
    // The value differs from the default of 100, so the attributes came through the package as
    // well as the data.
    EXPECT_FLOAT_EQ(a->GetVolume(), 10.0f);

    // Two sounds with 12 bytes now exceed both limits, so any trimming would show up as a stopped
    // type.
    m_factory->SetLimits(1, 0);
    EXPECT_EQ(Get("c"), nullptr);
    EXPECT_TRUE(m_audio.stoppedTypes.empty());
    EXPECT_EQ(m_factory->GetSounds().size(), 2u);
    // Asking for a sound that is already loaded must not trim either, even with the limits
    // exceeded.
    const CSoundType* b = Get("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Recent(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->GetStreamBytes()), b->GetStreamSize()), "b data");

    // Unloading the package releases its sounds, each stopped first.
    holder->ReleasePackages();
    // The release is carried out as a pending operation, which has to be completed before the
    // table can be checked.
    m_manager->FindPackage(Key("main"), false)->get()->CompletePendingOperation();
    EXPECT_TRUE(m_factory->GetSounds().empty());
    EXPECT_EQ(m_audio.stoppedTypes.size(), 2u);
    holder.reset();
}

TEST(SoundsFactoryAccessor, NullWhileNoFactoryExists)
{
    EXPECT_EQ(GetSoundsFactory(), nullptr);
    CSoundsFactory* made = CreateSoundsFactory();
    // A second creation returns the existing factory. There is no count of creations: the single
    // destroy below ends it.
    EXPECT_EQ(CreateSoundsFactory(), made);
    EXPECT_EQ(GetSoundsFactory(), made);
    DestroySoundsFactory();
    EXPECT_EQ(GetSoundsFactory(), nullptr);
}

} // namespace
} // namespace zj::res
