/*
 * Checks how collections are indexed from a listing, how a profile is chosen, how an asset's
 * description and data files are loaded, and how XML packages build on this. The fixtures write
 * small files into a folder "ui.col" and pass the listing or package text from memory. Indexed
 * builds the collection, LoadOne leaves its result in m_desc and m_data, and TearDown releases the
 * blocks. The package tests use a fake host whose trace records creations and releases in order.
 */
#include "engine/res/Collection.h"

#include "engine/fs/FileManager.h"
#include "engine/fs/tests/FsTestSupport.h"
#include "engine/res/ShaderAssetDesc.h"
#include "engine/res/XmlPackage.h"
#include "engine/res/tests/ResTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zj::res;
using namespace zj::res::test;
using zj::fs::test::CLogWatch;
using zj::fs::test::LogLine;
using zj::fs::test::MakeFolder;
using zj::fs::test::Wide;
using zj::fs::test::WriteText;

// A collection folder "ui.col" in the test's own folder, indexed from its "collection.xml".
class CollectionTest : public zj::fs::test::CFolderTest {
protected:
    void SetUp() override { MakeFolder(PathOf("ui.col")); }
    void TearDown() override
    {
        // The blocks can be mappings of files in the test folder, so they go before the base class
        // tears down.
        if (m_data != nullptr)
            m_data->ReleaseBlocks();
        CFolderTest::TearDown();
    }

    void Write(const std::string& name, const std::string& text) { WriteText(PathOf("ui.col/" + name), text); }

    void WriteDesc(const std::string& id, const std::string& body) { Write(id + ".xml", Xml(body)); }

    // The collection is returned even when indexing fails, so that tests can look at what was
    // indexed up to then.
    std::shared_ptr<CCollection> Indexed(const std::string& listing, zj::core::Result expected = 0)
    {
        auto collection = std::make_shared<CCollection>(WidePath("ui.col"));
        const std::string text = Xml(listing);
        const zj::fs::CDataBlock block = BlockOf(text);
        EXPECT_EQ(collection->Index(&block), expected);
        return collection;
    }

    // Folds result and type into one string: the type's name, "error " with the code, or an empty
    // string for a listed asset whose type was not indexed.
    static std::string TypeOf(const CCollection& collection, const std::string& id)
    {
        CAssetKey type;
        const zj::core::Result result = collection.GetAssetType(Key(id), &type);
        return result == zj::core::kResultOk ? Text(type) : "error " + std::to_string(result);
    }

    // Loads asset id of collection into a new description of type (into m_desc and m_data).
    zj::core::Result LoadOne(const CCollection& collection, const std::string& type, const std::string& id)
    {
        m_desc.reset(MakeEngineDesc(type, Key("xj")));
        m_data.reset();
        return collection.LoadAssetData(Key(id), &m_data, m_desc.get());
    }

    CFakePackageHost m_host;
    std::unique_ptr<CXmlAssetDesc> m_desc;
    std::unique_ptr<CAssetData> m_data;
};

TEST_F(CollectionTest, EntriesAreIndexedInIdOrderUntilADescriptionIsMissing)
{
    WriteDesc("c", "<Image id='c'><profile id='xj'/></Image>");
    WriteDesc("a", "<Sound id='a'><profile id='xj'/><profile id='xj_ru'/></Sound>");
    CLogWatch log;
    // "b" sorts before "c", so "c" is never reached although it is listed first.
    auto collection = Indexed("<collection id='ui'><res id='c'/><res id='a'/><res id='b'/></collection>",
                              zj::core::kErrorGeneral);
    EXPECT_EQ(log.Count(LogLine("res", 2, "Can not index type for asset 'b'")), 1);
    EXPECT_EQ(Text(collection->GetName()), "ui");
    EXPECT_EQ(TypeOf(*collection, "a"), "Sound");
    // "b" and "c" are in the listing, so their lookup succeeds with an empty type; "zz" is not
    // listed and gives an error.
    EXPECT_EQ(TypeOf(*collection, "b"), "");
    EXPECT_EQ(TypeOf(*collection, "c"), "");
    EXPECT_EQ(TypeOf(*collection, "zz"), "error " + std::to_string(zj::core::kErrorAssetNotFound));
    CAssetKey type;
    CAssetKey profile;
    ASSERT_EQ(collection->GetAssetTypeAndProfile(Key("a"), &type, &profile), zj::core::kResultOk);
    // "a" offers "xj" before "xj_ru", and this test sets no profile chain, so the first one
    // offered is returned.
    EXPECT_EQ(Text(profile), "xj");
}

TEST_F(CollectionTest, ADescriptionWithoutProfileFailsItsIndexingButTheOthersGoOn)
{
    // A profile without an id is not offered, so CXmlAssetInfo::Load fails for "a", but by then
    // the type has been read and is kept.
    WriteDesc("a", "<Image id='a'><profile/></Image>");
    WriteDesc("b", "<Image id='b'><profile id='xj'/></Image>");
    // Unlike a missing file, this failure lets the indexing reach "b"; the error still shows in
    // the result of Index.
    auto collection = Indexed("<collection id='ui'><res id='a'/><res id='b'/></collection>",
                              zj::core::kErrorGeneral);
    EXPECT_EQ(TypeOf(*collection, "a"), "Image");
    EXPECT_EQ(TypeOf(*collection, "b"), "Image");
}

TEST_F(CollectionTest, EmptyOrMissingListings)
{
    // CXmlCollection takes "res" children and skips "other", so the listing has a name but no
    // entries.
    auto collection = Indexed("<collection id='ui'><other id='a'/></collection>", zj::core::kNoticeEmpty);
    EXPECT_EQ(TypeOf(*collection, "a"), "error " + std::to_string(zj::core::kErrorAssetNotFound));
    CCollection unindexed(WidePath("ui.col"));
    EXPECT_EQ(unindexed.Index(nullptr), zj::core::kErrorNull);
    // The codes tell the two cases apart: an empty listing that was indexed answers not found, a
    // collection that was not indexed answers the empty notice.
    EXPECT_EQ(TypeOf(unindexed, "a"), "error " + std::to_string(zj::core::kNoticeEmpty));
    EXPECT_EQ(Text(unindexed.GetName()), "");
}

// One row of the choice table: the host's profile chain, the profiles offered, the expected choice
// and whether a log line is expected.
struct ChoiceCase {
    const char* name;
    std::vector<std::string> chain;
    std::vector<std::string> offered;
    std::string chosen;
    bool logged;
};

class ChooseProfileTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseProfileTest, PicksTheFirstProfileOfTheChainThatIsOffered)
{
    // ChooseProfile gets no host argument, so the fake host with its chain has to be alive during
    // the call.
    CFakePackageHost host;
    for (const std::string& name : GetParam().chain)
        host.chain.push_back(Key(name));
    std::vector<CAssetKey> offered;
    for (const std::string& name : GetParam().offered)
        offered.push_back(Key(name));
    CLogWatch log;
    EXPECT_EQ(Text(ChooseProfile(offered, Key("asset"))), GetParam().chosen);
    EXPECT_EQ(log.Count(LogLine("res", 3, "Can not find suitable profile for asset 'asset'")),
              GetParam().logged ? 1 : 0);
}

// The chain decides, not the order of the offer: with chain A, B and offer B, A the choice is A.
// When a chain matches nothing, the first offered profile is taken and logged, so C from C, D. An
// empty offer or an empty chain logs nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ChooseProfileTest,
    ::testing::Values(ChoiceCase{"ChainOrderWins", {"A", "B"}, {"B", "A"}, "A", false},
                      ChoiceCase{"LaterInTheChain", {"A", "B"}, {"B"}, "B", false},
                      ChoiceCase{"NoneOfTheChain", {"A", "B"}, {"C", "D"}, "C", true},
                      ChoiceCase{"NothingOffered", {"A", "B"}, {}, "", false},
                      ChoiceCase{"EmptyChain", {}, {"B", "A"}, "B", false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// The document says "AnimatedImage" while the description's type is "AnimatedImage.3"; the loader
// compares without the version suffix, so the load succeeds.
TEST_F(CollectionTest, AnAnimatedImageDocumentLoadsIntoTheVersionedDescription)
{
    WriteDesc("anim", "<AnimatedImage id='anim'><profile id='xj' file='anim.png'>"
                      "<frames width='4' height='4'/></profile></AnimatedImage>");
    Write("anim.png", "PIXELS");
    auto collection = Indexed("<collection id='ui'><res id='anim'/></collection>");
    EXPECT_EQ(TypeOf(*collection, "anim"), "AnimatedImage");
    ASSERT_EQ(LoadOne(*collection, "AnimatedImage", "anim"), zj::core::kResultOk);
    EXPECT_EQ(Text(m_desc->GetType()), "AnimatedImage.3");
    EXPECT_EQ(dynamic_cast<CAnimImageAssetDescV3&>(*m_desc).GetFrameParts().frameSize, CXmlSize(4, 4));
    // The description learns the collection's name during the load; its XML does not hold it.
    EXPECT_EQ(Text(m_desc->GetCollection()), "ui");
    ASSERT_EQ(m_data->blockCount, 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_data->blocks[0].data), m_data->blocks[0].size), "PIXELS");
    EXPECT_EQ(m_data->blocks[0].kind, zj::fs::kBlockMappedFile);
}

TEST_F(CollectionTest, AWrongDocumentElementStopsTheLoad)
{
    // Indexing accepts the document element's name as the type, so the mismatch shows up at the
    // load. "a.png" is not written, because the load ends before the data file is needed.
    WriteDesc("img", "<Sound id='img'><profile id='xj' file='a.png'/></Sound>");
    auto collection = Indexed("<collection id='ui'><res id='img'/></collection>");
    CLogWatch log;
    EXPECT_EQ(LoadOne(*collection, "Image", "img"), zj::core::kErrorAssetNotFound);
    // One failure gives two lines: CXmlAssetLoader logs through the description, and the failed
    // description load is logged with the asset id.
    EXPECT_EQ(log.Count(LogLine("res", 3, "Error loading \"\"")), 1);
    EXPECT_EQ(log.Count(LogLine("res", 3, "Can not load asset desc 'img'")), 1);
    EXPECT_EQ(m_data, nullptr);
}

TEST_F(CollectionTest, AnEmptyFirstSlotLoadsNoBlocks)
{
    // The profile names "templates_file" but no "file", so the first slot is empty. For this type
    // that leaves zero blocks, even though "t.xml" exists.
    WriteDesc("gui", "<Gui id='gui'><profile id='xj' templates_file='t.xml'/></Gui>");
    Write("t.xml", "T");
    auto collection = Indexed("<collection id='ui'><res id='gui'/></collection>");
    ASSERT_EQ(LoadOne(*collection, "Gui", "gui"), zj::core::kResultOk);
    EXPECT_EQ(m_data->blockCount, 0u);
    EXPECT_EQ(m_data->blocks[0].data, nullptr);
}

// A shader's two sources stand alone: a fragment-only asset gets an empty first block.
TEST_F(CollectionTest, IndependentSlotsLoadEveryNamedSlot)
{
    WriteDesc("fragment", "<Shader id='fragment'><profile id='xj' fragment_src='f.ps'/></Shader>");
    WriteDesc("vertex", "<Shader id='vertex'><profile id='xj' vertex_src='v.vs'/></Shader>");
    Write("f.ps", "FRAGMENT");
    Write("v.vs", "VERTEX");
    auto collection = Indexed("<collection id='ui'><res id='fragment'/><res id='vertex'/></collection>");
    const CAssetKey profile = Key("xj");
    // Block counts reach up to the last slot filled: 2 for the fragment source in the second slot,
    // 1 for the vertex source in the first.
    const std::pair<const char*, uint32_t> cases[] = {{"fragment", 2u}, {"vertex", 1u}};
    for (const auto& [id, blocks] : cases) {
        SCOPED_TRACE(id);
        m_desc = std::make_unique<CShaderAssetDesc>(Key("Shader"), EmptyKey(), &profile);
        // The second round replaces m_data, so the blocks of the first are released before the
        // pointer is dropped.
        if (m_data != nullptr)
            m_data->ReleaseBlocks();
        m_data.reset();
        ASSERT_EQ(collection->LoadAssetData(Key(id), &m_data, m_desc.get()), zj::core::kResultOk);
        ASSERT_EQ(m_data->blockCount, blocks);
        const zj::fs::CDataBlock& first = m_data->blocks[0];
        const zj::fs::CDataBlock& second = m_data->blocks[1];
        if (blocks == 2) {
            EXPECT_EQ(first.size, 0u);
            EXPECT_EQ(first.data, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.data), second.size), "FRAGMENT");
        } else {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data), first.size), "VERTEX");
            EXPECT_EQ(second.data, nullptr);
        }
    }
}

TEST_F(CollectionTest, AMissingDataFileReleasesTheBlocksAlreadyMapped)
{
    // "layout.xml" can be mapped and "missing.xml" is not written, so the failure comes with a
    // block already held.
    WriteDesc("gui", "<Gui id='gui'><profile id='xj' file='layout.xml' templates_file='missing.xml'/></Gui>");
    Write("layout.xml", "L");
    auto collection = Indexed("<collection id='ui'><res id='gui'/></collection>");
    // The count is taken before the load as a baseline, since the pool belongs to the global file
    // manager and may hold other mappings.
    const size_t mapped = zj::fs::GetFileManager().GetMappingPool().GetUsedCount();
    CLogWatch log;
    EXPECT_EQ(LoadOne(*collection, "Gui", "gui"), zj::core::kErrorOwnerNotFound);
    EXPECT_EQ(log.Count(LogLine("res", 3, "Can not load asset data 'gui'")), 1);
    EXPECT_EQ(zj::fs::GetFileManager().GetMappingPool().GetUsedCount(), mapped);
    EXPECT_EQ(m_data, nullptr);
}

TEST_F(CollectionTest, AMissingDescriptionFileIsReported)
{
    WriteDesc("img", "<Image id='img'><profile id='xj'/></Image>");
    auto collection = Indexed("<collection id='ui'><res id='img'/></collection>");
    // Removed after indexing, so the collection still knows the type and the failure comes from
    // the absent file, with kErrorOwnerNotFound instead of the kErrorAssetNotFound of a failed
    // pass.
    ASSERT_EQ(std::remove(PathOf("ui.col/img.xml").c_str()), 0);
    CLogWatch log;
    EXPECT_EQ(LoadOne(*collection, "Image", "img"), zj::core::kErrorOwnerNotFound);
    EXPECT_EQ(log.Count(LogLine("res", 3, "Can not load asset desc 'img'")), 1);
}

// An XML package whose entries live in the collection "ui".
class XmlPackageTest : public CollectionTest {
protected:
    void SetUp() override
    {
        CollectionTest::SetUp();
        WriteDesc("btn", "<Image id='btn'><profile id='xj' file='btn.png'/></Image>");
        WriteDesc("snd", "<Sound id='snd'><profile id='xj' file='snd.ogg' type='music'/></Sound>");
        // "gone.png" is not written: "gone" gets indexed, but its data cannot be loaded.
        WriteDesc("gone", "<Image id='gone'><profile id='xj' file='gone.png'/></Image>");
        Write("btn.png", "BUTTON");
        Write("snd.ogg", "OGG");
        m_host.collections.push_back(Indexed("<collection id='ui'><res id='btn'/><res id='snd'/><res id='gone'/>"
                                             "</collection>"));
        m_host.chain = {Key("xj")};
    }

    std::unique_ptr<CPackage> Parsed(const std::string& entries)
    {
        auto package = CreatePackage(Key("xj"), zj::fs::CPath());
        const std::string text = Xml("<package id='level'>" + entries + "</package>");
        const zj::fs::CDataBlock block = BlockOf(text);
        EXPECT_EQ(package->ParseXml(&block), zj::core::kResultOk);
        return package;
    }
};

TEST_F(XmlPackageTest, EntriesComeFromTheText)
{
    // The unknown attribute "other" is ignored, and an entry without a collection still parses;
    // that is reported at the load.
    auto package = Parsed("<res id='btn' collection='ui' other='x'/><res id='snd'/>");
    EXPECT_EQ(Text(package->GetId()), "level");
    EXPECT_EQ(package->GetState(), CPackage::kStateRegistered);
    const auto& entries = package->GetEntries()->GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Text(entries[0]->GetCollection()), "ui");
    EXPECT_EQ(Text(entries[1]->GetCollection()), "");
    EXPECT_EQ(Text(entries[0]->GetType()), "");
}

TEST_F(XmlPackageTest, ParseXmlRefusesNoDataAndNoEntries)
{
    auto package = CreatePackage(Key("xj"), zj::fs::CPath());
    EXPECT_EQ(package->ParseXml(nullptr), zj::core::kErrorNull);
    // The package has an id but no entries, so it stays without data and Load refuses it too.
    const std::string text = Xml("<package id='level'/>");
    const zj::fs::CDataBlock block = BlockOf(text);
    EXPECT_EQ(package->ParseXml(&block), zj::core::kNoticeEmpty);
    EXPECT_EQ(package->GetState(), CPackage::kStateNoData);
    EXPECT_EQ(package->Load(m_host.Callback(), false), zj::core::kNoticeEmpty);
}

TEST_F(XmlPackageTest, EachFailedEntryIsReportedAndSkippedAlone)
{
    // Four entries fail, each for a different reason: no collection named, collection unknown to
    // the host, asset not listed in "ui", data file missing. "snd" stands last to show that the
    // failures before it do not stop the load.
    auto package = Parsed("<res id='btn' collection='ui'/><res id='nocoll'/><res id='x' collection='elsewhere'/>"
                          "<res id='stranger' collection='ui'/><res id='gone' collection='ui'/>"
                          "<res id='snd' collection='ui'/>");
    CLogWatch log;
    ASSERT_EQ(package->Load(m_host.Callback(), false), zj::core::kResultOk);
    EXPECT_EQ(package->GetState(), CPackage::kStateLoaded);
    EXPECT_EQ(m_host.trace, (std::vector<std::string>{"create btn", "create snd"}));
    EXPECT_EQ(log.Count(LogLine("res", 3, "Collection field for asset 'nocoll' does not set")), 1);
    EXPECT_EQ(log.Count(LogLine("res", 3, "Can not find collection for asset 'x'")), 1);
    EXPECT_EQ(log.Count(LogLine("res", 3, "Can not get type for asset 'stranger'")), 1);
    EXPECT_EQ(log.Count(LogLine("res", 3, "Can not get asset data for 'gone'")), 1);
    EXPECT_EQ(m_host.Created("btn").blocks, std::vector<std::string>{"BUTTON"});
    EXPECT_TRUE(m_host.Created("snd").owned);
    EXPECT_EQ(dynamic_cast<const CSoundAssetDesc&>(*m_host.Created("snd").desc).GetGroupCode(), 2);
    // The load filled in the type, which is empty after parsing.
    EXPECT_EQ(Text(package->GetEntries()->GetEntries()[0]->GetType()), "Image");

    m_host.ClearTrace();
    EXPECT_EQ(package->Release(false, false), zj::core::kResultOk);
    // Only the entries that got a type were created, so only they are released.
    EXPECT_EQ(m_host.trace, (std::vector<std::string>{"release btn Image", "release snd Sound"}));
    EXPECT_EQ(package->GetState(), CPackage::kStateRegistered);
}

TEST_F(XmlPackageTest, IncrementalLoadCreatesOneEntryPerStep)
{
    auto package = Parsed("<res id='btn' collection='ui'/><res id='snd' collection='ui'/>");
    ASSERT_EQ(package->Load(m_host.Callback(), true), zj::core::kResultOk);
    EXPECT_EQ(package->GetState(), CPackage::kStateLoading);
    // An incremental load just changes the state; the work starts with the first UpdateStep.
    EXPECT_EQ(m_host.trace.size(), 0u);
    package->UpdateStep();
    EXPECT_EQ(m_host.trace, std::vector<std::string>{"create btn"});
    package->UpdateStep();
    // The step that creates the last entry also ends the load; no extra step is needed.
    EXPECT_EQ(package->GetState(), CPackage::kStateLoaded);
    EXPECT_EQ(package->Release(false, true), zj::core::kResultOk);
    EXPECT_EQ(package->GetState(), CPackage::kStateUnloading);
    package->UpdateStep();
    // The incremental release runs from the last entry back to the first, whereas the immediate
    // one in the test above goes forward.
    EXPECT_EQ(m_host.trace.back(), "release snd Sound");
    package->CompletePendingOperation();
    // CompletePendingOperation finishes what the steps left over, here the release of "btn".
    EXPECT_EQ(package->GetState(), CPackage::kStateRegistered);
    EXPECT_EQ(m_host.trace.back(), "release btn Image");
    // Nothing is loaded any more, so a second release is refused.
    EXPECT_EQ(package->Release(false, false), zj::core::kErrorNotAvailable);
}

TEST_F(XmlPackageTest, SetProfileOfAnXmlPackageIsKeptPending)
{
    auto package = Parsed("<res id='btn' collection='ui'/>");
    EXPECT_EQ(package->SetProfile(Key("xj_ru")), zj::core::kResultOk);
    // The change was accepted, yet the requested profile still reads "xj".
    EXPECT_EQ(Text(package->GetRequestedProfile()), "xj");
    auto unparsed = CreatePackage(Key("xj"), zj::fs::CPath());
    EXPECT_EQ(unparsed->SetProfile(Key("xj_ru")), zj::core::kErrorNotAvailable);
}

} // namespace
