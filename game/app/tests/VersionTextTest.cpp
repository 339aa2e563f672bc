/*
 * Checks version numbers and the text helpers that fill placeholders, group digits and trim. They
 * are tested mostly through tables of input and expected output, with the odd inputs beside the
 * normal ones. The localised helpers also depend on a global strings factory, so their test runs
 * first without one, then creates it, and destroys it again before checking the results.
 */
#include "game/app/TextHelpers.h"
#include "game/app/Version.h"

#include "engine/core/TextConversion.h"
#include "engine/res/StringsFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace game {
namespace {

// A version has four fields: missing ones become 0 and a fifth is ignored. Each field takes its
// leading number, so " 5x" gives 5, while "a" or an empty part gives 0 without ending the parse:
// "1..2" becomes 1.0.2.0. Numbers too large for an int stop at its limits.
TEST(VersionTest, Parsing)
{
    const struct {
        const char* text;
        const char* parsed;
    } cases[] = {
        {"1.2", "1.2.0.0"},
        {"1.2.3.4", "1.2.3.4"},
        {"1.2.3.4.5", "1.2.3.4"},
        {"1..2", "1.0.2.0"},
        {"a1", "0.0.0.0"},
        {"", "0.0.0.0"},
        {" 7.-3", "7.-3.0.0"},
        {"+4. 5x.6", "4.5.0.0"},
        {"99999999999", "2147483647.0.0.0"},
        {"1.-99999999999", "1.-2147483648.0.0"},
        {"1.2.", "1.2.0.0"},
        {"3.a.4", "3.0.0.0"},
    };
    for (const auto& c : cases) {
        // The old content makes it visible if ToString appended to the buffer instead of replacing
        // it.
        std::string out = "old";
        EXPECT_EQ(c.parsed, Version(c.text).ToString(out)) << c.text;
    }
    const Version original("5.6.7.8");
    Version copy(original);
    Version assigned;
    assigned = original;
    std::string out;
    EXPECT_EQ("5.6.7.8", copy.ToString(out));
    EXPECT_EQ("5.6.7.8", assigned.ToString(out));
    EXPECT_EQ("0.0.0.0", Version().ToString(out));
}

TEST(VersionTest, Comparisons)
{
    const struct {
        const char* a;
        const char* b;
        bool greater;
        bool greaterOrEqual;
    } cases[] = {
        {"1.2.0.0", "1.1.9.9", true, true},
        {"1.2.0.0", "1.2.0.0", false, true},
        {"1.1.9.9", "1.2.0.0", false, false},
        {"1.2.0.1", "1.2", true, true},
        {"2", "10", false, false},
        {"0.0.0.1", "-1.5", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.greater, Version(c.a) > Version(c.b)) << c.a << " > " << c.b;
        EXPECT_EQ(c.greaterOrEqual, Version(c.a) >= Version(c.b)) << c.a << " >= " << c.b;
    }
}

// Only the first match is replaced. An empty placeholder matches at the very start, so the
// replacement is put in front, even of empty text.
TEST(TextHelpersTest, ReplaceText)
{
    const struct {
        std::u16string text;
        const char16_t* placeholder;
        std::u16string expected;
    } cases[] = {
        {u"%n and %n", u"%n", u"R and %n"},
        {u"nothing here", u"%n", u"nothing here"},
        {u"text", u"", u"Rtext"},
        {u"", u"", u"R"},
        {u"ends %n", u"%n", u"ends R"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ReplaceText(c.text, c.placeholder, u"R")) << zj::core::WideToUtf8(c.text);
}

// Digits are grouped in threes from the right and the minus sign does not count as one, so -123
// gets no separator. A separator of 0 turns grouping off.
TEST(TextHelpersTest, ReplaceNumber)
{
    const struct {
        int number;
        char16_t separator;
        std::u16string expected;
    } cases[] = {
        {1234567, u',', u"[1,234,567]"},
        {-1234, u',', u"[-1,234]"},
        {-123, u',', u"[-123]"},
        {1234567, 0, u"[1234567]"},
        {-1234, 0, u"[-1234]"},
        {-123, 0, u"[-123]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ReplaceNumber(u"[#]", u"#", c.number, c.separator)) << c.number;
}

class CTestStrings : public zj::res::IExtStringsSource {
public:
    const char16_t* GetString(int32_t number) override { return number == 12 ? u"Coins: %n" : nullptr; }
};

TEST(TextHelpersTest, LocalisedReplacementExpandsStringReferences)
{
    ASSERT_EQ(nullptr, zj::res::GetStringsFactory());
    // Without a strings factory the references stay as they are.
    EXPECT_EQ(u"$12!", ReplaceTextLocalized(u"$12!", u"%n", u"7"));
    EXPECT_EQ(u"$12 1,000", ReplaceNumberLocalized(u"$12 %n", u"%n", 1000, u','));

    zj::res::CStringsFactory* strings = zj::res::CreateStringsFactory();
    ASSERT_NE(nullptr, strings);
    strings->SetExternalSource(std::make_shared<CTestStrings>());
    // The reference must be expanded before the placeholder is searched, because %n occurs only in
    // the looked-up string: "$12!" becomes "Coins: %n!" and then "Coins: 7!".
    const std::u16string text = ReplaceTextLocalized(u"$12!", u"%n", u"7");
    const std::u16string number = ReplaceNumberLocalized(u"$12", u"%n", 1234567, u' ');
    const std::u16string plain = ReplaceNumberLocalized(u"$12", u"%n", -5, 0);
    // The results are already held as strings, so the factory can go before the checks and none is
    // left for later tests.
    zj::res::DestroyStringsFactory();
    EXPECT_EQ(u"Coins: 7!", text);
    EXPECT_EQ(u"Coins: 1 234 567", number);
    EXPECT_EQ(u"Coins: -5", plain);
}

// The second argument is a set of characters, not a prefix: with "xy", either letter is cut in any
// order. Text made up only of such characters comes back whole, so three spaces stay three spaces.
TEST(TextHelpersTest, Trimming)
{
    const struct {
        const char* text;
        const char* chars;
        const char* left;
        const char* right;
        const char* both;
    } cases[] = {
        {"  a b  ", " ", "a b  ", "  a b", "a b"},
        {"   ", " ", "   ", "   ", "   "},
        {"", " ", "", "", ""},
        {"xyaxy", "xy", "axy", "xya", "a"},
        {"abc", "", "abc", "abc", "abc"},
        {"\t a \n", " \t\n", "a \n", "\t a", "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left, TrimLeft(c.text, c.chars)) << '"' << c.text << '"';
        EXPECT_EQ(c.right, TrimRight(c.text, c.chars)) << '"' << c.text << '"';
        EXPECT_EQ(c.both, Trim(c.text, c.chars)) << '"' << c.text << '"';
    }
}

} // namespace
} // namespace game
