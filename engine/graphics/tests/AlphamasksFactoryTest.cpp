// The alpha masks factory at run time: the checks a packaged bindump passes before it is
// kept (the blocks sit right before a guard page, so any read past them faults), and the
// hit tests over the kept bindumps.
#include "engine/core/ResultCodes.h"
#include "engine/diag/tests/ProcessLog.h"
#include "engine/graphics/AlphaBindump.h"
#include "engine/graphics/AlphamasksFactory.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/ImageAssetDesc.h"
#include "tools/pack/tests/PackTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zj::res {
namespace {

using zj::tools::test::Bytes;
using zj::tools::test::CGuardedBuffer;
using zj::tools::test::PutU32;

using zj::test::Logged;

// Leaves the record's uniform flag at its default, under which the single state answers for the
// whole mask and no runs are needed: 1 for opaque, 0 for transparent.
CAlphaMaskRecord Uniform(const std::string& id, uint16_t width, uint16_t height, uint8_t state)
{
    CAlphaMaskRecord record;
    record.id = MakeKey(id);
    record.width = width;
    record.height = height;
    record.state = state;
    return record;
}

// Each run is a 16-bit word: the top bit is the state and the low 15 bits the number of pixels, so
// 0x8002 is two opaque pixels and 0x0001 a single transparent one. The runs follow each other
// through the mask along its rows by default, and along its columns when order is 0.
CAlphaMaskRecord WithRuns(const std::string& id, uint16_t width, uint16_t height, std::vector<uint16_t> runs,
                          uint8_t order = kAlphaOrderRows)
{
    // The state comes from the top bit of the first run, so runs must not be empty. It has to be
    // read before the vector is moved from below.
    CAlphaMaskRecord record = Uniform(id, width, height, static_cast<uint8_t>(runs.front() >> 15));
    // Uniform left this flag at its default, so it must be cleared for the runs to count.
    record.uniform = false;
    record.order = order;
    record.runs = std::move(runs);
    return record;
}

// A texture of the image id over a surface of its own (HitTest reads only the id).
class CImageTexture {
public:
    explicit CImageTexture(const std::string& id) : m_surface(8, 8, 0, zj::graphics::PixelFormatBGRA8)
    {
        auto* desc = new CImageAssetDesc(MakeKey("Image"), MakeKey(id), nullptr);
        desc->SetImageSize(CXmlSize(8, 8));
        m_texture = std::make_unique<zj::graphics::CTexture>(&m_surface, desc, nullptr);
    }
    const zj::graphics::CTexture* get() const { return m_texture.get(); }

private:
    // The texture is built on the address of this surface, so the surface is declared first and
    // destroyed last.
    zj::graphics::CSurface m_surface;
    std::unique_ptr<zj::graphics::CTexture> m_texture;
};

class AlphamasksFactoryTest : public ::testing::Test {
protected:
    // The factory keeps views into m_buffers, which is declared after it and so destroyed before
    // it. Releasing in the destructor body drops those views while their bytes still exist.
    ~AlphamasksFactoryTest() override { m_factory.ReleaseAll(); }

    // Hands bytes to the factory as the asset id, from a guarded copy that lives as long
    // as the test, the way a package hands in a view of its data.
    zj::core::Result Offer(const std::string& id, const Bytes& bytes, const std::string& file = "_b_masks.xml",
                           const std::string& type = "Alphamasks")
    {
        auto* desc = new CCommonAssetDesc(MakeKey(type), MakeKey(id), nullptr);
        desc->SetFile(0, MakeKey(file));
        auto data = std::make_unique<CAssetData>();
        // Every offer adds a buffer, even one the factory refuses. The vector holds pointers, so
        // its growth does not move the bytes that earlier blocks point to.
        m_buffers.push_back(std::make_unique<CGuardedBuffer>(bytes));
        data->blockCount = 1;
        data->blocks[0] = m_buffers.back()->Block();
        return m_factory.OnNewResource(desc, std::move(data));
    }

    // Builds a new texture for each question, so the texture carries nothing over from one call to
    // the next. The answer is kAlphaOpaque, kAlphaTransparent or kAlphaNoMask.
    int Hit(const std::string& image, int32_t x, int32_t y)
    {
        const CImageTexture texture(image);
        return m_factory.HitTest(texture.get(), x, y);
    }

    CAlphamasksFactory m_factory;
    std::vector<std::unique_ptr<CGuardedBuffer>> m_buffers;
};

// "column": 3 x 2, only the middle column opaque. "columns": 3 x 2 stored by columns,
// opaque at (1, 0) and (2, 1).
Bytes TestBindump()
{
    // The damage cases rely on this exact layout. The header takes 8 bytes and the four records
    // 448, so the runs of "column" take 10 bytes at 456 and those of "columns" 8 bytes at 466,
    // which makes 474 in all. The records are listed in id order, so record 0 is "column" and
    // record 3 is "full". Adding, renaming or resizing a mask changes the offsets and the expected
    // messages.
    return WriteAlphaBindump({WithRuns("column", 3, 2, {0x0001, 0x8001, 0x0002, 0x8001, 0x0001}),
                              WithRuns("columns", 3, 2, {0x0002, 0x8001, 0x0002, 0x8001}, 0),
                              Uniform("empty", 4, 4, 0), Uniform("full", 10, 10, 1)});
}

TEST_F(AlphamasksFactoryTest, ASoundBindumpIsKeptInPlaceOnceAndReleasedById)
{
    const Bytes bytes = TestBindump();
    ASSERT_EQ(Offer("masks", bytes), zj::core::kResultOk);
    ASSERT_TRUE(m_factory.IsLoaded(MakeKey("masks")));
    const zj::fs::CDataBlock* block = m_factory.FindBlock(MakeKey("masks"));
    ASSERT_NE(block, nullptr);
    // The kind shows that the factory still holds the block as a view, as it was handed in.
    EXPECT_EQ(block->kind, zj::fs::kBlockMappingView);
    EXPECT_EQ(Bytes(block->data, block->data + block->size), bytes);

    // A second offer under a kept id fails and leaves the first bindump in place, which is why the
    // release below still succeeds once and only the next one finds nothing.
    EXPECT_EQ(Offer("masks", bytes), zj::core::kErrorIdNotUnique);
    EXPECT_EQ(m_factory.ReleaseResource(MakeKey("masks")), zj::core::kResultOk);
    EXPECT_FALSE(m_factory.IsLoaded(MakeKey("masks")));
    EXPECT_EQ(m_factory.ReleaseResource(MakeKey("masks")), zj::core::kErrorAssetNotFound);
    // The package's bytes are never written.
    EXPECT_EQ(Bytes(m_buffers.front()->Block().data, m_buffers.front()->Block().data + bytes.size()), bytes);
}

// The default file name of Offer starts with _b_ and these names do not. The result is the same as
// for a wrong asset type, so only the unchanged log tells the two refusals apart.
TEST_F(AlphamasksFactoryTest, AnUnbuiltDescriptionIsRefusedWithoutAMessage)
{
    const std::string before = zj::test::CProcessLog::Get().Read();
    EXPECT_EQ(Offer("masks", TestBindump(), "masks.xml"), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(Offer("masks", TestBindump(), ""), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(zj::test::CProcessLog::Get().Read(), before);
    EXPECT_FALSE(m_factory.IsLoaded(MakeKey("masks")));
}

TEST_F(AlphamasksFactoryTest, AnotherTypeIsRefusedWithTheInvalidAssetLine)
{
    const std::string line = "[res][3]: CAlphamasksFactory::OnNewResource called with invalid asset: strangers";
    // The log belongs to the whole process and may already hold this line, so the test checks that
    // the count grows by one, not that it equals one.
    const size_t before = Logged(line);
    EXPECT_EQ(Offer("strangers", TestBindump(), "_b_masks.xml", "Image"), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(Logged(line), before + 1);
    EXPECT_FALSE(m_factory.IsLoaded(MakeKey("strangers")));
}

// One way to spoil the test bindump, with the refusal it must cause. The damage function edits a
// fresh copy, so the cases do not affect each other.
struct CDamage {
    const char* name;
    std::function<void(Bytes&)> damage;
    // Also selects the expected log line: kErrorInvalidData goes with the "is damaged" message,
    // and the other result used here with the revision message.
    zj::core::Result result;
    // What the log line says after the asset id, or the revision message's last number.
    std::string fault;
};

// Offsets in the test bindump: record i at 8 + 112 i.
constexpr size_t RecordAt(size_t i) { return kAlphaBindumpHeaderSize + kAlphaMaskRecordSize * i; }

// The base fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AlphamasksDamageTest : public AlphamasksFactoryTest, public ::testing::WithParamInterface<CDamage> {};

TEST_P(AlphamasksDamageTest, IsRefusedAndLogged)
{
    const CDamage& damage = GetParam();
    Bytes bytes = TestBindump();
    damage.damage(bytes);
    // The revision is the byte at offset 3, and its number follows the message text without a
    // space. A wrong magic byte still reports revision 2, and so does a block of 7 bytes, one
    // short of the header. A block of 2 bytes has no revision byte and reports 0.
    const std::string line = damage.result == zj::core::kErrorInvalidData
                                 ? "[res][3]: Alpha bindump 'masks' is damaged: " + damage.fault
                                 : "[res][3]: Textures alpha bindump is corrupted or has another version. Current "
                                   "revision: 2, bindump's revision" + damage.fault;
    const size_t before = Logged(line);
    EXPECT_EQ(Offer("masks", bytes), damage.result);
    EXPECT_EQ(Logged(line), before + 1) << line;
    EXPECT_FALSE(m_factory.IsLoaded(MakeKey("masks")));
    // The spoiled bindump must leave nothing behind: "column" is opaque at (1, 0) in the intact
    // one, but here no mask may be found.
    EXPECT_EQ(Hit("column", 1, 0), kAlphaNoMask);
}

// Inside a record the id length is at 0, its hash at 4, its text at 8, the run offset at 100 and
// the run size at 104. Five records would need 8 + 560 = 568 bytes, more than the 474 there are.
// Runs of 8 bytes at 468, or of 10 bytes at 466, end at 476, two bytes too far. An offset of
// 0xFFFFFFFE plus 10 bytes would wrap to 8 in 32 bits and seem to fit, so the sum must not be
// taken in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Bindumps, AlphamasksDamageTest,
    ::testing::Values(
        CDamage{"RevisionOne", [](Bytes& b) { b[3] = 1; }, zj::core::kErrorAssetNotFound, "1"},
        CDamage{"OtherMagic", [](Bytes& b) { b[1] = 'X'; }, zj::core::kErrorAssetNotFound, "2"},
        CDamage{"SevenBytes", [](Bytes& b) { b.resize(7); }, zj::core::kErrorAssetNotFound, "2"},
        CDamage{"TwoBytes", [](Bytes& b) { b.resize(2); }, zj::core::kErrorAssetNotFound, "0"},
        CDamage{"OneRecordTooMany", [](Bytes& b) { PutU32(b, 4, 5); }, zj::core::kErrorInvalidData,
                "the block of 474 bytes cannot hold 5 records"},
        CDamage{"CountPastFourGigabytes", [](Bytes& b) { PutU32(b, 4, 0xFFFFFFFFu); }, zj::core::kErrorInvalidData,
                "the block of 474 bytes cannot hold 4294967295 records"},
        CDamage{"RunsPastTheEnd", [](Bytes& b) { PutU32(b, RecordAt(1) + 100, 468); }, zj::core::kErrorInvalidData,
                "record 1: 8 bytes of runs at 468 pass the end of the block"},
        CDamage{"RunOffsetWrapping", [](Bytes& b) { PutU32(b, RecordAt(0) + 100, 0xFFFFFFFEu); },
                zj::core::kErrorInvalidData, "record 0: 10 bytes of runs at 4294967294 pass the end of the block"},
        CDamage{"RunSizePastTheEnd", [](Bytes& b) { PutU32(b, RecordAt(1) + 104, 10); }, zj::core::kErrorInvalidData,
                "record 1: 10 bytes of runs at 466 pass the end of the block"},
        CDamage{"OddRunSize", [](Bytes& b) { PutU32(b, RecordAt(0) + 104, 9); }, zj::core::kErrorInvalidData,
                "record 0: the run size 9 is odd"},
        CDamage{"NotUniformWithoutRuns", [](Bytes& b) { PutU32(b, RecordAt(0) + 104, 0); },
                zj::core::kErrorInvalidData, "record 0: the mask is not uniform but has no runs"},
        CDamage{"WrongHash", [](Bytes& b) { b[RecordAt(2) + 4] ^= 1; }, zj::core::kErrorInvalidData,
                "record 2: the id is damaged (" +
                    std::string(zj::core::DescribeStoredKeyFault(zj::core::StoredKeyFault::kWrongHash)) + ")"},
        CDamage{"NoTerminator", [](Bytes& b) { b[RecordAt(3) + 8 + 4] = 'x'; }, zj::core::kErrorInvalidData,
                "record 3: the id is damaged (" +
                    std::string(zj::core::DescribeStoredKeyFault(zj::core::StoredKeyFault::kNoTerminator)) + ")"},
        CDamage{"LengthOfTheWholeField", [](Bytes& b) { b[RecordAt(1)] = 88; }, zj::core::kErrorInvalidData,
                "record 1: the id is damaged (" +
                    std::string(zj::core::DescribeStoredKeyFault(zj::core::StoredKeyFault::kTooLong)) + ")"}),
    [](const ::testing::TestParamInfo<CDamage>& info) { return std::string(info.param.name); });

// A record count of zero is not damage: the bindump is kept, and a lookup in it ends with
// kAlphaNoMask instead of an error.
TEST_F(AlphamasksFactoryTest, AnEmptyBindumpIsSoundAndKnowsNoImage)
{
    ASSERT_EQ(Offer("masks", WriteAlphaBindump({})), zj::core::kResultOk);
    EXPECT_EQ(Hit("column", 1, 0), kAlphaNoMask);
}

// One question to the test bindump and its answer. The coordinates are signed because some cases
// lie left of or above the mask.
struct CHit {
    const char* image;
    int32_t x;
    int32_t y;
    int answer;
};

class AlphamasksHitTest : public AlphamasksFactoryTest, public ::testing::WithParamInterface<CHit> {};

TEST_P(AlphamasksHitTest, AnswersThePixelsState)
{
    ASSERT_EQ(Offer("masks", TestBindump()), zj::core::kResultOk);
    const CHit& hit = GetParam();
    EXPECT_EQ(Hit(hit.image, hit.x, hit.y), hit.answer) << hit.image << " " << hit.x << ", " << hit.y;
}

// The two small masks tell the orders apart. In "columns" pixel (1, 0) has index 0 + 2 * 1 = 2,
// the single opaque pixel after two transparent ones; read by rows it would be index 1 and
// transparent. In "column" the row index of (1, 1) is 1 + 3 * 1 = 4, which falls in the second
// opaque run.
INSTANTIATE_TEST_SUITE_P(
    Pixels, AlphamasksHitTest,
    ::testing::Values(
        // Uniform masks answer their state everywhere, also outside.
        CHit{"full", 0, 0, kAlphaOpaque}, CHit{"full", 9, 9, kAlphaOpaque}, CHit{"full", 50, -3, kAlphaOpaque},
        CHit{"empty", 1, 1, kAlphaTransparent}, CHit{"empty", -1, 9, kAlphaTransparent},
        // By rows.
        CHit{"column", 0, 0, kAlphaTransparent}, CHit{"column", 1, 0, kAlphaOpaque},
        CHit{"column", 2, 0, kAlphaTransparent}, CHit{"column", 0, 1, kAlphaTransparent},
        CHit{"column", 1, 1, kAlphaOpaque}, CHit{"column", 2, 1, kAlphaTransparent},
        // Outside a mask with runs: x + y W would land on (1, 1) and (1, 0).
        CHit{"column", 4, 0, kAlphaTransparent}, CHit{"column", -2, 1, kAlphaTransparent},
        CHit{"column", 1, 2, kAlphaTransparent}, CHit{"column", 1, -1, kAlphaTransparent},
        // By columns.
        CHit{"columns", 0, 0, kAlphaTransparent}, CHit{"columns", 1, 0, kAlphaOpaque},
        CHit{"columns", 2, 0, kAlphaTransparent}, CHit{"columns", 0, 1, kAlphaTransparent},
        CHit{"columns", 1, 1, kAlphaTransparent}, CHit{"columns", 2, 1, kAlphaOpaque},
        // Images no record knows; ids that share a prefix with known ones.
        CHit{"nothing", 0, 0, kAlphaNoMask}, CHit{"col", 0, 0, kAlphaNoMask}, CHit{"fully", 0, 0, kAlphaNoMask}),
    [](const ::testing::TestParamInfo<CHit>& info) {
        // Test names cannot contain a minus sign, so a negative number gets an m instead: "full"
        // at (50, -3) becomes full_50_m3. The image and both coordinates are in the name because
        // names must be unique within the suite.
        auto text = [](int32_t v) { return v < 0 ? "m" + std::to_string(-v) : std::to_string(v); };
        return std::string(info.param.image) + "_" + text(info.param.x) + "_" + text(info.param.y);
    });

// The bindump is loaded first, so the answer comes from the null texture and not from an empty
// factory.
TEST_F(AlphamasksFactoryTest, ANullTextureHasNoMask)
{
    ASSERT_EQ(Offer("masks", TestBindump()), zj::core::kResultOk);
    EXPECT_EQ(m_factory.HitTest(nullptr, 0, 0), kAlphaNoMask);
}

// The runs cover 2 + 1 + 1 = 4 of the 16 pixels. Index 3, at (3, 0), is the last one covered; (0,
// 1) is index 4 and (3, 3) index 15, both past the runs. The record's state is 1 here, so the
// transparent end does not come from it. The search must also stop at the last run, since the
// block ends there.
TEST_F(AlphamasksFactoryTest, RunsShorterThanTheMaskLeaveItsEndTransparent)
{
    ASSERT_EQ(Offer("masks", WriteAlphaBindump({WithRuns("short", 4, 4, {0x8002, 0x0001, 0x8001})})),
              zj::core::kResultOk);
    EXPECT_EQ(Hit("short", 3, 0), kAlphaOpaque);
    EXPECT_EQ(Hit("short", 0, 1), kAlphaTransparent);
    EXPECT_EQ(Hit("short", 3, 3), kAlphaTransparent);
}

// The bindumps are offered as b, a, c, and both a and b know "shared", with opposite states. The
// opaque answer therefore shows that a_masks is asked first although it came second. "own" is only
// in c_masks, so a bindump without the image must not end the search. Once a_masks is released,
// the answer of b_masks shows through.
TEST_F(AlphamasksFactoryTest, BindumpsAreSearchedInIdOrderUntilReleased)
{
    ASSERT_EQ(Offer("b_masks", WriteAlphaBindump({Uniform("shared", 4, 4, 0)})), zj::core::kResultOk);
    ASSERT_EQ(Offer("a_masks", WriteAlphaBindump({Uniform("shared", 4, 4, 1)})), zj::core::kResultOk);
    ASSERT_EQ(Offer("c_masks", WriteAlphaBindump({Uniform("own", 4, 4, 1)})), zj::core::kResultOk);
    EXPECT_EQ(Hit("shared", 0, 0), kAlphaOpaque);
    EXPECT_EQ(Hit("own", 0, 0), kAlphaOpaque);
    EXPECT_EQ(m_factory.ReleaseResource(MakeKey("a_masks")), zj::core::kResultOk);
    EXPECT_EQ(Hit("shared", 0, 0), kAlphaTransparent);
    EXPECT_EQ(m_factory.ReleaseAll(), zj::core::kResultOk);
    EXPECT_EQ(Hit("shared", 0, 0), kAlphaNoMask);
    EXPECT_EQ(Hit("own", 0, 0), kAlphaNoMask);
}

TEST_F(AlphamasksFactoryTest, DescriptionsAreCommonOnesOfItsTypeAndMasksNeedNothing)
{
    const CAssetKey profile = MakeKey("xj");
    // The returned description belongs to the caller, so it goes straight into a unique_ptr.
    std::unique_ptr<CXmlAssetDesc> desc(
        m_factory.CreateDescription(MakeKey("masks"), profile, MakeKey("Alphamasks")));
    ASSERT_NE(dynamic_cast<CCommonAssetDesc*>(desc.get()), nullptr);
    EXPECT_EQ(KeyText(desc->GetType()), "Alphamasks");
    EXPECT_EQ(KeyText(desc->GetId()), "masks");
    EXPECT_EQ(m_factory.CreateDescription(MakeKey("masks"), profile, MakeKey("Image")), nullptr);
    CAssetIdList list;
    // No bindump was offered under this id: the question succeeds with an empty list even when
    // nothing is loaded.
    EXPECT_EQ(m_factory.GetDependencies(&list, MakeKey("masks")), zj::core::kResultOk);
    EXPECT_TRUE(list.empty());
}

// The widths 1 to 5 mark the original places, so the result shows whether records with equal ids
// changed places: "a" must stay 2 before 5, and "b" 1 before 4. "a" also sorts before the longer
// "ab".
TEST(AlphaMaskRecords, SortByIdKeepsTheOrderOfEqualIds)
{
    std::vector<CAlphaMaskRecord> records = {Uniform("b", 1, 1, 0), Uniform("a", 2, 1, 0), Uniform("ab", 3, 1, 0),
                                             Uniform("b", 4, 1, 0), Uniform("a", 5, 1, 0)};
    SortAlphaMaskRecords(records);
    std::vector<std::pair<std::string, int>> order;
    for (const CAlphaMaskRecord& record : records)
        order.emplace_back(std::string(KeyText(record.id)), record.width);
    EXPECT_EQ(order, (std::vector<std::pair<std::string, int>>{{"a", 2}, {"a", 5}, {"ab", 3}, {"b", 1}, {"b", 4}}));
}

} // namespace
} // namespace zj::res

namespace zj::res {
namespace {

struct CPattern {
    const char* name;
    uint16_t width;
    uint16_t height;
    uint8_t order;
    // A plain function pointer, so the pattern lambdas must not capture anything.
    bool (*opaque)(int x, int y);
};

class AlphaMaskLinesTest : public ::testing::TestWithParam<CPattern> {};

// Walked from the start of a line or from the first run, every pixel answers its state,
// and every pixel outside answers transparent.
TEST_P(AlphaMaskLinesTest, AnswerAsTheWalkFromTheFirstRun)
{
    const CPattern& pattern = GetParam();
    CAlphaMaskRecord record = Uniform("mask", pattern.width, pattern.height, 0);
    record.order = pattern.order;
    CAlphaRunBuilder builder;
    const bool rows = pattern.order == kAlphaOrderRows;
    // Feeds the pixels in storage order, since the builder sees only a sequence of states. A line
    // is a row when the order is by rows and a column otherwise, and the two arguments of opaque
    // are swapped to match.
    for (int line = 0; line < (rows ? pattern.height : pattern.width); ++line) {
        for (int at = 0; at < (rows ? pattern.width : pattern.height); ++at)
            builder.Add(rows ? pattern.opaque(at, line) : pattern.opaque(line, at));
    }
    builder.Finish(record);
    // The record started out as uniform, so Finish must have cleared the flag. A pattern of a
    // single state would have no runs to index and would test nothing below.
    ASSERT_FALSE(record.uniform);
    const Bytes bytes = WriteAlphaBindump({record});
    // With a single record, its fields start right after the header. The run offset counts from
    // the start of the block, not from the record.
    const CAlphaRecordFields fields = DecodeAlphaRecordFields(bytes.data() + kAlphaBindumpHeaderSize);
    const uint8_t* runs = bytes.data() + fields.runOffset;
    const std::vector<CAlphaLineStart> lines = BuildAlphaLineIndex(fields, runs);
    ASSERT_EQ(lines.size(), rows ? pattern.height : pattern.width);
    // The border of two pixels covers coordinates that would land in a neighbouring line if only
    // the index were computed: x equal to the width has the same row index as x = 0 one row down.
    for (int y = -2; y < pattern.height + 2; ++y) {
        for (int x = -2; x < pattern.width + 2; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < pattern.width && y < pattern.height;
            const int expected = inside && pattern.opaque(x, y) ? kAlphaOpaque : kAlphaTransparent;
            // The same pixel is asked with the line index and without it, so the shortcut and the
            // full walk are held to one expected answer.
            ASSERT_EQ(HitTestAlphaRecord(fields, runs, x, y, &lines), expected) << x << ", " << y;
            ASSERT_EQ(HitTestAlphaRecord(fields, runs, x, y), expected) << x << ", " << y;
        }
    }
}

// The cases by columns are the ones by rows with x and y swapped, so both give the same sequence
// of pixels. In LongRuns the opaque band has 350 * 100 = 35000 pixels, more than the 32767 one run
// can hold, and has to be split. Order 5 is read as columns, just like 0: only kAlphaOrderRows
// means rows.
INSTANTIATE_TEST_SUITE_P(
    Masks, AlphaMaskLinesTest,
    ::testing::Values(
        CPattern{"Disc", 64, 48, kAlphaOrderRows,
                 [](int x, int y) { return (x - 30) * (x - 30) + (y - 20) * (y - 20) < 400; }},
        CPattern{"Stripes", 7, 300, kAlphaOrderRows, [](int x, int y) { return (x * 7 + y * 13) % 11 < 4; }},
        CPattern{"DiscByColumns", 48, 64, 0,
                 [](int x, int y) { return (x - 20) * (x - 20) + (y - 30) * (y - 30) < 400; }},
        // Runs longer than 0x7FFF that cover many rows at once.
        CPattern{"LongRuns", 100, 800, kAlphaOrderRows, [](int, int y) { return y >= 350 && y < 700; }},
        CPattern{"LongRunsByColumns", 800, 100, 5, [](int x, int) { return x >= 350 && x < 700; }}),
    [](const ::testing::TestParamInfo<CPattern>& info) { return std::string(info.param.name); });

TEST(AlphaMaskLines, EmptyRunsAndRunsShortOfTheMaskAnswerAsTheWalk)
{
    // The runs 0x0000 and 0x8000 have length zero and must be passed over without using up a
    // pixel. The others give 32767 transparent pixels, then 5 and 16 opaque ones. Opaque is thus
    // index 32767 to 32787, which is x from 67 to 87 in row 327, and the rest of the 40000 pixels
    // lies past the runs and is transparent.
    const CAlphaMaskRecord record = WithRuns("mask", 100, 400, {0x0000, 0x7FFF, 0x8000, 0x8005, 0x0000, 0x8010});
    const Bytes bytes = WriteAlphaBindump({record});
    const CAlphaRecordFields fields = DecodeAlphaRecordFields(bytes.data() + kAlphaBindumpHeaderSize);
    const uint8_t* runs = bytes.data() + fields.runOffset;
    const std::vector<CAlphaLineStart> lines = BuildAlphaLineIndex(fields, runs);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 100; ++x) {
            const int index = x + 100 * y;
            const int expected = index >= 0x7FFF && index < 0x7FFF + 0x15 ? kAlphaOpaque : kAlphaTransparent;
            ASSERT_EQ(HitTestAlphaRecord(fields, runs, x, y, &lines), expected) << x << ", " << y;
            ASSERT_EQ(HitTestAlphaRecord(fields, runs, x, y), expected) << x << ", " << y;
        }
    }
}

} // namespace
} // namespace zj::res
