/*
 * Runs PackContent over a small content tree and checks that the binary packages load to the same
 * assets as the live XML content. The fixture writes two packages of sound assets in two profiles;
 * Pack turns them into .pkg files in the output folder, Loaded collects what the factory receives
 * for a profile, and SwitchToOutput restarts the resource manager on the packed files. Live
 * results must be collected before that switch, because it changes the current folder. Other tests
 * cover the choice of profiles and runs that must fail with a telling message.
 */
#include "tools/pack/PackPipeline.h"
#include "tools/pack/tests/ResourcePackSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/res/Package.h"
#include "engine/res/PackageFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zj::res::test {
namespace {

using Names = std::vector<std::string>;

// Replaces block 0 by "prepared:" and its old bytes, in a heap block of its own.
zj::core::Result PrepareBlockZero(CXmlAssetDesc*, CAssetData* data, bool utf32)
{
    EXPECT_FALSE(utf32) << "stored strings are UTF-16";
    if (data->blockCount == 0)
        return zj::core::kErrorInvalidData;
    zj::fs::CDataBlock& block = data->blocks[0];
    // The text is copied first, because Release gives up the old bytes it is read from.
    const std::string text = "prepared:" + std::string(reinterpret_cast<const char*>(block.data), block.size);
    zj::fs::CDataBlock::Release(&block);
    // Allocated with new[] to match kBlockHeapArray, the kind given to the block below, which owns
    // the bytes from then on.
    auto* bytes = new uint8_t[text.size()];
    std::memcpy(bytes, text.data(), text.size());
    block = zj::fs::CDataBlock{bytes, static_cast<uint32_t>(text.size()), zj::fs::kBlockHeapArray};
    return zj::core::kResultOk;
}

// Content with the profiles xj and xj_ru (falling back to xj) and two packages of sound
// assets whose values differ per profile; the factory prepares block 0.
class PackPipelineTest : public CResourceTreeTest {
protected:
    void SetUp() override
    {
        CResourceTreeTest::SetUp();
        Write("project/assetprofiles.xml", ProfilesXml("xj", {{"xj", ""}, {"xj_ru", "xj"}}));
        WriteCollection("main.col", "main", {"a", "b", "c"}, "TestSound", {"xj", "xj_ru"});
        WritePackage("first", "main", {"a", "b"});
        WritePackage("second", "main", {"c"});
        m_factory = std::make_unique<CCountingFactory>(std::vector<std::string>{"TestSound"});
        m_factory->prepare = PrepareBlockZero;
        // Only the path is set. The folder is not created here, so tests of failed runs can check
        // that it does not exist.
        m_output = PathOf("out");
    }

    bool Pack(const zj::tools::CPackRequest& request, std::string* error)
    {
        return zj::tools::PackContent(*m_manager, zj::fs::test::Wide(m_working), zj::fs::test::Wide(m_output),
                                      request, error);
    }

    // The descriptions and data the factory receives for the assets, loaded in the mode
    // and profile given from the current folder's content.
    std::map<std::string, std::pair<std::unique_ptr<CSoundAssetDesc>, Names>> Loaded(const std::string& profile,
                                                                                     bool live)
    {
        ResetSettings();
        EXPECT_EQ(m_manager->Init(Key(profile), live), zj::core::kResultOk);
        CPackagesHolder holder;
        holder.SetPackageIds("first second");
        holder.LoadPackages(false);
        std::map<std::string, std::pair<std::unique_ptr<CSoundAssetDesc>, Names>> loaded;
        for (const char* id : {"a", "b", "c"}) {
            const auto* received = m_factory->Received(id);
            EXPECT_NE(received, nullptr) << id;
            // The description is copied because it must outlive the release below and, for live
            // results, also the factory, which SwitchToOutput destroys.
            if (received != nullptr)
                loaded[id] = {std::make_unique<CSoundAssetDesc>(*received->desc), received->blocks};
        }
        holder.ReleasePackages();
        m_manager->ReleaseAllResources();
        return loaded;
    }

    // A fresh resource manager (and factory) for the binary packages in the output folder.
    void SwitchToOutput()
    {
        // The factory is destroyed before its manager and made again once the new one exists.
        // PrepareBlockZero is not set on the new factory, so a "prepared:" prefix in binary data
        // must come from the packed file.
        m_factory.reset();
        DestroyResourceManager();
        m_manager = CreateResourceManager();
        m_factory = std::make_unique<CCountingFactory>(std::vector<std::string>{"TestSound"});
        ASSERT_TRUE(zj::fs::GetFileManager().SetCurrentFolder(zj::fs::test::Wide(m_output)));
    }

    // The profiles and aliases stored in a package file of the output.
    static std::pair<Names, Names> StoredProfiles(const std::string& path)
    {
        const std::string text = zj::fs::test::ReadText(path);
        package_format::CLayout layout;
        std::string fault;
        EXPECT_EQ(package_format::ReadLayout(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &layout,
                                             &fault),
                  package_format::LayoutStatus::kOk)
            << fault;
        Names aliases;
        for (const auto& [alias, profile] : layout.aliases)
            aliases.push_back(Text(alias) + "=" + Text(profile));
        return {Texts(layout.profiles), aliases};
    }

    std::unique_ptr<CCountingFactory> m_factory;
    std::string m_output;
};

TEST_F(PackPipelineTest, BinaryPackagesGiveWhatTheLiveContentGivesPerProfileAndAlias)
{
    std::string error;
    ASSERT_TRUE(Pack({{"xj", "xj_ru"}, {{"ru", "xj_ru"}}}, &error)) << error;
    for (const char* package : {"first", "second"}) {
        EXPECT_EQ(StoredProfiles(m_output + "/packages/" + package + ".pkg"),
                  (std::pair<Names, Names>{{"xj", "xj_ru"}, {"ru=xj_ru"}}))
            << package;
    }

    const auto liveXj = Loaded("xj", true);
    const auto liveRu = Loaded("xj_ru", true);
    ASSERT_EQ(liveXj.size(), 3u);
    // Guards the comparison further down: with equal profiles, a package that mixed them up would
    // pass.
    EXPECT_FALSE(liveXj.at("a").first->IsEqual(*liveRu.at("a").first)) << "the profiles differ";

    SwitchToOutput();
    // The alias ru is compared with the live data of xj_ru, for which it stands.
    const std::pair<const char*, const decltype(liveXj)*> expected[] = {{"xj", &liveXj}, {"xj_ru", &liveRu},
                                                                        {"ru", &liveRu}};
    for (const auto& [profile, live] : expected) {
        const auto binary = Loaded(profile, false);
        for (const char* id : {"a", "b", "c"}) {
            ASSERT_EQ(binary.count(id), 1u) << profile << " " << id;
            EXPECT_TRUE(binary.at(id).first->IsEqual(*live->at(id).first)) << profile << " " << id;
            EXPECT_EQ(binary.at(id).second, (Names{"prepared:" + std::string(id) + " data"})) << profile << " " << id;
            // PrepareBlockZero was set on the factory during the live loads too, yet their data
            // lacks the prefix: preparation belongs to packing.
            EXPECT_EQ(live->at(id).second, (Names{std::string(id) + " data"})) << "live data is not prepared";
        }
    }
}

TEST_F(PackPipelineTest, TheProfilesDefaultToThoseOfTheProfilesFile)
{
    std::string error;
    ASSERT_TRUE(Pack({}, &error)) << error;
    EXPECT_EQ(StoredProfiles(m_output + "/packages/first.pkg"), (std::pair<Names, Names>{{"xj", "xj_ru"}, {}}));
    EXPECT_EQ(zj::tools::DefaultPackProfiles(), (Names{"xj", "xj_ru"}));
}

TEST_F(PackPipelineTest, WithoutAProfilesFileTheSettingsDefaultIsPacked)
{
    std::filesystem::remove(m_working + "/project/assetprofiles.xml");
    Write("game.xml", SettingsXml("xj_ru"));
    // Each change to the files is followed by a reset, so that the next call does not answer from
    // settings read earlier. Without a profiles file the default comes from game.xml; with neither
    // file the list is empty and Pack must fail.
    ResetSettings();
    EXPECT_EQ(zj::tools::DefaultPackProfiles(), (Names{"xj_ru"}));
    std::filesystem::remove(m_working + "/game.xml");
    ResetSettings();
    EXPECT_EQ(zj::tools::DefaultPackProfiles(), Names{});
    std::string error;
    EXPECT_FALSE(Pack({}, &error));
    EXPECT_NE(error.find("no profile"), std::string::npos) << error;
}

TEST_F(PackPipelineTest, AFailureNamesPackageProfileAndAssetAndWritesNothing)
{
    WriteCollection("other.col", "other", {"u"}, "Unknown");
    // Only this package is broken: its asset has the type Unknown, while the factory is made for
    // TestSound. The packages first and second are intact, yet no file of theirs may remain
    // either.
    Write("packages/broken.xml", PackageXml("zbroken", {{"u", "other"}}));
    std::string error;
    EXPECT_FALSE(Pack({{"xj"}, {}}, &error));
    for (const char* part : {"package 'zbroken'", "profile 'xj'", "asset 'u'", "type 'Unknown'"})
        EXPECT_NE(error.find(part), std::string::npos) << part << " in " << error;
    EXPECT_FALSE(std::filesystem::exists(m_output)) << "no package file, finished or not";
    EXPECT_EQ(zj::core::ToUtf8(zj::fs::GetFileManager().GetCurrentFolder()), m_working)
        << "the current folder is put back";
}

// Content that would give packages holding other profiles' assets, or assets of no
// known cause of failure, is refused naming the cause; nothing is written.
struct RefusedContentCase {
    const char* name;
    bool withoutProfilesFile;
    std::vector<std::pair<std::string, std::string>> files; // written into the content
    const char* profile;
    Names named; // parts of the message
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in place
// of the raw bytes of the struct.
void PrintTo(const RefusedContentCase& c, std::ostream* out)
{
    *out << c.name;
}

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second testing::Test
// base beside the fixture's own.
class RefusedContentTest : public PackPipelineTest, public ::testing::WithParamInterface<RefusedContentCase> {};

TEST_P(RefusedContentTest, FailsNamingTheCauseAndWritesNothing)
{
    if (GetParam().withoutProfilesFile)
        std::filesystem::remove(m_working + "/project/assetprofiles.xml");
    for (const auto& [path, text] : GetParam().files)
        Write(path, text);
    std::string error;
    EXPECT_FALSE(Pack({{GetParam().profile}, {}}, &error));
    for (const std::string& part : GetParam().named)
        EXPECT_NE(error.find(part), std::string::npos) << part << " in " << error;
    EXPECT_FALSE(std::filesystem::exists(m_output));
}

// NoProfilesFile asks for a profile the assets do have values for, and is still refused.
// UnknownProfile asks for one that neither the profiles file nor an asset names. UnindexedAsset
// lists z in a collection without writing its z.xml, so its type cannot be found.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedContentTest,
    ::testing::Values(
        RefusedContentCase{"NoProfilesFile", true, {}, "xj_ru", {"profile 'xj_ru'", "\"project/assetprofiles.xml\""}},
        RefusedContentCase{"UnknownProfile", false, {}, "fr", {"unknown profile 'fr'", "\"project/assetprofiles.xml\""}},
        RefusedContentCase{"UnindexedAsset",
                           false,
                           {{"assets/more.col/collection.xml", CollectionXml("more", {"z"})},
                            {"packages/more.xml", PackageXml("more", {{"z", "more"}})}},
                           "xj",
                           {"asset 'z'", "Can not index type for asset 'z' from \"assets/more.col/z.xml\""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackPipelineTest, AProfileOnlyAnAssetNamesIsPacked)
{
    // The profiles file does not list fr, but this collection does, and that is enough; in the
    // UnknownProfile case nothing names it. The assets a, b and c are written without fr, and the
    // run must still succeed.
    WriteCollection("fr.col", "fr_assets", {"f"}, "TestSound", {"xj", "fr"});
    WritePackage("french", "fr_assets", {"f"});
    std::string error;
    ASSERT_TRUE(Pack({{"fr"}, {}}, &error)) << error;
    EXPECT_EQ(StoredProfiles(m_output + "/packages/french.pkg"), (std::pair<Names, Names>{{"fr"}, {}}));
}

TEST_F(PackPipelineTest, AFailedPreparationStopsTheRun)
{
    // Takes the place of the hook set in SetUp. Its result appears in the message in hexadecimal.
    m_factory->prepare = [](CXmlAssetDesc*, CAssetData*, bool) { return zj::core::kErrorInvalidData; };
    std::string error;
    EXPECT_FALSE(Pack({{"xj"}, {}}, &error));
    EXPECT_NE(error.find("cannot prepare it (0x80000006)"), std::string::npos) << error;
    EXPECT_NE(error.find("asset 'a'"), std::string::npos) << error;
}

TEST_F(PackPipelineTest, AnAliasMustStandForAPackedProfile)
{
    std::string error;
    // The profiles file knows xj_ru, but the request packs xj alone, so the alias would have no
    // data to lead to.
    EXPECT_FALSE(Pack({{"xj"}, {{"ru", "xj_ru"}}}, &error));
    EXPECT_NE(error.find("alias 'ru'"), std::string::npos) << error;
}

} // namespace
} // namespace zj::res::test
