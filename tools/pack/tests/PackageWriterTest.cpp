/*
 * Packages are built in memory with CPackageWriter and judged in two ways: one test parses and
 * loads them again through a fake host and compares descriptions and blobs with those put in,
 * while others look at single bytes at the offsets that package_format names. A table of bad
 * inputs pairs what Write refuses with the message it must give. The last tests write to disk and
 * check both the target and what is left in the folder. A profile has to be opened with AddProfile
 * before assets are added, since each asset goes to the profile opened last.
 */
#include "tools/pack/PackageWriter.h"

#include "engine/fs/tests/FsTestSupport.h"
#include "engine/res/AnimImageAssetDesc.h"
#include "engine/res/PackageFormat.h"
#include "engine/res/XmlAssetLoader.h"
#include "tools/pack/tests/PackTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace zj::res;
using namespace zj::res::test;
using namespace zj::tools;
using namespace zj::tools::test;
namespace pf = zj::res::package_format;

// Descriptions as a live resource manager hands them to the packer: loaded and finalized.
std::unique_ptr<CXmlAssetDesc> Loaded(const std::string& type, const std::string& id, const std::string& body)
{
    std::unique_ptr<CXmlAssetDesc> desc(MakeEngineDesc(type, Key("xj")));
    const std::string root = type.substr(0, type.find('.'));
    // The body carries on inside the open profile tag, so it must end that tag itself and, if it
    // has child elements, close the profile too. The profile is 'xj' in every document; assets
    // meant for another profile differ only in their body.
    const std::string document = Xml("<" + root + " id='" + id + "'><profile id='xj' " + body + "</" + root + ">");
    EXPECT_EQ(CXmlAssetLoader::Load(BlockOf(document), desc.get()), zj::core::kResultOk);
    // The cast gives null for a description that is not an image, and that one stays as the loader
    // left it.
    if (auto* image = dynamic_cast<CImageAssetDesc*>(desc.get()))
        image->Finalize();
    return desc;
}

// Keeps the description alive beside its blobs after the writer has taken them, so the loaded
// package can be compared with the very objects that were written.
struct CWrittenAsset {
    std::unique_ptr<CXmlAssetDesc> desc;
    std::vector<Bytes> blobs;
};

// Gives the same four ids in the same order for each profile, as the writer refuses profiles with
// different asset counts. The image's file name, the second animation blob and the sound's volume
// depend on the profile, so loading the wrong one shows up in the comparison.
std::vector<CWrittenAsset> AssetsOf(const std::string& profile)
{
    std::vector<CWrittenAsset> assets;
    assets.push_back({Loaded("Image", "img", "file='" + profile + ".png'><image_size width='64' height='32'/>"
                                             "<logical_size width='8' height='8'/><logical_pos x='8' y='0'/>"
                                             "</profile>"),
                      {BytesOf("pixels of " + profile)}});
    assets.push_back({Loaded("AnimatedImage", "anim",
                             "file='a.png'><image_size width='32' height='32'/><frames width='16' height='16'>"
                             "<frame/><frame x='16'/></frames><sequence><frame delay='10'/><frame number='1' "
                             "delay='20'/></sequence></profile>"),
                      {BytesOf("anim"), BytesOf("second " + profile)}});
    // An empty blob followed by a full one: the reader must still hand over two blocks, with the
    // empty one first.
    assets.push_back({Loaded("Gui", "gui", "file='l.xml' templates_file='t.xml'/>"), {BytesOf(""), BytesOf("T")}});
    assets.push_back({Loaded("Sound", "snd", "file='s.ogg' type='voice' volume='" +
                                                 std::string(profile == "xj" ? "20" : "30") + "'/>"),
                      {}});
    return assets;
}

TEST(PackageWriter, RoundTripGivesEqualDescriptionsBlobsProfilesAndAliases)
{
    CPackageWriter writer("level_01");
    const std::vector<std::string> profiles = {"xj", "xj_ru"};
    std::vector<std::vector<CWrittenAsset>> written;
    for (const std::string& profile : profiles) {
        writer.AddProfile(profile);
        written.push_back(AssetsOf(profile));
        for (const CWrittenAsset& asset : written.back())
            writer.AddAsset(*asset.desc, asset.blobs);
    }
    // The alias points at the second profile, so a reader that fell back to the first would be
    // noticed.
    writer.AddAlias("ru", "xj_ru");
    const Bytes bytes = Written(writer);
    EXPECT_EQ(bytes[pf::kFlagsAt], 1);

    // Pairs the name asked for with the index of the profile expected: "ru" must end at index 1,
    // "xj_ru", just as the full name does.
    const std::vector<std::pair<std::string, size_t>> requests = {{"xj", 0}, {"xj_ru", 1}, {"ru", 1}};
    for (const auto& [requested, profile] : requests) {
        SCOPED_TRACE("profile " + requested);
        CFakePackageHost host;
        // Declared before the package and so destroyed after it, which keeps the parsed bytes
        // valid for the package's whole life.
        CGuardedBuffer buffer(bytes);
        auto package = CreatePackage(Key(requested), zj::fs::CPath());
        ASSERT_EQ(package->Parse(buffer.Block()), zj::core::kResultOk);
        EXPECT_EQ(Text(package->GetId()), "level_01");
        EXPECT_EQ(Text(package->GetSelectedProfile()), profiles[profile]);
        ASSERT_EQ(package->Load(host.Callback(), false), zj::core::kResultOk);
        for (const CWrittenAsset& asset : written[profile]) {
            const std::string id = Text(asset.desc->GetId());
            const CCreated& created = host.Created(id);
            ASSERT_NE(created.desc, nullptr) << id;
            EXPECT_TRUE(created.desc->IsEqual(*asset.desc)) << id;
            EXPECT_EQ(Text(created.desc->GetId()), id);
            EXPECT_EQ(Text(created.desc->GetFile(0)), Text(asset.desc->GetFile(0)));
            EXPECT_EQ(Text(created.desc->GetCollection()), "level_01");
            // The count has to match before the loop, which indexes the created blocks by the
            // written blobs.
            ASSERT_EQ(created.blocks.size(), asset.blobs.size()) << id;
            for (size_t i = 0; i < asset.blobs.size(); ++i)
                EXPECT_EQ(BytesOf(created.blocks[i]), asset.blobs[i]) << id;
        }
        // The volume is compared by value as well, so this check does not rest on IsEqual. The
        // reference cast throws if the created description is not a sound.
        EXPECT_EQ(dynamic_cast<const CSoundAssetDesc&>(*host.Created("snd").desc).GetVolume(),
                  profile == 0 ? 20.0f : 30.0f);
    }
}

TEST(PackageWriter, RawRecordsAreWrittenAsGivenApartFromThePackageField)
{
    const std::unique_ptr<CXmlAssetDesc> desc = Loaded("Gui", "gui", "file='l.xml'/>");
    Bytes record = desc->EncodeRecord();
    record.push_back(0xAB); // a longer record of a type this build does not know
    CPackageWriter writer("p");
    writer.AddProfile("xj");
    writer.AddAssetRecord(record);
    const Bytes bytes = Written(writer);
    // The slot's first number is an offset within the info area, so the area's own start is added
    // to reach the record in the file.
    const size_t at = GetU32(bytes, pf::kInfoAreaAt) + GetU32(bytes, static_cast<size_t>(pf::AssetSlotAt(1, 0, 0)));
    EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + pf::kRecordPackageAt),
              Bytes(record.begin(), record.begin() + pf::kRecordPackageAt));
    // The byte appended above must still be the last one, which shows that the record was not cut
    // to the length its type would have.
    EXPECT_EQ(bytes[at + record.size() - 1], 0xAB);
    EXPECT_EQ(bytes[at + pf::kRecordPackageAt], 1); // the id "p", one character
    EXPECT_EQ(bytes[at + pf::kRecordPackageAt + 8], 'p');
    EXPECT_EQ(bytes[pf::kFlagsAt], 0);
    // The second number of the slot, four bytes in, tells where the blob is; this asset was added
    // without one.
    EXPECT_EQ(GetU32(bytes, static_cast<size_t>(pf::AssetSlotAt(1, 0, 0)) + 4), pf::kNoBlob);
}

// One bad input. The builder is a plain function pointer, so the lambdas in the table cannot
// capture anything; error is a part of the message, not all of it.
struct RefusalCase {
    const char* name;
    void (*build)(CPackageWriter& writer);
    const char* error;
};

class WriterRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(WriterRefusal, RefusesAPackageReadersWouldNotTake)
{
    // The id is fixed by the constructor, before the builder runs, so this one case is picked by
    // name here. Its 88 characters are one more than the limit of 87.
    CPackageWriter writer(GetParam().name == std::string("LongId") ? std::string(88, 'i') : "p");
    GetParam().build(writer);
    Bytes bytes;
    std::string error;
    EXPECT_FALSE(writer.Write(&bytes, &error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
}

// The smallest content used here as a valid base; calling it twice opens two profiles with one
// asset each.
void OneAsset(CPackageWriter& writer)
{
    writer.AddProfile("xj");
    writer.AddAsset(ImageDesc("a", "a.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriterRefusal,
    ::testing::Values(
        RefusalCase{"LongId", OneAsset, "longer than 87 bytes"},
        RefusalCase{"LongProfileName",
                    [](CPackageWriter& w) {
                        w.AddProfile(std::string(88, 'p'));
                        w.AddAsset(ImageDesc("a", "a.png"));
                    },
                    "longer than 87 bytes"},
        RefusalCase{"LongAlias",
                    [](CPackageWriter& w) {
                        OneAsset(w);
                        w.AddAlias(std::string(90, 'a'), "xj");
                    },
                    "longer than 87 bytes"},
        RefusalCase{"DifferentAssetCounts",
                    [](CPackageWriter& w) {
                        OneAsset(w);
                        // After this second call both profiles hold one asset; the next line gives
                        // the last one two, so the counts are 1 and 2.
                        OneAsset(w);
                        w.AddAsset(ImageDesc("b", "b.png"));
                    },
                    "another asset count"},
        RefusalCase{"NoAsset", [](CPackageWriter& w) { w.AddProfile("xj"); }, "no asset"},
        RefusalCase{"NoProfile", [](CPackageWriter&) {}, "no profile"},
        RefusalCase{"AssetBeforeProfile",
                    [](CPackageWriter& w) {
                        // The valid content added afterwards must not hide the early mistake:
                        // Write still has to report it.
                        w.AddAsset(ImageDesc("a", "a.png"));
                        OneAsset(w);
                    },
                    "before any profile"},
        RefusalCase{"TooManyProfiles",
                    [](CPackageWriter& w) {
                        // Names p0 to p255 make 256 profiles, one over the limit. Each gets a
                        // record one byte longer than the one ShortRecord is refused for, so the
                        // profile count is the fault reported.
                        for (int i = 0; i < 256; ++i) {
                            w.AddProfile("p" + std::to_string(i));
                            w.AddAssetRecord(Bytes(504));
                        }
                    },
                    "more than 255 profiles"},
        RefusalCase{"ThreeBlobs",
                    [](CPackageWriter& w) {
                        w.AddProfile("xj");
                        w.AddAsset(ImageDesc("a", "a.png"), {Bytes(1), Bytes(1), Bytes(1)});
                    },
                    "more than two data blobs"},
        RefusalCase{"ShortRecord",
                    [](CPackageWriter& w) {
                        w.AddProfile("xj");
                        w.AddAssetRecord(Bytes(503));
                    },
                    "shorter than the base record"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The largest count accepted, and also the largest that the single count byte can hold.
TEST(PackageWriter, TwoHundredFiftyFiveProfilesAreWritten)
{
    CPackageWriter writer("p");
    for (int i = 0; i < 255; ++i) {
        writer.AddProfile("p" + std::to_string(i));
        writer.AddAsset(ImageDesc("a", "a.png"));
    }
    const Bytes bytes = Written(writer);
    EXPECT_EQ(bytes[pf::kProfileCountAt], 255);
}

class PackageWriterFileTest : public zj::fs::test::CFolderTest {};

TEST_F(PackageWriterFileTest, FileIsReplacedWholeThroughATemporaryFile)
{
    // An existing target shows that its contents are replaced, not added to or refused.
    zj::fs::test::WriteText(PathOf("out.pkg"), "old contents");
    const CPackageWriter writer = ThreeImages();
    std::string error;
    ASSERT_TRUE(writer.WriteFile(WidePath("out.pkg"), &error)) << error;
    EXPECT_EQ(BytesOf(zj::fs::test::ReadText(PathOf("out.pkg"))), Written(writer));
    EXPECT_FALSE(zj::fs::test::PathExists(PathOf("out.pkg.tmp")));
}

TEST_F(PackageWriterFileTest, FailuresLeaveNoFileBehind)
{
    // Without a profile the package is refused, and the failed write must not leave an empty
    // target.
    const CPackageWriter empty("p");
    std::string error;
    EXPECT_FALSE(empty.WriteFile(WidePath("out.pkg"), &error));
    EXPECT_FALSE(zj::fs::test::PathExists(PathOf("out.pkg")));
    // The folder "missing" does not exist, so the file cannot be created; the message is checked
    // by its beginning only, as rfind from position 0 matches nowhere else.
    EXPECT_FALSE(ThreeImages().WriteFile(WidePath("missing/out.pkg"), &error));
    EXPECT_EQ(error.rfind("cannot create '", 0), 0u) << error;
}

// Links planted where a fixed temporary name would be are never written through, and
// nothing of the run stays beside the target.
TEST_F(PackageWriterFileTest, APlantedLinkIsNotFollowed)
{
    zj::fs::test::WriteText(PathOf("victim"), "keep me");
    for (const char* name : {"out.pkg.tmp", "out.pkg.tmp-0"})
        ASSERT_EQ(::symlink(PathOf("victim").c_str(), PathOf(name).c_str()), 0);
    const CPackageWriter writer = ThreeImages();
    std::string error;
    ASSERT_TRUE(writer.WriteFile(WidePath("out.pkg"), &error)) << error;
    EXPECT_EQ(zj::fs::test::ReadText(PathOf("victim")), "keep me");
    EXPECT_EQ(BytesOf(zj::fs::test::ReadText(PathOf("out.pkg"))), Written(writer));
    size_t entries = 0;
    // The iterator lists links as entries of their own and does not enter folders, so a temporary
    // file under whatever name would raise the count above 4.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder))
        ++entries;
    EXPECT_EQ(entries, 4u) << "the victim, the two links and the package";
}

} // namespace
