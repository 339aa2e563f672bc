// The wiring of a script set: on random graphs of the real block kinds it gives every
// block the same dependents and every group the same members as asking each block about
// every other, and a chain of 20,000 blocks reads each block's input lists once.
#include "qe/scripts/BlockRecords.h"
#include "qe/scripts/GroupBlocks.h"
#include "qe/tests/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace qe::test {
namespace {

using qe::scripts::CBlockBase;

// Checks the dependents and members that a script set wires between its blocks. One test builds
// random scripts across two scenes and compares the wiring with a plain search over every pair of
// blocks. The other builds a long chain and counts how often blocks are asked for their input
// lists, which would show a pairwise search at work. Both read the result through Blocks, whose
// set order is also the order expected of the wired lists.
class ScriptWiringTest : public CScriptTest {
protected:
    // Every block of the set, in set order.
    std::vector<CBlockBase*> Blocks() const
    {
        std::vector<CBlockBase*> blocks;
        for (int32_t s = 0; s < Set()->GetSceneScriptCount(); ++s) {
            const qe::scripts::CSceneScript& script = *Set()->GetSceneScript(s);
            for (int32_t b = 0; b < script.GetBlockCount(); ++b)
                blocks.push_back(script.GetBlock(b));
        }
        return blocks;
    }
};

// A random guid list element of up to four guids of the pool, unknown ones among them.
std::string RandomList(std::mt19937& random, const std::string& name, int pool)
{
    std::vector<std::string> guids;
    // Gives 0 to 4 guids, possibly repeated. The last three numbers of the range, pool to pool +
    // 2, name no block, so the wiring also meets unknown guids.
    for (uint32_t i = random() % 5; i > 0; --i)
        guids.push_back("g" + std::to_string(random() % (pool + 3)));
    return GuidList(name, guids);
}

// A block of a random kind whose guid is drawn from the pool, so that some are shared.
std::string RandomBlock(std::mt19937& random, int index, int pool)
{
    const std::string head = "id=\"b" + std::to_string(index) + "\" guid=\"g" + std::to_string(random() % pool) + "\"";
    // Values 4 and 5 both reach the default case, so about a third of the blocks are groups or
    // cycles, the kinds that have members.
    switch (random() % 6) {
    case 0:
        return "<or_block " + head + ">" + RandomList(random, "inputs", pool) + "</or_block>";
    case 1:
        return "<auto_action_block " + head + ">" + RandomList(random, "unblock_inputs", pool) +
               "</auto_action_block>";
    case 2:
        return "<action_block " + head + " object=\"o\">" + RandomList(random, "condition_inputs", pool) +
               RandomList(random, "unblock_inputs", pool) + "</action_block>";
    case 3:
        return "<environment_block " + head + " object=\"o\">" + RandomList(random, "unblock_inputs", pool) +
               RandomList(random, "block_inputs", pool) + "</environment_block>";
    default: {
        const bool cycle = random() % 2 == 0;
        std::string body = RandomList(random, "unblock_inputs", pool) + RandomList(random, "block_inputs", pool);
        if (cycle)
            body += RandomList(random, "loop_blocks", pool);
        for (uint32_t c = random() % 3; c > 0; --c)
            body += RandomList(random, "column", pool);
        const char* element = cycle ? "cycle" : "group";
        return std::string("<") + element + " " + head + ">" + body + "</" + element + ">";
    }
    }
}

TEST_F(ScriptWiringTest, RandomGraphsAreWiredAsByAskingEveryPair)
{
    // The seed is fixed, but C++ leaves open which operand of a + draws first, so another compiler
    // may build other graphs. The comparison holds for whatever graph comes out.
    std::mt19937 random(91);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int count = 20 + static_cast<int>(random() % 60);
        // With fewer guids than blocks some must be shared: 20 blocks draw from 15 guids, so at
        // least 5 repeat one already used.
        const int pool = count * 3 / 4;
        std::string scripts[2];
        // Blocks fall into either scene at random, so inputs and members also reach across scenes.
        for (int b = 0; b < count; ++b)
            scripts[random() % 2] += RandomBlock(random, b, pool);
        WriteLevel({{"s1", "s1", "", scripts[0].c_str()}, {"s2", "s2", "", scripts[1].c_str()}});
        ASSERT_NE(CreateLevel(), nullptr);
        const std::vector<CBlockBase*> blocks = Blocks();
        ASSERT_EQ(blocks.size(), static_cast<size_t>(count));
        for (CBlockBase* block : blocks) {
            std::vector<CBlockBase*> expected;
            for (CBlockBase* other : blocks) {
                // A block is added at most once, even when it names the guid in several lists.
                // Comparing vectors then checks order and repeats as well as content.
                if (other->DependsOn(*block))
                    expected.push_back(other);
            }
            std::vector<CBlockBase*> wired;
            for (int32_t d = 0; d < block->GetDependentCount(); ++d)
                wired.push_back(block->GetDependent(d));
            EXPECT_EQ(wired, expected) << "dependents of " << block->GetName();

            auto* members = dynamic_cast<qe::scripts::CMembersBlock*>(block);
            if (members == nullptr)
                continue;
            // Cycles carry a loop list that groups lack, so the record view must be told which of
            // the two it reads.
            const bool cycle = dynamic_cast<qe::scripts::CCycleBlock*>(block) != nullptr;
            const sd::CGuidListView list = sd::CMembersRecord(block->GetRecord(), cycle).Members();
            expected.clear();
            // Unlike dependents, members count once per listing: a guid listed twice gives its
            // block twice in a row. Blocks that share a listed guid all become members, in set
            // order.
            for (CBlockBase* other : blocks) {
                for (uint32_t i = 0; i < list.Count(); ++i) {
                    if (list.Guid(i) == other->GetGuid())
                        expected.push_back(other);
                }
            }
            wired.clear();
            for (int32_t m = 0; m < members->GetMemberCount(); ++m)
                wired.push_back(members->GetMember(m));
            EXPECT_EQ(wired, expected) << "members of " << block->GetName();
        }
        // The pointers in blocks end with the level; the next round collects new ones.
        m_level.reset();
    }
}

// Counts how often the wiring asks a block for its input lists.
class CCountingBlock : public CRecordingBlock {
public:
    CCountingBlock(const uint8_t* record, qe::scripts::CSceneScript* script, uint32_t user, CJournal* journal,
                   int* asked)
        : CRecordingBlock(record, script, user, journal, sd::kOrBlock), m_asked(asked)
    {
    }
    // The count goes through a pointer, so this const method can still raise it.
    void AppendInputLists(std::vector<sd::CGuidListView>* lists) const override
    {
        ++*m_asked;
        CRecordingBlock::AppendInputLists(lists);
    }

private:
    int* m_asked;
};

TEST_F(ScriptWiringTest, AChainOfTwentyThousandBlocksReadsEachBlocksListsOnce)
{
    constexpr int kChain = 20000;
    std::string scripts;
    // The longest element, with five-digit numbers in its id, guid and input, takes 86 characters,
    // so 90 for each block avoids regrowth.
    scripts.reserve(kChain * 90);
    for (int i = 0; i < kChain; ++i) {
        // Block 0 waits for nothing and block i waits for block i - 1, so c0 has c1 as its one
        // dependent.
        const std::vector<std::string> inputs = i > 0 ? std::vector<std::string>{"c" + std::to_string(i - 1)}
                                                      : std::vector<std::string>{};
        scripts += OrBlock("c" + std::to_string(i), "c" + std::to_string(i), inputs);
    }
    WriteLevel({{"s1", "s1", "", scripts.c_str()}});
    int asked = 0;
    const CScopedBlockKind kind(sd::kOrBlock, [this, &asked](const uint8_t* record, qe::scripts::CSceneScript* script,
                                                             uint32_t user) {
        return std::make_unique<CCountingBlock>(record, script, user, &m_journal, &asked);
    });
    ASSERT_NE(CreateLevel(), nullptr);
    // Asking every block about every other would come to some 400 million calls instead of 20,000.
    EXPECT_EQ(asked, kChain) << "the wiring asked the blocks for their lists more than once each";
    const std::vector<CBlockBase*> blocks = Blocks();
    ASSERT_EQ(blocks.size(), static_cast<size_t>(kChain));
    // Stops one short because the last block has no successor. The assertions end the test at the
    // first break instead of reporting thousands.
    for (int i = 0; i + 1 < kChain; ++i) {
        ASSERT_EQ(blocks[i]->GetDependentCount(), 1) << i;
        ASSERT_EQ(blocks[i]->GetDependent(0), blocks[i + 1]) << i;
    }
    EXPECT_EQ(blocks.back()->GetDependentCount(), 0);
}

} // namespace
} // namespace qe::test
