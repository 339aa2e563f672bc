/*
 * Checks how the process's arguments become one text and how a user id is read from it. The table
 * test passes its arguments through JoinCommandLine and hands the result to ReadCommandLineUserId,
 * so the two are tested as a chain. The id falls back to 1 when nothing stands between the key and
 * the first semicolon, and is 0 when letters stand there.
 */
#include "integration/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace integration {
namespace {

struct UserIdCase {
    const char* name;
    std::vector<const char*> arguments; // after the program's name
    int32_t expected;
};

class CommandLineUserIdTest : public ::testing::TestWithParam<UserIdCase> {};

TEST_P(CommandLineUserIdTest, ReadsTheNumberBetweenTheKeyAndTheFirstSemicolon)
{
    std::vector<const char*> argv{"meadowmain"};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const std::string text = JoinCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(ReadCommandLineUserId(text), GetParam().expected) << '"' << text << '"';
}

// In "a;b user_id=42;" the first semicolon comes before the key, so the result is 1. "user_id=3 ;"
// leaves "3 " to be read, which gives 3. Numbers beyond the int32_t range stop at its nearer
// limit.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineUserIdTest,
    ::testing::Values(UserIdCase{"Digits", {"user_id=42;"}, 42}, UserIdCase{"NothingBetween", {"user_id=;"}, 1},
        UserIdCase{"Letters", {"user_id=ab;"}, 0}, UserIdCase{"BlankAndSign", {"user_id= -7;"}, -7},
        UserIdCase{"PlusSign", {"user_id=+9;"}, 9}, UserIdCase{"DigitsThenLetters", {"user_id=12ab;"}, 12},
        UserIdCase{"OnlyTheFirstSemicolonCounts", {"a;b", "user_id=42;"}, 1},
        UserIdCase{"NoSemicolon", {"user_id=42"}, 1}, UserIdCase{"NoKey", {"id=42;"}, 1},
        UserIdCase{"Nothing", {}, 1}, UserIdCase{"AboveTheRange", {"user_id=99999999999;"}, 2147483647},
        UserIdCase{"BelowTheRange", {"user_id=-99999999999;"}, -2147483647 - 1},
        UserIdCase{"TheLimitItself", {"user_id=2147483647;"}, 2147483647},
        UserIdCase{"TheLowerLimitItself", {"user_id=-2147483648;"}, -2147483647 - 1},
        UserIdCase{"ManyLeadingZeros", {"user_id=000000000000000000000042;"}, 42},
        UserIdCase{"TwoArguments", {"x", "user_id=5;"}, 5},
        UserIdCase{"KeyInsideAnArgument", {"--user_id=8;rest"}, 8},
        UserIdCase{"SemicolonInTheNextArgument", {"user_id=3", ";"}, 3}),
    [](const ::testing::TestParamInfo<UserIdCase>& info) { return std::string(info.param.name); });

TEST(CommandLine, JoinsTheArgumentsAfterTheProgramBySingleBlanks)
{
    // The empty argument keeps its own blank, hence the two blanks between a and b.
    const char* argv[] = {"meadowmain", "a", "", "b c"};
    EXPECT_EQ(JoinCommandLine(4, argv), "a  b c");
    EXPECT_EQ(JoinCommandLine(1, argv), "");
}

TEST(CommandLine, TheProcessUserIdIsOneUntilSet)
{
    EXPECT_EQ(GetCommandLineUserId(), 1);
    SetCommandLineUserId(-3);
    EXPECT_EQ(GetCommandLineUserId(), -3);
    // The value outlives the test, so the 1 that the first line expects is put back.
    SetCommandLineUserId(1);
}

} // namespace
} // namespace integration
