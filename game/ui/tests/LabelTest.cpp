// The game label's separator, setters and layout attributes.
#include "UiTestSupport.h"

#include "engine/core/SettingsGroup.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/Label.h"

#include <functional>
#include <string>

namespace game::ui {
namespace {

using zj::res::MakeKey;

// A plain TEST without the host fixture, so there is no application to ask. Both constructors must
// fall back to the space by themselves.
TEST(LabelTest, WithoutApplicationTheSeparatorIsASpace)
{
    CLabel made;
    CLabel named(nullptr, u"x", MakeKey("label"), 1, 0);
    EXPECT_EQ(made.GetDefaultSeparator(), u' ');
    EXPECT_EQ(named.GetDefaultSeparator(), u' ');
    // With no strings factory the text is kept as it is.
    named.SetText(u"$12");
    EXPECT_EQ(named.GetText(), u"$12");
    // Without strings an id clears the text, unlike the hosted case, where an unknown id gives a
    // visible "not found" message.
    named.SetTextById(12);
    EXPECT_EQ(named.GetText(), u"");
}

// The new text is compared with the current one: an equal text answers false and stays, a
// different one is stored and answers true.
TEST(LabelTest, SetTextIfChangedAnswersWhetherItStored)
{
    CLabel label(nullptr, u"one two", MakeKey("label"), 1, 0);
    EXPECT_FALSE(label.SetTextIfChanged(u"one two"));
    EXPECT_EQ(label.GetText(), u"one two");
    EXPECT_TRUE(label.SetTextIfChanged(u"three"));
    EXPECT_EQ(label.GetText(), u"three");
    EXPECT_TRUE(label.SetTextIfChanged(u"four five"));
    EXPECT_EQ(label.GetText(), u"four five");
}

using LabelHostTest = test::CUiTest;

// A separator of 0 means the label's default, here the '.' from the settings, so 1234567 becomes
// 1.234.567. A separator given in the call wins for that call, and the minus sign is not counted
// as a digit of a group.
TEST_F(LabelHostTest, TheSeparatorComesFromTheApplication)
{
    SetSettings("thousand_separator=\".\"");
    Start();
    CLabel label(nullptr, u"", MakeKey("label"), 1, 0);
    EXPECT_EQ(label.GetDefaultSeparator(), u'.');
    EXPECT_EQ(CLabel().GetDefaultSeparator(), u'.');
    label.SetNumber(1234567, 0);
    EXPECT_EQ(label.GetText(), u"1.234.567");
    label.SetNumber(-1234, u',');
    EXPECT_EQ(label.GetText(), u"-1,234");
    // The second argument is the placeholder looked for in the first, not a format of its own.
    label.SetTextWithNumber(u"%d", u"%d", 1500, 0);
    EXPECT_EQ(label.GetText(), u"1.500");
}

// "$12" stands for string 12 and "$$" for one dollar sign, so string 13 becomes "AB and $".
// Replacing affects the first match and expands the replacement as well: "%d and %d" with "$12"
// gives "AB and %d". With no separator configured, thousands are parted by a space.
TEST_F(LabelHostTest, SettersExpandReplaceAndKeepTheFontScale)
{
    AddStrings({{12, "AB"}, {13, "$12 and $$"}});
    Start();
    const struct {
        const char* name;
        const char16_t* before;
        std::function<void(CLabel&)> set;
        std::u16string expected;
    } cases[] = {
        {"SetText", u"", [](CLabel& l) { l.SetText(u"$12!"); }, u"AB!"},
        {"SetTextById 12", u"", [](CLabel& l) { l.SetTextById(12); }, u"AB"},
        {"SetTextById 0", u"x", [](CLabel& l) { l.SetTextById(0); }, u""},
        {"SetTextById 999", u"", [](CLabel& l) { l.SetTextById(999); }, u"! string 999 is not found !"},
        // A localised string is expanded again by SetText.
        {"SetTextById 13", u"", [](CLabel& l) { l.SetTextById(13); }, u"AB and $"},
        {"SetTextWithNumber", u"", [](CLabel& l) { l.SetTextWithNumber(u"%d coins", u"%d", 1500, 0); }, u"1 500 coins"},
        {"SetTextWithNumber separator", u"",
            [](CLabel& l) { l.SetTextWithNumber(u"%d of %d", u"%d", -2000, u','); }, u"-2,000 of %d"},
        {"SetNumber", u"", [](CLabel& l) { l.SetNumber(1234567, 0); }, u"1 234 567"},
        {"ReplaceInText", u"%d and %d", [](CLabel& l) { l.ReplaceInText(u"%d", u"$12"); }, u"AB and %d"},
        {"ReplaceNumberInText", u"%d and %d", [](CLabel& l) { l.ReplaceNumberInText(u"%d", 12345, 0); },
            u"12 345 and %d"},
        {"ReplaceInText missing", u"none", [](CLabel& l) { l.ReplaceInText(u"%d", u"x"); }, u"none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLabel label(TestFont(), c.before, MakeKey("label"), 1, 0);
        label.SetSize(100, 20);
        // Set before the setter runs, so a setter that resets or refits the scale shows up in the
        // last check.
        label.SetFontScale(2);
        c.set(label);
        EXPECT_EQ(label.GetText(), c.expected);
        EXPECT_EQ(label.GetFontScale(), 2.0f);
    }
}

// The minimum size counts only when both attributes are there: minwidth 30 alone leaves 0 by 0.
// The angle is read independently of them and may be negative or fractional.
TEST_F(LabelHostTest, LoadReadsTheMinimumSizeAndTheAngle)
{
    Start();
    const struct {
        const char* attributes;
        float minWidth;
        float minHeight;
        float angle;
    } cases[] = {{"minwidth='30' minheight='12'", 30, 12, 0}, {"minwidth='30'", 0, 0, 0},
        {"minheight='12' angle='90'", 0, 0, 90}, {"angle='-45.5'", 0, 0, -45.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        CLabel label;
        const zj::gui::test::CLayout layout(std::string("<label text='x' ") + c.attributes + "/>");
        label.Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        ASSERT_NE(label.GetLayoutBox(), nullptr);
        EXPECT_EQ(label.GetLayoutBox()->GetMinSize().x, c.minWidth);
        EXPECT_EQ(label.GetLayoutBox()->GetMinSize().y, c.minHeight);
        EXPECT_EQ(label.GetAngle(), c.angle);
        EXPECT_EQ(label.GetText(), u"x");
        // The reference pointer owns the clone; the cast below merely looks into it. A cloned
        // label has to keep the loaded angle.
        const zj::misc::CRefPtr<zj::gui::CBaseWidget> copy(label.Clone());
        const auto* copied = dynamic_cast<CLabel*>(copy.get());
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->GetAngle(), c.angle);
    }
}

} // namespace
} // namespace game::ui
