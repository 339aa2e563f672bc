// Alpha bindumps built from authored content: pictures written with libpng, loaded by the
// real graphics factory on the software device and read back for their masks; cache
// files beside the pictures; and content packed by zjpack, whose masks answer every
// pixel as the picture's alpha does.
#include "engine/diag/tests/ProcessLog.h"
#include "engine/graphics/AlphaBindump.h"
#include "engine/graphics/AlphamasksFactory.h"
#include "engine/graphics/tests/ContentTestSupport.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/PackagesHolder.h"
#include "engine/res/ResourceManager.h"
#include "tools/pack/tests/RunZjPack.h"

#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zj::graphics {
namespace {

using test::Bytes;
using test::kCollection;
using zj::res::CAlphaMaskRecord;
using zj::res::MakeKey;

using zj::test::Logged;

// Joins two bytes, low byte first, so the field needs no alignment. The range is not checked here;
// the caller must make sure that at + 1 lies inside b.
uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t U32(const Bytes& b, size_t at) { return U16(b, at) | (static_cast<uint32_t>(U16(b, at + 2)) << 16); }

// One record of a built bindump, read field by field at its offsets.
struct CStoredRecord {
    std::string id;
    uint16_t length = 0;
    // The room for the id text: 88 bytes, from byte 8 to byte 95 of the record.
    uint16_t capacity = 0;
    // The tests expect the narrow hash of the asset key made from the id.
    uint16_t hash = 0;
    uint16_t zero = 0;
    // True when the bytes of the id field after the text are all zero, so no stray memory reaches
    // the file.
    bool zeroTail = false;
    uint16_t width = 0;
    uint16_t height = 0;
    // Counted in bytes from the start of the bindump, not from the end of the table; 0 for a mask
    // without runs.
    uint32_t offset = 0;
    // The size of the runs in bytes, two for each run.
    uint32_t size = 0;
    // 1 when the whole picture has one state, which then stands in state and needs no runs.
    uint8_t uniform = 0;
    // For a uniform mask the state of every pixel, otherwise the state of the first run: 0 for
    // transparent, 1 for opaque.
    uint8_t state = 0;
    uint8_t order = 0;
    uint8_t reserved = 0;
    // Each run holds its pixel count in the low 15 bits and sets the top bit when the pixels are
    // opaque, so 0x8004 is four opaque pixels.
    std::vector<uint16_t> runs;
};

struct CStoredBindump {
    std::string magic;
    uint8_t revision = 0;
    uint32_t count = 0;
    std::vector<CStoredRecord> records;
};

// Reads the 8-byte header (three letters, the revision, a 32-bit count) and then records of 112
// bytes. Data shorter than the header gives an empty dump. A table that is cut short gives fewer
// records than count states, which is why tests compare both numbers.
CStoredBindump ReadStored(const Bytes& b)
{
    CStoredBindump dump;
    if (b.size() < 8)
        return dump;
    dump.magic.assign(b.begin(), b.begin() + 3);
    dump.revision = b[3];
    dump.count = U32(b, 4);
    for (uint32_t i = 0; i < dump.count && 8 + 112 * (i + 1) <= b.size(); ++i) {
        const size_t at = 8 + 112 * i;
        CStoredRecord r;
        r.length = U16(b, at);
        r.capacity = U16(b, at + 2);
        r.hash = U16(b, at + 4);
        r.zero = U16(b, at + 6);
        // The minimum keeps a wrong length from reading beyond the 88-byte id field into the width
        // and the fields after it.
        r.id.assign(b.begin() + at + 8, b.begin() + at + 8 + std::min<uint16_t>(r.length, 88));
        r.zeroTail = std::all_of(b.begin() + at + 8 + std::min<uint16_t>(r.length, 88), b.begin() + at + 96,
                                 [](uint8_t c) { return c == 0; });
        r.width = U16(b, at + 96);
        r.height = U16(b, at + 98);
        r.offset = U32(b, at + 100);
        r.size = U32(b, at + 104);
        r.uniform = b[at + 108];
        r.state = b[at + 109];
        r.order = b[at + 110];
        r.reserved = b[at + 111];
        // The index steps by bytes, two per run: a size of 10 gives the positions 0, 2, 4, 6 and
        // 8, so five runs. The second condition stops at the end of the data when the stated size
        // is too large.
        for (uint32_t run = 0; run + 1 < r.size && r.offset + run + 1 < b.size(); run += 2)
            r.runs.push_back(U16(b, r.offset + run));
        dump.records.push_back(std::move(r));
    }
    return dump;
}

// What a build gave: the result, the description's file afterwards and the bindump.
struct CBuilt {
    // Starts as an error so that a build that never assigns it cannot pass for a good one.
    zj::core::Result result = zj::core::kErrorGeneral;
    std::string file;
    uint32_t blockCount = 0;
    uint32_t blockKind = 0;
    Bytes bindump;
};

// An empty list gives an Alphamasks element without children, which the packaging test uses as a
// document to be refused.
std::string MasksDocument(const std::vector<std::string>& ids)
{
    std::string document = test::XmlDocument("<Alphamasks id=\"masks\">");
    for (const std::string& id : ids)
        document += "<res id=\"" + id + "\"/>";
    return document + "</Alphamasks>";
}

// The pixel functions of the pictures, 0xAARRGGBB.
uint32_t Opaque(int, int) { return 0xFF336699u; }
// The colour channels are full while alpha is 0, so a mask taken from anything but alpha would
// come out opaque.
uint32_t Clear(int, int) { return 0x00FFFFFFu; }
// In a 3 x 2 picture the last pixel of row 0 and the first of row 1 are both transparent and form
// one run of two, which shows that runs carry on over row ends.
uint32_t MiddleColumn(int x, int) { return x == 1 ? 0xFF000000u : 0x00000000u; }
// Rows of 4: two transparent, then four opaque over the row end, then the rest transparent.
uint32_t AcrossRows(int x, int y) { return y * 4 + x >= 2 && y * 4 + x < 6 ? 0x80FF0000u : 0u; }
// The first 40,000 pixels of a 200-wide picture transparent, the rest opaque.
uint32_t LongClear(int x, int y) { return y * 200 + x < 40000 ? 0u : 0xFFFFFFFFu; }
// The first 0x7FFF pixels of a 181-wide picture transparent, the rest opaque.
uint32_t ExactClear(int x, int y) { return y * 181 + x < 0x7FFF ? 0u : 0xFFFFFFFFu; }
// The faintest alpha is opaque.
uint32_t Faint(int x, int) { return x == 0 ? 0x01000000u : 0u; }
// The atlas of the animation: frame 0 (top half) opaque in its first three columns,
// frame 1 (bottom half) opaque everywhere.
uint32_t Atlas(int x, int y) { return y >= 4 || x < 3 ? 0xFF00FF00u : 0x0000FF00u; }
// The packed picture: a transparent border of 3, inside it alpha rising with x and a
// transparent hole around (40, 16).
uint32_t Sprite(int x, int y)
{
    // Leaves x from 3 to 60 and y from 3 to 28 as the inner area, 58 x 26 pixels.
    if (x < 3 || y < 3 || x >= 61 || y >= 29)
        return 0x00FF0000u;
    // The comparison is strict, so pixels at a distance of exactly 5 stay opaque; 69 pixels fall
    // inside the hole.
    if ((x - 40) * (x - 40) + (y - 16) * (y - 16) < 25)
        return 0x0000FF00u;
    // Alpha runs from 12 at x = 3 to 240 at x = 60, so it is never 0 in the inner area and each of
    // these pixels counts as opaque.
    return (static_cast<uint32_t>(x * 4) << 24) | 0x0000FFu;
}

// The id also names the picture file, and colour is called with x and y for the value of each
// pixel.
struct CPicture {
    const char* id;
    int width;
    int height;
    uint32_t (*colour)(int, int);
};

// The widths must agree with those written into the pixel functions: 4 in AcrossRows, 200 in
// LongClear and 181 in ExactClear. Another width would move the run borders that the build cases
// expect.
const std::vector<CPicture>& Pictures()
{
    static const std::vector<CPicture> pictures = {
        {"opaque", 10, 10, Opaque},      {"clear", 5, 5, Clear},         {"column", 3, 2, MiddleColumn},
        {"rows", 4, 3, AcrossRows},      {"long", 200, 201, LongClear}, {"exact", 181, 182, ExactClear},
        {"faint", 2, 1, Faint},          {"sprite", 64, 32, Sprite},
    };
    return pictures;
}

class AlphamasksContentTest : public test::CContentTest {
protected:
    void SetUp() override
    {
        StartWindowed(64, 64, 64, 64);
        // The content is written before Init so that the manager starts with all files in place.
        // Init gets true for this authored content, while the test of packed content passes false.
        WriteContent();
        ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
        m_masks = std::make_unique<zj::res::CAlphamasksFactory>();
    }

    void TearDown() override { m_masks.reset(); }

    // Looked up on each call and not kept, because the test of packed content destroys the manager
    // and creates another.
    zj::res::CResourceManager& Manager() { return *zj::res::GetResourceManager(); }

    void WritePng(const std::string& name, int width, int height, uint32_t (*colour)(int, int)) const
    {
        const Bytes png = zj::imagetest::EncodePngFromBgra(width, height, test::BgraPixels(width, height, colour));
        WriteBytes(std::string(kCollection) + name, png);
    }

    void WriteContent() const
    {
        // Collects each id as its asset is written; the collection document below is made from
        // this list, so an asset left out of it would not be listed there.
        std::vector<std::string> ids;
        for (const CPicture& picture : Pictures()) {
            // The attribute text brings the closing bracket of the opening tag with it, which lets
            // the pictures below add an image_size element after it.
            WriteAsset("Image", picture.id, "file=\"" + std::string(picture.id) + ".png\">");
            WritePng(std::string(picture.id) + ".png", picture.width, picture.height, picture.colour);
            ids.push_back(picture.id);
        }
        // Pictures that do not decode; their sizes are declared, so they are read only
        // when their pixels are wanted.
        for (const char* id : {"broken", "cached"}) {
            WriteAsset("Image", id,
                       "file=\"" + std::string(id) +
                           ".png\" internal_format=\"BGRA8\"><image_size width=\"4\" height=\"4\"/>");
            Write(std::string(kCollection) + id + ".png", "not a picture");
            ids.push_back(id);
        }
        WriteAsset("Atlas", "atlas", "file=\"atlas.png\">");
        WritePng("atlas.png", 8, 8, Atlas);
        // The animation cuts the 8 x 8 atlas into two frames of 8 x 4. Their masks differ, so the
        // build case for walk can tell which frame was used.
        WriteAsset("AnimatedImage", "walk", "image=\"atlas\" file=\"walk.anim.xml\">");
        Write(std::string(kCollection) + "walk.anim.xml",
              test::XmlDocument("<AnimationData><frames width=\"8\" height=\"4\"><frame/><frame y=\"4\"/></frames>"
                                "<sequence type=\"loop\"><frame number=\"0\" delay=\"100\"/>"
                                "<frame number=\"1\" delay=\"100\"/></sequence></AnimationData>"));
        WriteAsset("Alphamasks", "masks", "file=\"masks.alpha.xml\">");
        // This document on disk serves the packed content. The tests that call Build hand over a
        // document of their own in memory.
        Write(std::string(kCollection) + "masks.alpha.xml", MasksDocument({"sprite"}));
        ids.insert(ids.end(), {"atlas", "walk", "masks"});
        std::string collection = "<collection id=\"main\">";
        for (const std::string& id : ids)
            collection += "<res id=\"" + id + "\"/>";
        Write(std::string(kCollection) + "collection.xml", test::XmlDocument(collection + "</collection>"));
        // Only the picture and its masks go into the package; the test of packed content loads it
        // by the id main.
        Write("packages/main.xml", test::XmlDocument("<package id=\"main\"><res id=\"sprite\" collection=\"main\"/>"
                                                     "<res id=\"masks\" collection=\"main\"/></package>"));
        Write("project/assetprofiles.xml", test::OneProfileDocument());
    }

    // Prepares the "Alphamasks" asset whose document lists ids, as packing does.
    CBuilt Build(const std::vector<std::string>& ids, const std::string& type = "Alphamasks")
    {
        return BuildDocument(MasksDocument(ids), type);
    }

    CBuilt BuildDocument(const std::string& document, const std::string& type = "Alphamasks")
    {
        const zj::res::CAssetKey profile = MakeKey("xj");
        zj::res::CCommonAssetDesc desc(MakeKey(type), MakeKey("masks"), &profile);
        desc.SetFile(0, MakeKey("masks.alpha.xml"));
        zj::res::CAssetData data;
        data.blockCount = 1;
        // The block starts as the text of the document. A successful build replaces it with the
        // bindump, while a refused one leaves the text there for the tests to compare.
        data.blocks[0] = test::ViewBlock(document);
        CBuilt built;
        built.result = m_masks->PrepareDataForPackaginge(&desc, &data, false);
        built.file = std::string(zj::res::KeyText(desc.GetFile(0)));
        built.blockCount = data.blockCount;
        built.blockKind = data.blocks[0].kind;
        // Copied out before ReleaseBlocks, since the bytes belong to the block and may not be used
        // after it.
        built.bindump.assign(data.blocks[0].data, data.blocks[0].data + data.blocks[0].size);
        data.ReleaseBlocks();
        return built;
    }

    // The one record of a build of id.
    CStoredRecord BuildOne(const std::string& id)
    {
        // An empty dump gives a default record, so a failed build shows up as failed comparisons
        // in the caller and not as a read from an empty vector.
        const CBuilt built = Build({id});
        EXPECT_EQ(built.result, zj::core::kResultOk);
        const CStoredBindump dump = ReadStored(built.bindump);
        EXPECT_EQ(dump.records.size(), 1u) << id;
        return dump.records.empty() ? CStoredRecord() : dump.records.front();
    }

    // The cache file of the image id in the collection folder.
    void WriteCache(const std::string& id, const Bytes& bytes) const
    {
        // The name joins the image id and the profile the tests run under, xj; under another name
        // the build would not find the file.
        WriteBytes(std::string(kCollection) + id + "_xj.alphabindump", bytes);
    }

    // Lays out a cache file: one encoded record of 112 bytes with offset 0, then the runs, low
    // byte first. It is the same record form as in a bindump, without the 8-byte header.
    static Bytes CacheBytes(const CAlphaMaskRecord& record)
    {
        Bytes bytes(zj::res::kAlphaMaskRecordSize);
        zj::res::EncodeAlphaMaskRecord(record, 0, bytes.data());
        for (const uint16_t run : record.runs) {
            bytes.push_back(static_cast<uint8_t>(run));
            bytes.push_back(static_cast<uint8_t>(run >> 8));
        }
        return bytes;
    }

    // Made after the manager is initialised, and made again by the test of packed content once it
    // has a new manager.
    std::unique_ptr<zj::res::CAlphamasksFactory> m_masks;
};

// The expected record for one id, which must be in the collection written by WriteContent. Uniform
// masks expect no runs at all.
struct CBuildCase {
    const char* id;
    uint16_t width;
    uint16_t height;
    bool uniform;
    uint8_t state;
    std::vector<uint16_t> runs;
};

class AlphamasksBuildTest : public AlphamasksContentTest, public ::testing::WithParamInterface<CBuildCase> {};

TEST_P(AlphamasksBuildTest, GivesTheRunsOfThePicture)
{
    const CBuildCase& expected = GetParam();
    const std::string missingCache =
        "[res][3]: Can not open file for read alphamask bindump for asset '" + std::string(expected.id) + "'";
    // The log gathers lines over the whole process, so tests compare the count before and after a
    // build and not the count itself.
    const size_t before = Logged(missingCache);
    const CStoredRecord record = BuildOne(expected.id);
    // No cache file lies beside the picture, so the build logs this line exactly once and then
    // works out the mask from the pixels.
    EXPECT_EQ(Logged(missingCache), before + 1);
    EXPECT_EQ(record.id, expected.id);
    EXPECT_EQ(record.width, expected.width);
    EXPECT_EQ(record.height, expected.height);
    EXPECT_EQ(record.uniform, expected.uniform ? 1 : 0);
    EXPECT_EQ(record.state, expected.state);
    EXPECT_EQ(record.order, 1);
    EXPECT_EQ(record.size, 2 * expected.runs.size());
    EXPECT_EQ(record.runs, expected.runs);
    // A mask without runs must not point anywhere in the file, so its offset stays 0.
    if (expected.runs.empty()) {
        EXPECT_EQ(record.offset, 0u);
    }
}

// The counts of a case add up to width x height. A run holds at most 0x7FFF pixels, so the 40,000
// transparent pixels of long are split into 32,767 and 7,233 (0x1C41) with the top bit clear in
// both, and 200 opaque ones (0x80C8) follow. In exact the transparent part fills one run to its
// limit, and no empty run may appear before the 175 opaque pixels (0x80AF).
INSTANTIATE_TEST_SUITE_P(
    Pictures, AlphamasksBuildTest,
    ::testing::Values(CBuildCase{"opaque", 10, 10, true, 1, {}}, CBuildCase{"clear", 5, 5, true, 0, {}},
                      CBuildCase{"column", 3, 2, false, 0, {0x0001, 0x8001, 0x0002, 0x8001, 0x0001}},
                      CBuildCase{"rows", 4, 3, false, 0, {0x0002, 0x8004, 0x0006}},
                      CBuildCase{"long", 200, 201, false, 0, {0x7FFF, 0x1C41, 0x80C8}},
                      CBuildCase{"exact", 181, 182, false, 0, {0x7FFF, 0x80AF}},
                      CBuildCase{"faint", 2, 1, false, 1, {0x8001, 0x0001}},
                      // Frame 0 of the animation, at the frame's size.
                      CBuildCase{"walk", 8, 4, false, 1, {0x8003, 0x0005, 0x8003, 0x0005, 0x8003, 0x0005, 0x8003, 0x0005}}),
    [](const ::testing::TestParamInfo<CBuildCase>& info) { return std::string(info.param.id); });

TEST_F(AlphamasksContentTest, TheBindumpHoldsSortedRecordsWithTheirRunsAfterTheTable)
{
    // The ids are given out of order on purpose: the records must come back as column, opaque,
    // rows.
    const CBuilt built = Build({"rows", "opaque", "column"});
    EXPECT_EQ(built.result, zj::core::kResultOk);
    EXPECT_EQ(built.file, "_b_masks.alpha.xml");
    EXPECT_EQ(built.blockCount, 1u);
    EXPECT_EQ(built.blockKind, zj::fs::kBlockHeapArray);
    const CStoredBindump dump = ReadStored(built.bindump);
    EXPECT_EQ(dump.magic, "APH");
    EXPECT_EQ(dump.revision, 2);
    ASSERT_EQ(dump.count, 3u);
    ASSERT_EQ(dump.records.size(), 3u);
    const size_t table = 8 + 112 * 3;
    // The table ends at 8 + 336 = 344; five runs of column take 10 bytes and three of rows take 6,
    // 360 in all. The uniform mask of opaque adds nothing.
    EXPECT_EQ(built.bindump.size(), table + 10 + 6);
    const std::vector<std::string> ids = {"column", "opaque", "rows"};
    // The runs follow in record order, column at 344 and rows at 354. The record between them has
    // no runs and keeps offset 0.
    const std::vector<uint32_t> offsets = {table, 0, table + 10};
    for (size_t i = 0; i < 3; ++i) {
        const CStoredRecord& r = dump.records[i];
        zj::res::CAssetKey key = MakeKey(ids[i]);
        EXPECT_EQ(r.id, ids[i]);
        EXPECT_EQ(r.length, ids[i].size());
        EXPECT_EQ(r.capacity, 88);
        EXPECT_EQ(r.hash, key.ComputeHash(zj::res::kNarrow));
        EXPECT_EQ(r.zero, 0);
        EXPECT_TRUE(r.zeroTail) << ids[i];
        EXPECT_EQ(r.offset, offsets[i]) << ids[i];
        EXPECT_EQ(r.reserved, 0);
        EXPECT_EQ(r.order, 1);
    }
    EXPECT_EQ(dump.records[0].size, 10u);
    EXPECT_EQ(dump.records[1].size, 0u);
    EXPECT_EQ(dump.records[1].uniform, 1);
    EXPECT_EQ(dump.records[2].runs, (std::vector<uint16_t>{0x0002, 0x8004, 0x0006}));
}

TEST_F(AlphamasksContentTest, AUniformOpaqueMaskAnswersOpaqueEverywhere)
{
    // Feeds a freshly built bindump back to the factory as a loaded resource, so that the writing
    // and the reading side are tested together.
    const CBuilt built = Build({"opaque", "column"});
    auto* desc = new zj::res::CCommonAssetDesc(MakeKey("Alphamasks"), MakeKey("masks"), nullptr);
    // The description must carry the file name the build gave it, with the prefix _b_, and not the
    // name of the authored document.
    desc->SetFile(0, MakeKey(built.file));
    auto data = std::make_unique<zj::res::CAssetData>();
    data->blockCount = 1;
    // Allocated with new[] to match the kind kBlockHeapArray given below, as the block takes over
    // the bytes.
    auto* bytes = new uint8_t[built.bindump.size()];
    std::copy(built.bindump.begin(), built.bindump.end(), bytes);
    data->blocks[0] = {bytes, static_cast<uint32_t>(built.bindump.size()), zj::fs::kBlockHeapArray};
    ASSERT_EQ(m_masks->OnNewResource(desc, std::move(data)), zj::core::kResultOk);
    const std::shared_ptr<CTexture> opaque = m_factory->GetImage(MakeKey("opaque"));
    const std::shared_ptr<CTexture> column = m_factory->GetImage(MakeKey("column"));
    ASSERT_NE(opaque, nullptr);
    // A uniform mask answers without looking at the position, so even points outside the 10 x 10
    // picture, such as (-4, 100), count as opaque.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {9, 9}, {10, 3}, {-4, 100}})
        EXPECT_EQ(m_masks->HitTest(opaque.get(), x, y), zj::res::kAlphaOpaque) << x << ", " << y;
    EXPECT_EQ(m_masks->HitTest(column.get(), 1, 1), zj::res::kAlphaOpaque);
    EXPECT_EQ(m_masks->HitTest(column.get(), 2, 1), zj::res::kAlphaTransparent);
    // The picture rows was not in the built list, so its texture has no mask, which is an answer
    // of its own and differs from transparent.
    EXPECT_EQ(m_masks->HitTest(m_factory->GetImage(MakeKey("rows")).get(), 2, 0), zj::res::kAlphaNoMask);
}

// The id nothere is in no collection, and broken has a file that is not a picture. Each is skipped
// with a log line while column, listed between them, still gets its record.
TEST_F(AlphamasksContentTest, ImagesThatCannotBeHadAreLoggedAndLeftOut)
{
    const std::string missing = "[res][3]: Can not create alphamask bindump for asset 'nothere'";
    const std::string brokenRead = "[res][3]: CTexturesAlphaMask::BuildInformationFile failed to load image broken";
    const std::string broken = "[res][3]: Can not create alphamask bindump for asset 'broken'";
    const size_t before[] = {Logged(missing), Logged(brokenRead), Logged(broken)};
    const CBuilt built = Build({"nothere", "column", "broken"});
    EXPECT_EQ(built.result, zj::core::kResultOk);
    EXPECT_EQ(built.file, "_b_masks.alpha.xml");
    EXPECT_EQ(Logged(missing), before[0] + 1);
    // The picture that fails to load logs two lines, one for the load and one for the mask it
    // leaves out.
    EXPECT_EQ(Logged(brokenRead), before[1] + 1);
    EXPECT_EQ(Logged(broken), before[2] + 1);
    const CStoredBindump dump = ReadStored(built.bindump);
    ASSERT_EQ(dump.count, 1u);
    EXPECT_EQ(dump.records[0].id, "column");
    // The header counts only the records that were made: 8 + 112 + 10 bytes for the five runs of
    // column.
    EXPECT_EQ(built.bindump.size(), 8u + 112 + 10);

    // A list whose images all fail still succeeds and gives a bare 8-byte header, unlike a list
    // that names no images, which packaging refuses.
    const CBuilt none = Build({"nothere"});
    EXPECT_EQ(none.result, zj::core::kResultOk);
    EXPECT_EQ(ReadStored(none.bindump).count, 0u);
    EXPECT_EQ(none.bindump.size(), 8u);
}

TEST_F(AlphamasksContentTest, OnlyImagesTheBuildLoadedAreReleasedAfterIt)
{
    // Holding this texture keeps column loaded before the build, while rows is loaded by the build
    // alone; the two must be treated differently afterwards.
    const std::shared_ptr<CTexture> held = m_factory->GetImage(MakeKey("column"));
    ASSERT_NE(held, nullptr);
    ASSERT_FALSE(m_factory->IsLoaded(MakeKey("rows")));
    EXPECT_EQ(ReadStored(Build({"column", "rows"}).bindump).count, 2u);
    EXPECT_TRUE(m_factory->IsLoaded(MakeKey("column")));
    EXPECT_FALSE(m_factory->IsLoaded(MakeKey("rows")));
    // The same object must come back, which shows that the build neither dropped the texture nor
    // loaded it again.
    EXPECT_EQ(m_factory->GetImage(MakeKey("column")), held);
}

TEST_F(AlphamasksContentTest, PackagingRefusesOtherTypesAndListsWithoutImages)
{
    const std::string line = "[res][3]: CAlphamasksFactory::OnNewResource called with invalid asset: masks";
    const size_t before = Logged(line);
    const CBuilt other = Build({"column"}, "Image");
    // A refusal leaves the file name as it was, so the description still points to the authored
    // document.
    EXPECT_EQ(other.result, zj::core::kErrorAssetNotFound);
    EXPECT_EQ(Logged(line), before + 1);
    EXPECT_EQ(other.file, "masks.alpha.xml");
    // Four ways to name no image: an empty list, children that are not res elements, a root of
    // another name, and a document cut off in the middle even though it holds a good entry first.
    for (const std::string& document :
         {MasksDocument({}), test::XmlDocument("<Alphamasks id=\"masks\"><img id=\"column\"/></Alphamasks>"),
          test::XmlDocument("<Other><res id=\"column\"/></Other>"), std::string("<Alphamasks><res id=\"column\"/><res")}) {
        const CBuilt built = BuildDocument(document);
        EXPECT_EQ(built.result, zj::core::kErrorAssetNotFound) << document;
        EXPECT_EQ(built.file, "masks.alpha.xml");
        EXPECT_EQ(std::string(built.bindump.begin(), built.bindump.end()), document);
    }
}

TEST_F(AlphamasksContentTest, TheCacheFileLiesInTheImagesCollectionFolder)
{
    const std::u16string path = m_masks->GetCacheFilePath(MakeKey("column")).GetText();
    // Only the end of the path is compared, because the folder in front of it depends on where the
    // test keeps its content.
    const std::u16string tail = u"assets/main.col/column_xj.alphabindump";
    ASSERT_GE(path.size(), tail.size());
    EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
    // An image outside the collection has no folder, so its path is empty.
    EXPECT_TRUE(m_masks->GetCacheFilePath(MakeKey("nothere")).IsEmpty());
}

TEST_F(AlphamasksContentTest, AnExistingCacheFileIsTakenWithoutLoadingTheImage)
{
    CAlphaMaskRecord cached;
    // The id in the file is a wrong one on purpose: the record must take the id and hash of the
    // asset that was asked for, not those in the cache.
    cached.id = MakeKey("someone else");
    cached.width = 3;
    cached.height = 2;
    cached.uniform = false;
    cached.state = 1;
    // One opaque and five transparent pixels make up the 3 x 2 picture. The file cached.png does
    // not decode, so these runs can only have come from the cache.
    cached.runs = {0x8001, 0x0005};
    WriteCache("cached", CacheBytes(cached));
    const std::string missing = "[res][3]: Can not open file for read alphamask bindump for asset 'cached'";
    // This shorter text also matches the line about a mask that cannot be created, so the check
    // covers both messages.
    const std::string unread = "bindump for asset 'cached'";
    const size_t before[] = {Logged(missing), Logged(unread)};
    const CBuilt built = Build({"cached"});
    EXPECT_EQ(Logged(missing), before[0]);
    EXPECT_EQ(Logged(unread), before[1]);
    EXPECT_TRUE(m_factory->GetTextures().empty());
    const CStoredBindump dump = ReadStored(built.bindump);
    ASSERT_EQ(dump.records.size(), 1u);
    const CStoredRecord& r = dump.records[0];
    EXPECT_EQ(r.id, "cached");
    EXPECT_EQ(r.hash, MakeKey("cached").ComputeHash(zj::res::kNarrow));
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.height, 2);
    EXPECT_EQ(r.uniform, 0);
    EXPECT_EQ(r.state, 1);
    // The cache file was written with offset 0; the build has to set the place after its own
    // header and table, 8 + 112 = 120.
    EXPECT_EQ(r.offset, 8u + 112);
    EXPECT_EQ(r.runs, cached.runs);
}

// One way to spoil a good cache file, with the fault that the log line must name after it.
struct CCacheDamage {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* fault;
};

class AlphamasksCacheDamageTest : public AlphamasksContentTest, public ::testing::WithParamInterface<CCacheDamage> {};

// The cache file claims that all six pixels are opaque, which is not what column looks like. The
// true runs in the result therefore show that the spoilt file was dropped and the mask computed
// from the picture.
TEST_P(AlphamasksCacheDamageTest, IsLoggedAndTheMaskComputed)
{
    CAlphaMaskRecord cached;
    cached.id = MakeKey("column");
    cached.width = 3;
    cached.height = 2;
    cached.uniform = false;
    cached.state = 1;
    cached.runs = {0x8006};
    Bytes bytes = CacheBytes(cached);
    GetParam().damage(bytes);
    WriteCache("column", bytes);
    const std::string line =
        "[res][3]: Alphamask cache file of asset 'column' is damaged: " + std::string(GetParam().fault);
    const size_t before = Logged(line);
    const CStoredRecord record = BuildOne("column");
    EXPECT_EQ(Logged(line), before + 1) << line;
    EXPECT_EQ(record.runs, (std::vector<uint16_t>{0x0001, 0x8001, 0x0002, 0x8001, 0x0001}));
}

// Byte 104 is the low byte of the 32-bit run size and byte 107 its high byte. The good file states
// 2, so setting byte 107 to 0xFF gives 0xFF000002 = 4278190082. The odd size comes with a file
// that really holds 3 bytes of runs, so only its oddness is at fault.
INSTANTIATE_TEST_SUITE_P(
    CacheFiles, AlphamasksCacheDamageTest,
    ::testing::Values(
        CCacheDamage{"Empty", [](Bytes& b) { b.clear(); }, "it is shorter than a record"},
        CCacheDamage{"HalfARecord", [](Bytes& b) { b.resize(56); }, "it is shorter than a record"},
        CCacheDamage{"OddRunSize", [](Bytes& b) { b.resize(112 + 3), b[104] = 3; },
                     "the run size 3 is odd"},
        CCacheDamage{"RunsPastTheFile", [](Bytes& b) { b[104] = 10; },
                     "it holds fewer than the 10 bytes of runs it states"},
        CCacheDamage{"HugeRunSize", [](Bytes& b) { b[107] = 0xFF; },
                     "it holds fewer than the 4278190082 bytes of runs it states"},
        CCacheDamage{"NotUniformWithoutRuns", [](Bytes& b) { b[104] = 0, b.resize(112); },
                     "the mask is not uniform but has no runs"}),
    [](const ::testing::TestParamInfo<CCacheDamage>& info) { return std::string(info.param.name); });

// The alpha of every pixel of a PNG file, decoded by libpng.
std::vector<uint8_t> PngAlpha(const Bytes& file, uint32_t* width, uint32_t* height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgba;
    // On failure width and height are left untouched; the caller starts them at 0, so its size
    // checks then fail.
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0)
        return {};
    // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer size from it:
    // four bytes per pixel here.
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0)
        return {};
    *width = image.width;
    *height = image.height;
    std::vector<uint8_t> alpha;
    // Alpha is the last of the four bytes of a pixel, at 3, 7, 11 and so on.
    for (size_t i = 3; i < rgba.size(); i += 4)
        alpha.push_back(rgba[i]);
    return alpha;
}

// Runs the packing tool on the content, starts the engine again on its output, and compares each
// mask answer with the alpha that libpng reads from the authored picture, so the expected values
// do not pass through the engine.
TEST_F(AlphamasksContentTest, PackedMasksAnswerEveryPixelAsThePicturesAlpha)
{
    const std::string output = m_folder / "out";
    std::string printed;
    ASSERT_EQ(zj::packtest::RunZjPack(m_folder.Path(), {"packages", m_content, output, "--profile", "xj"}, &printed), 0)
        << printed;
    // The mask factory goes first, then the graphics factory and the manager; they are created
    // again in the reverse order once the folder is the packed output.
    m_masks.reset();
    zj::res::DestroyGraphicsFactory();
    zj::res::DestroyResourceManager();
    UseFolder(output);
    zj::res::CreateResourceManager();
    m_factory = zj::res::CreateGraphicsFactory();
    m_masks = std::make_unique<zj::res::CAlphamasksFactory>();
    ASSERT_EQ(Manager().Init(MakeKey("xj"), false), zj::core::kResultOk);
    auto holder = std::make_unique<zj::res::CPackagesHolder>();
    holder->SetPackageIds("main");
    holder->LoadPackages(false);
    ASSERT_TRUE(m_masks->IsLoaded(MakeKey("masks"))) << printed;
    const zj::fs::CDataBlock* block = m_masks->FindBlock(MakeKey("masks"));
    ASSERT_NE(block, nullptr);
    // Packed masks are used straight from the mapped file and are not copied to the heap.
    EXPECT_EQ(block->kind, zj::fs::kBlockMappingView);

    uint32_t width = 0;
    uint32_t height = 0;
    std::ifstream png(m_content + "/" + kCollection + "sprite.png", std::ios::binary);
    const std::vector<uint8_t> alpha = PngAlpha(Bytes(std::istreambuf_iterator<char>(png), {}), &width, &height);
    ASSERT_EQ(width, 64u);
    ASSERT_EQ(height, 32u);
    const std::shared_ptr<CTexture> sprite = m_factory->GetImage(MakeKey("sprite"));
    ASSERT_NE(sprite, nullptr);
    size_t opaque = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Any alpha above 0 counts as opaque, the same rule that the picture faint tests with
            // an alpha of 1.
            const int expected = alpha[y * width + x] != 0 ? zj::res::kAlphaOpaque : zj::res::kAlphaTransparent;
            opaque += expected == zj::res::kAlphaOpaque ? 1 : 0;
            ASSERT_EQ(m_masks->HitTest(sprite.get(), static_cast<int32_t>(x), static_cast<int32_t>(y)), expected)
                << x << ", " << y;
        }
    }
    // The border and the hole are transparent, the rest opaque.
    EXPECT_EQ(opaque, 58u * 26 - 69);
    // The package unloads an asset per frame.
    holder.reset();
    // The limit of ten frames makes the test fail, not hang, if the masks are never unloaded.
    for (int frame = 0; frame < 10 && m_masks->IsLoaded(MakeKey("masks")); ++frame)
        Manager().Update();
    EXPECT_FALSE(m_masks->IsLoaded(MakeKey("masks")));
    // The texture is still held here, so the answer changes only because its mask is gone; (20,
    // 16) was opaque before.
    EXPECT_EQ(m_masks->HitTest(sprite.get(), 20, 16), zj::res::kAlphaNoMask);
}

} // namespace
} // namespace zj::graphics
