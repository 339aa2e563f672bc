// Saving and restoring every block kind through scene object states: the flags word
// round-trips, and the kinds that re-announce a restored completion tell their
// dependents with restoring true.
#include "qe/scripts/ActionBlock.h"
#include "qe/tests/ScriptBlockTestSupport.h"

#include <gtest/gtest.h>

namespace qe::test {
namespace {

// Each row loads one block K and an or block O that waits for it, writes a flags word into K
// through LoadState and reads it back by GetFlags and SaveState. The log and the flags of O show
// whether the restore was announced, which the last value of the row predicts. A final test
// restores an action block after the scripts have started and then taps it.
struct CKindCase {
    const char* kind;
    const char* attributes;
    bool reannounces;
};

void PrintTo(const CKindCase& kindCase, std::ostream* out)
{
    *out << kindCase.kind;
}

class BlockStateTest : public CBlockTest, public ::testing::WithParamInterface<CKindCase> {
protected:
    // Block "K" of the kind and an or block "O" waiting for it.
    void SetUp() override
    {
        CBlockTest::SetUp();
        Load(BlockXml(GetParam().kind, "K", GetParam().attributes) +
             BlockXml("or_block", "O", "", GuidList("inputs", {"K"})));
        // Restore and Saved use the block without a null check; a fatal failure here keeps the
        // test body from running.
        ASSERT_NE(FindAnyBlock("K"), nullptr);
    }

    uint32_t Saved(const std::string& id) const
    {
        // A fresh state makes sure the word comes from SaveState and not from the state that
        // Restore filled.
        CSceneObjectState state(nullptr, zj::res::MakeKey(id));
        FindAnyBlock(id)->SaveState(state);
        return static_cast<uint32_t>(state.Flags().Get());
    }
};

TEST_P(BlockStateTest, FlagsWordRoundTrips)
{
    // Bit 0, the completion, is clear in all four words. The third also sets the sign bit of the
    // stored int32_t, and the final 0 shows that a restore replaces the old word instead of adding
    // to it.
    for (const uint32_t flags : {0x00000006u, 0x7FFF0000u, 0x80000004u, 0u}) {
        const CLogWatch log;
        Restore("K", flags);
        EXPECT_EQ(FindAnyBlock("K")->GetFlags(), flags);
        EXPECT_EQ(Saved("K"), flags);
        EXPECT_EQ(Events(log), "") << "no completion is restored";
    }
    EXPECT_EQ(Flags("O"), "O=0");
}

TEST_P(BlockStateTest, RestoredCompletionIsReannouncedByTheKindsThatDoSo)
{
    const CLogWatch log;
    Restore("K", 0x80000001u);
    EXPECT_EQ(Saved("K"), 0x80000001u);
    if (GetParam().reannounces) {
        EXPECT_EQ(Events(log), "K");
        // A live completion would leave 5, bit 0 beside the 4; a restored one leaves only the 4.
        EXPECT_EQ(Flags("O"), "O=4") << "the dependent records the input and does not complete";
    } else {
        EXPECT_EQ(Events(log), "");
        EXPECT_EQ(Flags("O"), "O=0");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BlockStateTest,
                         ::testing::Values(CKindCase{"action_block", "object=\"p\"", true},
                                           CKindCase{"environment_block", "object=\"p\"", false},
                                           CKindCase{"auto_action_block", "", true},
                                           CKindCase{"scene_block", "object=\"p\" scene=\"s2\"", false},
                                           CKindCase{"minigame_block", "minigame=\"m\"", true},
                                           CKindCase{"scene_event_block", "event=\"open\"", true},
                                           CKindCase{"group", "", false}, CKindCase{"cycle", "", false},
                                           CKindCase{"or_block", "", true},
                                           CKindCase{"external_event_block", "", true}),
                         [](const ::testing::TestParamInfo<CKindCase>& info) { return std::string(info.param.kind); });

using BlockRestoreTest = CBlockTest;

TEST_F(BlockRestoreTest, RestoredActionBlockIsTriggeredAndTakesNoTap)
{
    Load(ActionXml("A", "p", "p"));
    m_level->StartScripts();
    auto* action = dynamic_cast<qe::scripts::CActionBlock*>(FindAnyBlock("A"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsReady());
    Restore("A", 1);
    EXPECT_TRUE(action->IsTriggered());
    EXPECT_FALSE(action->IsReady());
    // Restoring marks the completion without running the hide tree, so p is still visible and the
    // refused tap leaves it so.
    EXPECT_FALSE(Tap('p'));
    EXPECT_FALSE(Object("p")->HasFlag(CSceneObject::kFlagHidden));
    // Reset arms it again.
    action->Reset();
    EXPECT_TRUE(Tap('p'));
    EXPECT_TRUE(Object("p")->HasFlag(CSceneObject::kFlagHidden));
}

} // namespace
} // namespace qe::test
