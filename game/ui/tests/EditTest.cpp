// The game edit focused in its window: typed characters pass its allowed characters, set
// texts expand string references and send "text_changed" only when they change it, and
// "minwidth" with "minheight" give its box a minimum size.
#include "UiTestSupport.h"

#include "engine/gui/LayoutBox.h"
#include "engine/gui/WidgetManager.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/Edit.h"
#include "game/ui/Window.h"

namespace game::ui {
namespace {

using EditPtr = zj::misc::CRefPtr<CEdit>;

class EditTest : public test::CParentWindowTest {
protected:
    void SetUp() override
    {
        CParentWindowTest::SetUp();
        AddStrings({{12, "Twelve"}});
        Start();
        OpenWindow(0, 0, 200, 150);
    }

    // An edit of the layout in the parent, focused through the window.
    EditPtr FocusedEdit(const std::string& xml = "<edit width='100' height='20'/>")
    {
        EditPtr edit(new CEdit);
        const zj::gui::test::CLayout layout(xml);
        edit->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        parent->AddChild(edit);
        window->SetFocusedWidget(edit.get());
        parent->events.clear();
        return edit;
    }

    void Type(const std::string& characters)
    {
        for (const char character : characters)
            app->GetWidgetManager().OnChar(static_cast<unsigned char>(character), 0, 0);
    }
};

TEST_F(EditTest, TypedCharactersPassTheAllowedCharacters)
{
    const struct {
        const char* what;
        const char16_t* allowed;
        const char* typed;
        const char16_t* text;
    } cases[] = {
        {"digits", u"0123456789", "a5b7", u"57"},
        // The engine's own check (letters, digits, space) no longer applies.
        {"empty allows all", u"", "a!#~ 5", u"a!#~ 5"},
        {"a line feed stays the engine's to refuse", u"", "a\nb", u"ab"},
        {"none allowed set", nullptr, "x%", u"x%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EditPtr edit = FocusedEdit();
        if (c.allowed)
            edit->SetAllowedChars(c.allowed);
        Type(c.typed);
        EXPECT_EQ(edit->GetText(), c.text);
        parent->RemoveAllChildren(false);
    }
}

TEST_F(EditTest, IsCharAllowedLooksInTheAllowedCharacters)
{
    CEdit edit;
    EXPECT_TRUE(edit.IsCharAllowed(u'q'));
    edit.SetAllowedChars(u"ab\u00e9");
    EXPECT_TRUE(edit.IsCharAllowed(u'a'));
    EXPECT_TRUE(edit.IsCharAllowed(u'\u00e9'));
    EXPECT_FALSE(edit.IsCharAllowed(u'c'));
    EXPECT_FALSE(edit.IsCharAllowed(u'A'));
    edit.SetAllowedChars(u"");
    EXPECT_TRUE(edit.IsCharAllowed(u'c'));
}

TEST_F(EditTest, SetTextExpandsStringReferencesAndTellsOnlyAChange)
{
    const EditPtr edit = FocusedEdit();
    edit->SetText(u"$12");
    EXPECT_EQ(edit->GetText(), u"Twelve");
    EXPECT_EQ(parent->Count("text_changed"), 1u);

    edit->SetTextIfChanged(u"Twelve");
    edit->SetText(u"$12");
    EXPECT_EQ(parent->Count("text_changed"), 1u);

    edit->SetTextIfChanged(u"other");
    EXPECT_EQ(edit->GetText(), u"other");
    EXPECT_EQ(parent->Count("text_changed"), 2u);
    for (const auto& event : parent->events)
        EXPECT_EQ(event.second, edit.get());
}

TEST_F(EditTest, MinimumSizeNeedsBothAttributes)
{
    const struct {
        const char* attributes;
        float width;
        float height;
    } cases[] = {
        {"minwidth='150' minheight='30'", 150, 30},
        // One alone leaves the box the layout's size.
        {"minwidth='150'", 100, 20},
        {"minheight='30'", 100, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const EditPtr edit = FocusedEdit(std::string("<edit width='100' height='20' ") + c.attributes + "/>");
        ASSERT_NE(edit->GetLayoutBox(), nullptr);
        EXPECT_EQ(edit->GetLayoutBox()->GetMinSize().x, c.width);
        EXPECT_EQ(edit->GetLayoutBox()->GetMinSize().y, c.height);
    }
}

// The copy's filter asks the copy, so it outlives its source.
TEST_F(EditTest, ACopyFiltersByItsOwnAllowedCharacters)
{
    EditPtr source = FocusedEdit();
    source->SetAllowedChars(u"5");
    const EditPtr copy(static_cast<CEdit*>(source->Clone()));
    parent->RemoveAllChildren(false);
    source.reset();
    EXPECT_EQ(copy->GetAllowedChars(), u"5");
    parent->AddChild(copy);
    window->SetFocusedWidget(copy.get());
    Type("a5");
    EXPECT_EQ(copy->GetText(), u"5");
}

} // namespace
} // namespace game::ui
