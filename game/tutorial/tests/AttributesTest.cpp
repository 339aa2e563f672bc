// Numbers, flags and positions as every command and trigger reads them: a text that is no
// number writes one line and reads 0, and never ends the program.
#include "engine/core/SettingsGroup.h"
#include "game/profile/tests/SectionTestHost.h"
#include "game/tutorial/Attributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace game::tutorial {
namespace {

// Builds a one-element document for each case and counts the debug lines a reader leaves in
// app->debugLines, so a test can check both the value and the report.
class AttributesTest : public game::test::SectionTest {
protected:
    // <e/>, with v="text" unless text is missing.
    const zj::core::CSettingsGroup& Element(const std::optional<std::string>& text)
    {
        // Replaces the previous document, which ends any reference returned by an earlier call.
        // The tests therefore use each element within the expression that makes it.
        group = std::make_unique<zj::core::CSettingsGroup>();
        // The text goes in unescaped, so a case must not contain a quote, an ampersand or a
        // less-than sign.
        const std::string xml = "<?xml version=\"1.0\"?>" + (text ? "<e v=\"" + *text + "\"/>" : std::string("<e/>"));
        EXPECT_TRUE(zj::core::CSettingsGroup::LoadXmlFromMemory(*group, xml.data(), xml.size()));
        const zj::core::CSettingsGroup* first = group->GetFirstChild();
        // EXPECT_TRUE does not stop the test, so a document without an element falls back to the
        // empty group and no null is dereferenced.
        return first ? *first : zj::core::CSettingsGroup::GetEmptyGroup();
    }
    size_t Lines(const std::string& line) const
    {
        // Compares whole lines and counts repeats, so expecting 1 also catches a report written
        // twice.
        return static_cast<size_t>(std::count(app->debugLines.begin(), app->debugLines.end(), line));
    }

    std::unique_ptr<zj::core::CSettingsGroup> group;
};

// Each text is read both as an int and as a float, with separate results: "7.9" is 0 with a line
// for the int, but 7.9 without one for the float.
struct NumberCase {
    std::optional<std::string> text; // none: the attribute is missing
    int32_t whole;
    bool wholeLine;
    float fraction;
    bool fractionLine;
};

TEST_F(AttributesTest, NumbersAreStrictAndANonNumberReadsZeroWithALine)
{
    // An empty text reads 0 silently, while a missing attribute gives the fallback, 9 or 9.5.
    // "99999999999" is too large for an int32_t but fits a float; "1e50" is too large for both.
    const NumberCase cases[] = {
        {"12", 12, false, 12.0f, false},
        {"-50", -50, false, -50.0f, false},
        {"7.9", 0, true, 7.9f, false},
        {"", 0, false, 0.0f, false},
        {std::nullopt, 9, false, 9.5f, false},
        {" 5", 0, true, 0.0f, true},
        {"5 ", 0, true, 0.0f, true},
        {"5x", 0, true, 0.0f, true},
        {"0x10", 0, true, 0.0f, true},
        {"+5", 0, true, 0.0f, true},
        {"99999999999", 0, true, 1e11f, false},
        {"2.5e3", 0, true, 2500.0f, false},
        {"1e50", 0, true, 0.0f, true},
        {"inf", 0, true, 0.0f, true},
        {"nan", 0, true, 0.0f, true},
        {"lots", 0, true, 0.0f, true},
    };
    for (const NumberCase& row : cases) {
        const std::string shown = row.text.value_or("(missing)");
        SCOPED_TRACE(shown);
        const std::string line = "Tutorial: v of <e> is not a number: '" + row.text.value_or("") + "'";
        // Both readers write the same text, so the list is cleared before each; otherwise "5x"
        // would count two lines after ReadFloat.
        app->debugLines.clear();
        EXPECT_EQ(ReadInt(Element(row.text), "v", 9), row.whole);
        EXPECT_EQ(Lines(line), row.wholeLine ? 1u : 0u);
        app->debugLines.clear();
        EXPECT_FLOAT_EQ(ReadFloat(Element(row.text), "v", 9.5f), row.fraction);
        EXPECT_EQ(Lines(line), row.fractionLine ? 1u : 0u);
    }
}

TEST_F(AttributesTest, BoundedNumbersAreHeldWithALine)
{
    // The limits belong to the range: 1001 is held to 1000 with a line, while 1000 itself passes
    // silently below.
    EXPECT_EQ(ReadBounded(Element("1001"), "v", 0, 0, 1000), 1000);
    EXPECT_EQ(Lines("Tutorial: v of <e> out of range, 1000 used"), 1u);
    EXPECT_EQ(ReadBounded(Element("-1"), "v", 0, 0, 1000), 0);
    EXPECT_EQ(Lines("Tutorial: v of <e> out of range, 0 used"), 1u);
    // Removes the two range lines above, so the later emptiness check covers just the three reads
    // that must stay silent.
    app->debugLines.clear();
    EXPECT_EQ(ReadBounded(Element("1000"), "v", 0, 0, 1000), 1000);
    EXPECT_EQ(ReadBounded(Element(std::nullopt), "v", 5, 0, 1000), 5);
    EXPECT_FLOAT_EQ(ReadBounded(Element("0.5"), "v", 0.0f, 0.0f, 86400.0f), 0.5f);
    EXPECT_TRUE(app->debugLines.empty());
    EXPECT_FLOAT_EQ(ReadBounded(Element("86400.5"), "v", 0.0f, 0.0f, 86400.0f), 86400.0f);
    EXPECT_EQ(Lines("Tutorial: v of <e> out of range, 86400 used"), 1u);
}

TEST_F(AttributesTest, FlagsAreOnOnlyForTrue)
{
    EXPECT_TRUE(ReadFlag(Element("true"), "v"));
    // The fallback is true here, so a false result shows that the text decided and the fallback
    // was not used.
    for (const char* text : {"True", "1", "yes", "", " true"})
        EXPECT_FALSE(ReadFlag(Element(std::string(text)), "v", true)) << text;
    EXPECT_FALSE(ReadFlag(Element(std::nullopt), "v"));
    EXPECT_TRUE(ReadFlag(Element(std::nullopt), "v", true));
}

TEST_F(AttributesTest, CutToWholeHoldsTheRange)
{
    EXPECT_EQ(CutToWhole(7.9f), 7);
    // Cutting goes toward zero: -7.9 gives -7, where rounding down would give -8.
    EXPECT_EQ(CutToWhole(-7.9f), -7);
    // 2147483520 is 2^31 - 128, the largest float below 2^31. INT32_MAX has no exact float and
    // would round up to 2^31, which no int32_t holds. INT32_MIN is exact, so the lower end is
    // reached in full.
    EXPECT_EQ(CutToWhole(1e20f), 2147483520);
    EXPECT_EQ(CutToWhole(-1e20f), INT32_MIN);
}

struct PositionCase {
    std::optional<std::string> text;
    int kind;
    float x;
    float y;
    bool line;
};

TEST_F(AttributesTest, PositionsAreCentreRandomOrExactlyTwoNumbers)
{
    // Both ";" and "," separate the numbers. A wrong count of parts gives 0, 0 silently, whereas a
    // part that is no number gives 0, 0 with a line, even when the other part is good, as in
    // "x;2". The keywords are case-sensitive, so "Center" counts as an explicit position.
    const PositionCase cases[] = {
        {"10;20", Position::kExplicit, 10, 20, false},
        {"10.5,-2", Position::kExplicit, 10.5f, -2, false},
        {"10,20,30", Position::kExplicit, 0, 0, false},
        {"10", Position::kExplicit, 0, 0, false},
        {"x;2", Position::kExplicit, 0, 0, true},
        {"1; 2", Position::kExplicit, 0, 0, true},
        {"", Position::kExplicit, 0, 0, false},
        {"center", Position::kCentre, 0, 0, false},
        {"random", Position::kRandom, 0, 0, false},
        {"Center", Position::kExplicit, 0, 0, false},
        {std::nullopt, Position::kNone, 0, 0, false},
    };
    for (const PositionCase& row : cases) {
        SCOPED_TRACE(row.text.value_or("(missing)"));
        app->debugLines.clear();
        const Position position = ReadPosition(Element(row.text), "v");
        EXPECT_EQ(position.kind, row.kind);
        EXPECT_FLOAT_EQ(position.x, row.x);
        EXPECT_FLOAT_EQ(position.y, row.y);
        const std::string line = "Tutorial: v of <e> is not a number: '" + row.text.value_or("") + "'";
        // The expected line quotes the whole attribute text, not just the bad part. On a mismatch
        // the collected lines are printed, which shows what was written instead.
        EXPECT_EQ(Lines(line), row.line ? 1u : 0u) << testing::PrintToString(app->debugLines);
    }
}

} // namespace
} // namespace game::tutorial
