// A level with scripts from its files to running commands: the XML and the dump file give
// the same script dump, and a recording auto action block runs its tree on the real scene.
#include "qe/tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace qe::test {
namespace {

// The "after" block takes guid "f" as its input, so it depends on "fade". The tree in "fade" lasts
// 200 + 100 + 100 = 400 ms on object p.
const char* const kEndToEndScripts =
    "<auto_action_block id=\"fade\" guid=\"f\"><commands><sequence><hide o=\"p\" t=\"200\"/><sleep t=\"100\"/>"
    "<show o=\"p\" t=\"100\"/></sequence></commands></auto_action_block>"
    "<or_block id=\"after\" guid=\"a\"><inputs><i guid=\"f\"/></inputs></or_block>"
    "<action_block id=\"tap\" guid=\"t\" object=\"p\"><correct_commands><hide o=\"p\"/></correct_commands>"
    "<commands active_object=\"x\"><show o=\"p\"/></commands></action_block>";

class ScriptEndToEndTest : public CScriptTest {
protected:
    std::string ScriptDumpOf(const std::string& id)
    {
        // A missing entry gives an empty string, so a failed lookup shows up as a failed size
        // check and not as a null dereference.
        const CLevelEntry* entry = m_registry->FindEntry(zj::res::MakeKey(id));
        return entry != nullptr ? Bytes(entry->dumps->scriptDump.GetBlock()) : std::string();
    }

    CScopedBlockKind m_autos{sd::kAutoActionBlock, &m_journal};
    CScopedBlockKind m_ors{sd::kOrBlock, &m_journal};
};

TEST_F(ScriptEndToEndTest, XmlAndDumpFileGiveEqualScriptDumps)
{
    WriteLevel({{"s1", "g1", Probe("p"), kEndToEndScripts}, {"s2", "g2", "", nullptr}});
    m_registry->ReloadLevels(true);
    const std::string fromXml = ScriptDumpOf("t");
    // Rules out an empty dump, with which the comparisons below would prove nothing.
    ASSERT_GT(fromXml.size(), 4u);
    EXPECT_EQ(fromXml, ConvertLevel());
    std::string file = BuildDumpFile("levels/t/level.xml");
    // The script dump takes the place of the closing tag, so that many bytes are cut from the end
    // before it is appended.
    file.resize(file.size() - sd::kTagSize);
    Write("levels/_b_t.xml", file + fromXml);
    m_registry->ReloadLevels(true);
    EXPECT_EQ(ScriptDumpOf("t"), fromXml);
    // Equal bytes alone could also come from converting the XML again; the mapping view shows that
    // they are read from the file.
    EXPECT_EQ(m_registry->FindEntry(zj::res::MakeKey("t"))->dumps->scriptDump.GetBlock().kind,
              zj::fs::kBlockMappingView);
    ASSERT_NE(CreateLevel(), nullptr);
    EXPECT_TRUE(m_level->HasScripts());
    ASSERT_EQ(Set()->GetSceneScriptCount(), 2);
    EXPECT_EQ(Set()->GetBlockCount(), 3u);
    // Dependents run from an input to the blocks that wait for it: "fade" lists "after", and
    // nothing waits for "after".
    EXPECT_EQ(FindBlock("after")->GetDependentCount(), 0);
    EXPECT_EQ(FindBlock("fade")->GetDependent(0), FindBlock("after"));
}

TEST_F(ScriptEndToEndTest, AutoActionTreeHidesAndShowsOverFrames)
{
    WriteLevel({{"s1", "g1", Probe("p"), kEndToEndScripts}});
    CRecordingOwner owner;
    ASSERT_NE(CreateLevel(&owner), nullptr);
    CRecordingBlock* fade = FindBlock("fade");
    ASSERT_NE(fade, nullptr);
    // Has to be set before StartScripts, because the block is evaluated during that call and is
    // expected to be busy right after it.
    fade->onEvaluate = [](CRecordingBlock& block) { block.Run(); };
    CSceneObject& p = *m_level->GetScene(0)->FindObject(zj::res::MakeKey("p"));
    // Time moves before the update, so each call shows the state at the end of its step. Alpha is
    // given in hundredths: 0.5 reads as 50, and the -1 found once a fade has ended reads as -100.
    const auto frame = [&](uint32_t ms) {
        m_time.Step(ms);
        m_level->Update();
        return std::string(p.HasFlag(CSceneObject::kFlagHidden) ? "hidden " : "shown ") +
               std::to_string(static_cast<int>(p.GetAlpha() * 100));
    };
    const CLogWatch log;
    m_level->StartScripts();
    EXPECT_TRUE(Set()->IsBusy());
    EXPECT_EQ(frame(100), "shown 50");
    EXPECT_EQ(frame(100), "hidden -100");
    // At 300 ms the sleep ends and the show starts in the same update, so p is visible again but
    // still at alpha 0.
    EXPECT_EQ(frame(100), "shown 0");
    EXPECT_TRUE(Set()->IsBusy());
    // The owner is not asked while a block runs. It is asked once when the set goes idle, and the
    // extra frame at the end must not ask again.
    EXPECT_EQ(owner.queries, 0);
    EXPECT_EQ(frame(50), "shown 50");
    EXPECT_EQ(frame(50), "shown -100");
    EXPECT_FALSE(Set()->IsBusy());
    EXPECT_EQ(owner.queries, 1);
    EXPECT_FALSE(fade->IsRunning());
    EXPECT_EQ(log.Count(LogLine("script", 3, "block 'fade' complete")), 1) << log.Text();
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "input fade after"), 1);
    frame(100);
    EXPECT_EQ(owner.queries, 1);
}

} // namespace
} // namespace qe::test
