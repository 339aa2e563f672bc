// Input sets over guid lists laid out as in a block record.
#include "qe/scripts/InputSet.h"
#include "qe/scripts/ScriptDumpFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace qe::test {
namespace {

namespace sd = qe::scripts::dump;
using qe::scripts::CInputSet;

// The bytes of a guid list: two 32-bit halves per guid, low half first.
std::vector<uint8_t> ListBytes(const std::vector<uint64_t>& guids)
{
    // An empty list gives an empty buffer, which the view then gets with a count of 0.
    std::vector<uint8_t> bytes(guids.size() * sd::kGuidSize);
    for (size_t i = 0; i < guids.size(); ++i)
        sd::StoreU64(bytes.data() + i * sd::kGuidSize, guids[i]);
    return bytes;
}

// The two values sort differently by half. As whole numbers kHighLow is the smaller; compared by
// low half first, kLowHigh would come before it, as 1 is less than FFFFFFFF.
constexpr uint64_t kLowHigh = 0x00000002'00000001ull;  // high half 2, low half 1
constexpr uint64_t kHighLow = 0x00000001'FFFFFFFFull;  // high half 1, low half all ones

struct CMarkCase {
    const char* name;
    std::vector<uint64_t> list;
    std::vector<uint64_t> marks;
    // True when the marked guid is in the list and the set is complete after the call. Marking a
    // listed guid again in a complete set therefore gives true, while a guid outside an empty,
    // complete list gives false.
    std::vector<bool> answers;     // of each MarkDone
    std::vector<uint64_t> done;    // afterwards, in order
    bool complete;
};

// GoogleTest finds this by its name and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const CMarkCase& markCase, std::ostream* out)
{
    *out << markCase.name;
}

class InputSetTest : public ::testing::TestWithParam<CMarkCase> {};

TEST_P(InputSetTest, MarksKeepTheSatisfiedGuidsSortedAndOnce)
{
    const CMarkCase& c = GetParam();
    const std::vector<uint8_t> bytes = ListBytes(c.list);
    // The view is built on a raw pointer, so the buffer is a local that outlives the set. The
    // count is in guids, not bytes.
    CInputSet set(sd::CGuidListView(bytes.data(), static_cast<uint32_t>(c.list.size())));
    EXPECT_EQ(set.GetCount(), static_cast<int32_t>(c.list.size()));
    EXPECT_EQ(set.IsComplete(), c.list.empty());
    std::vector<bool> answers;
    for (const uint64_t guid : c.marks)
        answers.push_back(set.MarkDone(guid));
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(set.GetDone(), c.done);
    EXPECT_EQ(set.IsComplete(), c.complete);
    // Membership depends on the list alone, so guids that were not marked are found too.
    for (const uint64_t guid : c.list)
        EXPECT_TRUE(set.Contains(guid));

    // Reset drops the marks but keeps the list, so an empty list is still complete and any other
    // list is incomplete again.
    set.Reset();
    EXPECT_TRUE(set.GetDone().empty());
    EXPECT_EQ(set.IsComplete(), c.list.empty());
}

// In the last case GetCount is 3 but two marks complete the set, so completeness can't be a
// comparison of the number done with the count. The lambda's names become part of the test names,
// so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Marks, InputSetTest,
    ::testing::Values(CMarkCase{"InOrder", {1, 2, 3}, {1, 2, 3}, {false, false, true}, {1, 2, 3}, true},
                      CMarkCase{"OutOfOrder", {3, 1, 2}, {2, 3, 1}, {false, false, true}, {1, 2, 3}, true},
                      CMarkCase{"Duplicate", {1, 2}, {1, 1, 2, 2}, {false, false, true, true}, {1, 2}, true},
                      CMarkCase{"NotInTheList", {1, 2}, {9, 1, 9}, {false, false, false}, {1}, false},
                      CMarkCase{"EmptyListIsCompleteAtOnce", {}, {5}, {false}, {}, true},
                      CMarkCase{"HighHalfFirstThenLowHalf", {kLowHigh, kHighLow, 7}, {kLowHigh, 7, kHighLow},
                                {false, false, true}, {7, kHighLow, kLowHigh}, true},
                      CMarkCase{"GuidListedTwiceIsOneInput", {4, 4, 6}, {4, 6}, {false, true}, {4, 6}, true}),
    [](const ::testing::TestParamInfo<CMarkCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qe::test
