/*
 * Checks how a level registry loads quest levels from XML files and binary dump files, and what
 * the levels made from it do. The tests write files into a test folder tree, load one path into a
 * caller's entry or reload the whole tree, then compare entries, created levels, log lines and the
 * number of mapped files. Levels can be created only after a reload has filled the registry, so
 * the files must be written before it. Two tables drive the parameterized tests, one of damaged
 * dump files and one of folder trees. The later tests follow a created level: reloads while it is
 * alive, its action clock, its owner and its scene dependencies.
 */
#include "qe/tests/LevelTestSupport.h"

#include "engine/fs/FileManager.h"
#include "qe/SavableState.h"

#include <set>

namespace qe::test {
namespace {

using namespace qe::dump;
using zj::res::test::Key;
using zj::res::test::Text;

// The number is the fourth byte of the file, printed in decimal: the character 'm' passed as
// version becomes 109 in the text. A file too short for the header is reported with 0.
std::string MagicReport(int version)
{
    return LogLine("message", 1,
                   "caption: Error\nmessage: quest level bindump is corrupted or has incompatible version. Supported "
                   "version 2, version in bindump " +
                       std::to_string(version) + ".\n");
}

// Taken before and after a load, the difference shows whether a mapping was kept or released.
size_t MappedFiles()
{
    return zj::fs::GetFileManager().GetMappingPool().GetUsedCount();
}

// What a test expects of one scene.
struct CSceneFields {
    std::string id;
    uint64_t guid;
    uint32_t flags;
    int32_t width, height;
    std::vector<int32_t> workArea;
    std::vector<std::string> packages;

    bool operator==(const CSceneFields& other) const
    {
        return id == other.id && guid == other.guid && flags == other.flags && width == other.width &&
               height == other.height && workArea == other.workArea && packages == other.packages;
    }
};

// Used by gtest to print a failed comparison. Work area and packages are left out, so two scenes
// that differ only there print alike.
std::ostream& operator<<(std::ostream& out, const CSceneFields& scene)
{
    return out << scene.id << " guid " << scene.guid << " flags " << scene.flags << " " << scene.width << "x"
               << scene.height;
}

// Copies the fields into strings and vectors of its own, in scene index order, so levels from
// different sources can be compared with one ==.
std::vector<CSceneFields> ScenesOf(const CLevel& level)
{
    std::vector<CSceneFields> scenes;
    for (size_t i = 0; i < level.GetSceneCount(); ++i) {
        const CScene& scene = *level.GetScene(i);
        const int32_t* area = scene.GetWorkArea();
        scenes.push_back({Text(scene.GetId()), scene.GetGuid(), scene.GetFlags(), scene.GetWidth(), scene.GetHeight(),
                          {area[0], area[1], area[2], area[3]}, zj::res::test::Texts(scene.GetWantedIds())});
    }
    return scenes;
}

class LevelRegistryTest : public CLevelTest {
protected:
    // A level of id in levels/<folder>/ with scenes "<id>_<n>" holding one image each;
    // scene n has flags n and guid text of n.
    void WriteLevel(const std::string& folder, const std::string& id, int scenes = 1, bool shared = false)
    {
        // The ids are needed twice: the level file lists them and the scene files are named after
        // them.
        std::vector<std::string> ids;
        for (int i = 0; i < scenes; ++i)
            ids.push_back(id + "_" + std::to_string(i));
        const auto write = [&](const std::string& path, const std::string& text) {
            if (shared)
                WriteShared(path, text);
            else
                Write(path, text);
        };
        write("levels/" + folder + "/level.xml", LevelXml(id, ids));
        // The index doubles as flags and guid, which lets tests predict a lookup: with four scenes
        // the flags are 0 to 3 and the guid texts "0" to "3".
        for (int i = 0; i < scenes; ++i)
            write("levels/" + folder + "/" + ids[i] + ".xml",
                  SceneXml(ids[i], "flags=\"" + std::to_string(i) + "\" guid=\"" + std::to_string(i) + "\"",
                           "<image id=\"o\"/>"));
    }

    // The dump file of a level written below "scratch", stored at path.
    void WriteDump(const std::string& path, const std::string& id, int scenes = 1)
    {
        // Under "levels/" this resolves to a folder beside levels, not inside it, so the XML
        // source of the dump is not picked up as a level when the tree is reloaded.
        const std::string folder = "../scratch-" + id;
        WriteLevel(folder, id, scenes);
        const std::string bytes = BuildDumpFile("levels/" + folder + "/level.xml");
        // ASSERT macros return from the enclosing function without a value, so this helper has to
        // stay void.
        ASSERT_FALSE(bytes.empty());
        Write(path, bytes);
    }

    // Probes the registry by creating a level for each candidate. The result keeps the order of
    // the candidates, not the load order, and an id that is not a candidate goes unnoticed;
    // compare the level count as well to catch that.
    std::vector<std::string> LevelIds(const std::vector<std::string>& candidates)
    {
        std::vector<std::string> found;
        for (const std::string& id : candidates) {
            if (m_registry->CreateLevel(id.c_str()) != nullptr)
                found.push_back(id);
        }
        return found;
    }
};

TEST_F(LevelRegistryTest, AnyFileNamedLikeADumpIsReadAsOne)
{
    WriteDump("levels/_b_x.bin", "bin");
    Write("levels/_b_text.xml", LevelXml("text", {}));
    CLevelEntry entry;
    ASSERT_TRUE(m_registry->LoadLevelData(&entry, zj::fs::CPath(u"levels/_b_x.bin")));
    EXPECT_EQ(Text(entry.GetId()), "bin");
    EXPECT_EQ(entry.dumps->levelDump.kind, zj::fs::kBlockMappedFile);

    const CLogWatch log;
    EXPECT_FALSE(m_registry->LoadLevelData(&entry, zj::fs::CPath(u"levels/_b_text.xml")));
    EXPECT_EQ(log.Count(MagicReport('m')), 1) << log.Text(); // "<?xm": the fourth byte
}

// A dump file's bytes and the log lines its load must give.
struct CBadFileCase {
    const char* name;
    // Gets the bytes of an intact dump and returns the damaged ones, so a case only states what it
    // changes.
    std::function<std::string(const std::string& good)> bytes;
    // Each text must be found exactly once in the log; it may be just a part of a line, as in the
    // NoScriptPart case.
    std::vector<std::string> lines;
};

// gtest finds this by argument-dependent lookup. Without it a failing case would be printed as the
// raw bytes of the struct.
void PrintTo(const CBadFileCase& bad, std::ostream* out)
{
    *out << bad.name;
}

class BadDumpFileTest : public LevelRegistryTest, public ::testing::WithParamInterface<CBadFileCase> {};

// Builds an intact dump, damages a copy as the case says and loads the copy. The load has to fail,
// log the lines of the case plus one general line with the path, and leave nothing mapped.
TEST_P(BadDumpFileTest, IsReportedAndRefused)
{
    WriteDump("levels/_b_good.xml", "good");
    const std::string good = zj::fs::test::ReadText(m_working + "/levels/_b_good.xml");
    Write("levels/_b_bad.xml", GetParam().bytes(good));
    const CLogWatch log;
    CLevelEntry entry;
    // Counted after the intact dump has been written and read back, so only the load below can
    // change the number.
    const size_t mapped = MappedFiles();
    EXPECT_FALSE(m_registry->LoadLevelData(&entry, zj::fs::CPath(u"levels/_b_bad.xml")));
    for (const std::string& line : GetParam().lines)
        EXPECT_EQ(log.Count(line), 1) << line << "\n" << log.Text();
    EXPECT_EQ(log.Count(LogLine("qe", 3, "Can not load level data for path 'levels/_b_bad.xml'")), 1);
    // The entry still has its dumps object after a failed load, but without level data.
    EXPECT_EQ(entry.dumps->levelDump.data, nullptr);
    // The entry is still alive here, so the failed load itself has to release the mapping; the
    // entry's destructor cannot be what does it.
    EXPECT_EQ(MappedFiles(), mapped);
}

// The cases damage the two parts of a dump in turn. Byte 3 is the version byte of the level part,
// so setting it to 7 is reported as version 7. Five bytes still contain that byte unchanged, yet
// the report says 0, because the length is not enough for a header. Cutting the last four bytes
// removes the whole script part, which is also reported as version 0.
const CBadFileCase kBadFiles[] = {
    {"WrongMagic", [](std::string good) { good[3] = 7; return good; }, {MagicReport(7)}},
    {"ShorterThanTheHeader", [](const std::string& good) { return good.substr(0, 5); }, {MagicReport(0)}},
    {"ScriptPartWithoutTheTag",
     [](std::string good) {
         // The script part of this dump is just its four-byte tag at the end of the file, so the
         // last byte is the version byte of that tag and shows up as 9 in the report.
         good[good.size() - 1] = 9;
         return good;
     },
     {LogLine("message", 1,
              "caption: Error\nmessage: quest level script bindump is corrupted or has incompatible version. "
              "Supported version 2, version in bindump 9.\n"),
      LogLine("qe", 3, "Can not load script for level")}},
    {"NoScriptPart", [](const std::string& good) { return good.substr(0, good.size() - 4); },
     {"version in bindump 0.\n", LogLine("qe", 3, "Can not load script for level")}},
};

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BadDumpFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// One mapping serves both parts: the level block owns the mapped file and the script block is a
// view into it. That is why the count rises by one, not two.
TEST_F(LevelRegistryTest, GoodFileKeepsItsMappingAndAViewOfTheScripts)
{
    WriteDump("levels/_b_good.xml", "good");
    const size_t before = MappedFiles();
    auto entry = std::make_unique<CLevelEntry>();
    ASSERT_TRUE(m_registry->LoadLevelData(entry.get(), zj::fs::CPath(u"levels/_b_good.xml")));
    EXPECT_EQ(MappedFiles(), before + 1);
    // Both references point into the entry and must not be used after the reset below.
    const zj::fs::CDataBlock& level = entry->dumps->levelDump;
    const zj::fs::CDataBlock& scripts = entry->dumps->scriptDump.GetBlock();
    EXPECT_EQ(level.kind, zj::fs::kBlockMappedFile);
    EXPECT_TRUE(entry->dumps->owned);
    EXPECT_EQ(scripts.kind, zj::fs::kBlockMappingView);
    // The script part starts where the size in the level header ends. Together with the end check
    // below, this shows that the two parts fill the file without a gap or a rest.
    EXPECT_EQ(scripts.data, level.data + CHeaderView(level.data).Size());
    EXPECT_EQ(scripts.size, 4u);
    EXPECT_EQ(scripts.data + scripts.size, level.data + level.size);
    // Destroying the entry is what unmaps the file, so the count has to fall back to its first
    // value.
    entry.reset();
    EXPECT_EQ(MappedFiles(), before);
}

// With no file to map, both blocks live in memory, but of different kinds: the level dump is a
// heap array and the script dump comes from the C heap. The block kind therefore has to be right
// for each.
TEST_F(LevelRegistryTest, XmlLevelGetsItsConvertedScriptDump)
{
    WriteLevel("a", "a");
    CLevelEntry entry;
    ASSERT_TRUE(m_registry->LoadLevelData(&entry, zj::fs::CPath(u"levels/a/level.xml")));
    EXPECT_EQ(entry.dumps->levelDump.kind, zj::fs::kBlockHeapArray);
    const zj::fs::CDataBlock& scripts = entry.dumps->scriptDump.GetBlock();
    EXPECT_EQ(scripts.kind, zj::fs::kBlockCHeap);
    // The tag, the level record and the empty scene script of its one scene.
    ASSERT_EQ(scripts.size, 4u + 108u + 88u);
    // Reads four bytes, which the fatal size check above guarantees; the expected size is 4 + 108
    // + 88 = 200.
    EXPECT_EQ(ReadU32(scripts.data), scripts::kScriptDumpTag);
    m_registry->ReloadLevels(true);
    const std::unique_ptr<CLevel> level = m_registry->CreateLevel("a");
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->HasScripts());
}

// Loads one level from XML, builds its dump file, loads that through a second registry, and
// expects the same bytes and the same scene fields from both.
TEST_F(LevelRegistryTest, XmlAndItsDumpFileGiveTheSameLevel)
{
    Write("levels/l/level.xml",
          LevelXml("round", {"first", "second"}, "one two"));
    Write("levels/l/first.xml", SceneXml("first", "flags=\"1\" size=\"640 480\" work_area=\"1 2 3 4\" guid=\"ab\""
                                                  " packages=\"one\"",
                                         kTinyObjects));
    Write("levels/l/second.xml", SceneXml("second", "flags=\"2\" guid=\"+\" packages=\"two one\"", "<image/>"));
    m_registry->ReloadLevels(false);
    const CLevelEntry* fromXml = m_registry->FindEntry(Key("round"));
    ASSERT_NE(fromXml, nullptr);
    // The XML result is taken before the dump file exists, since a dump in the levels folder keeps
    // XML levels from being loaded.
    const std::string xmlBytes = Bytes(fromXml->dumps->levelDump);
    const std::unique_ptr<CLevel> xmlLevel = m_registry->CreateLevel("round");

    Write("levels/_b_l.xml", BuildDumpFile("levels/l/level.xml"));
    // A fresh registry is needed: an unforced reload of the first one would keep the levels it
    // already has.
    CLevelRegistry dumps;
    dumps.ReloadLevels(false);
    const CLevelEntry* fromDump = dumps.FindEntry(Key("round"));
    ASSERT_NE(fromDump, nullptr);
    EXPECT_EQ(fromDump->dumps->levelDump.kind, zj::fs::kBlockMappedFile);
    const std::string fileBytes = Bytes(fromDump->dumps->levelDump);
    // The number at offset 4 is the size of the level part. The file goes on with the script part,
    // so only that many bytes can equal the dump converted from XML.
    EXPECT_EQ(fileBytes.substr(0, U32(fileBytes, 4)), xmlBytes);
    const std::unique_ptr<CLevel> dumpLevel = dumps.CreateLevel("round");

    ASSERT_NE(xmlLevel, nullptr);
    ASSERT_NE(dumpLevel, nullptr);
    // The second scene gives no size or work area and so gets zeros. Its packages keep the order
    // of its own attribute, "two one", not the order of the level's list.
    const std::vector<CSceneFields> expected = {
        {"first", GuidTextToBits("ab"), 1, 640, 480, {1, 2, 3, 4}, {"one"}},
        {"second", 63, 2, 0, 0, {0, 0, 0, 0}, {"two", "one"}},
    };
    EXPECT_EQ(ScenesOf(*xmlLevel), expected);
    EXPECT_EQ(ScenesOf(*dumpLevel), expected);
    EXPECT_EQ(Text(dumpLevel->GetId()), "round");
    EXPECT_EQ(Text(dumpLevel->GetPackages()), "one two");
    EXPECT_EQ(dumpLevel->GetPackages().GetCapacity(), 248);
}

// A folder tree: levels written as XML or dump files, and what the registry makes of it.
struct CTreeCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> xml;   // folder below levels, level id
    std::vector<std::pair<std::string, std::string>> dumps; // path, level id
    std::vector<std::string> broken;                        // paths of unreadable level files
    // Ids expected to load, in the order of the candidates the test passes to LevelIds. An id
    // outside that list has to be added there too.
    std::vector<std::string> loaded;
    std::vector<std::string> lines;
};

void PrintTo(const CTreeCase& tree, std::ostream* out)
{
    *out << tree.name;
}

class RegistryTreeTest : public LevelRegistryTest, public ::testing::WithParamInterface<CTreeCase> {};

// Writes the tree of the case, reloads once and compares the ids found, the number of levels and
// the log.
TEST_P(RegistryTreeTest, LoadsWhatTheTreeHolds)
{
    const CTreeCase& tree = GetParam();
    for (const auto& [path, id] : tree.dumps)
        WriteDump(path, id);
    for (const auto& [folder, id] : tree.xml)
        WriteLevel(folder, id);
    // The tag is never closed, so the XML cannot be parsed. Its id is still among the candidates
    // below, to show that no level comes out of it.
    for (const std::string& path : tree.broken)
        Write(path, "<level id=\"broken\"");
    const CLogWatch log;
    m_registry->ReloadLevels(false);
    EXPECT_EQ(LevelIds({"a", "b", "c", "d", "broken"}), tree.loaded);
    // Catches a level that loaded under an id which is not among the candidates.
    EXPECT_EQ(m_registry->GetLevelCount(), tree.loaded.size());
    for (const std::string& line : tree.lines)
        EXPECT_EQ(log.Count(line), 1) << line << "\n" << log.Text();
}

// A dump directly in levels switches XML loading off for the whole tree, so in the first case "b"
// is missing although its file is intact. A dump in a subfolder is neither loaded nor has this
// effect, so there "b" loads. XML levels are found at any of the tried depths, and a broken one
// costs only itself.
const CTreeCase kTrees[] = {
    {"OnlyDumpsLoadBesideXml", {{"b", "b"}}, {{"levels/_b_a.xml", "a"}, {"levels/_b_c.xml", "c"}}, {}, {"a", "c"}, {}},
    {"DumpsInSubfoldersAreNotLooked", {{"b", "b"}}, {{"levels/sub/_b_a.xml", "a"}}, {}, {"b"}, {}},
    {"NestedLevelFiles", {{"x/y/z", "a"}, {"b", "b"}, {"q/c", "c"}}, {}, {}, {"a", "b", "c"}, {}},
    {"NoLevel", {}, {}, {}, {}, {LogLine("qe", 3, "Can not find any level")}},
    {"BrokenFileIsSkipped",
     {{"a", "a"}, {"c", "c"}},
     {},
     {"levels/bad/level.xml"},
     {"a", "c"},
     {LogLine("qe", 3, "Can not load level from './levels/bad/level.xml'")}},
};

INSTANTIATE_TEST_SUITE_P(Table, RegistryTreeTest, ::testing::ValuesIn(kTrees),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelRegistryTest, LaterOfTwoEqualIdsWins)
{
    // The shared folder is listed before the working folder.
    WriteLevel("one", "d", 1, true);
    // The differing scene counts tell the two levels apart: three scenes mean that the one from
    // the working folder replaced the one from the shared folder.
    WriteLevel("two", "d", 3);
    const CLogWatch log;
    m_registry->ReloadLevels(false);
    EXPECT_EQ(log.Count(LogLine("qe", 3, "Level 'd' is not unique")), 1) << log.Text();
    const std::unique_ptr<CLevel> level = m_registry->CreateLevel("d");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetSceneCount(), 3u);
}

// Once levels are loaded, an unforced reload leaves the registry as it is, even with a new level
// on disk; a forced one picks the new level up.
TEST_F(LevelRegistryTest, ReloadReadsAgainOnlyWhenForced)
{
    WriteLevel("a", "a");
    m_registry->ReloadLevels(false);
    ASSERT_EQ(m_registry->GetLevelCount(), 1u);
    WriteLevel("b", "b");
    {
        // The inner scope ends the log watch before the forced reload, which does read the files.
        const CLogWatch log;
        m_registry->ReloadLevels(false);
        EXPECT_EQ(m_registry->GetLevelCount(), 1u);
        EXPECT_EQ(log.Count("level.xml"), 0) << log.Text();
    }
    m_registry->ReloadLevels(true);
    EXPECT_EQ(LevelIds({"a", "b"}), (std::vector<std::string>{"a", "b"}));
}

// A forced reload replaces the registry's entry, but a level created earlier must keep the dump it
// was made from. The old dump has two scenes and the new one four, so the counts show which is in
// use.
TEST_F(LevelRegistryTest, LiveLevelKeepsItsDumpThroughAForcedReload)
{
    WriteLevel("a", "a", 2);
    m_registry->ReloadLevels(false);
    std::unique_ptr<CLevel> level = m_registry->CreateLevel("a");
    ASSERT_NE(level, nullptr);
    WriteLevel("a", "a", 4); // the same id again, now with more scenes
    m_registry->ReloadLevels(true);
    // Read under ASan: the bytes must still be there.
    const CLevelRecordView record = CLevelRecordView::OfDump(level->GetLevelDump());
    EXPECT_EQ(zj::res::KeyText(record.Id()), "a");
    EXPECT_EQ(record.SceneCount(), 2u);
    // Scene records are walked one after the other, so reaching the second reads through the first
    // and proves that more than the start of the old dump is intact.
    const CSceneRecordView second(CSceneRecordView(record.FirstScene()).Next());
    EXPECT_EQ(zj::res::KeyText(second.Id()), "a_1");
    EXPECT_EQ(level->GetSceneCount(), 2u);
    EXPECT_EQ(m_registry->CreateLevel("a")->GetSceneCount(), 4u);
}

TEST_F(LevelRegistryTest, UnknownIdGivesNullWithoutALogLine)
{
    WriteLevel("a", "a");
    m_registry->ReloadLevels(false);
    const CLogWatch log;
    EXPECT_EQ(m_registry->CreateLevel("b"), nullptr);
    // A hundred letters 'a' begin with the loaded id "a", so a lookup that matched only a prefix
    // would wrongly find it.
    EXPECT_EQ(m_registry->CreateLevel(std::string(100, 'a').c_str()), nullptr);
    EXPECT_EQ(m_registry->CreateLevel(""), nullptr);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(LevelRegistryTest, ScenesAreFoundByIdGuidAndPlaceholderFlag)
{
    WriteLevel("a", "a", 4);
    m_registry->ReloadLevels(false);
    const std::unique_ptr<CLevel> level = m_registry->CreateLevel("a");
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->GetSceneCount(), 4u);
    // Pointers are compared, so a lookup must return the level's own scene object and not an equal
    // copy.
    EXPECT_EQ(level->FindScene(Key("a_2")), level->GetScene(2));
    EXPECT_EQ(level->FindScene(Key("a_9")), nullptr);
    EXPECT_EQ(level->FindSceneByGuid(GuidTextToBits("3")), level->GetScene(3));
    EXPECT_EQ(level->FindSceneByGuid(12345), nullptr);
    // Flags 0, 1, 2, 3: the first with bit 0 is scene 1.
    EXPECT_EQ(level->FindPlaceholderScene(), level->GetScene(1));
    EXPECT_EQ(level->GetScene(1)->GetLevel(), level.get());
    EXPECT_EQ(level->GetQueueLimit(), 5u);

    // The only scene of "b" has flags 0, so bit 0 is set nowhere and the search ends with null.
    WriteLevel("b", "b", 1);
    m_registry->ReloadLevels(true);
    EXPECT_EQ(m_registry->CreateLevel("b")->FindPlaceholderScene(), nullptr);
}

// Pauses are counted, not just switched on and off, and a pause of one level leaves the clock of
// another running, even when both have the same id.
TEST_F(LevelRegistryTest, EachLevelHasItsOwnPausableClockInTheTestTime)
{
    WriteLevel("a", "a");
    m_registry->ReloadLevels(false);
    const std::unique_ptr<CLevel> first = m_registry->CreateLevel("a");
    const std::unique_ptr<CLevel> second = m_registry->CreateLevel("a");
    zj::core::CClock* clock = first->GetActionClock();
    ASSERT_NE(clock, nullptr);
    EXPECT_NE(clock, second->GetActionClock());
    EXPECT_EQ(clock->GetParent(), &m_time.Get().GetRootClock());
    EXPECT_EQ(clock->GetName().GetLength(), 0);

    m_time.Step(10);
    EXPECT_EQ(clock->total, 10);
    // Two pauses need two resumes. After the single resume below the clock still stands, so two
    // steps of 10 pass and the total stays 10.
    first->PauseActions(true);
    first->PauseActions(true);
    m_time.Step(10);
    first->PauseActions(false);
    m_time.Step(10);
    EXPECT_EQ(clock->total, 10);
    first->PauseActions(false);
    first->PauseActions(false); // resuming a running clock does nothing
    m_time.Step(10);
    EXPECT_EQ(clock->total, 20);
    // The other level was never paused and has seen all four steps of 10.
    EXPECT_EQ(second->GetActionClock()->total, 40);
    // The extra resume above must not be saved up: a single pause has to stop the clock again, so
    // the total stays 20.
    first->PauseActions(true);
    m_time.Step(10);
    EXPECT_EQ(clock->total, 20);
}

// The clock of a destroyed level stays below the root clock and is handed to the next level with
// the same id. Without that, the root would gain a clock with every play.
TEST_F(LevelRegistryTest, ReplaysOfALevelTakeBackTheClockItsIdLeft)
{
    WriteLevel("a", "a");
    WriteLevel("b", "b");
    m_registry->ReloadLevels(false);
    // A reference to the live set, so its size follows clocks added later.
    const std::set<zj::core::CClock*>& clocks = m_time.Get().GetRootClock().GetChildren();
    // The temporary level is destroyed at the end of this statement. From here on the pointer is
    // only compared, not read through.
    zj::core::CClock* left = m_registry->CreateLevel("a")->GetActionClock();
    const size_t count = clocks.size();
    for (int play = 0; play < 100; ++play) {
        const std::unique_ptr<CLevel> level = m_registry->CreateLevel("a");
        ASSERT_EQ(level->GetActionClock(), left) << "play " << play;
        // Each play ends with two pauses still in force. If reuse did not clear them, the clock of
        // the next level would stand still and the total of 10 expected after the loop would not
        // be reached.
        level->PauseActions(true);
        level->PauseActions(true);
        m_time.Step(10);
    }
    EXPECT_EQ(clocks.size(), count);

    // A replay starts on a clock as new: no total, no pause, speed 1.
    std::unique_ptr<CLevel> again = m_registry->CreateLevel("a");
    EXPECT_EQ(again->GetActionClock()->total, 0);
    EXPECT_EQ(again->GetActionClock()->speed, 1.0f);
    m_time.Step(10);
    EXPECT_EQ(again->GetActionClock()->total, 10);
    EXPECT_EQ(again->GetActionClock()->GetName().GetLength(), 0);
    EXPECT_EQ(again->GetActionClock()->GetParent(), &m_time.Get().GetRootClock());

    // A level running beside it, or of another id, gets a clock of its own; once both
    // plays of "a" are gone the next two take their clocks back.
    const std::unique_ptr<CLevel> other = m_registry->CreateLevel("b");
    // The first level of "a" is still alive and holds its clock, so this one cannot take it and
    // needs another.
    auto second = m_registry->CreateLevel("a");
    EXPECT_NE(second->GetActionClock(), left);
    EXPECT_NE(other->GetActionClock(), left);
    EXPECT_NE(other->GetActionClock(), second->GetActionClock());
    const std::set<zj::core::CClock*> both{left, second->GetActionClock()};
    const size_t withBoth = clocks.size();
    second.reset();
    again.reset();
    const std::unique_ptr<CLevel> third = m_registry->CreateLevel("a");
    const std::unique_ptr<CLevel> fourth = m_registry->CreateLevel("a");
    // Compared as sets, because which of the two levels gets which clock does not matter.
    EXPECT_EQ((std::set<zj::core::CClock*>{third->GetActionClock(), fourth->GetActionClock()}), both);
    EXPECT_EQ(clocks.size(), withBoth);
}

// A clock may be reused only within the time manager it belongs to. The first level leaves one in
// the outer manager, the second leaves one in the inner manager, and neither may reach a level
// made under the other.
TEST_F(LevelRegistryTest, ClocksLeftInAReplacedTimeManagerAreNotTakenBack)
{
    WriteLevel("a", "a");
    m_registry->ReloadLevels(false);
    m_registry->CreateLevel("a");
    {
        zj::test::CScopedTimeManager inner;
        // Declared after the inner manager and therefore destroyed before it, so its clock is
        // still valid when the level lets go of it.
        const std::unique_ptr<CLevel> level = m_registry->CreateLevel("a");
        EXPECT_EQ(&level->GetActionClock()->GetManager(), &inner.Get());
        EXPECT_EQ(level->GetActionClock()->GetParent(), &inner.Get().GetRootClock());
    }
    // The inner manager and its clocks are gone; the address checks catch a read of one.
    const std::unique_ptr<CLevel> level = m_registry->CreateLevel("a");
    EXPECT_EQ(&level->GetActionClock()->GetManager(), &m_time.Get());
    m_time.Step(10);
    EXPECT_EQ(level->GetActionClock()->total, 10);
}

// Runs without the fixture, because each block needs a time manager of its own in which the
// clock's first state is known.
TEST(GetLevelRegistryTest, MakesTheActionsClockOnceAndKeepsOneThatExists)
{
    const zj::core::CKeyStringStorage<16> name("qe_actions");
    {
        zj::test::CScopedTimeManager time;
        ASSERT_EQ(time.Get().FindClock(name), nullptr);
        CLevelRegistry& registry = GetLevelRegistry();
        zj::core::CClock* clock = time.Get().FindClock(name);
        ASSERT_NE(clock, nullptr);
        EXPECT_EQ(clock->GetParent(), &time.Get().GetRootClock());
        // The second call returns the same registry and must not make a second clock under the
        // name.
        EXPECT_EQ(&GetLevelRegistry(), &registry);
        EXPECT_EQ(time.Get().FindClock(name), clock);
        time.Step(25);
        EXPECT_EQ(clock->total, 25);
    }
    {
        // The clock of the first block went away with its manager. The call below must therefore
        // look the name up again in the current manager, where it finds a clock made beforehand
        // and leaves it in place.
        zj::test::CScopedTimeManager time;
        zj::core::CClock* parent = time.Get().CreateClock(zj::res::EmptyKey(), nullptr);
        zj::core::CClock* existing = time.Get().CreateClock(name, parent);
        GetLevelRegistry();
        EXPECT_EQ(time.Get().FindClock(name), existing);
    }
}

TEST_F(LevelRegistryTest, NotifyOwnerAsksTheOwnerOnce)
{
    WriteLevel("a", "a");
    m_registry->ReloadLevels(false);
    // Declared before the level that points to it, so the owner outlives the level.
    CRecordingOwner owner;
    const std::unique_ptr<CLevel> owned = m_registry->CreateLevel("a", 7, &owner);
    EXPECT_EQ(owned->GetOwner(), &owner);
    EXPECT_EQ(owned->GetUserValue(), 7u);
    owned->NotifyOwner();
    EXPECT_EQ(owner.queries, 1);
    const std::unique_ptr<CLevel> alone = m_registry->CreateLevel("a");
    EXPECT_EQ(alone->GetOwner(), nullptr);
    // With no owner this call does nothing; the count of the other level's owner stays 1.
    alone->NotifyOwner();
    EXPECT_EQ(owner.queries, 1);
}

// An empty key asks for all scenes and a scene id for just that one. A scene without dependencies
// still gets its entry, with an empty list.
TEST_F(LevelRegistryTest, DependenciesHaveOneListPerScene)
{
    WriteLevel("a", "a", 3);
    Write("levels/e/level.xml", LevelXml("empty", {}));
    m_registry->ReloadLevels(false);
    const std::unique_ptr<CLevel> level = m_registry->CreateLevel("a");
    CDependencyLists lists;
    EXPECT_EQ(level->GetDependencies(&lists, zj::res::EmptyKey()), zj::core::kResultOk);
    std::vector<std::string> ids;
    for (const auto& [id, list] : lists) {
        ids.push_back(Text(id));
        EXPECT_TRUE(list.empty());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"a_0", "a_1", "a_2"}));

    CDependencyLists one;
    EXPECT_EQ(level->GetDependencies(&one, Key("a_1")), zj::core::kResultOk);
    EXPECT_EQ(one.size(), 1u);
    EXPECT_EQ(one.count(Key("a_1")), 1u);
    // An unknown id is answered with an error code, and the lists passed in stay as they were.
    EXPECT_EQ(level->GetDependencies(&one, Key("nowhere")), 0x80000000u);
    EXPECT_EQ(one.size(), 1u);

    CDependencyLists none;
    // A level without scenes is no error: the call succeeds and adds no list.
    EXPECT_EQ(m_registry->CreateLevel("empty")->GetDependencies(&none, zj::res::EmptyKey()), zj::core::kResultOk);
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace qe::test
