// Edit fields over a real bitmap font with fixed metrics: typing and keys as scripts
// through the widget manager and a window's focus, the undo history, the clipboard keys
// over the scripted clipboard, mouse selection, focus, scroll bars, loading, copies and
// the drawn pixels.
#include "engine/gui/EditWidget.h"
#include "engine/gui/WidgetManager.h"
#include "engine/gui/tests/ControlTestSupport.h"
#include "platform/window/ScriptedWindowBackend.h"
#include "platform/window/WinUser.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zj::gui {
namespace {

using test::CImage;
using zj::graphics::test::NearColor;

using namespace zj::graphics::test::colours;

// The edit font has the test font's metrics (glyphs 6 x 10 advancing 8, line gap 2,
// space 4) for lower-case letters, punctuation and digits; upper-case letters other
// than those of the glyph string have no glyph.
constexpr const char* kEditFont = "edit_font";
// The position of a unit in this string is also its column in the glyph image, so the order has to
// match what AddGlyphFont draws and writes into the XML.
constexpr const char* kEditGlyphs = "abcdefghijklmnopqrstuvwxyz.,0123456789";
// Six pixels of glyph and two of gap. The gaps matter in the drawing tests, where the background
// or the selection colour shows through them.
constexpr int kAdvance = 8;

// The back image is 100 x 20, the caret 2 x 12; text starts 4 pixels in from the left
// and 2 from the top. Scroll bars are 10 pixels across.
const char* const kEditTemplates = R"(<templates>
  <scroll_template id="h" vertical="false" thumb_image="bar_thumb" back_image="bar_back" top_image="bar_arrow"
      bottom_image="bar_arrow"/>
  <scroll_template id="v" thumb_image="bar_thumb" back_image="bar_back" top_image="bar_arrow"
      bottom_image="bar_arrow"/>
  <edit_template id="plain" font="edit_font" back_image="edit_back" cursor_image="edit_caret"
      color_text="#255 255 255 255" color_selected_text="#255 255 0 0" color_selection="#255 0 255 0">
    <named_object name="insets"><insets left="4" top="2" right="4" bottom="2"/></named_object>
    <named_object name="horizontal_scroll"><horizontal_scroll scroll_template="h"/></named_object>
    <named_object name="vertical_scroll"><vertical_scroll scroll_template="v"/></named_object>
  </edit_template>
  <edit_template id="fontless" back_image="edit_back" cursor_image="edit_caret" justification="right"/>
  <edit_template id="centred" font="edit_font" justification="center" color_text="#255 255 255 255"/>
</templates>)";

class EditTest : public test::CControlTest {
protected:
    void SetUp() override
    {
        // The images and the font are added inside the callback of Start, so they belong to the
        // content the fixture comes up with.
        Start(
            [this] {
                AddGlyphFont();
                AddImage("edit_back", 100, 20, [](int, int) { return kBlue; });
                AddImage("edit_caret", 2, 12, [](int, int) { return kYellow; });
                AddImage("bar_back", 10, 10, [](int, int) { return 0xFF808080u; });
                AddImage("bar_thumb", 40, 10, [](int, int) { return kGreen; });
                AddImage("bar_arrow", 40, 10, [](int, int) { return kRed; });
            },
            200, 120);
    }

    void TearDown() override
    {
        // Both settings are static members of the widget class. Without the reset a test that
        // changes them would change the behaviour of fields in later tests.
        CEditWidget::ClipboardEnabled = false;
        CEditWidget::DefaultCharFilter = nullptr;
        test::CControlTest::TearDown();
    }

    // Glyphs as the test font draws them, for the units of kEditGlyphs.
    void AddGlyphFont()
    {
        const std::string glyphs = kEditGlyphs;
        const int width = static_cast<int>(glyphs.size()) * kAdvance;
        // In each cell of 8 columns the first six are white and the last two transparent.
        AddImage("edit_glyphs", width, 10, [](int x, int) { return x % kAdvance < 6 ? kWhite : 0u; });
        std::string xml = "<Font Version='2' Padding='0 0 0 0' PixHeight='10' Baseline='8' LineGap='2' Space='4'>";
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const int x = static_cast<int>(i) * kAdvance;
            // The rectangle leaves the gap out while the width counts it: the letter c, at index
            // 2, gets columns 16 to 22 and advances by 8.
            xml += "<Char Code='" + glyphs.substr(i, 1) + "' Width='8' Rect='" + std::to_string(x) + " 0 " +
                std::to_string(x + 6) + " 10'/>";
        }
        AddFont(kEditFont, xml + "</Font>", "edit_glyphs");
    }

    // An edit field of the plain template at (10, 10) of the root window.
    CEditWidgetPtr Edit(const std::string& attributes, const std::string& editTemplate = "plain")
    {
        CEditWidgetPtr edit = Load<CEditWidget>(
            "edit_widget", "<edit id=\"e\" edit_template=\"" + editTemplate + "\" " + attributes + "/>", kEditTemplates);
        // With the template's left inset of 4 the text starts at window x 14, on which the
        // coordinates of the later tests are built.
        Place(*edit, 10, 10);
        return edit;
    }

    CEditWidgetPtr FocusedEdit(const std::string& attributes)
    {
        CEditWidgetPtr edit = Edit(attributes);
        m_root->SetFocusedWidget(edit.get());
        // Drops the events of loading and of gaining focus, so a test sees only what it causes
        // itself.
        events.lines.clear();
        return edit;
    }

    // One key through the widget manager: "S+", "C+" and "S+C+" prefixes hold Shift and
    // Ctrl; a single letter is its key code.
    bool Key(std::string name)
    {
        // Prefixes are taken off one at a time in whatever order they come: S+C+Home sets Shift
        // and Control and leaves Home.
        uint32_t modifiers = 0;
        for (;;) {
            if (name.rfind("S+", 0) == 0)
                modifiers |= kModifierShift;
            else if (name.rfind("C+", 0) == 0)
                modifiers |= kModifierControl;
            else
                break;
            name = name.substr(2);
        }
        // Insert is listed as a key the field does not handle, for the case that expects it to be
        // left unconsumed.
        static const std::vector<std::pair<std::string, uint32_t>> keys = {{"Left", CEditWidget::kKeyLeft},
            {"Right", CEditWidget::kKeyRight}, {"Up", CEditWidget::kKeyUp}, {"Down", CEditWidget::kKeyDown},
            {"Home", CEditWidget::kKeyHome}, {"End", CEditWidget::kKeyEnd}, {"PgUp", CEditWidget::kKeyPageUp},
            {"PgDn", CEditWidget::kKeyPageDown}, {"Delete", CEditWidget::kKeyDelete},
            {"Backspace", CEditWidget::kKeyBackspace}, {"Enter", CEditWidget::kKeyEnter}, {"Insert", 10008}};
        // A single letter is its own code, so the scripts write shortcuts in upper case: C+Z sends
        // the code of Z.
        uint32_t code = name.size() == 1 ? static_cast<uint32_t>(name[0]) : 0;
        for (const auto& [text, value] : keys) {
            if (text == name)
                code = value;
        }
        // A misspelt key name leaves the code at 0 and is reported here instead of passing as an
        // unconsumed key.
        EXPECT_NE(code, 0u) << name;
        return manager.OnKeyDown(code, modifiers, 0);
    }

    // The steps of a script, each writing 1 or 0 for consumed into the answer:
    // "type <units>" one character event per unit, "key <name>" one key; "set <text>",
    // "sel <a> <b>" and "move <index>" call the field and write nothing.
    std::string Run(CEditWidget& edit, const std::vector<std::string>& steps)
    {
        std::string consumed;
        for (const std::string& step : steps) {
            const std::string verb = step.substr(0, step.find(' '));
            // Everything after the first space belongs to the argument, further spaces included,
            // so a step of "type" followed by two spaces types one space.
            const std::string rest = step.size() > verb.size() ? step.substr(verb.size() + 1) : "";
            if (verb == "type") {
                // The cast keeps units above 127 from turning negative where char is signed.
                for (const char unit : rest)
                    consumed += manager.OnChar(static_cast<unsigned char>(unit), 0, 0) ? '1' : '0';
            } else if (verb == "key") {
                consumed += Key(rest) ? '1' : '0';
            } else if (verb == "set") {
                // The set, sel and move steps call the field directly, so they work without focus
                // and add no digit to the answer.
                edit.SetText(zj::core::AnsiToWide(rest));
            } else if (verb == "sel") {
                std::istringstream in(rest);
                int a = 0;
                int b = 0;
                in >> a >> b;
                edit.SetSelection(a, b);
            } else if (verb == "move") {
                edit.MoveCursor(std::stoi(rest), true);
            } else {
                // Marks the test as failed but lets the remaining steps run.
                ADD_FAILURE() << "unknown step " << step;
            }
        }
        return consumed;
    }

    static std::string Narrow(const std::u16string& text) { return zj::core::WideToAnsi(text); }
};

// Scripts.

struct CScriptCase {
    const char* name;
    const char* attributes;
    std::vector<std::string> steps;
    // One digit for each character or key sent, in order: 1 when it was consumed.
    const char* consumed;
    const char* text;
    uint32_t cursor;
    // Loading puts the cursor at the end of the text but leaves the selection at 0, 0. A row
    // ending in 2, 0, 0 therefore means that nothing was moved or edited; after an edit both
    // selection ends follow the cursor.
    uint32_t selectionStart;
    uint32_t selectionEnd;
    // The field's own filter accepts exactly these units when set.
    const char* filter = nullptr;
};

class EditScript : public EditTest, public testing::WithParamInterface<CScriptCase> {};

TEST_P(EditScript, KeysAndCharactersGiveTheTextCursorAndSelection)
{
    const CScriptCase& c = GetParam();
    CEditWidgetPtr edit = FocusedEdit(c.attributes);
    if (c.filter) {
        const std::string accepted = c.filter;
        // The accepted units are captured by value, so the filter does not depend on a local of
        // this block after it ends.
        edit->SetCallback([accepted](char16_t unit) { return accepted.find(static_cast<char>(unit)) != std::string::npos; });
    }
    // Runs first: every check below looks at the state the script leaves behind.
    EXPECT_EQ(Run(*edit, c.steps), c.consumed);
    EXPECT_EQ(Narrow(edit->GetText()), c.text);
    EXPECT_EQ(edit->GetCursor(), c.cursor);
    EXPECT_EQ(edit->GetSelectionStart(), c.selectionStart);
    EXPECT_EQ(edit->GetSelectionEnd(), c.selectionEnd);
}

// Typing abc makes the states a, ab and abc, so two undos reach a.
const std::vector<std::string> kUndoTwice = {"type abc", "key C+Z", "key C+Z"};
// The third undo has no earlier state to go to: the empty field was never recorded, so the text
// stays at a while the key is still consumed.
const std::vector<std::string> kUndoThrice = {"type abc", "key C+Z", "key C+Z", "key C+Z"};

// Works on its own copy of the steps, so the shared lists can be extended again for other rows.
std::vector<std::string> Then(std::vector<std::string> steps, const std::vector<std::string>& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Cursor positions count the newline as a unit. In ab, newline, cd the end is 5, column 2 of the
// second line, so Up lands on 2, the end of the first line, and Down returns to 5. Consumed does
// not mean changed: Backspace at the start and Delete at the end answer 1 with the text untouched,
// while Home and End on an empty text answer 0.
INSTANTIATE_TEST_SUITE_P(Table, EditScript,
    testing::Values(
        CScriptCase{"OneLineRefusesANewline", "text=\"ab\"", {"type \n", "key Enter"}, "01", "ab", 2, 0, 0},
        CScriptCase{"SeveralLinesTypeEnterAsANewline", "text=\"ab\" multiline=\"true\"", {"key Enter", "type c"}, "11",
            "ab\nc", 4, 4, 4},
        CScriptCase{"TheLimitRefusesTyping", "text=\"hello\" max_chars=\"5\"", {"type x"}, "0", "hello", 5, 0, 0},
        CScriptCase{"ASelectionIsReplacedWithinTheLimit", "text=\"hello\" max_chars=\"5\"", {"sel 2 4", "type x"}, "1",
            "hexo", 3, 3, 3},
        CScriptCase{"TypingInsertsAtTheCursor", "text=\"ac\"", {"move 1", "type b"}, "1", "abc", 2, 2, 2},
        CScriptCase{"CtrlBackspaceTakesTheLastWordAndItsSpace", "text=\"hello world\"", {"key C+Backspace"}, "1",
            "hello", 5, 5, 5},
        CScriptCase{"CtrlBackspaceAfterASpaceTakesOnlyTheSpace", "text=\"hello \"", {"key C+Backspace"}, "1", "hello", 5,
            5, 5},
        CScriptCase{"CtrlBackspaceStopsAtPunctuation", "text=\"ab,cd\"", {"key C+Backspace"}, "1", "ab", 2, 2, 2},
        CScriptCase{"CtrlDeleteTakesTheFirstWord", "text=\"hello world\"", {"move 0", "key C+Delete"}, "1", " world", 0,
            0, 0},
        CScriptCase{"BackspaceAndDeleteTakeOneCharacter", "text=\"abcd\"", {"move 2", "key Backspace", "key Delete"},
            "11", "ad", 1, 1, 1},
        CScriptCase{"BackspaceAtTheStartIsConsumed", "text=\"ab\"", {"move 0", "key Backspace"}, "1", "ab", 0, 0, 0},
        CScriptCase{"DeleteAtTheEndIsConsumed", "text=\"ab\"", {"key Delete"}, "1", "ab", 2, 0, 0},
        CScriptCase{"DeleteTakesTheSelection", "text=\"abcd\"", {"sel 1 3", "key Delete"}, "1", "ad", 1, 1, 1},
        CScriptCase{"UndoTwiceGoesBackToTheFirstState", "", kUndoTwice, "11111", "a", 1, 1, 1},
        CScriptCase{"TheEmptyStartIsNoState", "", kUndoThrice, "111111", "a", 1, 1, 1},
        CScriptCase{"TypingAfterUndoDropsTheRedoStates", "", Then(kUndoThrice, {"type x"}), "1111111", "ax", 2, 2, 2},
        CScriptCase{"NothingToRedoAfterTyping", "", Then(kUndoThrice, {"type x", "key C+Y"}), "11111111", "ax", 2, 2,
            2},
        CScriptCase{"UndoAfterTyping", "", Then(kUndoThrice, {"type x", "key C+Y", "key C+Z"}), "111111111", "a", 1, 1,
            1},
        CScriptCase{"RedoReturnsTheUndoneState", "", {"type ab", "key C+Z", "key C+Y"}, "1111", "ab", 1, 1, 1},
        CScriptCase{"UpAtTheEndAfterAFinalNewline", "multiline=\"true\"", {"set ab\n", "key Up"}, "1", "ab\n", 0, 0, 0},
        CScriptCase{"DownAtTheEndAfterAFinalNewline", "multiline=\"true\"", {"set ab\n", "key Down"}, "1", "ab\n", 3, 3,
            3},
        CScriptCase{"UpAndDownKeepTheColumn", "multiline=\"true\"", {"set ab\ncd", "key Up", "key Down"}, "11", "ab\ncd",
            5, 5, 5},
        CScriptCase{"ShiftUpSelectsToTheLineAbove", "multiline=\"true\"", {"set ab\ncd", "key S+Up"}, "1", "ab\ncd", 2, 2,
            5},
        CScriptCase{"HomeAfterANewlineStays", "multiline=\"true\"", {"set ab\ncd", "move 3", "key Home"}, "1", "ab\ncd",
            3, 3, 3},
        CScriptCase{"HomeAndEndFindTheLine", "multiline=\"true\"", {"set ab\ncd\nef", "move 4", "key Home", "key End"},
            "11", "ab\ncd\nef", 5, 5, 5},
        CScriptCase{"HomeAndEndOnAnEmptyTextAreNotConsumed", "", {"key Home", "key End", "key S+Home"}, "000", "", 0, 0,
            0},
        CScriptCase{"ShiftLeftExtendsAndShiftRightShrinks", "text=\"abcd\"", {"key S+Left", "key S+Left", "key S+Right"},
            "111", "abcd", 3, 3, 4},
        CScriptCase{"LeftWithoutShiftCollapses", "text=\"abcd\"", {"key S+Left", "key S+Left", "key Left"}, "111",
            "abcd", 1, 1, 1},
        CScriptCase{"ShiftHomeSelectsAndShiftEndCollapses", "text=\"ab cd\"", {"key S+Home", "key S+End"}, "11",
            "ab cd", 5, 5, 5},
        CScriptCase{"ShiftHomeSelectsTheLineStart", "text=\"ab cd\"", {"key S+Home"}, "1", "ab cd", 0, 0, 5},
        CScriptCase{"RightStopsAtTheEnd", "text=\"ab\"", {"key Right", "key S+Right"}, "11", "ab", 2, 2, 2},
        CScriptCase{"CtrlASelectsEverything", "text=\"abc\"", {"move 1", "key C+A"}, "1", "abc", 3, 0, 3},
        CScriptCase{"CtrlAOnAnEmptyTextIsConsumed", "", {"key C+A"}, "1", "", 0, 0, 0},
        CScriptCase{"PageKeysGoToTheEnds", "text=\"abc\"", {"key PgUp", "key S+PgDn"}, "11", "abc", 3, 0, 3},
        CScriptCase{"LettersWithoutCtrlAndOtherKeysAreNotConsumed", "text=\"abc\"",
            {"key A", "key Z", "key S+V", "key C+Q", "key Insert"}, "00000", "abc", 3, 0, 0},
        CScriptCase{"AGlyphTheFontLacksIsRefused", "text=\"ab\"", {"type Q"}, "0", "ab", 2, 0, 0},
        CScriptCase{"TheDefaultCheckRefusesPunctuation", "text=\"ab\"", {"type .", "type  "}, "01", "ab ", 3, 3, 3},
        CScriptCase{"AFilterReplacesTheDefaultCheck", "", {"type .a,"}, "101", ".,", 2, 2, 2, ".,"}),
    [](const testing::TestParamInfo<CScriptCase>& info) { return info.param.name; });

TEST_F(EditTest, TheClassWideFilterServesFieldsWithoutTheirOwn)
{
    CEditWidgetPtr edit = FocusedEdit("");
    // The class-wide filter applies to a field that already exists, not just to those created
    // later.
    CEditWidget::DefaultCharFilter = [](char16_t unit) { return unit == u'.'; };
    EXPECT_EQ(Run(*edit, {"type a."}), "01");
    edit->SetCallback([](char16_t unit) { return unit == u'a'; });
    // The field's own filter replaces the class-wide one completely: the full stop accepted a
    // moment ago is now refused.
    EXPECT_EQ(Run(*edit, {"type a."}), "10");
    // Clearing the field's filter brings the class-wide one back.
    edit->SetCallback(nullptr);
    EXPECT_EQ(Run(*edit, {"type a."}), "01");
    // One unit got through in each of the three runs: a full stop, an a and a full stop.
    EXPECT_EQ(Narrow(edit->GetText()), ".a.");
}

TEST_F(EditTest, SetTextCutsToTheLimitAndAlwaysTells)
{
    CEditWidgetPtr edit = FocusedEdit("max_chars=\"4\"");
    edit->SetText(u"abcdefghij");
    EXPECT_EQ(Narrow(edit->GetText()), "abcd");
    EXPECT_EQ(edit->GetCursor(), 4u);
    edit->SetText(u"abcd");
    // Both calls raise the event, the second one too although it set the text the field already
    // had.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"text_changed e", "text_changed e"}));
    // The equal text is no second state.
    EXPECT_EQ(edit->GetHistory().GetCount(), 1u);
}

TEST_F(EditTest, TheLayoutTextIsNotCutButEditsAre)
{
    CEditWidgetPtr edit = FocusedEdit("text=\"abcdef\" max_chars=\"4\"");
    // Six units stay although the limit is 4.
    EXPECT_EQ(Narrow(edit->GetText()), "abcdef");
    // Still at the limit once the selection is gone: refused, the selection stays removed
    // without a history state or an event.
    EXPECT_EQ(Run(*edit, {"sel 0 1", "type x"}), "0");
    // Removing the selected a leaves five units, still above 4, so the x is refused after the
    // removal has happened.
    EXPECT_EQ(Narrow(edit->GetText()), "bcdef");
    EXPECT_EQ(edit->GetHistory().GetCount(), 0u);
    EXPECT_TRUE(events.lines.empty());
    CEditWidgetPtr other = FocusedEdit("text=\"abcdef\" max_chars=\"4\"");
    EXPECT_EQ(Run(*other, {"move 0", "key Delete"}), "1");
    // Deleting the a gives bcdef, and the edit then cuts the result down to the limit of four.
    EXPECT_EQ(Narrow(other->GetText()), "bcde");
}

TEST_F(EditTest, FortyFiveEditsLeaveFortyOneStates)
{
    CEditWidgetPtr edit = FocusedEdit("");
    EXPECT_EQ(Run(*edit, {"type " + std::string(45, 'a')}), std::string(45, '1'));
    // One state per typed unit makes 45. The limit keeps the last 41, those with 5 to 45 letters.
    EXPECT_EQ(edit->GetHistory().GetCount(), 41u);
    size_t undone = 0;
    // More attempts than there are states: the surplus keys are still consumed but change nothing.
    for (int i = 0; i < 50; ++i) {
        const std::u16string before = edit->GetText();
        EXPECT_TRUE(Key("C+Z"));
        // Counts the undos that really changed the text: from 45 letters down to 5 are 40 steps.
        undone += edit->GetText() != before ? 1 : 0;
    }
    EXPECT_EQ(undone, 40u);
    EXPECT_EQ(Narrow(edit->GetText()), "aaaaa");
}

TEST_F(EditTest, KeysReachOnlyTheFocusedField)
{
    CEditWidgetPtr edit = Edit("text=\"ab\"");
    // Without a focused widget the manager finds no taker and reports the key as unconsumed.
    EXPECT_FALSE(Key("Backspace"));
    EXPECT_FALSE(manager.OnChar('c', 0, 0));
    EXPECT_EQ(Narrow(edit->GetText()), "ab");
    m_root->SetFocusedWidget(edit.get());
    EXPECT_TRUE(Key("Backspace"));
    EXPECT_EQ(Narrow(edit->GetText()), "a");
}

// The clipboard.

// The clipboard keys switched on for a test and off again.
class CClipboardOn {
public:
    // The switch is tied to a scope, so it goes off again even when a failed ASSERT leaves the
    // test early.
    CClipboardOn() { CEditWidget::ClipboardEnabled = true; }
    ~CClipboardOn() { CEditWidget::ClipboardEnabled = false; }
    // A copy would switch the clipboard off when it dies, while the first object is still in use.
    CClipboardOn(const CClipboardOn&) = delete;
    CClipboardOn& operator=(const CClipboardOn&) = delete;
};

class EditClipboard : public EditTest {
protected:
    void SetUp() override
    {
        EditTest::SetUp();
        // The scripted back end takes over from the platform's own, so the tests neither read nor
        // change the real clipboard.
        platform::window::SetWindowBackend(&backend);
        // A known text to start from: finding it unchanged later proves that nothing was written.
        backend.SetClipboard(std::string("kept"));
    }
    void TearDown() override
    {
        // Taken out while the member is still alive, so the platform layer is not left with a
        // pointer to a destroyed back end.
        platform::window::SetWindowBackend(nullptr);
        EditTest::TearDown();
    }

    // A clipboard without text reads as a marker that differs from every text these tests put
    // there.
    std::string Clipboard() const { return backend.GetClipboard().value_or("<none>"); }

    platform::window::CScriptedWindowBackend backend;
};

TEST_F(EditClipboard, SwitchedOffTheClipboardKeysAreNotConsumedAndDeleteLeavesIt)
{
    CEditWidgetPtr edit = FocusedEdit("text=\"hello\"");
    // The three clipboard keys answer 0 and leave the selection alone, so Delete still finds units
    // 1 to 3 and removes them.
    EXPECT_EQ(Run(*edit, {"sel 1 3", "key C+C", "key C+V", "key C+X", "key Delete"}), "0001");
    EXPECT_EQ(Narrow(edit->GetText()), "hlo");
    EXPECT_EQ(Clipboard(), "kept");
}

TEST_F(EditClipboard, CopyCutAndPasteRoundTrip)
{
    const CClipboardOn on;
    CEditWidgetPtr edit = FocusedEdit("text=\"hello\"");
    EXPECT_EQ(Run(*edit, {"sel 1 3", "key C+C"}), "1");
    EXPECT_EQ(Clipboard(), "el");
    EXPECT_EQ(Narrow(edit->GetText()), "hello");
    // Copying has left the selection in place, so the cut takes the same two units.
    EXPECT_EQ(Run(*edit, {"key C+X"}), "1");
    EXPECT_EQ(Clipboard(), "el");
    EXPECT_EQ(Narrow(edit->GetText()), "hlo");
    EXPECT_EQ(Run(*edit, {"key End", "key C+V"}), "11");
    EXPECT_EQ(Narrow(edit->GetText()), "hloel");
    // The cursor ends behind the pasted text: 3 units of hlo plus 2.
    EXPECT_EQ(edit->GetCursor(), 5u);
    // A selection is replaced by the clipboard text.
    EXPECT_EQ(Run(*edit, {"sel 0 3", "key C+V"}), "1");
    // The three selected units hlo give way to el, in front of the el that was pasted before.
    EXPECT_EQ(Narrow(edit->GetText()), "elel");
    EXPECT_EQ(edit->GetCursor(), 2u);
    // Without a selection copy and cut take the whole text.
    backend.SetClipboard(std::string("none"));
    // The paste has collapsed the selection, so this copy falls back to the whole text.
    EXPECT_EQ(Run(*edit, {"key C+C"}), "1");
    EXPECT_EQ(Clipboard(), "elel");
    EXPECT_EQ(Run(*edit, {"set abc", "key C+X"}), "1");
    EXPECT_EQ(Clipboard(), "abc");
    EXPECT_EQ(Narrow(edit->GetText()), "");
    EXPECT_EQ(edit->GetCursor(), 0u);
    // Delete puts the selection there too.
    EXPECT_EQ(Run(*edit, {"set wxyz", "sel 1 3", "key Delete"}), "1");
    EXPECT_EQ(Clipboard(), "xy");
    // Delete took units 1 and 2, the x and the y, and wrote them to the clipboard, as it does only
    // with the clipboard keys switched on.
    EXPECT_EQ(Narrow(edit->GetText()), "wz");
}

TEST_F(EditClipboard, PastedTextIsCutToTheLimit)
{
    const CClipboardOn on;
    CEditWidgetPtr edit = FocusedEdit("text=\"abc\" max_chars=\"5\"");
    backend.SetClipboard(std::string("12345"));
    EXPECT_EQ(Run(*edit, {"move 1", "key C+V"}), "1");
    // The cut applies to the result, not to the pasted part: inserting after the a gives a12345bc,
    // and the first five units remain. The old bc is lost, although there was free room for two
    // units.
    EXPECT_EQ(Narrow(edit->GetText()), "a1234");
    EXPECT_EQ(edit->GetCursor(), 5u);
    // At the limit without a selection nothing is pasted.
    EXPECT_EQ(Run(*edit, {"key C+V"}), "1");
    EXPECT_EQ(Narrow(edit->GetText()), "a1234");
    // Without clipboard text nothing changes either.
    backend.SetClipboard(std::nullopt);
    EXPECT_EQ(Run(*edit, {"sel 0 2", "key C+V"}), "1");
    // With nothing to paste, the selected units are not removed either; the key is consumed all
    // the same.
    EXPECT_EQ(Narrow(edit->GetText()), "a1234");
}

TEST_F(EditClipboard, TheClipboardCallsReportWhatTheyFound)
{
    // Filled beforehand, to show that a failed read empties the text it was given instead of
    // leaving the old one.
    std::u16string text = u"stale";
    backend.SetClipboard(std::nullopt);
    EXPECT_FALSE(CEditWidget::GetClipboardText(text));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(CEditWidget::SetClipboardText(u"caf\u00e9"));
    // The back end holds UTF-8, so the last letter becomes two bytes there and one unit again when
    // read back.
    EXPECT_EQ(Clipboard(), "caf\xc3\xa9");
    EXPECT_TRUE(CEditWidget::GetClipboardText(text));
    EXPECT_EQ(text, u"caf\u00e9");
    // Another program holding the clipboard open makes both fail.
    ASSERT_TRUE(platform::OpenClipboard(nullptr));
    EXPECT_FALSE(CEditWidget::GetClipboardText(text));
    // Writing fails as well while the clipboard is held open, and the check after closing shows
    // that the earlier text survived.
    EXPECT_FALSE(CEditWidget::SetClipboardText(u"x"));
    platform::CloseClipboard();
    EXPECT_EQ(Clipboard(), "caf\xc3\xa9");
}

// AltGr typing through the input road: back-end key and text events, the translated
// messages and the widget manager's dispatcher. AltGr comes as the right Alt alone on
// this back end, and as Ctrl with Alt where a system reports it that way.

struct CAltGrCase {
    // The key is the one pressed on the keyboard and the text is what the layout makes of it under
    // AltGr; they arrive as separate events.
    const char* name;
    platform::window::EKey key;
    const char16_t* text;
};

class EditAltGr : public EditClipboard,
                  public testing::WithParamInterface<std::tuple<CAltGrCase, bool, bool>> {
protected:
    void SetUp() override
    {
        EditClipboard::SetUp();
        platform::WNDCLASSW windowClass{};
        // The window needs no procedure of its own, because Dispatch hands the messages to the
        // manager itself.
        windowClass.lpfnWndProc = &platform::DefWindowProcW;
        windowClass.lpszClassName = u"EditMain";
        platform::RegisterClassW(&windowClass);
        platform::CreateWindowExW(
            0, u"EditMain", u"", platform::WS_POPUP, 0, 0, 200, 120, nullptr, nullptr, nullptr, nullptr);
        // Empties the queue of what creating the window has posted, before the manager has a root
        // window to send it to.
        Dispatch();
        // The second manager gets the fixture's own root window, so the field focused through
        // m_root is the one that window messages reach.
        keyboard.SetRootWindow(CWindowPtr(m_root.get()));
        keyboard.Update();
    }
    void TearDown() override
    {
        // The manager lets go of the root window before the base fixture takes its own things
        // down.
        keyboard.Clear();
        EditClipboard::TearDown();
    }

    void Queue(platform::window::EWindowEventKind kind, platform::window::EKey key, std::u16string text = u"")
    {
        // Fields not set here keep their defaults, so a key event carries empty text and a text
        // event an unknown key.
        platform::window::CWindowEvent event;
        event.kind = kind;
        event.key = key;
        event.text = std::move(text);
        backend.QueueEvent(event);
        Dispatch(); // at once, so that the keyboard state is the one of this event
    }

    void Dispatch()
    {
        platform::MSG message{};
        // The manager gets the raw message with both parameters and does its own decoding of keys
        // and characters.
        while (platform::PeekMessageW(&message, nullptr, 0, 0, platform::PM_REMOVE))
            keyboard.OnWindowMessage(message.message, message.wParam, message.lParam);
    }

    CWidgetManager keyboard;
};

TEST_P(EditAltGr, TypesTheCharacterAndRunsNoShortcut)
{
    using platform::window::EKey;
    using platform::window::EWindowEventKind;
    const auto& [letter, clipboard, withControl] = GetParam();
    // Assigned directly because it varies by case; the fixture switches it off again at the end.
    CEditWidget::ClipboardEnabled = clipboard;
    // The edit font has no glyphs for the accented letters or the euro sign, and a unit without a
    // glyph is refused. The template without a font avoids that check.
    CEditWidgetPtr edit = Edit("text=\"hello\"", "fontless");
    edit->SetCallback([](char16_t) { return true; }); // the default takes letters and digits only, not the euro
    m_root->SetFocusedWidget(edit.get());
    edit->SetSelection(5, 5);
    // The cursor goes to the end with nothing selected, so a replaced or emptied text below can
    // only come from a shortcut.
    edit->MoveCursor(5, true);
    backend.SetClipboard(std::string("kept"));

    std::vector<EKey> held{EKey::RightAlt};
    // Control is pressed before Alt, the order in which Windows reports AltGr.
    if (withControl)
        held.insert(held.begin(), EKey::LeftControl);
    for (EKey key : held)
        Queue(EWindowEventKind::KeyDown, key);
    // This key press is where a shortcut could run, with Alt and perhaps Control held; the
    // character itself arrives with the text event after it.
    Queue(EWindowEventKind::KeyDown, letter.key);
    Queue(EWindowEventKind::Text, EKey::Unknown, letter.text);
    Queue(EWindowEventKind::KeyUp, letter.key);
    for (EKey key : held)
        Queue(EWindowEventKind::KeyUp, key);

    // Exactly one unit is added. A select-all, cut or undo would have changed hello, and a paste
    // would have added the word kept.
    EXPECT_EQ(edit->GetText(), u"hello" + std::u16string(letter.text));
    EXPECT_EQ(edit->GetCursor(), 6u);
    // Neither copy nor cut has written to the clipboard, whether the clipboard keys were on or
    // off.
    EXPECT_EQ(Clipboard(), "kept");
}

// Six letters, each with the clipboard keys off and on and with AltGr reported in both ways, make
// 24 runs.
INSTANTIATE_TEST_SUITE_P(Table, EditAltGr,
    testing::Combine(testing::Values(CAltGrCase{"A", platform::window::EKey::A, u"\u0105"},
                         CAltGrCase{"Z", platform::window::EKey::Z, u"\u017c"},
                         CAltGrCase{"U", platform::window::EKey::U, u"\u20ac"},
                         CAltGrCase{"C", platform::window::EKey::C, u"\u0107"},
                         CAltGrCase{"X", platform::window::EKey::X, u"\u017a"},
                         CAltGrCase{"V", platform::window::EKey::V, u"v"}),
        testing::Bool(), testing::Bool()),
    [](const auto& info) {
        // The name joins all three parameters, since names within a suite must be unique.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Clipboard" : "NoClipboard") +
            (std::get<2>(info.param) ? "CtrlAlt" : "RightAlt");
    });

TEST_F(EditTest, ControlLettersAreShortcutsOnlyWithoutAlt)
{
    CEditWidgetPtr edit = FocusedEdit("text=\"hello\"");
    edit->SetSelection(5, 5);
    manager.OnKeyDown('A', kModifierControl | kModifierAlt, 0);
    // Control with Alt selects nothing; the same key with Control alone then selects all five
    // units.
    EXPECT_EQ(edit->GetSelectionEnd() - edit->GetSelectionStart(), 0u);
    manager.OnKeyDown('A', kModifierControl, 0);
    EXPECT_EQ(edit->GetSelectionEnd() - edit->GetSelectionStart(), 5u);
}

// Mouse and focus.

// Multi-line fields lay lines out from the top: line 0 covers window rows 12 to 22 and
// character k the window columns 14 + 8k to 22 + 8k.
int CharacterX(int k) { return 14 + kAdvance * k; }
constexpr int kLineY = 17;

TEST_F(EditTest, APressFocusesAndADragSelects)
{
    CEditWidgetPtr edit = Edit("text=\"abcdef\" multiline=\"true\"");
    events.lines.clear();
    // x 23 is one pixel into the cell of character 1, in its left half, so the cursor goes before
    // it.
    Press(CharacterX(1) + 1, kLineY);
    EXPECT_TRUE(edit->IsFocused());
    EXPECT_EQ(events.lines, std::vector<std::string>{"got_focus e"});
    EXPECT_EQ(edit->GetCursor(), 1u);
    // The right half of a character puts the cursor after it.
    Move(CharacterX(3) + 6, kLineY);
    // x 44 lies in the cell of character 3, which covers 38 to 46, and past its middle at 42;
    // hence 4 and not 3.
    EXPECT_EQ(edit->GetCursor(), 4u);
    EXPECT_EQ(edit->GetSelectionStart(), 1u);
    EXPECT_EQ(edit->GetSelectionEnd(), 4u);
    // Moves outside the field go on selecting, to the nearest character of the line.
    Move(150, kLineY);
    // The field ends at window x 110, yet the move at 150 still arrives and takes the selection to
    // the end of the line.
    EXPECT_EQ(edit->GetSelectionEnd(), 6u);
    Release(150, kLineY);
    Move(CharacterX(0), kLineY);
    // After the release a move no longer changes the selection.
    EXPECT_EQ(edit->GetSelectionStart(), 1u);
    EXPECT_EQ(edit->GetSelectionEnd(), 6u);

    // Shift drags the cursor's end of the selection along; a second press tells nothing.
    events.lines.clear();
    manager.OnMouseDown({CharacterX(0), kLineY}, kButtonLeft, kModifierShift);
    manager.OnMouseUp({CharacterX(0), kLineY}, kButtonLeft, kModifierShift);
    EXPECT_EQ(edit->GetCursor(), 0u);
    // The anchor stays at 1, where the first press was. The cursor jumps from 6 to 0, so the
    // selection turns over to 0 to 1.
    EXPECT_EQ(edit->GetSelectionStart(), 0u);
    EXPECT_EQ(edit->GetSelectionEnd(), 1u);
    // The field already has the focus, so no second got_focus is raised.
    EXPECT_TRUE(events.lines.empty());
    // Without Shift a press collapses the selection.
    Click(CharacterX(2) + 1, kLineY);
    EXPECT_EQ(edit->GetSelectionStart(), 2u);
    EXPECT_EQ(edit->GetSelectionEnd(), 2u);
}

TEST_F(EditTest, APressAnywhereOnAOneLineFieldFindsItsLine)
{
    CEditWidgetPtr edit = Edit("text=\"abcdef\"");
    // The glyphs are drawn from window row 10; the top row, the bottom row and rows
    // below the text all find the column under the point.
    for (const int y : {10, 19, 28}) {
        Click(CharacterX(2) + 1, y);
        // x 31 is in the left half of the cell that starts at 30. Only the column counts here: y
        // 10 is above the text area, y 28 close to the field's lower edge, and all rows give the
        // same index.
        EXPECT_EQ(edit->GetCursor(), 2u) << y;
        Click(CharacterX(4) + 6, y);
        // x 52 is past the middle of the cell covering 46 to 54, so the cursor goes behind
        // character 4.
        EXPECT_EQ(edit->GetCursor(), 5u) << y;
    }
    // Up stays on the only line.
    m_root->SetFocusedWidget(edit.get());
    EXPECT_EQ(Run(*edit, {"move 3", "key Up"}), "1");
    // The column is kept as well: with no line above, the cursor does not jump to the start of the
    // text.
    EXPECT_EQ(edit->GetCursor(), 3u);
}

TEST_F(EditTest, LosingFocusCollapsesTheSelectionAndHidesTheCaret)
{
    CEditWidgetPtr edit = Edit("text=\"abcdef\" multiline=\"true\"");
    // Loading alone leaves the caret hidden; it appears with the focus that the press brings.
    EXPECT_TRUE(edit->GetCursorImage()->GetFlags() & CBaseWidget::kHidden);
    Press(CharacterX(1) + 1, kLineY);
    Move(CharacterX(4) + 1, kLineY);
    EXPECT_FALSE(edit->GetCursorImage()->GetFlags() & CBaseWidget::kHidden);
    events.lines.clear();
    m_root->SetFocusedWidget(nullptr);
    EXPECT_EQ(events.lines, std::vector<std::string>{"lost_focus e"});
    // The selection of 1 to 4 collapses to the cursor's end, not to where the drag began.
    EXPECT_EQ(edit->GetSelectionStart(), 4u);
    EXPECT_EQ(edit->GetSelectionEnd(), 4u);
    EXPECT_TRUE(edit->GetCursorImage()->GetFlags() & CBaseWidget::kHidden);
    // The press was still held: later moves select nothing.
    Move(CharacterX(0), kLineY);
    // Losing the focus also ended the drag, although no button release was sent.
    EXPECT_EQ(edit->GetSelectionStart(), 4u);
}

TEST_F(EditTest, MovesOverTheFieldShowTheTextCursor)
{
    CEditWidgetPtr edit = Edit("text=\"ab\"");
    Move(50, 15);
    // The field asks for the text cursor while it is under the pointer; the next move, outside the
    // field, brings the plain pointer back without the field's help.
    EXPECT_EQ(CCursorManager::Instance().GetCursorId(), kCursorText);
    Move(150, 100);
    EXPECT_EQ(CCursorManager::Instance().GetCursorId(), kCursorPointer);
}

// Scroll bars.

TEST_F(EditTest, ScrollBarsAreLoadedPlacedAndAnchored)
{
    CEditWidgetPtr edit = Edit("width=\"60\" horz_scroll=\"true\" vert_scroll=\"true\"");
    // The layout asks for 60, but the field does not get narrower than its back image.
    EXPECT_EQ(edit->GetSize().x, 100) << "the back image's width is the least";
    const CScrollWidgetPtr& h = edit->GetHorizontalScroll();
    const CScrollWidgetPtr& v = edit->GetVerticalScroll();
    ASSERT_TRUE(h);
    ASSERT_TRUE(v);
    EXPECT_FALSE(h->IsVertical());
    EXPECT_TRUE(v->IsVertical());
    EXPECT_EQ(zj::res::KeyText(h->GetName()), "__zj_edit_widget_horiz_scroll");
    EXPECT_EQ(zj::res::KeyText(v->GetName()), "__zj_edit_widget_vert_scroll");
    EXPECT_EQ(h->GetPosition(false).x, 0);
    // The bar sits at the lower edge: a field height of 20 less its own 10.
    EXPECT_EQ(h->GetPosition(false).y, 10);
    // Each bar stops short of the other, which keeps the corner free: 100 - 10 = 90 here and 20 -
    // 10 = 10 for the height of the vertical one.
    EXPECT_EQ(h->GetSize().x, 90);
    EXPECT_EQ(h->GetSize().y, 10);
    EXPECT_EQ(v->GetPosition(false).x, 90);
    EXPECT_EQ(v->GetPosition(false).y, 0);
    EXPECT_EQ(v->GetSize().x, 10);
    EXPECT_EQ(v->GetSize().y, 10);
    EXPECT_EQ(h->GetAnchorFlags(), 11u);
    EXPECT_EQ(v->GetAnchorFlags(), 14u);
    EXPECT_EQ(h->GetButtonStep(), 20);
    EXPECT_EQ(v->GetButtonStep(), 20);
    const zj::graphics::CTextBox box = edit->GetTextRect();
    EXPECT_EQ(box.x, 4);
    EXPECT_EQ(box.y, 2);
    // The field's 100 less the vertical bar's 10 and the insets of 4 on either side. The height
    // below follows in the same way: 20 - 10 - 2 - 2 = 6.
    EXPECT_EQ(box.width, 82);
    EXPECT_EQ(box.height, 6);
    // The attribute is case-sensitive: anything but the lower-case word gives no bar.
    EXPECT_FALSE(Edit("horz_scroll=\"True\"")->GetHorizontalScroll());
}

TEST_F(EditTest, ALongLineScrollsSoThatTheCaretStaysInView)
{
    CEditWidgetPtr edit = FocusedEdit("horz_scroll=\"true\"");
    const CScrollWidgetPtr& bar = edit->GetHorizontalScroll();
    ASSERT_TRUE(bar);
    // 16 characters are 128 pixels wide in a text box of 92.
    edit->SetText(u"abcdefghijklmnop");
    EXPECT_EQ(bar->GetMaxValue(), 128);
    // The field's width of 100 less the left and right insets of 4.
    EXPECT_EQ(bar->GetPageSize(), 92);
    // Just far enough to show the end of the text: 128 - 92 = 36.
    EXPECT_EQ(bar->GetValue(), 36);
    // The text rectangle is shifted left by the scroll value, so it starts outside the field.
    EXPECT_EQ(edit->GetTextRect().x, 4 - 36);
    // The caret (2 wide) is centred on the last character's right edge at 96.
    EXPECT_EQ(edit->GetCursorImage()->GetPosition(false).x, 95);
    EXPECT_EQ(Run(*edit, {"type q"}), "1");
    // Seventeen characters are 136 wide, and 136 - 92 = 44. The bar moves by one advance, so the
    // caret stays where it was in the field.
    EXPECT_EQ(bar->GetValue(), 44);
    EXPECT_EQ(edit->GetCursorImage()->GetPosition(false).x, 95);
    // Home scrolls back to the start.
    EXPECT_EQ(Run(*edit, {"key Home"}), "1");
    EXPECT_EQ(bar->GetValue(), 0);
    // At index 0 the caret is centred on the text's left edge at 4, which puts its first column at
    // 3.
    EXPECT_EQ(edit->GetCursorImage()->GetPosition(false).x, 3);
    // Moving the bar re-places the caret without moving the cursor; the parent hears it.
    EXPECT_EQ(Run(*edit, {"key End"}), "1");
    events.lines.clear();
    bar->SetValue(10);
    // Scrolling by the bar leaves the cursor at the end of the text, even though the caret is then
    // out of view.
    EXPECT_EQ(edit->GetCursor(), 17u);
    // Left inset, less the scroll value, plus 17 x 8 = 136 for the text before the cursor, less
    // half the caret's width.
    EXPECT_EQ(edit->GetCursorImage()->GetPosition(false).x, 4 - 10 + 136 - 1);
    EXPECT_EQ(events.lines, std::vector<std::string>{"value_changed __zj_edit_widget_horiz_scroll"});
}

TEST_F(EditTest, ManyLinesScrollTheVerticalBar)
{
    CEditWidgetPtr edit = FocusedEdit("multiline=\"true\" vert_scroll=\"true\"");
    const CScrollWidgetPtr& bar = edit->GetVerticalScroll();
    ASSERT_TRUE(bar);
    // Four lines end at 3 x 12 + 10 = 46 in a text box 16 high.
    edit->SetText(u"a\nb\nc\nd");
    EXPECT_EQ(bar->GetMaxValue(), 46);
    EXPECT_EQ(bar->GetPageSize(), 16);
    // The bottom of the last line at 46 less the visible 16.
    EXPECT_EQ(bar->GetValue(), 30);
    EXPECT_EQ(edit->GetTextRect().y, 2 - 30);
    // The caret (12 high) is centred on the last line's cell at 2 - 30 + 36 + 5.
    EXPECT_EQ(edit->GetCursorImage()->GetPosition(false).y, 2 - 30 + 36 + 5 - 6);
    // Each line up brings that line's top into view.
    EXPECT_EQ(Run(*edit, {"key Up"}), "1");
    // The cursor was behind the d at index 7, in column 1. The line above starts at 4, so column 1
    // is 5.
    EXPECT_EQ(edit->GetCursor(), 5u);
    EXPECT_EQ(bar->GetValue(), 24);
    EXPECT_EQ(Run(*edit, {"key Up"}), "1");
    EXPECT_EQ(edit->GetCursor(), 3u);
    EXPECT_EQ(bar->GetValue(), 12);
    EXPECT_EQ(Run(*edit, {"key PgUp"}), "1");
    EXPECT_EQ(bar->GetValue(), 0);
}

// Loading, parts and copies.

TEST_F(EditTest, TheRegistryMakesABlankField)
{
    // Made by name and never loaded, so the checks below describe the state the constructor
    // leaves.
    zj::misc::CRefPtr<CWidget> widget(CreateWidget(zj::res::MakeKey("edit_widget")));
    auto* edit = dynamic_cast<CEditWidget*>(widget.get());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetFont(), nullptr);
    EXPECT_TRUE(edit->GetText().empty());
    // Moves and releases are asked for from the start; selecting by dragging depends on both.
    EXPECT_EQ(edit->GetOwnEventMask(), CBaseWidget::kEventMouseMove | CBaseWidget::kEventMouseUp);
    EXPECT_EQ(edit->GetLayer(), 0);
    // The back image and the caret exist before a layout has been read, while the scroll bars are
    // made only when a layout asks for them.
    ASSERT_TRUE(edit->GetBackImage());
    ASSERT_TRUE(edit->GetCursorImage());
    EXPECT_EQ(edit->GetBackImage()->GetParent(), edit);
    EXPECT_EQ(edit->GetBackImage()->GetAnchorFlags(), 15u);
    EXPECT_TRUE(edit->GetCursorImage()->GetFlags() & CBaseWidget::kHidden);
    EXPECT_FALSE(edit->GetHorizontalScroll());
    EXPECT_FALSE(edit->GetVerticalScroll());
}

TEST_F(EditTest, LoadingSizesTheFieldToItsBackAndItsText)
{
    CEditWidgetPtr edit = Edit("text=\"abcdefghijklmnopqrstuvwxy\" max_chars=\"30\"");
    EXPECT_EQ(edit->GetMaxChars(), 30u);
    EXPECT_FALSE(edit->IsMultiline());
    EXPECT_EQ(edit->GetFont(), Font(kEditFont));
    // 25 characters of 8 and the insets; the back image's 20 beats 10 + 4.
    EXPECT_EQ(edit->GetSize().x, 208);
    EXPECT_EQ(edit->GetSize().y, 20);
    const zj::misc::CRefPtr<CImageWidget> back = edit->GetBackImage();
    // The back image is stretched with the field instead of keeping its own 100 pixels.
    EXPECT_EQ(back->GetSize().x, 208);
    EXPECT_EQ(back->GetSize().y, 20);
    EXPECT_EQ(back->GetAnchorFlags(), 15u);
    EXPECT_EQ(back->GetImage().GetFlags() & 3u, 3u);
    EXPECT_EQ(edit->GetCursor(), 25u);
    EXPECT_EQ(zj::res::KeyText(back->GetName()), "__zj_edit_widget_back");
    EXPECT_EQ(zj::res::KeyText(edit->GetCursorImage()->GetName()), "__zj_edit_widget_cursor");
    // Without a back image the font height and the insets give the height.
    CEditWidgetPtr bare = Edit("", "centred");
    // This template has neither a back image nor insets, so just the font height of 10 is left.
    EXPECT_EQ(bare->GetSize().y, 10);
    // A reload replaces the parts.
    test::CLayout node("<edit edit_template=\"plain\" text=\"ab\"/>");
    test::CLayout templates(kEditTemplates);
    edit->Load(node.Node(), templates.Node());
    size_t backs = 0;
    // Goes through the children rather than the getter, because a back image left over from the
    // first load would still be among them.
    for (const CWidgetPtr& child : edit->GetChildIterator())
        backs += zj::res::KeyText(child->GetName()) == "__zj_edit_widget_back" ? 1 : 0;
    EXPECT_EQ(backs, 1u);
    // The variable back still holds the first image, so a new one cannot have been given the same
    // address.
    EXPECT_NE(edit->GetBackImage(), back);
}

TEST_F(EditTest, ACopyBindsItsOwnPartsAndKeepsTheText)
{
    CEditWidgetPtr edit = FocusedEdit("text=\"abc\" max_chars=\"7\" multiline=\"true\" horz_scroll=\"true\"");
    // Makes an edit, so the original has a history state that the copy must not take over.
    EXPECT_EQ(Run(*edit, {"type d"}), "1");
    edit->SetCallback([](char16_t) { return true; });
    const zj::misc::CRefPtr<CBaseWidget> copied = CBaseWidget::DeepClone(*edit);
    auto* copy = dynamic_cast<CEditWidget*>(copied.get());
    ASSERT_NE(copy, nullptr);
    // The copy has the text as edited, not as loaded from the layout.
    EXPECT_EQ(Narrow(copy->GetText()), "abcd");
    EXPECT_EQ(copy->GetMaxChars(), 7u);
    EXPECT_TRUE(copy->IsMultiline());
    EXPECT_EQ(copy->GetFont(), edit->GetFont());
    EXPECT_EQ(copy->GetHistory().GetCount(), 0u);
    // The text comes along but the editing position does not: the copy starts with the cursor at 0
    // and no history.
    EXPECT_EQ(copy->GetCursor(), 0u);
    for (const CWidget* part : {static_cast<const CWidget*>(copy->GetBackImage().get()),
             static_cast<const CWidget*>(copy->GetCursorImage().get()),
             static_cast<const CWidget*>(copy->GetHorizontalScroll().get())}) {
        ASSERT_NE(part, nullptr);
        // The getters of the copy must return its own children. Pointers copied as they were would
        // still lead to the parts of the original.
        EXPECT_EQ(part->GetParent(), copy);
    }
    EXPECT_FALSE(copy->GetVerticalScroll());
    // The copy has no filter of its own: the default check refuses punctuation.
    m_root->AddChild(CWidgetPtr(copy));
    // Characters go to the focused widget of the root window, so the copy has to be placed there
    // and focused before it can be typed into.
    m_root->SetFocusedWidget(copy);
    // The original's filter accepts everything, so a 1 here would mean that the callback had been
    // copied.
    EXPECT_EQ(Run(*copy, {"type ."}), "0");
}

TEST_F(EditTest, DependenciesNameTheFontAndTheParts)
{
    CEditWidgetPtr edit = Edit("horz_scroll=\"true\"");
    zj::res::CAssetIdList ids;
    ASSERT_EQ(edit->GetDependencies(&ids, zj::res::EmptyKey()), zj::core::kResultOk);
    std::vector<std::string> texts;
    for (const zj::res::CAssetKey& id : ids)
        texts.emplace_back(zj::res::KeyText(id));
    // The font comes first. For the others only their presence is checked, among them edit_glyphs,
    // the image behind the font.
    EXPECT_EQ(texts.front(), kEditFont);
    for (const char* expected : {"edit_glyphs", "edit_back", "edit_caret", "bar_back", "bar_thumb", "bar_arrow"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    // With every image and font of the field present in the content, preparing succeeds.
    EXPECT_TRUE(edit->PrepareResources());
}

// Drawing.

// The plain field at (10, 10) with "aaaa": glyph k covers window columns 14 + 8k to
// 19 + 8k and rows 12 to 21 in several-line fields.
TEST_F(EditTest, TheSelectionIsDrawnOnlyWhileFocused)
{
    // Set after loading, the text does not widen the field.
    CEditWidgetPtr edit = Edit("multiline=\"true\"");
    edit->SetText(u"aaaaaaaaaaaaaa");
    // Set without focus: the selection exists, but the first frame must not show it.
    edit->SetSelection(1, 3);
    const CImage unfocused = DrawRoot();
    EXPECT_TRUE(NearColor(unfocused.At(14, 15), kWhite, 2));
    // Character 1 belongs to the selection and is still white, and the gap after it at 28 still
    // shows the blue back image.
    EXPECT_TRUE(NearColor(unfocused.At(22, 15), kWhite, 2));
    EXPECT_TRUE(NearColor(unfocused.At(28, 15), kBlue, 2));
    EXPECT_TRUE(NearColor(unfocused.At(21, 15), kBlue, 2));
    // The text is clipped to the text area: the glyph at 102 to 107 stops at 105.
    EXPECT_TRUE(NearColor(unfocused.At(104, 15), kWhite, 2));
    // The text area ends at 10 + 100 - 4 = 106, so column 106 shows the back image although the
    // glyph would reach 107.
    EXPECT_TRUE(NearColor(unfocused.At(106, 15), kBlue, 2));

    m_root->SetFocusedWidget(edit.get());
    // Selected again after the focus change, so the second frame does not depend on what gaining
    // the focus does to a selection.
    edit->SetSelection(1, 3);
    const CImage focused = DrawRoot();
    EXPECT_TRUE(NearColor(focused.At(14, 15), kWhite, 2));
    EXPECT_TRUE(NearColor(focused.At(21, 15), kBlue, 2));
    // Characters 1 and 2 cover columns 22 to 37: their glyphs turn red and the gaps at 28 and 36
    // green. The columns next to them, 21 in the gap before and 38 in the glyph after, keep their
    // usual colours.
    EXPECT_TRUE(NearColor(focused.At(22, 15), kRed, 2));
    EXPECT_TRUE(NearColor(focused.At(28, 15), kGreen, 2));
    EXPECT_TRUE(NearColor(focused.At(30, 15), kRed, 2));
    EXPECT_TRUE(NearColor(focused.At(36, 15), kGreen, 2));
    EXPECT_TRUE(NearColor(focused.At(38, 15), kWhite, 2));
    EXPECT_TRUE(NearColor(focused.At(44, 15), kBlue, 2));
}

TEST_F(EditTest, TheCaretIsDrawnOnlyWhileFocused)
{
    CEditWidgetPtr edit = Edit("text=\"aaaa\" multiline=\"true\"");
    // The caret is centred on the right edge of the last glyph's cell (window x 46) and
    // on its row's middle (17): columns 45 to 46, rows 11 to 22.
    EXPECT_TRUE(NearColor(DrawRoot().At(45, 11), kBlue, 2));
    m_root->SetFocusedWidget(edit.get());
    const CImage frame = DrawRoot();
    EXPECT_TRUE(NearColor(frame.At(45, 11), kYellow, 2));
    // The opposite corner of the caret, so the two checks fix its size of 2 x 12.
    EXPECT_TRUE(NearColor(frame.At(46, 22), kYellow, 2));
    // The columns directly right and left of the caret stay blue, so it is neither wider nor
    // shifted.
    EXPECT_TRUE(NearColor(frame.At(47, 15), kBlue, 2));
    EXPECT_TRUE(NearColor(frame.At(44, 15), kBlue, 2));
}

TEST_F(EditTest, WithoutAFontNothingIsDrawn)
{
    CEditWidgetPtr edit = Edit("text=\"aaaa\"", "fontless");
    m_root->SetFocusedWidget(edit.get());
    EXPECT_EQ(edit->GetFont(), nullptr);
    // The size still comes from the back image, which shows that the image was loaded even though
    // it is not drawn.
    EXPECT_EQ(edit->GetSize().x, 100);
    const CImage frame = DrawRoot();
    // Points near two corners and in the middle of the field. Tolerance 0 asks for the untouched
    // background, so neither the back image nor the caret may appear.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{11, 11}, {50, 20}, {108, 28}})
        EXPECT_TRUE(NearColor(frame.At(x, y), kBlack, 0)) << x << "," << y;
}

TEST_F(EditTest, CentredTextSitsInTheMiddle)
{
    CEditWidgetPtr edit = Edit("width=\"100\" text=\"ab\" multiline=\"true\"", "centred");
    // 16 pixels of text in 100: the first glyph starts at 10 + 42.
    const CImage frame = DrawRoot();
    // (100 - 16) / 2 = 42 pixels are free on the left, so window column 51 is the last empty one
    // before the a.
    EXPECT_TRUE(NearColor(frame.At(51, 15), kBlack, 2));
    EXPECT_TRUE(NearColor(frame.At(52, 15), kWhite, 2));
    // The b starts at 52 + 8 = 60 and its six columns end at 65; column 66 is already the gap
    // after it.
    EXPECT_TRUE(NearColor(frame.At(65, 15), kWhite, 2));
    EXPECT_TRUE(NearColor(frame.At(66, 15), kBlack, 2));
}

} // namespace
} // namespace zj::gui
