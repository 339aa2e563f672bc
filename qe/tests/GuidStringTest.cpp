// GUID texts over the system's GUID source and over fixed or failing test sources.
#include "qe/scripts/GuidString.h"

#include "engine/fs/tests/FsTestSupport.h"
#include "platform/com/Guid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qe::test {
namespace {

using platform::GUID;
using platform::test::CScopedGuidSource;
using zj::fs::test::CLogWatch;
using zj::fs::test::LogLine;

struct CGuidCase {
    const char* name;
    GUID guid;
    const char* text;
};

void PrintTo(const CGuidCase& guidCase, std::ostream* out)
{
    *out << guidCase.name;
}

class GuidStringTest : public ::testing::TestWithParam<CGuidCase> {};

TEST_P(GuidStringTest, PartsAreConcatenatedUnpaddedLowerCaseHex)
{
    // The source replaces the system's one for the lifetime of this object, so it must be in place
    // before the text is generated.
    const CScopedGuidSource source(CScopedGuidSource::Fixed(GetParam().guid));
    const CLogWatch log;
    EXPECT_STREQ(qe::scripts::GenerateGuidString(), GetParam().text);
    EXPECT_EQ(log.Count(LogLine("GUID", 1, std::string("Generating GUID: ") + GetParam().text)), 1) << log.Text();
}

// The eleven parts are each written without leading zeros: SmallParts gives 1, 20, 300, 4, 50, 6,
// 70, 8, 90, a and b0. The length therefore varies from 11 digits to 32, and a text cannot be
// split back into its parts: 1 and 20 read the same as 12 and 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, GuidStringTest,
    ::testing::Values(
        CGuidCase{"AllZero", GUID{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, "00000000000"},
        CGuidCase{"Known", GUID{0x12345678, 0xABCD, 0x0EF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
                  "12345678abcdef01234567" "89abcdef"},
        CGuidCase{"Widest", GUID{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                  "ffffffffffffffffffffffffffffffff"},
        CGuidCase{"SmallParts", GUID{0x1, 0x20, 0x300, {0x4, 0x50, 0x6, 0x70, 0x8, 0x90, 0xA, 0xB0}},
                  "120300450670890ab0"}),
    [](const ::testing::TestParamInfo<CGuidCase>& info) { return std::string(info.param.name); });

TEST(GuidStringFailureTest, NoGuidGivesAnEmptyTextAndOneErrorLine)
{
    {
        // Leaves a text behind first, so that the failure below has something to clear. The block
        // ends before the failing source takes over.
        const CScopedGuidSource known(CScopedGuidSource::Fixed(GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}));
        EXPECT_STREQ(qe::scripts::GenerateGuidString(), "123456789ab");
    }
    const CScopedGuidSource failing(CScopedGuidSource::Failing());
    const CLogWatch log;
    const char* text = qe::scripts::GenerateGuidString();
    EXPECT_STREQ(text, "") << "the previous text is gone";
    EXPECT_EQ(log.Count(LogLine("GUID", 3, "Can not generate GUID")), 1) << log.Text();
    EXPECT_EQ(log.Count("Generating GUID"), 0);
}

TEST(GuidStringSystemTest, SystemGuidsDifferFromCallToCall)
{
    std::set<std::string> texts;
    for (int i = 0; i < 64; ++i) {
        // Copied into a string at once, because the next call replaces the text behind the
        // returned pointer.
        const std::string text = qe::scripts::GenerateGuidString();
        // Eleven parts of at least one digit give the lower limit, and 8 + 4 + 4 + 8 x 2 digits
        // the upper one.
        EXPECT_GE(text.size(), 11u);
        EXPECT_LE(text.size(), 32u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 64u);
}

} // namespace
} // namespace qe::test
