// Level files as outside input: a scene named again, or by a path, refuses the level in
// both converters; the dump buffers refuse to grow past their limit; and a level naming
// one large scene hundreds of times costs a child process no memory to refuse.
#include "qe/LevelDumpWriter.h"
#include "qe/scripts/ScriptDumpWriter.h"
#include "qe/tests/LevelTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qe::test {
namespace {

using LevelConversionBoundsTest = CLevelTest;

struct CSceneListCase {
    const char* name;
    const char* scenes; // the body of the level's "scenes"
    const char* fault;
};

class SceneListTest : public LevelConversionBoundsTest, public ::testing::WithParamInterface<CSceneListCase> {};

TEST_P(SceneListTest, RefusesTheLevelInBothConverters)
{
    const std::string level =
        zj::res::test::Xml(std::string("<level id=\"r\"><scenes>") + GetParam().scenes + "</scenes></level>");
    Write("levels/r/level.xml", level);
    Write("levels/r/a.xml", SceneXml("a", "guid=\"a\"", "<image/>"));
    Write("levels/r/b.xml", SceneXml("b", "guid=\"b\"", "<image/>"));
    const CLogWatch log;
    EXPECT_EQ(Convert("levels/r/level.xml"), "");
    EXPECT_EQ(log.Count(LogLine("qe", 3, "Level file 'levels/r/level.xml' " + std::string(GetParam().fault))), 1)
        << log.Text();

    const zj::fs::CDataBlock text{reinterpret_cast<const uint8_t*>(level.data()), static_cast<uint32_t>(level.size()),
                                  zj::fs::kBlockMappingView};
    zj::fs::CDataBlock out;
    EXPECT_FALSE(qe::scripts::ConvertScriptXml(text, u"levels/r/", &out));
    EXPECT_EQ(out.data, nullptr);
    EXPECT_EQ(log.Count(LogLine("qe", 3, "Script level file " + std::string(GetParam().fault))), 1) << log.Text();
}

const CSceneListCase kSceneLists[] = {
    {"Twice", "<scene id=\"a\"/><scene id=\"b\"/><scene id=\"a\"/>", "names the scene 'a' more than once"},
    {"AgainInAGroup", "<scene id=\"a\"/><group><scene id=\"b\"/><any id=\"a\"/></group>",
     "names the scene 'a' more than once"},
    {"InOtherCase", "<scene id=\"a\"/><scene id=\"A\"/>", "names the scene 'A' more than once"},
    {"ByAPath", "<scene id=\"../r/a\"/>", "names the scene '../r/a' by a path"},
    {"ByABackslashPath", "<scene id=\"x\\a\"/>", "names the scene 'x\\a' by a path"},
};

INSTANTIATE_TEST_SUITE_P(Table, SceneListTest, ::testing::ValuesIn(kSceneLists),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DumpBufferTest, AppendPastTheLimitChangesNothing)
{
    qe::dump::CDumpBuffer out(1000);
    size_t at = 7;
    ASSERT_TRUE(out.Append(600, &at));
    EXPECT_EQ(at, 0u);
    EXPECT_FALSE(out.Append(401, &at));
    EXPECT_EQ(at, 0u);
    EXPECT_EQ(out.GetSize(), 600u);
    ASSERT_TRUE(out.Append(400, &at));
    EXPECT_EQ(at, 600u);
    EXPECT_FALSE(out.Append(1, &at));
    EXPECT_FALSE(out.Append(SIZE_MAX, &at));
    zj::fs::CDataBlock block = out.TakeBlock();
    EXPECT_EQ(block.size, 1000u);
    zj::fs::CDataBlock::Release(&block);
}

TEST(ScriptDumpWriterLimitTest, AWritePastTheLimitFailsWithoutGrowing)
{
    const CLogWatch log;
    qe::scripts::CScriptDumpWriter writer(1000);
    writer.Advance(600);
    writer.Flush();
    EXPECT_FALSE(writer.HasFailed());
    writer.Advance(400);
    EXPECT_FALSE(writer.HasFailed());
    writer.Advance(1);
    EXPECT_TRUE(writer.HasFailed());
    const size_t capacity = writer.GetStagingCapacity();
    for (int i = 0; i < 1000; ++i) {
        const size_t at = writer.Advance(316);
        writer.At(at)[315] = 1;
        writer.Flush()[0] = 2;
    }
    EXPECT_EQ(writer.GetStagingCapacity(), capacity);
    EXPECT_EQ(writer.GetTotal(), 600u) << "nothing was flushed after the failure";
    zj::fs::CDataBlock out;
    EXPECT_FALSE(writer.TakeData(&out));
    EXPECT_EQ(out.data, nullptr);
    EXPECT_EQ(log.Count(LogLine("qe", 3, "Script dump is larger than 4 GB")), 1) << log.Text();
}

// A scene file of about 90 KB.
std::string LargeScene()
{
    std::string objects;
    for (int i = 0; i < 700; ++i) {
        const std::string n = std::to_string(i);
        objects += "<image id=\"image" + n + "\" guid=\"I" + n + "\" image_id=\"tree_" + n +
                   "\" color=\"#255 255 255 255\" offset=\"" + n + ".5 12.25\" size=\"64 64\" angle=\"0.1\"/>\n";
    }
    return SceneXml("big", "guid=\"big\" size=\"1024 768\"", objects);
}

struct CChildRun {
    bool converted = false;
    long peakKb = 0;
};

// Loads the level file in a child process and reports whether it converted and the
// child's peak resident memory. The child is killed after two minutes, so the wait is
// bounded; a killed child counts as neither converted nor small.
CChildRun LoadInChild(CLevelRegistry& registry, const std::string& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(120);
        CLevelEntry entry;
        const bool converted = registry.LoadLevelData(&entry, zj::fs::CPath(zj::core::Utf8ToWide(path)));
        ::_exit(converted ? 0 : 1);
    }
    CChildRun run;
    if (child < 0)
        return run;
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        return run;
    run.converted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakKb = WIFEXITED(status) ? usage.ru_maxrss : LONG_MAX;
    return run;
}

TEST_F(LevelConversionBoundsTest, ASceneNamedHundredsOfTimesIsRefusedWithinAFewMegabytes)
{
    const std::string scene = LargeScene();
    ASSERT_GT(scene.size(), 85000u);
    Write("levels/once/big.xml", scene);
    Write("levels/once/level.xml", LevelXml("once", {"big"}));
    Write("levels/many/big.xml", scene);
    Write("levels/many/level.xml", LevelXml("many", std::vector<std::string>(800, "big")));

    const CChildRun once = LoadInChild(*m_registry, "levels/once/level.xml");
    ASSERT_TRUE(once.converted);
    const CChildRun many = LoadInChild(*m_registry, "levels/many/level.xml");
    EXPECT_FALSE(many.converted);
    // Both children start as copies of this process; the refusal must not cost more than
    // a few tens of MB above the conversion of the scene once (it was 2.2 GB).
    EXPECT_LT(many.peakKb - once.peakKb, 64L * 1024) << "once " << once.peakKb << " KB, many " << many.peakKb << " KB";
}

} // namespace
} // namespace qe::test
