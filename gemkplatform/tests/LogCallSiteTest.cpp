/*
 * Checks what the logging macros do where they are called: when they evaluate their arguments,
 * what text and parameters they write, and which place in the source they name. A CLogCapture sets
 * the levels that are enabled while it lives and collects the records for comparison. The
 * evaluation tests share one counter, which must be set to zero before EveryForm runs. Expected
 * texts contain the source spelling of the checked expressions, so renaming a variable or member
 * in a call changes the text that its test expects.
 */
#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using gemk::log::Level;
using gemk::log::Logger;
using gemk::log::Param;
using gemk::testing::CLogCapture;

// Counts how often the call sites below evaluate their arguments.
int g_evaluations = 0;

int Counted(int value)
{
    ++g_evaluations;
    return value;
}

const char* Counted(const char* text)
{
    ++g_evaluations;
    return text;
}

// One of each call-site form, every argument a counting expression.
void EveryForm()
{
    GEMK_LOG(Level::Info).Message(Counted("message")) << Counted(1) << Counted("item");
    GEMK_LOG(Level::Warning).AddParam(Param("p", Counted(2)));
    GEMK_LOG_ERROR_IF(Counted(1) == 1).Message(Counted("failed"));
    // The conditions from here on are chosen so that the form does write, because only then is the
    // message argument needed as well.
    GEMK_CHECK(Counted(0) == 1, Counted("condition"));
    GEMK_CHECK_GT(Counted(0), Counted(1), Counted("comparison"));
    GEMK_LOG_IF_NE(Level::Error, Counted(0), Counted(1), Counted("result"));
}

TEST(LogCallSite, MaskZeroEvaluatesNothing)
{
    // The test needs a state in which no capture is active, so this is verified first. With a
    // level enabled, the count would mean something else.
    ASSERT_EQ(Logger::GetLevelMask(), 0u);
    g_evaluations = 0;
    EveryForm();
    EXPECT_EQ(g_evaluations, 0);
}

TEST(LogCallSite, LevelsOutsideTheMaskEvaluateNothing)
{
    // The mask is not zero, so a test of the mask as a whole would let the calls through. Only a
    // comparison with the call's own level keeps the arguments from being evaluated.
    const CLogCapture capture(0x10); // a bit no call site uses
    g_evaluations = 0;
    EveryForm();
    EXPECT_EQ(g_evaluations, 0);
    EXPECT_TRUE(capture.Records().empty());
}

TEST(LogCallSite, EnabledFormsEvaluateEachArgumentOnce)
{
    const CLogCapture capture(Level::Error | Level::Warning | Level::Info | Level::Check);
    g_evaluations = 0;
    EveryForm();
    // 3 + 1 + 2 + 2 (condition, message) + 3 + 3.
    EXPECT_EQ(g_evaluations, 14);
    // Streamed items are joined to the message by single spaces. A parameter is kept apart from
    // the text, which is why the warning's text is empty. The checks quote their expressions as
    // written, "Counted(0)", and show the values after them.
    EXPECT_EQ(capture.Texts(),
        (std::vector<std::string>{"message 1 item", "", "failed", "condition (Expected: Counted(0) == 1)",
            "comparison (Expected: (Counted(0)) > (Counted(1)), actual: 0 vs 1)",
            "result (Expected: (Counted(0)) != (Counted(1)), actual: 0 vs 1)"}));
}

int LogHere()
{
    // The constant and the macro must stay on one line, as the test compares the recorded line
    // with this one.
    const int line = __LINE__; GEMK_LOG(Level::Info).Message("here");
    return line;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(LogCallSite, RecordNamesTheFunctionFileAndLine)
{
    const CLogCapture capture(Level::Info);
    const int line = LogHere();
    ASSERT_EQ(capture.Records().size(), 1u);
    const auto record = capture.Records()[0];
    // This is the spelling GCC gives for a function in an unnamed namespace; another compiler may
    // write it differently.
    EXPECT_EQ(record.function, "int {anonymous}::LogHere()");
    // Only the end of the path is compared, because the part before it depends on where the build
    // runs.
    EXPECT_TRUE(EndsWith(record.file, "gemkplatform/tests/LogCallSiteTest.cpp")) << record.file;
    EXPECT_EQ(record.line, line);
}

TEST(LogCallSite, FormsBindAsOneStatement)
{
    const CLogCapture capture(Level::Info);
    bool elseTaken = false;
    const bool never = false;
    // The missing braces are the point: a macro that expanded to a bare if would take the else for
    // itself, and elseTaken would stay false.
    if (never)
        GEMK_LOG(Level::Info).Message("then");
    else
        elseTaken = true;
    EXPECT_TRUE(elseTaken);
    EXPECT_TRUE(capture.Records().empty());
}

// Stand-ins shaped like the callers' own expressions, so that the texts come out as theirs.
struct SJsonValue {
    bool isNumeric() const { return false; }
    int type() const { return 4; }
};

struct SEntry {
    std::shared_ptr<int> m_ProfilelLibSingletone = std::make_shared<int>(0);
    // Being inside a member function lets the check name the member without an object before it,
    // and the expected text holds exactly that spelling.
    void Shutdown() const
    {
        GEMK_CHECK_LE(m_ProfilelLibSingletone.use_count(), 1, "Profilelib singletone is not released");
    }
};

struct SCheckCase {
    const char* name;
    std::function<void()> run;
    std::string expected;
};

class CheckText : public testing::TestWithParam<SCheckCase> {};

TEST_P(CheckText, IsWrittenAtCheckExactly)
{
    const CLogCapture capture(Level::Check);
    GetParam().run();
    ASSERT_EQ(capture.Records().size(), 1u);
    // The level is compared as a whole value, so a record that carried Check together with another
    // bit would fail.
    EXPECT_EQ(capture.Records()[0].level, static_cast<uint32_t>(Level::Check));
    EXPECT_EQ(capture.Records()[0].text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Callers, CheckText,
    testing::Values(
        SCheckCase{"UseCount",
            [] {
                SEntry entry;
                // This second owner raises the use count to 2, which breaks the limit of 1 and
                // makes the check write.
                const std::shared_ptr<int> extra = entry.m_ProfilelLibSingletone;
                entry.Shutdown();
            },
            "Profilelib singletone is not released (Expected: (m_ProfilelLibSingletone.use_count()) <= (1), "
            "actual: 2 vs 1)"},
        SCheckCase{"Conversion",
            [] {
                const int res = 0;
                GEMK_CHECK_GT(res, 0, "MultiByteToWideChar return must be greater than 0");
            },
            "MultiByteToWideChar return must be greater than 0 (Expected: (res) > (0), actual: 0 vs 0)"},
        SCheckCase{"Numeric",
            [] {
                const SJsonValue _value;
                GEMK_CHECK(_value.isNumeric(), "Requested value is not Numeric type")
                    .AddParam(Param("_value.type()", _value.type()));
            },
            "Requested value is not Numeric type (Expected: _value.isNumeric())"},
        SCheckCase{"Expired",
            [] {
                const auto alive = std::make_shared<int>(1);
                // One living item gives one failing check. The test expects exactly one record, so
                // a second item would break it.
                const std::vector<std::weak_ptr<int>> items{alive};
                for (auto itemIter = items.begin(); itemIter != items.end(); ++itemIter)
                    GEMK_CHECK(itemIter->expired(), "Leaderboard instance is not released");
            },
            "Leaderboard instance is not released (Expected: itemIter->expired())"},
        SCheckCase{"UnsignedSize",
            [] {
                const uint64_t postSize = 0;
                GEMK_CHECK_NE(postSize, 0, "Performing POST but postSize is incorrect");
            },
            "Performing POST but postSize is incorrect (Expected: (postSize) != (0), actual: 0 vs 0)"}),
    [](const testing::TestParamInfo<SCheckCase>& info) { return std::string(info.param.name); });

TEST(LogCallSite, ConditionCheckCarriesItsParameter)
{
    const CLogCapture capture(Level::Check);
    const SJsonValue _value;
    GEMK_CHECK(_value.isNumeric(), "Requested value is not Numeric type")
        .AddParam(Param("_value.type()", _value.type()));
    ASSERT_EQ(capture.Records().size(), 1u);
    ASSERT_EQ(capture.Records()[0].params.size(), 1u);
    EXPECT_EQ(capture.Records()[0].params[0].first, "_value.type()");
    EXPECT_EQ(capture.Records()[0].params[0].second, "4");
}

TEST(LogCallSite, PassingChecksWriteNothing)
{
    const CLogCapture capture(Level::Check);
    const int res = 3;
    GEMK_CHECK_GT(res, 0, "m");
    // Equal values are the boundary: 3 passes both the equality and the "at least 3" check, while
    // "less than" is tried with the next number, 4.
    GEMK_CHECK_EQ(res, 3, "m");
    GEMK_CHECK_LT(res, 4, "m");
    GEMK_CHECK_GE(res, 3, "m");
    GEMK_CHECK(res == 3, "m");
    EXPECT_TRUE(capture.Records().empty());
}

TEST(LogCallSite, ComparisonsMixSignednessByValue)
{
    const CLogCapture capture(Level::Check);
    const uint64_t size = 5;
    const int minusOne = -1;
    // Under the language's usual conversions -1 would become the largest unsigned value and 5 > -1
    // would be false. The checks compare the numbers themselves instead.
    GEMK_CHECK_GT(size, minusOne, "m"); // holds: 5 > -1
    GEMK_CHECK_LT(minusOne, size, "m");
    GEMK_CHECK_NE(uint32_t{0xFFFFFFFFu}, minusOne, "m");
    EXPECT_TRUE(capture.Records().empty());
    // Converted to 32 unsigned bits, -1 would equal 0xFFFFFFFF. By value they differ, so this
    // check writes, and the text shows each side with its own sign: 4294967295 and -1.
    GEMK_CHECK_EQ(uint32_t{0xFFFFFFFFu}, minusOne, "differ");
    EXPECT_EQ(capture.Texts(),
        std::vector<std::string>{"differ (Expected: (uint32_t{0xFFFFFFFFu}) == (minusOne), actual: 4294967295 vs -1)"});
}

TEST(LogCallSite, ResultInComparisonFormLogsWhenTheyDiffer)
{
    const CLogCapture capture(Level::Error);
    int ret = 0;
    // Unlike the checks, this form writes when its comparison holds. A return of 0 equals 0 and
    // stays silent, while -2 differs from 0 and is logged with both values.
    GEMK_LOG_IF_NE(Level::Error, ret, 0, "deflateInit failed");
    EXPECT_TRUE(capture.Records().empty());
    ret = -2;
    GEMK_LOG_IF_NE(Level::Error, ret, 0, "deflateInit failed");
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{"deflateInit failed (Expected: (ret) != (0), actual: -2 vs 0)"});
}

} // namespace
