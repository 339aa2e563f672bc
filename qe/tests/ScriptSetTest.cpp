// The script set over real levels and scenes, with recording blocks in the kind table.
#include "qe/tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace qe::test {
namespace {

using qe::scripts::CScriptDump;

// Checks how a script set is built from dump records, attached to scenes, wired, started, counted
// as busy and torn down. Levels are written as XML and loaded through the registry, while the two
// scoped kinds make the set create recording blocks that journal their calls. Some cases convert
// the level to bytes, edit them and build a second set over the same level. Such a set takes over
// the scenes' script pointers, so these cases must put the pointers back or clear them before the
// level goes.
class ScriptSetTest : public CScriptTest {
protected:
    // These put the previous creators back when the fixture is destroyed. They write to the base
    // class's journal, which is built before them and outlives them.
    CScopedBlockKind m_ors{sd::kOrBlock, &m_journal};
    CScopedBlockKind m_autos{sd::kAutoActionBlock, &m_journal};

    // The journal entries of blocks (probe entries left out).
    std::string Blocks() const
    {
        // Selection is by prefix, so reset, block and unblock entries are dropped as well, and so
        // is text that a hook adds. Tests that need those read m_journal directly.
        std::string text;
        for (const std::string& entry : m_journal) {
            if (entry.rfind("update", 0) == 0 || entry.rfind("evaluate", 0) == 0 || entry.rfind("input", 0) == 0 ||
                entry.rfind("run", 0) == 0)
                text += (text.empty() ? "" : ", ") + entry;
        }
        return text;
    }
};

TEST_F(ScriptSetTest, SetIsMadeFromTheFirstRecordOfTheLevelsId)
{
    WriteLevel({{"s1", "g1", "", OrBlock("first", "f", {}).c_str()}});
    const std::string first = ConvertLevel();
    WriteLevel({{"s1", "g1", "", (OrBlock("second", "s", {}) + OrBlock("third", "t", {})).c_str()}});
    const std::string second = ConvertLevel();
    ASSERT_NE(CreateLevel(), nullptr);

    // The dump is gone when the lambda returns, but the set lives on. The block is a view of the
    // caller's string, so that string should outlive the set.
    const auto setOf = [&](const std::string& bytes) {
        CScriptDump dump;
        dump.GetBlock() = zj::fs::CDataBlock{Data(bytes), static_cast<uint32_t>(bytes.size()), zj::fs::kBlockMappingView};
        return dump.CreateScriptSet(m_level.get(), 0);
    };
    // The second dump's leading tag is cut, so both records follow one tag. They carry the same
    // level id, and the single block named "first" shows which one was used.
    const std::string both = first + second.substr(sd::kTagSize);
    std::unique_ptr<qe::scripts::CScriptSet> set = setOf(both);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetSceneScriptCount(), 1);
    EXPECT_EQ(set->GetBlockCount(), 1u);
    EXPECT_EQ(set->GetSceneScript(0)->GetBlock(0)->GetName(), "first");
    set.reset();

    EXPECT_EQ(setOf(first.substr(0, sd::kTagSize)), nullptr);
    EXPECT_EQ(setOf(std::string()), nullptr);
    std::string other = first;
    other[4 + 8] = 'x'; // the level id "t" becomes "x"
    EXPECT_EQ(setOf(other), nullptr);
    // Later records are found by stepping over earlier ones.
    EXPECT_NE(setOf(other + first.substr(sd::kTagSize)), nullptr);
    // Creating a set points scenes at its scripts. The sets made here are gone, so the pointers
    // are cleared before TearDown destroys the level.
    for (size_t s = 0; s < m_level->GetSceneCount(); ++s)
        m_level->GetScene(s)->SetScript(nullptr);
}

TEST_F(ScriptSetTest, SceneScriptsAttachToTheirScenesByGuid)
{
    WriteLevel({{"s1", "g1", "", OrBlock("a", "a", {}).c_str()}, {"s2", "g2", "", OrBlock("b", "b", {}).c_str()}});
    ASSERT_NE(CreateLevel(), nullptr);
    ASSERT_EQ(Set()->GetSceneScriptCount(), 2);
    EXPECT_TRUE(m_level->HasScripts());
    for (int32_t i = 0; i < 2; ++i) {
        qe::scripts::CSceneScript* script = Set()->GetSceneScript(i);
        EXPECT_EQ(m_level->GetScene(static_cast<size_t>(i))->GetScript(), script);
        EXPECT_EQ(script->GetScene(), m_level->GetScene(static_cast<size_t>(i)));
        EXPECT_EQ(script->GetSet(), Set());
        EXPECT_EQ(script->GetGuid(), GuidTextToBits(i == 0 ? "g1" : "g2"));
        EXPECT_EQ(script->GetFirstIndex(sd::kOrBlock), 0);
        EXPECT_EQ(script->GetCount(sd::kOrBlock), 1);
        EXPECT_EQ(script->GetBlock(0)->GetScene(), script->GetScene());
        // 7 is the user value that CreateLevel passes to the registry; it must arrive unchanged at
        // the blocks.
        EXPECT_EQ(script->GetBlock(0)->GetUserValue(), 7u);
    }
}

TEST_F(ScriptSetTest, RecordOfAnUnknownSceneIsSkippedWithItsLine)
{
    WriteLevel({{"s1", "g1", "", OrBlock("a", "a", {}).c_str()}, {"s2", "g2", "", OrBlock("b", "b", {"a"}).c_str()}});
    std::string bytes = ConvertLevel();
    ASSERT_NE(CreateLevel(), nullptr);
    // Skips the 4-byte tag, the 108 bytes before the first scene script and that script's own
    // stored size, which lands on the second scene script.
    const size_t second = 4 + 108 + U32(bytes, 4 + 108 + sd::kSceneScriptSizeAt);
    // The guid is 64 bits wide and starts the scene script. Writing its low half and clearing the
    // high half makes it read as 12345, the number in the log line.
    PutU32(bytes, second, 12345);
    PutU32(bytes, second + 4, 0);
    CScriptDump dump;
    dump.GetBlock() = zj::fs::CDataBlock{Data(bytes), static_cast<uint32_t>(bytes.size()), zj::fs::kBlockMappingView};
    const CLogWatch log;
    std::unique_ptr<qe::scripts::CScriptSet> set = dump.CreateScriptSet(m_level.get(), 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(log.Count(LogLine("qe", 3, "scene script for unknown scene guid 12345 in level 't'")), 1) << log.Text();
    ASSERT_EQ(set->GetSceneScriptCount(), 1);
    // The skipped scene keeps the script of the level's own set.
    EXPECT_EQ(m_level->GetScene(1)->GetScript(), Set()->GetSceneScript(1));
    // Block b, which lists a as its input, was in the skipped record, so nothing depends on a
    // here.
    EXPECT_EQ(set->GetSceneScript(0)->GetBlock(0)->GetDependentCount(), 0);
    // The local set dies at the end of this body, before the level does, so scene 0 gets back the
    // script of the level's own set.
    m_level->GetScene(0)->SetScript(Set()->GetSceneScript(0));
}

TEST_F(ScriptSetTest, KindsWithoutACreatorHaveNoBlocks)
{
    const CScopedBlockKind noGroups(sd::kGroupBlock, qe::scripts::BlockCreator());
    const CScopedBlockKind noCycles(sd::kCycleBlock, qe::scripts::BlockCreator());
    WriteLevel({{"s1", "g1", "",
                 ("<group id=\"g\" guid=\"g\"/>" + OrBlock("o", "o", {}) + "<cycle id=\"c\" guid=\"c\"/>").c_str()}});
    ASSERT_NE(CreateLevel(), nullptr);
    // The set counts three blocks from the record although two kinds have no creator; the scene
    // script below counts the one block really made.
    EXPECT_EQ(Set()->GetBlockCount(), 3u);
    const qe::scripts::CSceneScript& script = *Set()->GetSceneScript(0);
    EXPECT_EQ(script.GetBlockCount(), 1);
    EXPECT_EQ(script.GetCount(sd::kGroupBlock), 0);
    EXPECT_EQ(script.GetCount(sd::kCycleBlock), 0);
    EXPECT_EQ(script.GetFirstIndex(sd::kOrBlock), 0);
    // A kind without blocks still has a first index, the place where its blocks would begin: here
    // 1, just after the or block.
    EXPECT_EQ(script.GetFirstIndex(sd::kExternalEventBlock), 1);
}

TEST_F(ScriptSetTest, StartEvaluatesOnceAndUpdateWithoutStartEvaluatesFirst)
{
    WriteLevel({{"s1", "g1", "", (OrBlock("a", "a", {}) + OrBlock("b", "b", {})).c_str()},
                {"s2", "g2", "", OrBlock("c", "c", {}).c_str()}});
    ASSERT_NE(CreateLevel(), nullptr);
    m_level->Update();
    // Evaluation runs through both scenes before the first update, so a block is not updated while
    // a later one still waits to be evaluated.
    EXPECT_EQ(Blocks(), "evaluate a, evaluate b, evaluate c, update a, update b, update c");
    EXPECT_TRUE(Set()->IsStarted());
    m_journal.clear();
    m_level->Update();
    EXPECT_EQ(Blocks(), "update a, update b, update c");

    m_level.reset();
    m_journal.clear();
    ASSERT_NE(CreateLevel(), nullptr);
    m_level->StartScripts();
    EXPECT_EQ(Blocks(), "evaluate a, evaluate b, evaluate c");
    // After an explicit start, the first update adds no second round of evaluations.
    m_level->Update();
    EXPECT_EQ(Blocks(), "evaluate a, evaluate b, evaluate c, update a, update b, update c");
}

TEST_F(ScriptSetTest, DependentsAreWiredInSetOrderAndAnnouncedBeforeTheLogLine)
{
    // Guid "x" belongs to no block and is passed over, while a's own guid makes it its own
    // dependent. Set order is b, a, c, so a gets the dependents b, a, c, whatever the order inside
    // their input lists.
    WriteLevel({{"s1", "g1", "", (OrBlock("b", "b", {"a"}) + OrBlock("a", "a", {"x", "a"})).c_str()},
                {"s2", "g2", "", OrBlock("c", "c", {"a", "b"}).c_str()}});
    ASSERT_NE(CreateLevel(), nullptr);
    CRecordingBlock* a = FindBlock("a");
    CRecordingBlock* b = FindBlock("b");
    CRecordingBlock* c = FindBlock("c");
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    ASSERT_EQ(a->GetDependentCount(), 3);
    EXPECT_EQ(a->GetDependent(0), b);
    EXPECT_EQ(a->GetDependent(1), a);
    EXPECT_EQ(a->GetDependent(2), c);
    ASSERT_EQ(b->GetDependentCount(), 1);
    EXPECT_EQ(b->GetDependent(0), c);
    EXPECT_EQ(c->GetDependentCount(), 0);

    const CLogWatch log;
    a->onInput = [&](CRecordingBlock&) { m_journal.push_back(log.Text().empty() ? "no line yet" : "line"); };
    a->Complete(true);
    EXPECT_EQ(Blocks(), "input a restoring b, input a restoring a, input a restoring c");
    // Entry 0 is b's input and entry 1 is a's own; the hook on a then adds entry 2, before c is
    // told. The completion line must not be in the log by then.
    EXPECT_EQ(m_journal[2], "no line yet");
    EXPECT_EQ(log.Count(LogLine("script", 3, "block 'a' complete")), 1) << log.Text();
    m_journal.clear();
    // A block without dependents tells no one but still logs its completion.
    c->Complete(false);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_EQ(log.Count(LogLine("script", 3, "block 'c' complete")), 1);
}

TEST_F(ScriptSetTest, CompletingAgainFromAnInputIsDroppedNotRecursed)
{
    WriteLevel({{"s1", "g1", "", (OrBlock("self", "s", {"s"}) + OrBlock("next", "n", {"s"})).c_str()}});
    ASSERT_NE(CreateLevel(), nullptr);
    CRecordingBlock* self = FindBlock("self");
    ASSERT_NE(self, nullptr);
    // The block is its own input, so completing it calls this hook, which completes it again in
    // the middle of the announcement. The nested call must log a loop line and return, and "next"
    // must still be told once.
    self->onInput = [](CRecordingBlock& block) { block.Complete(false); };
    const CLogWatch log;
    self->Complete(false);
    EXPECT_EQ(Blocks(), "input self self, input self next");
    EXPECT_EQ(log.Count(LogLine("script", 2, "block 'self' completion loop ignored")), 1) << log.Text();
    EXPECT_EQ(log.Count(LogLine("script", 3, "block 'self' complete")), 1);
    // The guard ends with the announcement: a later completion is announced again.
    self->onInput = nullptr;
    self->Complete(false);
    EXPECT_EQ(log.Count(LogLine("script", 3, "block 'self' complete")), 2);
}

TEST_F(ScriptSetTest, BusyCountNotifiesTheOwnerOnceAtExactlyZero)
{
    WriteLevel({{"s1", "g1", "", OrBlock("a", "a", {}).c_str()}, {"s2", "g2", "", OrBlock("b", "b", {}).c_str()}});
    CRecordingOwner owner;
    ASSERT_NE(CreateLevel(&owner), nullptr);
    qe::scripts::CSceneScript* first = Set()->GetSceneScript(0);
    qe::scripts::CSceneScript* second = Set()->GetSceneScript(1);
    EXPECT_TRUE(first->AcceptsInput());
    // The scene scripts share one count: two begins on the first make 2, an end on the second
    // leaves 1, and an end on the first reaches 0 and queries the owner.
    first->BeginCommand();
    first->BeginCommand();
    EXPECT_TRUE(Set()->IsBusy());
    // Every scene script of the level refuses taps while one tree runs.
    EXPECT_FALSE(first->AcceptsInput());
    EXPECT_FALSE(second->AcceptsInput());
    // While the level is busy the tap is refused even with a null object.
    EXPECT_FALSE(second->OnInput(nullptr, zj::res::EmptyKey()));
    second->EndCommand();
    EXPECT_EQ(owner.queries, 0);
    first->EndCommand();
    EXPECT_EQ(owner.queries, 1);
    EXPECT_FALSE(Set()->IsBusy());
    EXPECT_TRUE(second->AcceptsInput());
    // An end too many takes the count to -1, which is neither busy nor a reason to query the
    // owner.
    first->EndCommand();
    EXPECT_EQ(Set()->GetBusyCount(), -1);
    EXPECT_FALSE(Set()->IsBusy());
    EXPECT_EQ(owner.queries, 1);
    // This begin goes from -1 up to 0, and reaching zero on the way up does not query the owner.
    // The next pair goes to 1 and back to 0, which does.
    first->BeginCommand();
    EXPECT_EQ(owner.queries, 1);
    first->BeginCommand();
    first->EndCommand();
    EXPECT_EQ(owner.queries, 2);
}

TEST_F(ScriptSetTest, LevelWithoutScriptRecordHasNoScripts)
{
    WriteLevel({{"s1", "g1", "", OrBlock("a", "a", {}).c_str()}});
    Write("levels/_b_t.xml", BuildDumpFile("levels/t/level.xml"));
    ASSERT_NE(CreateLevel(), nullptr);
    EXPECT_EQ(Set(), nullptr);
    EXPECT_FALSE(m_level->HasScripts());
    // Without a set, starting and updating the level must do nothing.
    m_level->StartScripts();
    m_level->Update();
    EXPECT_EQ(m_level->GetScene(0)->GetScript(), nullptr);
}

TEST_F(ScriptSetTest, LevelWhoseRecordsNameNoSceneHasNoScripts)
{
    WriteLevel({{"s1", "g1", "", OrBlock("a", "a", {}).c_str()}});
    std::string bytes = ConvertLevel();
    PutU32(bytes, 4 + 108, 99);
    std::string file = BuildDumpFile("levels/t/level.xml");
    // The converted bytes bring their own leading tag, so the tag at the end of the level's file
    // is cut before they are appended.
    file.resize(file.size() - sd::kTagSize);
    Write("levels/_b_t.xml", file + bytes);
    ASSERT_NE(CreateLevel(), nullptr);
    // Unlike a level without a record, this one does have a set, but no scene script in it found
    // its scene.
    ASSERT_NE(Set(), nullptr);
    EXPECT_FALSE(m_level->HasScripts());
}

TEST_F(ScriptSetTest, DestroyingALevelWhileTreesRunTouchesNoSceneOrObject)
{
    WriteLevel({{"s1", "g1", Probe("p"),
                 AutoBlock("auto", "a", "<parallel><hide o=\"p\" t=\"1000\"/><show o=\"p\" t=\"500\"/>"
                                        "<sleep t=\"300\"/></parallel>")
                     .c_str()}});
    CRecordingOwner owner;
    ASSERT_NE(CreateLevel(&owner), nullptr);
    CRecordingBlock* block = FindBlock("auto");
    ASSERT_NE(block, nullptr);
    block->Run();
    EXPECT_TRUE(block->IsRunning());
    EXPECT_TRUE(Set()->IsBusy());
    // After 100 of 300, 500 and 1000, all three commands of the parallel tree are still running
    // when the level goes.
    m_time.Step(100);
    m_level->Update();
    m_level.reset(); // the address checks catch any read of a freed scene or object
    // Teardown drops the running tree without reporting its end, so the owner is not queried.
    EXPECT_EQ(owner.queries, 0);
}

} // namespace
} // namespace qe::test
