/*
 * Checks how a log record builds its text, turns parameters into strings, moves, and reports its
 * time and origin. Two tables drive the parameterised tests: a text case holds a function that
 * fills a fresh record, and a parameter case holds a function that makes one Param. The test body
 * runs that function and compares the result with the expected string. The other tests build their
 * records directly and attach no sink.
 */
#include "gemkplatform/src/common/LogRecord.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace {

using gemk::log::Level;
using gemk::log::Param;
using gemk::log::Record;

Record MakeRecord()
{
    return Record(Level::Info, "void f()", "file.cpp", 7);
}

struct STextCase {
    // Becomes the last part of the test name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    std::function<void(Record&)> build;
    std::string expected;
};

class RecordText : public testing::TestWithParam<STextCase> {};

TEST_P(RecordText, JoinsMessagesAndItems)
{
    Record record = MakeRecord();
    GetParam().build(record);
    EXPECT_EQ(record.GetText(), GetParam().expected);
}

// A message is glued to what stands before it, while an item gets one space in front unless the
// text is still empty. Items "a" and "b" give "a b", and the message "c" then makes it "a bc".
INSTANTIATE_TEST_SUITE_P(Cases, RecordText,
    testing::Values(STextCase{"MessageThenMessage", [](Record& r) { r.Message("x").Message("y"); }, "xy"},
        STextCase{"MessageThenItem", [](Record& r) { r.Message("x") << "y"; }, "x y"},
        STextCase{"EmptyMessageThenItem", [](Record& r) { r.Message("") << "y"; }, "y"},
        STextCase{"ItemFirst", [](Record& r) { r << "a" << "b"; }, "a b"},
        STextCase{"MessageAfterItemsIsGlued", [](Record& r) { r << "a" << "b"; r.Message("c"); }, "a bc"},
        STextCase{"MixedItems",
            [](Record& r) { r.Message("a") << std::string("b") << 5 << uint32_t{6} << int64_t{-7} << uint64_t{8}; },
            "a b 5 6 -7 8"},
        STextCase{"StringMessageKeepsZeroBytes", [](Record& r) { r.Message(std::string("a\0b", 3)); },
            std::string("a\0b", 3)},
        STextCase{"ParamsLeaveTextAlone", [](Record& r) { r.Message("x").AddParam(Param("p", 1)) << "y"; },
            "x y"}),
    [](const testing::TestParamInfo<STextCase>& info) { return std::string(info.param.name); });

TEST(Record, TextAskedTwiceIsTheSame)
{
    Record record = MakeRecord();
    record.Message("a") << 1;
    const std::string first = record.GetText();
    EXPECT_EQ(record.GetText(), first);
    EXPECT_EQ(first, "a 1");
}

struct SParamCase {
    const char* name;
    std::function<Param()> make;
    std::string expected;
};

class ParamValue : public testing::TestWithParam<SParamCase> {};

TEST_P(ParamValue, PrintsItsKind)
{
    const Param param = GetParam().make();
    EXPECT_STREQ(param.GetName(), "p");
    EXPECT_EQ(param.GetValue(), GetParam().expected);
}

// 4000000000 is above the signed 32-bit maximum of 2147483647, so it would print as a negative
// number if it passed through an int. -1099511627776 is minus 2 to the power of 40 and is cut off
// if a long is narrowed to 32 bits.
INSTANTIATE_TEST_SUITE_P(Kinds, ParamValue,
    testing::Values(SParamCase{"True", [] { return Param("p", true); }, "1"},
        SParamCase{"False", [] { return Param("p", false); }, "0"},
        SParamCase{"Address", [] { return Param("p", reinterpret_cast<const void*>(uintptr_t{0xdeadbeef})); },
            "0xdeadbeef"},
        SParamCase{"Unsigned64",
            [] { return Param("p", std::numeric_limits<uint64_t>::max()); }, "18446744073709551615"},
        SParamCase{"Unsigned32", [] { return Param("p", uint32_t{4000000000u}); }, "4000000000"},
        SParamCase{"NegativeInt", [] { return Param("p", -5); }, "-5"},
        SParamCase{"NegativeLong", [] { return Param("p", -1099511627776L); }, "-1099511627776"},
        SParamCase{"CText", [] { return Param("p", "text"); }, "text"},
        SParamCase{"String", [] { return Param("p", std::string("str")); }, "str"}),
    [](const testing::TestParamInfo<SParamCase>& info) { return std::string(info.param.name); });

TEST(Record, MoveTakesEverythingAndLeavesTheSourceEmpty)
{
    Record source = MakeRecord();
    source.Message("text").AddParam(Param("p", 1));
    Record target(std::move(source));
    EXPECT_EQ(target.GetText(), "text");
    // Stops the test here on a wrong count, so that element 0 is not read from an empty list.
    ASSERT_EQ(target.GetParams().size(), 1u);
    EXPECT_EQ(target.GetParams()[0].GetValue(), "1");
    EXPECT_EQ(source.GetText(), ""); // NOLINT(bugprone-use-after-move): moved-from stays valid
    EXPECT_TRUE(source.GetParams().empty());
    // A moved-from record still accepts calls but drops what they add, so its text stays empty.
    source.Message("ignored") << 1;
    EXPECT_EQ(source.GetText(), "");

    Record assigned = MakeRecord();
    assigned = std::move(target);
    EXPECT_EQ(assigned.GetText(), "text");
    EXPECT_EQ(target.GetText(), "");
}

int64_t SystemClockTicks()
{
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    // One tick is 100 nanoseconds. The value is rounded down, and the test needs the record to
    // round the same way: rounding up could put its time after the later reading.
    return std::chrono::floor<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(Record, TimeIsWallClockTicksSince1970)
{
    const int64_t before = SystemClockTicks();
    const Record record = MakeRecord();
    const int64_t after = SystemClockTicks();
    // Both bounds are inclusive because all three readings can fall into the same tick.
    EXPECT_LE(before, record.GetTime());
    EXPECT_LE(record.GetTime(), after);
}

TEST(Record, KeepsItsOrigin)
{
    const Record record(Level::Warning, "int g(char)", "here.cpp", 42);
    // GetLevel gives the level as its number, and Warning is 4.
    EXPECT_EQ(record.GetLevel(), 4u);
    EXPECT_STREQ(record.GetFunction(), "int g(char)");
    EXPECT_STREQ(record.GetFile(), "here.cpp");
    EXPECT_EQ(record.GetLine(), 42);
}

} // namespace
