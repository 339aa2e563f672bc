// An edit field under the real application on the scripted window back end: a press
// focuses it, typed text and held Ctrl keys arrive as the window layer's key and
// character messages, the clipboard keys reach the scripted clipboard, and the presented
// frame shows the text, the selection and the caret.
#include "GuiAppTest.h"

#include "engine/gui/EditWidget.h"
#include "engine/gui/Window.h"
#include "engine/gui/tests/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace apptest;
using namespace platform;
using zj::graphics::test::NearColor;

constexpr int kEditScreenWidth = 200;
constexpr int kEditScreenHeight = 100;
constexpr uint32_t kBack = 0xFF000080u;
constexpr uint32_t kCaret = 0xFFFFFF00u;
constexpr uint32_t kSelection = 0xFF00FF00u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The field is 120 x 20 at (20, 30); text starts 4 pixels in, from the top (several
// lines), so glyph k of the test font covers columns 24 + 8k to 29 + 8k, rows 30 to 39;
// a space advances 4.
const char* const kTemplates = R"(<GUITemplates>
  <edit_template id="field" font="test_font" back_image="field_back" cursor_image="caret"
      color_text="#255 255 255 255" color_selected_text="#255 255 0 0" color_selection="#255 0 255 0">
    <named_object name="insets"><insets left="4"/></named_object>
  </edit_template>
</GUITemplates>)";
const char* const kLayout = R"(<w id="main">
  <edit_widget id="name" edit_template="field" x="20" y="30" multiline="true"/>
</w>)";

// The clipboard keys switched on for the test and off again.
class CClipboardOn {
public:
    CClipboardOn() { zj::gui::CEditWidget::ClipboardEnabled = true; }
    ~CClipboardOn() { zj::gui::CEditWidget::ClipboardEnabled = false; }
    CClipboardOn(const CClipboardOn&) = delete;
    CClipboardOn& operator=(const CClipboardOn&) = delete;
};

class EditEndToEnd : public CGuiAppTest {
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        Show(kEditScreenWidth, kEditScreenHeight, "editing", kLayout, kTemplates,
            {{"field_back", 120, 20, [](int, int) { return kBack; }}, {"caret", 2, 12, [](int, int) { return kCaret; }}});
        field = dynamic_cast<zj::gui::CEditWidget*>(window->FindChild(zj::res::MakeKey("name"), true).get());
        ASSERT_NE(field, nullptr);
    }

    void TearDown() override
    {
        field = nullptr;
        CGuiAppTest::TearDown();
    }

    void Queue(window::CWindowEvent event)
    {
        backend.QueueEvent(event);
        Drain();
    }
    void Key(window::EWindowEventKind kind, window::EKey key)
    {
        window::CWindowEvent event;
        event.kind = kind;
        event.key = key;
        Queue(event);
    }
    // The key pressed and released, with Ctrl held around it when asked.
    void Stroke(window::EKey key, bool control = false)
    {
        if (control)
            Key(window::EWindowEventKind::KeyDown, window::EKey::LeftControl);
        Key(window::EWindowEventKind::KeyDown, key);
        Key(window::EWindowEventKind::KeyUp, key);
        if (control)
            Key(window::EWindowEventKind::KeyUp, window::EKey::LeftControl);
    }
    void Type(const std::u16string& text)
    {
        window::CWindowEvent event;
        event.kind = window::EWindowEventKind::Text;
        event.text = text;
        Queue(event);
    }
    zj::gui::CEditWidget* field = nullptr;
};

TEST_F(EditEndToEnd, TypedTextHeldKeysAndTheClipboardGoThroughTheWindowMessages)
{
    const CClipboardOn on;
    backend.SetClipboard(std::string("kept"));
    // Keys reach only the focused field; a press focuses it.
    Type(u"1");
    EXPECT_TRUE(field->GetText().empty());
    Post(WM_LBUTTONDOWN, MK_LBUTTON, 60, 35);
    Post(WM_LBUTTONUP, 0, 60, 35);
    EXPECT_TRUE(field->IsFocused());

    // The font has no lower-case glyphs and the default check refuses '$'.
    Type(u"12 AB$x9");
    EXPECT_EQ(field->GetText(), u"12 AB9");
    Stroke(window::EKey::Backspace, true);
    EXPECT_EQ(field->GetText(), u"12");
    Stroke(window::EKey::Z, true);
    EXPECT_EQ(field->GetText(), u"12 AB9");
    Stroke(window::EKey::End);
    Stroke(window::EKey::Left);
    Key(window::EWindowEventKind::KeyDown, window::EKey::LeftShift);
    Stroke(window::EKey::Home);
    Key(window::EWindowEventKind::KeyUp, window::EKey::LeftShift);
    EXPECT_EQ(field->GetSelectionStart(), 0u);
    EXPECT_EQ(field->GetSelectionEnd(), 5u);
    Stroke(window::EKey::C, true);
    EXPECT_EQ(backend.GetClipboard().value_or("<none>"), "12 AB");
    Stroke(window::EKey::End);
    Stroke(window::EKey::V, true);
    EXPECT_EQ(field->GetText(), u"12 AB912 AB");

    // "12" selected: the selection colour between the glyphs, the caret after them.
    Stroke(window::EKey::Home);
    Key(window::EWindowEventKind::KeyDown, window::EKey::LeftShift);
    Stroke(window::EKey::Right);
    Stroke(window::EKey::Right);
    Key(window::EWindowEventKind::KeyUp, window::EKey::LeftShift);
    Frame();
    EXPECT_TRUE(NearColor(Presented(24, 35), 0xFFFF0000u, 2)) << "the selected glyph";
    EXPECT_TRUE(NearColor(Presented(30, 35), kSelection, 2)) << "between the selected glyphs";
    EXPECT_TRUE(NearColor(Presented(40, 35), kCaret, 2)) << "the caret's right column, past the selection";
    EXPECT_TRUE(NearColor(Presented(46, 35), kWhite, 2)) << "the glyph of 'A' after the space";
    EXPECT_TRUE(NearColor(Presented(100, 45), kBack, 2));
    std::vector<std::string> heard;
    for (const std::string& line : events.lines) {
        if (heard.empty() || heard.back() != line)
            heard.push_back(line);
    }
    EXPECT_EQ(heard.front(), "got_focus name");
    EXPECT_EQ(heard.back(), "text_changed name");
}

} // namespace
