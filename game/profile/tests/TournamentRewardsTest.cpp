/*
 * Tests the weighted draw of roulette slots and the lookups in the tournament section's roulette
 * table. The draw takes its random numbers from a function, so a scripted list makes each result
 * predictable, and one test compares the game's own generator with its recorded numbers. An entry
 * that was picked leaves the draw, so its chance no longer counts in the next sum.
 */
#include "ProfileLogTail.h"
#include "SectionTestHost.h"
#include "game/profile/ClientTournament.h"
#include "game/profile/TournamentRewards.h"
#include "platform/crt/Rand.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace game::profile {
namespace {

using Entry = CClientTournament::RouletteEntry;
using Table = std::list<Entry>;
using tournament::TournamentSlot;

std::string Slots(const std::vector<TournamentSlot>& slots)
{
    std::string text;
    for (const TournamentSlot& slot : slots)
        text += "{" + std::to_string(slot.type) + "," + std::to_string(slot.level) + "}";
    return text;
}

std::string Chances(const Table& table)
{
    std::string text;
    for (const Entry& entry : table)
        text += std::to_string(entry.id) + ":" + std::to_string(entry.chance) + " ";
    return text;
}

// The given values in turn, then 0; counts the calls.
struct CScriptedRandom {
    std::function<int()> Function()
    {
        // Calls past the end still count, so a draw that asks for too many numbers shows up in the
        // count. The function holds a pointer to this object, which must outlive it.
        return [this] { return calls < values.size() ? values[calls++] : (++calls, 0); };
    }
    std::vector<int> values;
    size_t calls = 0;
};

struct DrawCase {
    Table table;
    std::vector<int> randoms;
    // The expected slots as Slots writes them: the entry's id as the type, then the level.
    const char* slots;
    // Whether a warning about too few slots must be logged.
    bool warned;
};

TEST(TournamentRewardsTest, DrawsThreeDifferentEntriesByWeight)
{
    // Each number is taken modulo the sum of the remaining chances, then chances are subtracted in
    // table order until the result is 0 or less. In the third case 32767 % 14 = 7 passes id 1 and
    // takes id 2, 32767 % 11 = 9 passes ids 1 and 3 and takes id 4, and 32767 % 7 = 0 takes id 1.
    // A sum that is not positive ends the draw.
    const DrawCase cases[] = {
        // r = 1: 1 - 1 = 0 already takes the first entry.
        {{{1, 1, {}}, {2, 1, {}}, {3, 1, {}}}, {1, 0, 0}, "{1,1}{2,1}{3,1}", false},
        // 7 % 10 passes id 1 (7 - 5 = 2) and takes id 2; 4 % 7 takes id 1; 0 % 2 takes id 3.
        {{{1, 5, {}}, {2, 3, {}}, {3, 2, {}}}, {7, 4, 0}, "{2,1}{1,1}{3,1}", false},
        {{{1, 5, {}}, {2, 3, {}}, {3, 2, {}}, {4, 4, {}}}, {32767, 32767, 32767}, "{2,1}{4,1}{1,1}", false},
        // The chances run out after the first pick: no remainder of nothing is taken.
        {{{1, 1, {}}, {2, 0, {}}, {3, 0, {}}}, {5, 5, 5}, "{1,1}", true},
        {{{1, 4, {}}, {2, 2, {}}}, {3, 1, 1}, "{1,1}{2,1}", true},
        {{}, {9}, "", true},
        {{{1, -2, {}}, {2, 0, {}}}, {1}, "", true},
    };
    for (const DrawCase& c : cases) {
        const test::CProfileLogTail log;
        const std::string before = Chances(c.table);
        CScriptedRandom random{c.randoms};
        // The old slot must be gone afterwards, even when nothing is drawn.
        std::vector<TournamentSlot> slots = {{9, 9}};
        TournamentRewards::GetInstance().DrawRouletteSlots(slots, c.table, random.Function());
        EXPECT_EQ(Slots(slots), c.slots) << before;
        // One number is used for each slot drawn, and none once the chances have run out.
        EXPECT_EQ(random.calls, slots.size()) << before;
        EXPECT_EQ(Chances(c.table), before);
        const std::string warning = "[roulette_check][2]: TournamentRewards::DrawRouletteSlots. Only " +
                                    std::to_string(slots.size()) + " slots drawn, the remaining chances sum to";
        EXPECT_EQ(log.Contains(warning), c.warned) << before << log.Text();
    }
}

TEST(TournamentRewardsTest, HugeChancesDoNotOverflowTheSum)
{
    // The chances sum to 6442450941, which does not fit in 32 bits. 32767 is below the first
    // chance and takes id 1; the zeros then take the first entry left.
    const Table table = {{1, 2147483647, {}}, {2, 2147483647, {}}, {3, 2147483647, {}}};
    CScriptedRandom random{{32767, 0, 0}};
    std::vector<TournamentSlot> slots;
    TournamentRewards::GetInstance().DrawRouletteSlots(slots, table, random.Function());
    EXPECT_EQ(Slots(slots), "{1,1}{2,1}{3,1}");
}

TEST(TournamentRewardsTest, TheGamesGeneratorDrawsLikeItsNumbers)
{
    const Table table = {{1, 5, {}}, {2, 3, {}}, {3, 2, {}}, {4, 7, {}}, {5, 1, {}}};
    platform::crt::srand(7);
    std::vector<int> randoms;
    // Three numbers are enough: all five chances are positive, so each pick uses one number and
    // finds an entry.
    for (int index = 0; index < TournamentRewards::kSlotCount; ++index)
        randoms.push_back(platform::crt::rand());
    CScriptedRandom random{randoms};
    std::vector<TournamentSlot> expected;
    TournamentRewards::GetInstance().DrawRouletteSlots(expected, table, random.Function());
    // The same seed again, so the draw without a function must meet the numbers recorded above.
    platform::crt::srand(7);
    std::vector<TournamentSlot> slots;
    TournamentRewards::GetInstance().DrawRouletteSlots(slots, table);
    // Moves the generator off this test's sequence for whatever runs next.
    platform::crt::srand(1);
    EXPECT_EQ(Slots(slots), Slots(expected));
    EXPECT_EQ(slots.size(), 3u);
    EXPECT_EQ(&TournamentRewards::GetInstance(), &TournamentRewards::GetInstance());
}

class RouletteTableTest : public test::SectionTest {
protected:
    CClientTournament& Tournament() { return *Profile().GetTournamentClient(); }
};

TEST_F(RouletteTableTest, LookupsFindTheFirstEntryAndItsLevel)
{
    EXPECT_TRUE(Tournament().GetRouletteTable().empty());
    EXPECT_EQ(Tournament().FindRouletteEntry(1), nullptr);
    EXPECT_EQ(Tournament().GetPendingReward().historyId, 0);
    EXPECT_EQ(Tournament().GetPendingReward().tournamentType, 0);
    // Id 2 is listed twice, and only its second entry has level 3.
    Tournament().SetRouletteTableForTest({{2, 10, {{1, 0, 5}, {2, 30, 8}}}, {4, 5, {}}, {2, 1, {{3, 1, 1}}}});
    ASSERT_NE(Tournament().FindRouletteEntry(2), nullptr);
    EXPECT_EQ(Tournament().FindRouletteEntry(2)->chance, 10);
    EXPECT_EQ(Tournament().FindRouletteEntry(4)->chance, 5);
    EXPECT_EQ(Tournament().FindRouletteEntry(3), nullptr);
    ASSERT_NE(Tournament().FindRouletteLevel(2, 2), nullptr);
    EXPECT_EQ(Tournament().FindRouletteLevel(2, 2)->real, 30);
    EXPECT_EQ(Tournament().FindRouletteLevel(2, 2)->value, 8);
    // The search stays within the first entry of id 2 and does not go on to the second.
    EXPECT_EQ(Tournament().FindRouletteLevel(2, 3), nullptr);
    EXPECT_EQ(Tournament().FindRouletteLevel(4, 1), nullptr);
    EXPECT_EQ(Tournament().FindRouletteLevel(5, 1), nullptr);
}

} // namespace
} // namespace game::profile
