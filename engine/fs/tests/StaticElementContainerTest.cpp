/*
 * Checks the pool that hands out preallocated records: the order in which they are reused, the
 * used and free counts, resizing, and growth when the free list runs dry. CLogWatch counts the
 * warning that goes with such growth, so each watch is created before the Take that should trigger
 * it.
 */
#include "engine/fs/FileRecords.h"
#include "engine/fs/StaticElementContainer.h"
#include "engine/fs/tests/FsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace zj::fs {
namespace {

using test::CLogWatch;

// The preset value lets a test see that a record in use outlives a resize.
struct Record {
    int value = 7;
};

// The quoted type is the name given to the pool's constructor, so the pools tested for this line
// must be named "Record".
const std::string kWarning = test::LogLine(
    "StaticElementContainer", 2,
    "no free element for type \"Record\", consider resize StaticElementContainer for this type. "
    "Now creating element manually");

TEST(StaticElementContainer, TakesTheFirstFreeAndGivesBackToTheEnd)
{
    StaticElementContainer<Record> pool(3, "Record");
    Record* a = pool.Take();
    pool.Give(a);
    // After the Give the free list runs second, third, a; the next two takes skip a and the fourth
    // take of the test gets it.
    Record* b = pool.Take();
    Record* c = pool.Take();
    Record* d = pool.Take();
    EXPECT_NE(b, a);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_EQ(d, a); // it went to the end of the free list
    EXPECT_EQ(pool.GetUsedCount(), 3u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST(StaticElementContainer, GiveOfAnUnknownRecordIsIgnored)
{
    StaticElementContainer<Record> pool(2, "Record");
    Record stranger;
    Record* taken = pool.Take();
    pool.Give(&stranger);
    pool.Give(nullptr);
    EXPECT_EQ(pool.GetUsedCount(), 1u);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    pool.Give(taken);
    // Listing the record twice would let two later takes share it; the free count must stay at 2,
    // not 3.
    pool.Give(taken); // already free
    EXPECT_EQ(pool.GetUsedCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(), 2u);
}

TEST(StaticElementContainer, ResizeGrowsAndShrinksTheFreeListOnly)
{
    StaticElementContainer<Record> pool(2, "Record");
    Record* taken = pool.Take();
    // The size counts free records only: one in use plus five free makes six.
    pool.Resize(5);
    EXPECT_EQ(pool.GetFreeCount(), 5u);
    pool.Resize(1);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    EXPECT_EQ(pool.GetUsedCount(), 1u);
    EXPECT_EQ(taken->value, 7);
    pool.Resize(0);
    CLogWatch log;
    EXPECT_NE(pool.Take(), nullptr);
    EXPECT_EQ(log.Count(kWarning), 1);
}

TEST(StaticElementContainer, NewFileRecordsHoldNoDescriptor)
{
    StaticElementContainer<FileDescription> files(1, "zj::fs::FileDescription");
    StaticElementContainer<MemMappingDescription> mappings(1, "zj::fs::MemMappingDescription");
    // Growing from 1 to 3 makes the loop cover records added by Resize as well as the
    // constructor's.
    files.Resize(3);
    mappings.Resize(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(files.Take()->file.Descriptor(), -1);
        EXPECT_EQ(mappings.Take()->view, nullptr);
    }
}

TEST(StaticElementContainer, TheTakeAfterTheLastFreeWarnsOnceAndStillServes)
{
    StaticElementContainer<Record> pool(1024, "Record");
    CLogWatch log;
    std::vector<Record*> taken;
    for (int i = 0; i < 1024; ++i)
        taken.push_back(pool.Take());
    EXPECT_EQ(log.Count(kWarning), 0);
    Record* extra = pool.Take();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(log.Count(kWarning), 1);
    for (Record* record : taken) {
        EXPECT_NE(record, extra);
    }
    EXPECT_EQ(pool.GetUsedCount(), 1025u);
    // The free list is empty here, so extra becomes its only record and the next Take must return
    // it without a second warning.
    pool.Give(extra);
    EXPECT_EQ(pool.Take(), extra); // the grown record is pooled like the others
    EXPECT_EQ(log.Count(kWarning), 1);
}

} // namespace
} // namespace zj::fs
