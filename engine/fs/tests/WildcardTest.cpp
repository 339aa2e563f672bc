/*
 * Runs MatchWildcard over a table of texts, patterns and expected answers. The pattern has to
 * cover the whole text: a question mark stands for exactly one UTF-16 unit, a star for any run of
 * units, including none and including slashes, and letters match by case.
 */
#include "engine/fs/Wildcard.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zj::fs {
namespace {

struct WildcardCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    const char16_t* text;
    const char16_t* pattern;
    bool matches;
};

// Prints the row by name instead of as raw bytes when a case fails.
void PrintTo(const WildcardCase& c, std::ostream* out)
{
    *out << c.name;
}


class WildcardTest : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardTest, Matches)
{
    EXPECT_EQ(MatchWildcard(GetParam().text, GetParam().pattern), GetParam().matches);
}

// Backtracks needs the first star to be retried: taking nothing, issip meets issis and fails, so
// the star has to take iss before issip fits, and the second star then takes the p before the last
// i. TwoStarsTooFew shows that one X cannot serve both X's of the pattern.
INSTANTIATE_TEST_SUITE_P(Cases, WildcardTest,
                         ::testing::Values(WildcardCase{"BothEmpty", u"", u"", true},
                                           WildcardCase{"TextLeft", u"a", u"", false},
                                           WildcardCase{"StarOnEmpty", u"", u"*", true},
                                           WildcardCase{"AnyOnEmpty", u"", u"?", false},
                                           WildcardCase{"Same", u"abc", u"abc", true},
                                           WildcardCase{"OtherLast", u"abc", u"abd", false},
                                           WildcardCase{"TextLonger", u"abc", u"ab", false},
                                           WildcardCase{"PatternLonger", u"ab", u"abc", false},
                                           WildcardCase{"AnyInside", u"abc", u"a?c", true},
                                           WildcardCase{"AnyNeedsOne", u"ac", u"a?c", false},
                                           WildcardCase{"StarCrossesFolders", u"a/b/c.pkg", u"*.pkg", true},
                                           WildcardCase{"FolderStar", u"a/b/c.pkg", u"a/*", true},
                                           WildcardCase{"SuffixOnly", u"a.pkg.xml", u"*.pkg", false},
                                           WildcardCase{"TwoStars", u"aXbXc", u"*X*X*", true},
                                           WildcardCase{"TwoStarsTooFew", u"aXb", u"*X*X*", false},
                                           WildcardCase{"Backtracks", u"mississippi", u"m*issip*i", true},
                                           WildcardCase{"CaseSensitive", u"ABC", u"abc", false},
                                           WildcardCase{"DoubleStar", u"abc", u"**c", true},
                                           WildcardCase{"AnyIsOneUnit", u"\u00e9t\u00e9", u"?t?", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zj::fs
