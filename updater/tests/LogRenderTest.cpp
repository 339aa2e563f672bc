/*
 * Tests how a log record becomes one line of text and which records a listener writes. The tests
 * go through CCaptureListener in two ways: Render gives the text and tells whether all of it fit,
 * while OnRecord also applies the severity and level limits and passes the text on to Write.
 * Parameterized suites go through field codes, severity names and limits, and the overflow tests
 * work at the edge of kRenderBufferSize. No listener is shared between tests, so fields and limits
 * set in one do not reach another.
 */
#include "updater/LogListener.h"
#include "updater/tests/LogTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using updater::SproutBaseLogListener;
using updater::SproutLogRecord;
using updater::test::CCaptureListener;
using updater::test::LocalTime;

// The text fields all differ, so a piece taken from the wrong field shows in the output. The
// single-digit month, hour and minute show the zero padding, as in "08:09:10", and 12345 ticks are
// more than a second, so only 345 may appear.
SproutLogRecord SampleRecord()
{
    SproutLogRecord record;
    record.sourceDisplayName = "disp";
    record.location = "loc.cpp(12)";
    record.function = "fn";
    record.sourceName = "src";
    record.level = 7;
    record.severity = 2;
    record.time = LocalTime(2024, 2, 29, 8, 9, 10);
    record.ticks = 12345;
    record.message = "msg";
    record.id = 42;
    return record;
}

// Returns the text even when it was cut, so the overflow tests can look at what is left. A test
// that cares about the cut passes fitted, which receives the result of the listener's Render.
std::string Render(const std::vector<int>& fields, const SproutLogRecord& record, bool* fitted = nullptr)
{
    CCaptureListener listener(fields);
    std::string out;
    const bool ok = listener.Render(record, &out);
    if (fitted != nullptr)
        *fitted = ok;
    return out;
}

TEST(LogRender, ProgramFieldsGiveTheUpdaterLine)
{
    // The codes pick severity, time, display name, function and message, in that order. The
    // location, source name, level and id are not set here because no code in the list asks for
    // them.
    SproutLogRecord record;
    record.severity = 3;
    record.time = LocalTime(2023, 6, 1, 14, 3, 27);
    record.sourceDisplayName = "UnName_0";
    record.function = "SproutUpdater::RunUpdate";
    record.message = "Update process finish";
    EXPECT_EQ(Render({5, 7, 0, 2, 9}, record), " INFO 14:03:27 UnName_0 SproutUpdater::RunUpdate Update process finish\n");
}

struct FieldCase {
    int field;
    const char* piece;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FieldCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const FieldCase& c, std::ostream* out)
{
    *out << "field " << c.field;
}

class LogField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(LogField, RendersItsPieceWithALeadingSpace)
{
    EXPECT_EQ(Render({GetParam().field}, SampleRecord()), std::string(GetParam().piece) + "\n");
}

// Codes 0 to 10 each have a piece. 11 and -3 lie just past and below that range and add nothing,
// not even the leading space, so their whole line is "\n".
INSTANTIATE_TEST_SUITE_P(EveryCode, LogField,
                         ::testing::Values(FieldCase{0, " disp"}, FieldCase{1, " loc.cpp(12)"}, FieldCase{2, " fn"},
                                           FieldCase{3, " src"}, FieldCase{4, " lvl=7"}, FieldCase{5, " WARN"},
                                           FieldCase{6, " 2024-02-29"}, FieldCase{7, " 08:09:10"},
                                           FieldCase{8, " ms:345"}, FieldCase{9, " msg"}, FieldCase{10, " ID=42"},
                                           FieldCase{11, ""}, FieldCase{-3, ""}));

struct SeverityCase {
    int severity;
    const char* name;
};

void PrintTo(const SeverityCase& c, std::ostream* out)
{
    *out << "severity " << c.severity;
}

class LogSeverityName : public ::testing::TestWithParam<SeverityCase> {};

TEST_P(LogSeverityName, NamesTheSeverity)
{
    SproutLogRecord record = SampleRecord();
    record.severity = GetParam().severity;
    EXPECT_EQ(Render({5}, record), std::string(" ") + GetParam().name + "\n");
}

// 7 lies above the named severities and -1 below them, so a lookup by index has to check both
// ends.
INSTANTIATE_TEST_SUITE_P(KnownAndUnknown, LogSeverityName,
                         ::testing::Values(SeverityCase{0, "CRIT"}, SeverityCase{1, "ERR"}, SeverityCase{2, "WARN"},
                                           SeverityCase{3, "INFO"}, SeverityCase{4, "DEBUG"},
                                           SeverityCase{7, "UNKNOWN"}, SeverityCase{-1, "UNKNOWN"}));

TEST(LogRender, FieldsFollowTheListOrderAndMayRepeat)
{
    // The list is walked as given and not treated as a set: 9, 3, 9 gives message, source name and
    // message again.
    EXPECT_EQ(Render({9, 3, 9}, SampleRecord()), " msg src msg\n");
}

TEST(LogRender, NoFieldsGiveALineFeedOnly)
{
    EXPECT_EQ(Render({}, SampleRecord()), "\n");
}

TEST(LogRender, TicksAreTakenWithinTheirSecond)
{
    // 7000 is a whole number of seconds and leaves 0, printed without padding. 999 is the largest
    // remainder there can be.
    SproutLogRecord record = SampleRecord();
    record.ticks = 7000;
    EXPECT_EQ(Render({8}, record), " ms:0\n");
    record.ticks = 999;
    EXPECT_EQ(Render({8}, record), " ms:999\n");
}

TEST(LogRender, MessageIsDataNeverAFormat)
{
    // Used as a printf format, this text would read arguments that were never passed, and %n would
    // even write through one. It must come out unchanged, down to the lone % at the end.
    SproutLogRecord record = SampleRecord();
    record.message = "%s %d 100%";
    record.function = "%n%n";
    EXPECT_EQ(Render({2, 9}, record), " %n%n %s %d 100%\n");
}

// A record is written when its severity and its level are both at or below their limits. Lower
// severities are the graver ones, 0 being CRIT.
struct FilterCase {
    int severity;
    int level;
    int maxSeverity;
    int maxLevel;
    bool written;
};

void PrintTo(const FilterCase& c, std::ostream* out)
{
    *out << "severity " << c.severity << " level " << c.level << " limits " << c.maxSeverity << "/" << c.maxLevel;
}

class LogFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(LogFilter, PassesRecordsWithinBothLimits)
{
    const FilterCase& c = GetParam();
    CCaptureListener listener({9});
    // The constructor of CCaptureListener sets both limits to 10000, so the limits of the case
    // have to be set after it.
    listener.SetMaxSeverity(c.maxSeverity);
    listener.SetMaxLevel(c.maxLevel);
    SproutLogRecord record = SampleRecord();
    record.severity = c.severity;
    record.level = c.level;
    listener.OnRecord(record);
    EXPECT_EQ(listener.Lines().size(), c.written ? 1u : 0u);
}

// Severity 4 against 3 and level 4 against 3 each fail alone, so neither limit can stand in for
// the other. 3 against 3 passes because the limits are inclusive, and a limit of 0 still lets 0
// through.
INSTANTIATE_TEST_SUITE_P(Limits, LogFilter,
                         ::testing::Values(FilterCase{4, 0, 3, 3, false}, FilterCase{0, 4, 3, 3, false},
                                           FilterCase{0, 0, 3, 3, true}, FilterCase{0, 0, 0, 0, true},
                                           FilterCase{3, 3, 3, 3, true}, FilterCase{1, 0, 0, 0, false},
                                           FilterCase{0, 1, 0, 0, false}));

// CCaptureListener replaces the fields and limits in its constructor, so the defaults can only be
// seen on a subclass that leaves them alone.
TEST(LogListenerDefaults, BaseHasTheConsoleDefaults)
{
    struct CPlain : SproutBaseLogListener {
        // Unregisters while the object is still a CPlain. Once the base destructor runs, a call to
        // Write would no longer reach this override.
        ~CPlain() override { Unregister(); }
        void Write(const std::string&) override {}
    } listener;
    EXPECT_EQ(listener.Fields(), (std::vector<int>{10, 4, 0, 9, 1}));
    EXPECT_EQ(listener.MaxSeverity(), 3);
    EXPECT_EQ(listener.MaxLevel(), 10000);
}

// Room for text is the buffer less its terminating zero.
constexpr size_t kTextRoom = SproutBaseLogListener::kRenderBufferSize - 1;

TEST(LogOverflow, TextUpToTheRoomFits)
{
    SproutLogRecord record = SampleRecord();
    record.message.assign(kTextRoom - 2, 'a'); // " " + message + "\n"
    // Starts as the opposite of the expected result, so the check fails if Render does not report
    // one.
    bool fitted = false;
    EXPECT_EQ(Render({9}, record, &fitted).size(), kTextRoom);
    EXPECT_TRUE(fitted);
}

TEST(LogOverflow, TextFillingTheWholeBufferWithItsLineFeedWarns)
{
    SproutLogRecord record = SampleRecord();
    // The space and the message fill the room exactly, which leaves the line feed one character
    // over.
    record.message.assign(kTextRoom - 1, 'a');
    bool fitted = true;
    const std::string out = Render({9}, record, &fitted);
    EXPECT_FALSE(fitted);
    EXPECT_EQ(out, " " + record.message); // the line feed did not fit
}

TEST(LogOverflow, RenderingStopsAtThePieceThatDoesNotFit)
{
    SproutLogRecord record = SampleRecord();
    record.message.assign(300000, 'b');
    bool fitted = true;
    // " src" takes four characters and the space before the message one, so the b's fill the
    // remaining kTextRoom - 5. The function would come next but must not be added after a piece
    // that was cut.
    const std::string out = Render({3, 9, 2}, record, &fitted);
    EXPECT_FALSE(fitted);
    ASSERT_EQ(out.size(), kTextRoom);
    EXPECT_EQ(out.substr(0, 6), " src b");
    EXPECT_EQ(out.back(), 'b'); // nothing of the function after it
}

TEST(LogOverflow, CutNeverSplitsAUtf8Sequence)
{
    SproutLogRecord record = SampleRecord();
    // " " and the a's leave two bytes of room for the first three-byte euro sign.
    record.message = std::string(kTextRoom - 3, 'a') + "\xE2\x82\xAC\xE2\x82\xAC";
    bool fitted = true;
    // The space and the a's take kTextRoom - 2 bytes. A plain cut would keep two of the three
    // bytes of the euro sign, so the text has to end before it, two bytes short of the room.
    const std::string out = Render({9}, record, &fitted);
    EXPECT_FALSE(fitted);
    EXPECT_EQ(out, " " + std::string(kTextRoom - 3, 'a'));
}

TEST(LogOverflow, OnRecordWarnsAndStillWritesWhatWasRendered)
{
    CCaptureListener listener({9});
    SproutLogRecord record = SampleRecord();
    // With its leading space the message is one character too long, so the line loses the last c
    // and the line feed.
    record.message.assign(kTextRoom, 'c');
    ::testing::internal::CaptureStdout();
    listener.OnRecord(record);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " WARNING on render message ");
    ASSERT_EQ(listener.Lines().size(), 1u);
    EXPECT_EQ(listener.Lines()[0], " " + std::string(kTextRoom - 1, 'c'));
}

TEST(LogOverflow, FittingRecordPrintsNothing)
{
    CCaptureListener listener({9});
    ::testing::internal::CaptureStdout();
    listener.OnRecord(SampleRecord());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(listener.Lines(), (std::vector<std::string>{" msg\n"}));
}

} // namespace
