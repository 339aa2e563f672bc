/*
 * Checks the steps that lead to a dump file: turning seconds and a zone offset into a calendar
 * time, building the path from that time, and creating the file. The first two are tested with
 * fixed numbers, so the results depend neither on the clock nor on the zone of the machine. The
 * creation tests work in a scratch folder and also pass a fixed time, which makes the expected
 * names predictable and lets two calls collide on purpose.
 */
#include "platform/crash/DumpFile.h"

#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

using platform::crash::CivilTime;
using platform::os::test::CTestFolder;

// The offset is in seconds east of UTC, so zones to the west are negative. The expected time stops
// at the minute; seconds are dropped.
struct CivilCase {
    const char* name;
    int64_t seconds;
    int64_t offset;
    CivilTime expected;
};

// Names the row in test output (the default would print its bytes).
void PrintTo(const CivilCase& c, std::ostream* out)
{
    *out << c.name;
}

class CivilTimes : public ::testing::TestWithParam<CivilCase> {};

TEST_P(CivilTimes, SecondsAndZoneOffsetGiveTheLocalCalendarTime)
{
    const CivilTime time = platform::crash::ToCivilTime(GetParam().seconds, GetParam().offset);
    const CivilTime& expected = GetParam().expected;
    EXPECT_EQ(time.year, expected.year);
    EXPECT_EQ(time.month, expected.month);
    EXPECT_EQ(time.day, expected.day);
    EXPECT_EQ(time.hour, expected.hour);
    EXPECT_EQ(time.minute, expected.minute);
}

// The zone offset is added before the split into days: 1420079400 is 02:30 UTC on 1 January 2015,
// and three hours less gives 23:30 on 31 December 2014. Times before 1970 need division that
// rounds down: -3600 is day -1 at hour 23, where rounding toward zero would give day 0 and a
// negative hour.
INSTANTIATE_TEST_SUITE_P(
    Table, CivilTimes,
    ::testing::Values(CivilCase{"Epoch", 0, 0, {1970, 1, 1, 0, 0}},
                      CivilCase{"Spring2014", 1393855500, 0, {2014, 3, 3, 14, 5}},
                      CivilCase{"LeapDay2016", 1456790399, 0, {2016, 2, 29, 23, 59}},
                      CivilCase{"LeapDay2000", 951825600, 0, {2000, 2, 29, 12, 0}},
                      CivilCase{"NoLeapDayIn2100", 4107542400 - 1, 0, {2100, 2, 28, 23, 59}},
                      CivilCase{"WestOfUtcIntoTheOldYear", 1420079400, -3 * 3600, {2014, 12, 31, 23, 30}},
                      CivilCase{"EastOfUtcByHalfHours", 1393855500, 5 * 3600 + 1800, {2014, 3, 3, 19, 35}},
                      CivilCase{"BeforeTheEpoch", -3600, 0, {1969, 12, 31, 23, 0}}),
    [](const ::testing::TestParamInfo<CivilCase>& info) { return std::string(info.param.name); });

// The first attempt gets no suffix, later ones their number. A slash at the end of the folder is
// not doubled. Month, day, hour and minute are padded to two digits, so minute 9 becomes 09, but
// the year 987 stays as it is.
TEST(DumpPath, NamesTheFileAfterTheLocalMinuteAndTheAttempt)
{
    const CivilTime time{2014, 3, 3, 14, 5};
    char path[128];
    ASSERT_TRUE(platform::crash::FormatDumpPath(path, sizeof(path), "/data/A/B", time, 1));
    EXPECT_STREQ(path, "/data/A/B/crashdump-2014-03-03-14-05.dmp");
    ASSERT_TRUE(platform::crash::FormatDumpPath(path, sizeof(path), "/run/tmp/", time, 2));
    EXPECT_STREQ(path, "/run/tmp/crashdump-2014-03-03-14-05-2.dmp");
    ASSERT_TRUE(platform::crash::FormatDumpPath(path, sizeof(path), "/x", CivilTime{987, 12, 31, 0, 9}, 12));
    EXPECT_STREQ(path, "/x/crashdump-987-12-31-00-09-12.dmp");
}

TEST(DumpPath, ATooSmallBufferOrAnEmptyFolderGivesNoPath)
{
    const CivilTime time{2014, 3, 3, 14, 5};
    const std::string full = "/data/crashdump-2014-03-03-14-05.dmp";
    char path[64];
    // The path has 36 characters, so 36 bytes leave no room for the terminating zero and 37 are
    // just enough. A failed call leaves an empty string, not a cut path.
    EXPECT_FALSE(platform::crash::FormatDumpPath(path, full.size(), "/data", time, 1));
    EXPECT_STREQ(path, "");
    EXPECT_TRUE(platform::crash::FormatDumpPath(path, full.size() + 1, "/data", time, 1));
    EXPECT_EQ(path, full);
    EXPECT_FALSE(platform::crash::FormatDumpPath(path, sizeof(path), "", time, 1)); // never "/crashdump-..."
    EXPECT_STREQ(path, "");
}

// Uses lstat, so a link would report its own mode and not that of its target. A path that cannot
// be examined gives -1, which equals no mode.
int ModeOf(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

TEST(DumpFile, IsCreatedPrivateAndNeverOverAnExistingName)
{
    const CTestFolder folder;
    const CivilTime time{2024, 6, 11, 9, 30};
    char path[512];
    const int first = platform::crash::CreateDumpFile(folder.Path().c_str(), time, path, sizeof(path));
    ASSERT_GE(first, 0);
    EXPECT_EQ(path, folder / "crashdump-2024-06-11-09-30.dmp");
    ::close(first);
    EXPECT_EQ(ModeOf(path), 0600);

    // The first file is closed but still there, and its name counts as taken. The same minute
    // therefore yields attempt 2, and the next call attempt 3.
    const int second = platform::crash::CreateDumpFile(folder.Path().c_str(), time, path, sizeof(path));
    ASSERT_GE(second, 0);
    EXPECT_EQ(path, folder / "crashdump-2024-06-11-09-30-2.dmp");
    ::close(second);
    const int third = platform::crash::CreateDumpFile(folder.Path().c_str(), time, path, sizeof(path));
    ASSERT_GE(third, 0);
    EXPECT_EQ(path, folder / "crashdump-2024-06-11-09-30-3.dmp");
    ::close(third);
}

TEST(DumpFile, APlantedLinkIsNotFollowed)
{
    const CTestFolder folder;
    const std::string victim = folder / "victim";
    platform::os::test::WriteText(victim, "keep");
    // The link occupies the name of the first attempt. The four bytes written below would replace
    // all of "keep" if the link were followed; instead the file is created under the suffix -2.
    ASSERT_EQ(::symlink(victim.c_str(), (folder / "crashdump-2024-06-11-09-30.dmp").c_str()), 0);
    char path[512];
    const int fd = platform::crash::CreateDumpFile(folder.Path().c_str(), CivilTime{2024, 6, 11, 9, 30}, path, sizeof(path));
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "dump", 4), 4);
    ::close(fd);
    EXPECT_EQ(path, folder / "crashdump-2024-06-11-09-30-2.dmp");
    EXPECT_EQ(platform::os::test::ReadText(victim), "keep");
}

TEST(DumpFile, AMissingFolderGivesNoFile)
{
    const CTestFolder folder;
    char path[512];
    EXPECT_EQ(platform::crash::CreateDumpFile((folder / "missing").c_str(), CivilTime{2024, 1, 1, 0, 0}, path, sizeof(path)),
              -1);
    // The buffer is emptied on failure too, so it does not name a file that was not created.
    EXPECT_STREQ(path, "");
}

} // namespace
