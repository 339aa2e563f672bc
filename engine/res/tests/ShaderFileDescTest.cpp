// Shader and common descriptions, and the files factory.
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/FilesFactory.h"
#include "engine/res/ShaderAssetDesc.h"
#include "engine/res/XmlAssetLoader.h"

#include "engine/fs/tests/FsTestSupport.h"
#include "engine/res/tests/ResTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace zj::res;
using namespace zj::res::test;
using zj::fs::test::CLogWatch;
using zj::fs::test::LogLine;

// Checks two kinds of asset description and the factory that keeps plain files. The description
// tests parse a one-profile XML document through LoadNamed, read the values back, compare objects
// with IsEqual and check the size and layout of the encoded record. The factory tests hand a
// description and a heap block straight to OnNewResource, without a resource manager, and then
// look the bytes up by id. The last test covers the global factory, which starts out null and is
// destroyed again before the test ends.
template <typename Desc>
std::unique_ptr<Desc> LoadNamed(const std::string& type, const std::string& attributes)
{
    const CAssetKey wanted = Key("xj");
    auto desc = std::make_unique<Desc>(Key(type), Key("asset"), &wanted);
    const std::string document = Xml("<" + type + " id='asset'><profile id='xj' " + attributes + "/></" + type + ">");
    EXPECT_EQ(CXmlAssetLoader::Load(BlockOf(document), desc.get()), zj::core::kResultOk);
    return desc;
}

// The six attributes a shader description reads, plus one it has no field for, so loading with
// this text also shows that an unknown attribute is no error.
const std::string kAllShaderAttributes = "vertex_src='move.vs' fragment_src='tint.ps' vertex_entry='vmain' "
                                         "vertex_version='vs_2_0' fragment_entry='pmain' fragment_version='ps_2_0' "
                                         "other='x'";

TEST(ShaderAssetDesc, ReadsItsSixAttributesExactly)
{
    auto desc = LoadNamed<CShaderAssetDesc>("Shader", kAllShaderAttributes);
    EXPECT_EQ(Text(desc->GetFile(0)), "move.vs");
    EXPECT_EQ(Text(desc->GetFile(1)), "tint.ps");
    EXPECT_EQ(Text(desc->GetVertexEntry()), "vmain");
    EXPECT_EQ(Text(desc->GetVertexVersion()), "vs_2_0");
    EXPECT_EQ(Text(desc->GetFragmentEntry()), "pmain");
    EXPECT_EQ(Text(desc->GetFragmentVersion()), "ps_2_0");
    // A 504-byte base followed by four key strings of 96 bytes: 504 + 4 * 96 = 888.
    EXPECT_EQ(desc->GetDescSize(), 888u);
    EXPECT_TRUE(desc->HasIndependentSlots());

    // Names are matched case-sensitively.
    auto other = LoadNamed<CShaderAssetDesc>("Shader", "Vertex_src='a.vs' FRAGMENT_SRC='b.ps' Fragment_entry='x'");
    // Wrongly cased names count as unknown attributes: the load still succeeds and the values stay
    // empty.
    EXPECT_EQ(Text(other->GetFile(0)), "");
    EXPECT_EQ(Text(other->GetFile(1)), "");
    EXPECT_EQ(Text(other->GetFragmentEntry()), "");
}

TEST(ShaderAssetDesc, ResetEmptiesEveryValue)
{
    auto desc = LoadNamed<CShaderAssetDesc>("Shader", kAllShaderAttributes);
    desc->ResetValues();
    // Addresses are taken because the getters return references; the loop looks at the
    // description's own fields, not at copies.
    for (const zj::core::CKeyString* key : {&desc->GetFile(0), &desc->GetFile(1), &desc->GetVertexEntry(),
             &desc->GetVertexVersion(), &desc->GetFragmentEntry(), &desc->GetFragmentVersion()})
        EXPECT_EQ(Text(*key), "");
}

TEST(ShaderAssetDesc, EqualityIsTheTypeAndTheFourTexts)
{
    auto desc = LoadNamed<CShaderAssetDesc>("Shader", kAllShaderAttributes);
    // One file name differs and the other is absent, yet the two compare equal, so file names play
    // no part in equality.
    auto otherFiles = LoadNamed<CShaderAssetDesc>("Shader", "vertex_src='x.vs' vertex_entry='vmain' vertex_version='vs_2_0' "
                                                       "fragment_entry='pmain' fragment_version='ps_2_0'");
    EXPECT_TRUE(desc->IsEqual(*otherFiles));
    for (const char* changed : {"vertex_entry='v'", "vertex_version='vs_3_0'", "fragment_entry='p'", "fragment_version='ps_3_0'"}) {
        SCOPED_TRACE(changed);
        std::string attributes = "vertex_entry='vmain' vertex_version='vs_2_0' fragment_entry='pmain' fragment_version='ps_2_0'";
        const std::string name = std::string(changed).substr(0, std::string(changed).find('='));
        const size_t at = attributes.find(name + "=");
        // Swaps one whole name='value' pair. For vertex_entry, at is 0, the quotes stand at 13 and
        // 19, and so 20 characters are replaced; the other three texts stay as they were.
        attributes.replace(at, attributes.find('\'', attributes.find('\'', at) + 1) + 1 - at, changed);
        EXPECT_FALSE(desc->IsEqual(*LoadNamed<CShaderAssetDesc>("Shader", attributes)));
    }
    EXPECT_FALSE(desc->IsEqual(*LoadNamed<CShaderAssetDesc>("Shader2", kAllShaderAttributes)));
    // The type text is the same here, so the difference in class alone makes them unequal.
    EXPECT_FALSE(desc->IsEqual(*LoadNamed<CCommonAssetDesc>("Shader", kAllShaderAttributes)));
}

TEST(ShaderAssetDesc, TheRecordHoldsTheFourTextsAtTheirOffsets)
{
    auto desc = LoadNamed<CShaderAssetDesc>("Shader", kAllShaderAttributes);
    const std::vector<uint8_t> record = desc->EncodeRecord();
    ASSERT_EQ(record.size(), 888u);
    // Each text takes 96 bytes, an 8-byte header and 88 bytes of characters, so the offsets go up
    // in steps of 96 from the end of the 504-byte base.
    const std::pair<size_t, const char*> fields[] = {{504, "vmain"}, {600, "vs_2_0"}, {696, "pmain"}, {792, "ps_2_0"}};
    for (const auto& [at, text] : fields) {
        SCOPED_TRACE(text);
        // Little-endian 16-bit length; the shift binds tighter than the bitwise or, so no brackets
        // are needed.
        const size_t length = record[at] | record[at + 1] << 8;
        EXPECT_EQ(length, std::strlen(text));
        EXPECT_EQ((record[at + 2] | record[at + 3] << 8), 88); // capacity
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + at + 8), length), text);
    }
    // Made with an empty id and no profile, since decoding fills in the values compared below.
    auto* decoded = new CShaderAssetDesc(Key("Shader"), EmptyKey(), nullptr);
    std::string fault;
    ASSERT_TRUE(decoded->DecodeRecord(record.data(), record.size(), &fault)) << fault;
    EXPECT_TRUE(decoded->IsEqual(*desc));
    EXPECT_EQ(Text(decoded->GetFile(1)), "tint.ps");
    EXPECT_EQ(Text(decoded->GetFragmentVersion()), "ps_2_0");
    // One byte short of 888 is refused, so a truncated record is not read partially as if it were
    // whole.
    EXPECT_FALSE(decoded->DecodeRecord(record.data(), 887, &fault));
    DisposeDecodedDesc(decoded); // as its package would
}

TEST(CommonAssetDesc, FillsItsTwoSlotsFromThreeNames)
{
    auto first = LoadNamed<CCommonAssetDesc>("File", "file='a.bin' file2='b.bin' anything='1'");
    // Both "file" and "file1" fill slot 0, while "file2" fills slot 1.
    EXPECT_EQ(Text(first->GetFile(0)), "a.bin");
    EXPECT_EQ(Text(first->GetFile(1)), "b.bin");
    auto second = LoadNamed<CCommonAssetDesc>("Clip", "file1='c.bin'");
    EXPECT_EQ(Text(second->GetFile(0)), "c.bin");
    EXPECT_EQ(Text(second->GetFile(1)), "");
    // No fields are added to the base, so the record ends at 504, where the shader's own texts
    // would begin.
    EXPECT_EQ(first->GetDescSize(), 504u);
    EXPECT_EQ(first->EncodeRecord().size(), 504u);
    EXPECT_FALSE(first->HasIndependentSlots());
    // Files are left out of equality here too: this one has none and still matches, while "Clip"
    // below differs by its type.
    EXPECT_TRUE(first->IsEqual(*LoadNamed<CCommonAssetDesc>("File", "")));
    EXPECT_FALSE(first->IsEqual(*second));
}

// --- files factory -------------------------------------------------------------------

class FilesFactoryTest : public ::testing::Test {
protected:
    // Builds a description and a one-block asset and gives both to the factory. The helper deletes
    // neither, whatever the result, so refused loads rely on the factory to dispose of them as
    // well.
    zj::core::Result NewFile(const char* id, const std::string& bytes, const char* type = "File", const char* file = "f.bin")
    {
        auto* desc = new CCommonAssetDesc(Key(type), Key(id), nullptr);
        desc->SetFile(0, Key(file));
        auto data = std::make_unique<CAssetData>();
        auto* copy = new uint8_t[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        data->blockCount = 1;
        // The flag has to match the new[] above, because whoever releases the block picks the way
        // to free it from this flag.
        data->blocks[0] = zj::fs::CDataBlock{copy, static_cast<uint32_t>(bytes.size()), zj::fs::kBlockHeapArray};
        return m_factory.OnNewResource(desc, std::move(data));
    }

    CFilesFactory m_factory;
};

TEST_F(FilesFactoryTest, KeepsTheBytesAndTheFileName)
{
    ASSERT_EQ(NewFile("config", "a=1\nb=2"), zj::core::kResultOk);
    EXPECT_TRUE(m_factory.IsLoaded(Key("config")));
    SFileRecord record;
    ASSERT_EQ(m_factory.GetFile(Key("config"), &record), zj::core::kResultOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data.data), record.data.size), "a=1\nb=2");
    EXPECT_EQ(Text(record.fileName), "f.bin");
    // The factory keeps its own record: the copy is a view.
    SFileRecord again;
    ASSERT_EQ(m_factory.GetFile(Key("config"), &again), zj::core::kResultOk);
    // The same address from two lookups shows that GetFile does not copy the bytes, so a record
    // must not be used after its asset is released.
    EXPECT_EQ(again.data.data, record.data.data);
}

TEST_F(FilesFactoryTest, ASecondLoadOfAnIdIsRefusedAndTheFirstStays)
{
    ASSERT_EQ(NewFile("config", "first"), zj::core::kResultOk);
    // The second load differs in both bytes and file name, so the checks below would notice if
    // either had been replaced.
    EXPECT_EQ(NewFile("config", "second", "File", "other.bin"), zj::core::kErrorIdNotUnique);
    SFileRecord record;
    ASSERT_EQ(m_factory.GetFile(Key("config"), &record), zj::core::kResultOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data.data), record.data.size), "first");
    EXPECT_EQ(Text(record.fileName), "f.bin");
}

TEST_F(FilesFactoryTest, AnotherTypeIsLoggedAndRefused)
{
    // Has to exist before the refused load, as it counts the lines logged while it is alive.
    CLogWatch log;
    EXPECT_EQ(NewFile("picture", "png", "Image"), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(log.Count(LogLine("res", 3, "CFilesFactory::OnNewResource called with invalid asset: picture")), 1);
    EXPECT_FALSE(m_factory.IsLoaded(Key("picture")));
}

TEST_F(FilesFactoryTest, ReleasingOneAndAll)
{
    ASSERT_EQ(NewFile("a", "1"), zj::core::kResultOk);
    ASSERT_EQ(NewFile("b", "2"), zj::core::kResultOk);
    EXPECT_EQ(m_factory.ReleaseResource(Key("unknown")), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(m_factory.ReleaseResource(Key("a")), zj::core::kResultOk);
    EXPECT_FALSE(m_factory.IsLoaded(Key("a")));
    // A second release of the same id gives the code of an id that was never loaded, so the entry
    // is really gone.
    EXPECT_EQ(m_factory.ReleaseResource(Key("a")), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(m_factory.ReleaseAll(), zj::core::kResultOk);
    EXPECT_FALSE(m_factory.IsLoaded(Key("b")));
}

TEST_F(FilesFactoryTest, DescriptionsAndDependencies)
{
    const CAssetKey profile = Key("xj");
    // The caller owns the returned description, hence the unique_ptr.
    std::unique_ptr<CXmlAssetDesc> desc(m_factory.CreateDescription(Key("a"), profile, Key("File")));
    ASSERT_NE(dynamic_cast<CCommonAssetDesc*>(desc.get()), nullptr);
    EXPECT_EQ(Text(desc->GetType()), "File");
    // A type this factory does not serve gives null instead of a description of the wrong class.
    EXPECT_EQ(m_factory.CreateDescription(Key("a"), profile, Key("Shader")), nullptr);
    CAssetIdList list;
    // Nothing was loaded under this id: the call succeeds and leaves the list empty, so it does
    // not depend on the asset being present.
    EXPECT_EQ(m_factory.GetDependencies(&list, Key("a")), zj::core::kResultOk);
    EXPECT_TRUE(list.empty());
}

TEST(FilesFactorySingleton, IsMadeOnceAndFound)
{
    // The pointer is process-wide, so this holds only if no earlier test left a factory behind;
    // the destroy at the end keeps the same promise to later tests.
    EXPECT_EQ(GetFilesFactory(), nullptr);
    CFilesFactory* made = CreateFilesFactory();
    EXPECT_EQ(CreateFilesFactory(), made);
    EXPECT_EQ(GetFilesFactory(), made);
    DestroyFilesFactory();
    EXPECT_EQ(GetFilesFactory(), nullptr);
}

} // namespace
