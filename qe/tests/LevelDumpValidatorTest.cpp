/*
 * Checks that damaged level dumps are refused with a reason and that accepted ones can be walked
 * to their end. The dumps come from two sources: the tiny level, converted from XML and then
 * patched at fixed offsets, and chains of nested groups put together by hand in a CDumpBuffer. The
 * table test gives the validator one damage at a time, then loads the same bytes through the
 * registry. The mutation test sends random changes and truncations to the validator and hands the
 * accepted ones to ReadWholeDump, which checks no bounds itself, so validation has to come first.
 */
#include "qe/tests/LevelTestSupport.h"

#include "qe/LevelDumpValidator.h"

#include <functional>
#include <random>

namespace qe::test {
namespace {

using namespace qe::dump;

// Offsets in the tiny level's dump.
constexpr size_t kLevelScene = 368;
// The first object follows the 396-byte scene record: 368 + 396 = 764.
constexpr size_t kImage = 764;
// The image, clip, video and area before the group take 352, 364, 356 and 264 bytes: 764 + 1336 =
// 2100. A change to their labels, properties or points moves this offset and the next.
constexpr size_t kGroup = 2100;
// The object header of 216 bytes and one property of two 96-byte keys stand before the payload:
// 2100 + 216 + 192 = 2508.
constexpr size_t kGroupPayload = 2508;

// Overwrites two bytes in place, low byte first as the dump stores them. The string is not
// extended, so at + 1 must lie inside it.
void PutU16(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<char>(value);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// A dump of one scene holding depth groups, each the only child of the one before.
std::string NestedGroupsDump(uint32_t depth)
{
    CDumpBuffer out;
    // Gives the offset of the new bytes. It checks with EXPECT because ASSERT needs a function
    // that returns void.
    const auto append = [&out](size_t size) {
        size_t at = 0;
        EXPECT_TRUE(out.Append(size, &at));
        return at;
    };
    append(kHeaderSize + kLevelRecordSize);
    out.PutU32(0, kMagic);
    out.PutKey(kHeaderSize, "deep", kKeyCapacity);
    out.PutKey(kHeaderSize + kLevelPackagesAt, "", kPackagesKeyCapacity);
    out.PutU32(kHeaderSize + kLevelSceneCountAt, 1);
    const size_t scene = append(kSceneRecordSize);
    out.PutKey(scene, "s", kKeyCapacity);
    out.PutKey(scene + kScenePackagesAt, "", kPackagesKeyCapacity);
    // Just the outermost group is a child of the scene, so depth must be at least 1 for this count
    // to be true.
    out.PutU32(scene + kSceneObjectCountAt, 1);
    std::vector<size_t> payloads;
    for (uint32_t i = 0; i < depth; ++i) {
        const size_t record = append(kObjectHeaderSize);
        // The label size and property count are not put here. The payload is appended straight
        // after the header, so the dump is valid only while those fields read as zero.
        out.PutKey(record, "g", kKeyCapacity);
        out.PutKey(record + kObjectCtypeAt, "", kKeyCapacity);
        out.PutU32(record + kObjectTypeAt, kTypeGroup);
        payloads.push_back(append(kGroupPayloadSize));
        // The second payload word is the child count: 1 for each group except the innermost, which
        // gets 0.
        out.PutU32(payloads.back() + 4, i + 1 < depth ? 1 : 0);
    }
    // A group's size runs from its payload to the end of its last descendant, which here is the
    // end of the dump, so it is known only after the last append. With depth 2 the inner size is 8
    // and the outer one is 8 + 216 + 8 = 232.
    for (size_t payload : payloads)
        out.PutU32(payload, static_cast<uint32_t>(out.GetSize() - payload));
    // Each size counts from the start of its own record, while the total at offset 4 counts from
    // the start of the dump.
    out.PutU32(scene + kSceneSizeAt, static_cast<uint32_t>(out.GetSize() - scene));
    out.PutU32(kHeaderSize + kLevelSizeAt, static_cast<uint32_t>(out.GetSize() - kHeaderSize));
    out.PutU32(4, static_cast<uint32_t>(out.GetSize()));
    zj::fs::CDataBlock block = out.TakeBlock();
    // The bytes must be copied out before the block is released.
    std::string bytes = Bytes(block);
    zj::fs::CDataBlock::Release(&block);
    return bytes;
}

// Reads every field the scene engine reads, as a level's loaders walk the dump.
void ReadObjects(const uint8_t* record, uint32_t count, uint64_t* sum)
{
    for (uint32_t i = 0; i < count; ++i) {
        const CObjectRecordView object(record);
        *sum += object.Id().GetLength() + object.Ctype().GetLength() + object.Flags() + object.Guid();
        for (uint32_t p = 0; p < object.PropertyCount(); ++p)
            *sum += object.PropertyKey(p).GetLength() + object.PropertyValue(p).GetLength();
        *sum += std::strlen(object.Label());
        if (object.Type() == kTypeGroup) {
            const CGroupPayloadView group(object.Payload());
            // The children lie inside the group's payload, so the recursion reads them, and
            // NextObjectRecord below then steps over the whole group.
            ReadObjects(group.FirstChild(), group.ChildCount(), sum);
        } else if (object.Type() == kTypeArea) {
            const CAreaPayloadView area(object.Payload());
            for (uint32_t p = 0; p < area.PointCount(); ++p)
                *sum += static_cast<uint64_t>(area.PointX(p) + area.PointY(p));
        } else {
            *sum += CVisualPayloadView(object.Payload()).AssetId().GetLength();
        }
        record = NextObjectRecord(record);
        // A failed ASSERT returns from this call only. It also needs a void function, which is why
        // the sum goes out through a pointer.
        ASSERT_NE(record, nullptr);
    }
}

// Walks the dump by its own counts and sizes and takes no length, so the caller must have
// validated the bytes. The sum depends on the values read, so two walks over equal bytes give
// equal sums.
uint64_t ReadWholeDump(const uint8_t* dump)
{
    uint64_t sum = 0;
    const CLevelRecordView level = CLevelRecordView::OfDump(dump);
    const uint8_t* scene = level.FirstScene();
    for (uint32_t i = 0; i < level.SceneCount(); ++i) {
        const CSceneRecordView view(scene);
        sum += view.Id().GetLength() + view.Packages().GetLength() + view.Guid();
        ReadObjects(view.FirstObject(), view.ObjectCount(), &sum);
        scene = view.Next();
    }
    return sum;
}

// One damage done to the tiny level's dump file and the reason it must give.
struct CLevelDamageCase {
    const char* name;
    // Edits the file bytes in place, at offsets that hold only for the undamaged tiny file.
    std::function<void(std::string&)> damage;
    // A part of the validator's message, looked up with find, so the message may say more.
    std::string reason;
};

// Found by GoogleTest through argument-dependent lookup. Without it a failure would print the case
// as raw bytes instead of its name.
void PrintTo(const CLevelDamageCase& damage, std::ostream* out)
{
    *out << damage.name;
}

class LevelDumpValidatorTest : public CLevelTest {
protected:
    // The tiny level as a dump file's bytes: its level dump, then the script tag.
    std::string TinyFile()
    {
        Write("levels/tiny/level.xml", LevelXml("tiny", {"s1"}, "pk1 pk2"));
        Write("levels/tiny/s1.xml", SceneXml("s1", "", kTinyObjects));
        return BuildDumpFile("levels/tiny/level.xml");
    }
};

class DamagedDumpTest : public LevelDumpValidatorTest, public ::testing::WithParamInterface<CLevelDamageCase> {};

// Takes each damage through two routes: the validator directly, then the registry, whose log line
// must carry the very reason the validator gave.
TEST_P(DamagedDumpTest, IsRejectedWithItsReason)
{
    std::string file = TinyFile();
    // The level dump takes 3212 bytes and the script tag 4. If the tiny level changes, this stops
    // the test before a damage lands in the wrong field.
    ASSERT_EQ(file.size(), 3216u);
    GetParam().damage(file);
    // An exact-size copy, so that ASan sees any read past the end.
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    std::string reason;
    EXPECT_FALSE(ValidateLevelDump(bytes.data(), bytes.size(), &reason));
    EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;

    // The file holds a dump despite its .xml name. No damage touches the first four bytes, so the
    // magic stays intact and the loader still reports it as a level dump.
    Write("levels/_b_damaged.xml", file);
    const CLogWatch log;
    CLevelEntry entry;
    EXPECT_FALSE(m_registry->LoadLevelData(&entry, zj::fs::CPath(u"levels/_b_damaged.xml")));
    EXPECT_EQ(log.Count(LogLine("qe", 3, "Level dump 'levels/_b_damaged.xml' is damaged: " + reason)), 1)
        << log.Text();
    EXPECT_EQ(log.Count(LogLine("qe", 3, "Can not load level data for path 'levels/_b_damaged.xml'")), 1);
    // A refused load must leave no dump block in the entry.
    EXPECT_EQ(entry.dumps->levelDump.data, nullptr);
}

// Each case breaks one field and leaves the rest sound. The scene's true size is 3212 - 368 =
// 2844, so 2848 passes the end by one word, and 2844 - 348 cuts off the last image, leaving the
// group's size of 704 too large for the scene. A group size of 704 - 348 = 356 leaves 348 bytes
// after the two payload words, too few for two object headers of 216.
const CLevelDamageCase kDamages[] = {
    {"TotalPastTheFile", [](std::string& f) { PutU32(f, 4, 3220); }, "total size past the end of the file"},
    {"TotalNotMultipleOfFour", [](std::string& f) { PutU32(f, 4, 3210); }, "total size not a multiple of 4"},
    {"TotalShorterThanTheLevelRecord", [](std::string& f) { PutU32(f, 4, 8); }, "level record past the end"},
    {"LevelSizeWrong", [](std::string& f) { PutU32(f, 8 + 356, 3200); }, "level size field does not match"},
    {"SceneCountPastTheEnd", [](std::string& f) { PutU32(f, 8 + 352, 100000); }, "scene count past the end"},
    {"SceneCountOneTooMany", [](std::string& f) { PutU32(f, 8 + 352, 2); }, "scene record past the end"},
    {"SceneCountZero", [](std::string& f) { PutU32(f, 8 + 352, 0); }, "scenes do not fill the level"},
    {"ObjectCountPastTheEnd", [](std::string& f) { PutU32(f, kLevelScene + 388, 100000); }, "object count past the end"},
    {"ObjectCountShort", [](std::string& f) { PutU32(f, kLevelScene + 388, 4); }, "children do not fill"},
    {"SceneSizePastTheEnd", [](std::string& f) { PutU32(f, kLevelScene + 392, 2848); }, "scene size field out of range"},
    {"SceneSizeShort", [](std::string& f) { PutU32(f, kLevelScene + 392, 2844 - 348); }, "group size field out of range"},
    {"SceneSizeZero", [](std::string& f) { PutU32(f, kLevelScene + 392, 0); }, "scene size field out of range"},
    {"GroupSizeZero", [](std::string& f) { PutU32(f, kGroupPayload, 0); }, "group size field out of range"},
    {"GroupSizeShort", [](std::string& f) { PutU32(f, kGroupPayload, 704 - 348); }, "object count past the end"},
    {"GroupChildCountShort", [](std::string& f) { PutU32(f, kGroupPayload + 4, 1); }, "children do not fill"},
    {"PropertyCountPastTheRecord", [](std::string& f) { PutU32(f, kGroup + 212, 1000); },
     "property count past the record"},
    {"LabelSizeNotMultipleOfFour", [](std::string& f) { PutU32(f, kImage + 204, 3); },
     "label size not a multiple of 4"},
    {"LabelWithoutZeroByte", [](std::string& f) { f[kImage + 216 + 3] = 'd'; }, "label without a zero byte"},
    {"KeyLengthReachesCapacity", [](std::string& f) { PutU16(f, kImage, 88); }, "object id is as long as"},
    {"KeyCapacityWrong", [](std::string& f) { PutU16(f, kImage + 2, 96); }, "object id has capacity 96"},
    {"PackagesCapacityWrong", [](std::string& f) { PutU16(f, 8 + 96 + 2, 88); }, "level packages has capacity 88"},
    {"KeyWithoutTerminator", [](std::string& f) { f[kImage + 8 + 3] = 'x'; }, "object id lacks its terminator"},
    {"TypeCodeZero", [](std::string& f) { PutU32(f, kImage + 208, 0); }, "unknown object type code 0"},
    {"TypeCodeSix", [](std::string& f) { PutU32(f, kImage + 208, 6); }, "unknown object type code 6"},
};

// The case name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, DamagedDumpTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Tests both sides of the limit: 64 groups pass and 65 fail, though the deeper dump is otherwise
// built the same way.
TEST_F(LevelDumpValidatorTest, GroupsNestAtMostSixtyFourDeep)
{
    std::string reason;
    const std::string allowed = NestedGroupsDump(64);
    EXPECT_TRUE(ValidateLevelDump(Data(allowed), allowed.size(), &reason)) << reason;
    const std::string deeper = NestedGroupsDump(65);
    EXPECT_FALSE(ValidateLevelDump(Data(deeper), deeper.size(), &reason));
    EXPECT_NE(reason.find("groups nested deeper than 64"), std::string::npos) << reason;
}

TEST_F(LevelDumpValidatorTest, MutatedDumpsLoadOrAreRefused)
{
    const std::string good = TinyFile();
    ASSERT_FALSE(good.empty());
    // The reason pointer may be null when only the verdict matters. The size given includes the
    // script tag, so bytes after the dump's own total are accepted.
    ASSERT_TRUE(ValidateLevelDump(Data(good), good.size(), nullptr));
    const uint64_t expected = ReadWholeDump(Data(good));

    std::vector<std::string> cases;
    // The fixed seed gives the same cases on each run of a build, so a failure can be repeated.
    std::mt19937 random(20261217);
    for (int i = 0; i < 4000; ++i) {
        std::string bytes = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f) {
            const size_t at = random() % bytes.size();
            if (random() % 2 == 0)
                bytes[at] = static_cast<char>(bytes[at] ^ (1u << (random() % 8)));
            else // a size or count field changed: a whole word written at an aligned offset
                PutU32(bytes, at & ~size_t{3}, static_cast<uint32_t>(random() % 4096) * ((random() % 3) == 0 ? 4 : 1));
        }
        cases.push_back(bytes);
    }
    // Cut at every record boundary, with and without the header saying so.
    std::vector<size_t> boundaries = {0, 4, 8, 8 + 96, kLevelScene, kLevelScene + 396};
    // This walk visits the scene's direct children at 764, 1116, 1480, 1836 and 2100, and stops at
    // 3212, where the script tag begins.
    for (const uint8_t* record = Data(good) + kImage; record < Data(good) + 3212; record = NextObjectRecord(record)) {
        boundaries.push_back(static_cast<size_t>(record - Data(good)));
        boundaries.push_back(static_cast<size_t>(CObjectRecordView(record).Payload() - Data(good)));
    }
    // The walk steps over the group as one record, so the start of its first child is added by
    // hand.
    boundaries.push_back(kGroupPayload + 8);
    for (size_t cut : boundaries) {
        cases.push_back(good.substr(0, cut));
        // A shorter cut has no complete total field at offset 4 to patch.
        if (cut >= 8) {
            std::string patched = good.substr(0, cut);
            PutU32(patched, 4, static_cast<uint32_t>(cut));
            cases.push_back(patched);
        }
    }

    size_t accepted = 0;
    for (const std::string& bytes : cases) {
        const std::vector<uint8_t> copy(bytes.begin(), bytes.end());
        std::string reason;
        if (!ValidateLevelDump(copy.data(), copy.size(), &reason)) {
            // A refusal without a reason would leave the log with nothing to say.
            EXPECT_FALSE(reason.empty());
            continue;
        }
        ++accepted;
        ReadWholeDump(copy.data());
    }
    // Flips inside texts and floats keep the dump sound, so some mutations load.
    EXPECT_GT(accepted, 0u);
    // Together with the check above, this shows that the cases reach both outcomes.
    EXPECT_LT(accepted, cases.size());
    EXPECT_EQ(ReadWholeDump(Data(good)), expected);
}

} // namespace
} // namespace qe::test
