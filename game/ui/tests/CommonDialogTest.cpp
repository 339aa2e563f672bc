/*
 * Builds common dialogs from JSON descriptions and checks the widgets, events and pixels that
 * result. A test registers a description with SetDialog and constructs the dialog, which puts the
 * named content layout into the frame; Setup then applies the description of the given name.
 * Buttons, texts, pictures and the close button are read back from the widget tree by child name.
 * Later tests show dialogs on the root or over an owner window, where the order of construction,
 * Setup and showing decides whether the full-screen clips are lifted out of their holder.
 */
#include "DialogTestSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/gui/LayoutBox.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/BlackOut.h"
#include "game/ui/Button.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/Widget.h"
#include "game/ui/WidgetPath.h"
#include "game/ui/WindowContent.h"

#include <functional>
#include <memory>

namespace game::ui {
namespace {

using zj::res::MakeKey;
using DialogPtr = zj::misc::CRefPtr<CCommonDialog>;
using WindowPtr = zj::misc::CRefPtr<CWindow>;

// Both bits are compared together, so a close button that is hidden but still enabled, or the
// reverse, matches neither this value nor 0.
constexpr uint32_t kHiddenDisabled = zj::gui::CBaseWidget::kHidden | zj::gui::CBaseWidget::kDisabled;

// Searches below root at any depth and gives null both when the name is missing and when the
// widget has another type. The pointer owns nothing; it is good while the tree keeps the child.
template <class T>
T* Child(zj::gui::CBaseWidget& root, const char* name)
{
    return dynamic_cast<T*>(root.FindChild(MakeKey(name), true).get());
}

// A missing label gives a text that shows up in the failure message instead of a null dereference.
std::string Text(const CLabel* label)
{
    return label ? zj::core::WideToUtf8(label->GetText()) : std::string("(none)");
}

// The owner of each child box of a widget's layout box, in box order.
std::vector<zj::gui::CBaseWidget*> BoxOrder(zj::gui::CBaseWidget& widget)
{
    // The boxes are what gets arranged, so their order is the order on screen; the child list is
    // checked apart from it.
    std::vector<zj::gui::CBaseWidget*> owners;
    for (const auto& box : widget.GetLayoutBox()->GetChildBoxes())
        owners.push_back(box->GetOwner());
    return owners;
}

class CommonDialogTest : public test::CDialogTest {
protected:
    // A dialog with the test content, set up by that name.
    DialogPtr Dialog(const std::string& name, const char* content = "test_content")
    {
        // The constructor loads the content and Setup applies the description afterwards. A name
        // without a description is allowed: the tests use "none" and "nobody" to see the frame as
        // it comes.
        DialogPtr dialog(new CCommonDialog(MakeKey(content)));
        dialog->Setup(name);
        return dialog;
    }
    DialogPtr ThreeButtons()
    {
        // Registered before the dialog is made, because Dialog runs Setup at once and Setup reads
        // the description.
        SetDialog("three", R"({"buttons": [{"id": "a"}, {"id": "b"}, {"id": "c"}]})");
        return Dialog("three");
    }
};

// One row: a button's description and the network it is read on, then everything expected of the
// widget made from it.
struct ButtonCase {
    const char* name;
    const char* button; // one element of "buttons"
    const char* network;
    const char* id;
    const char* look;
    const char* back; // the background's picture, "" for none
    const char* label;
    float labelScale;  // 0: no fixed scale (the layout's automatic one stays)
    bool glow;
    float amountScale; // 0: no fixed scale, -1: the look has no amount
    const char* icon;  // the "icon" child's picture, nullptr when the look has none
};

TEST_F(CommonDialogTest, EachButtonDescriptionGivesItsLook)
{
    // The flags combine as bits, as the rows show: 2 is the big label, 4 the blue back, 8 the buy
    // look and 16 the glow. So 10 is 8 + 2, a buy button with big texts, and 12 is 8 + 4, a blue
    // buy button.
    const ButtonCase cases[] = {
        {"plain", R"({"id": "ok", "label": "OK"})", "vk", "ok", "common_button", "kit_green", "OK", test::kNormalScale,
            false, -1, nullptr},
        {"big label", R"({"id": "ok", "label": "OK", "flag": 2})", "vk", "ok", "common_button", "kit_green", "OK",
            test::kBigScale, false, -1, nullptr},
        {"blue", R"({"id": "ok", "label": "OK", "flag": 4})", "vk", "ok", "common_button", "kit_blue", "OK",
            test::kNormalScale, false, -1, nullptr},
        {"buy", R"({"id": "buy", "label": "Buy", "flag": 8})", "vk", "buy", "common_button_buy", "kit_green", "Buy",
            test::kNormalScale, true, test::kNormalScale, nullptr},
        {"buy big", R"({"id": "buy", "label": "Buy", "flag": 10})", "vk", "buy", "common_button_buy", "kit_green",
            "Buy", test::kBigScale, true, test::kBigScale, nullptr},
        {"buy blue", R"({"id": "buy", "label": "Buy", "flag": 12})", "vk", "buy", "common_button_buy", "kit_blue",
            "Buy", test::kNormalScale, true, test::kNormalScale, nullptr},
        {"glow", R"({"id": "ok", "label": "OK", "flag": 16})", "vk", "ok", "common_button", "kit_green", "OK",
            test::kNormalScale, true, -1, nullptr},
        {"widget and icon", R"({"id": "own", "label": "Own", "widget": "custom_look", "icon": "kit_blue"})", "vk",
            "own", "custom_look", "", "Own", 0, false, -1, "kit_red"},
        {"icon", R"({"id": "pic", "label": "Pic", "icon": "kit_blue"})", "vk", "pic", "common_button_icon",
            "kit_green", "Pic", test::kNormalScale, false, -1, "kit_blue"},
        {"no label", R"({"id": "ok", "flag": 8})", "vk", "ok", "common_button_buy", "kit_green", "Look", 0, true, 0,
            nullptr},
        {"id of the network", R"({"id": {"xj": "xj_ok", "*": "any_ok"}})", "xj", "xj_ok", "common_button",
            "kit_green", "Look", 0, false, -1, nullptr},
        {"id of another network", R"({"id": {"xj": "xj_ok", "*": "any_ok"}})", "vk", "any_ok", "common_button",
            "kit_green", "Look", 0, false, -1, nullptr},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the dialog is made, since an id given as an object is resolved for the
        // current network: "xj" takes its own entry, while "vk" has none and falls back to "*".
        SetNetwork(c.network);
        // Every row reuses the name "one", so each new dialog must be built from the latest
        // description.
        SetDialog("one", std::string(R"({"buttons": [)") + c.button + "]}");
        DialogPtr dialog = Dialog("one");
        ASSERT_EQ(dialog->GetButtonCount(), 1);
        ASSERT_EQ(dialog->GetButtons().size(), 1u);
        CButton* button = dialog->GetButtons().front();
        EXPECT_EQ(zj::res::KeyText(button->GetName()), c.id);
        EXPECT_EQ(button->GetParent(), Child<zj::gui::CBaseWidget>(*dialog, "buttons"));
        // The property tells which layout the button was made from, which the id and the label
        // cannot show.
        EXPECT_EQ(button->GetProperty("look"), c.look);
        EXPECT_EQ(test::PictureOf(button->GetBackground()), c.back);
        CLabel* label = Child<CLabel>(*button, "label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Text(label), c.label);
        // A fixed scale also turns automatic scaling off, or the label could be resized again.
        // Rows with 0 have no label text or name their own widget; there the layout's scale of 1
        // stays.
        if (c.labelScale > 0) {
            EXPECT_FLOAT_EQ(label->GetFontScale(), c.labelScale);
            EXPECT_EQ(label->GetAutoScaleMode(), zj::gui::CLabelWidget::kAutoScaleOff);
        } else {
            EXPECT_FLOAT_EQ(label->GetFontScale(), 1);
        }
        auto* glow = Child<CImage>(*button, "glow");
        // A look without a glow child and a look with a hidden one both count as not glowing.
        EXPECT_EQ(glow && (glow->GetFlags() & zj::gui::CBaseWidget::kHidden) == 0, c.glow);
        CLabel* amount = Child<CLabel>(*button, "amount");
        // The sign alone tells whether the look has an amount: -1 means no such child, while 0
        // means it exists and keeps the layout's scale. The row without a label shows the 0 case:
        // the buy look is used, but its texts are not rescaled.
        EXPECT_EQ(amount != nullptr, c.amountScale >= 0);
        if (amount) {
            EXPECT_FLOAT_EQ(amount->GetFontScale(), c.amountScale > 0 ? c.amountScale : 1);
            EXPECT_EQ(amount->GetAutoScaleMode() == zj::gui::CLabelWidget::kAutoScaleOff, c.amountScale > 0);
        }
        CImage* icon = Child<CImage>(*button, "icon");
        EXPECT_EQ(icon != nullptr, c.icon != nullptr);
        if (icon && c.icon) {
            // An "icon" alone chooses the icon look and sets its picture. With "widget" also
            // given, the custom look wins and its icon keeps kit_red although the description says
            // kit_blue.
            EXPECT_EQ(test::PictureOf(icon), c.icon);
        }
        // An absolute box would be left out of the row, and the buttons would not be placed side
        // by side.
        EXPECT_FALSE(button->GetLayoutBox()->IsAbsolute());
    }
}

TEST_F(CommonDialogTest, ThreeButtonsWithAGapGetTwoSpacersArrangedThatFarApart)
{
    // The gap of 12 comes from a property of the frame, not from the dialog's description; the
    // fixture below clears it.
    DialogPtr dialog = ThreeButtons();
    auto* box = Child<zj::gui::CBaseWidget>(*dialog, "buttons");
    ASSERT_NE(box, nullptr);
    const std::vector<CButton*>& buttons = dialog->GetButtons();
    ASSERT_EQ(buttons.size(), 3u);
    const std::vector<zj::gui::CBaseWidget*> order = BoxOrder(*box);
    // Three buttons and a spacer between each pair: 3 + 2 = 5, with the buttons at the even places
    // and no spacer at either end.
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], buttons[0]);
    EXPECT_EQ(order[2], buttons[1]);
    EXPECT_EQ(order[4], buttons[2]);
    for (int spacer : {1, 3}) {
        auto* widget = dynamic_cast<CWidget*>(order[static_cast<size_t>(spacer)]);
        ASSERT_NE(widget, nullptr) << spacer;
        // The cast above would accept a button as well, so this one makes sure the widget is a
        // plain one.
        EXPECT_EQ(dynamic_cast<CButton*>(widget), nullptr);
        // Without a name a spacer cannot be mistaken for a button when a child is looked up by id.
        EXPECT_EQ(zj::res::KeyText(widget->GetName()), "");
        EXPECT_EQ(widget->GetParent(), box);
        EXPECT_FLOAT_EQ(widget->GetSize().x, 12);
    }
    // The spacers are real children of the holder, not just boxes in its layout.
    EXPECT_EQ(box->GetChildIterator().size(), 5u);
    for (size_t i = 1; i < buttons.size(); ++i) {
        // The distance runs from the end of one button to the start of the next. A spacer that had
        // a width but was not arranged would pass the size check above and fail here.
        const float previousEnd = buttons[i - 1]->GetPosition(false).x + test::kButtonWidth;
        EXPECT_FLOAT_EQ(buttons[i]->GetPosition(false).x - previousEnd, 12) << i;
    }
}

class CommonDialogWithoutGapTest : public CommonDialogTest {
protected:
    // Changed in the constructor because googletest calls SetUp after it, so the options are in
    // place before any setup runs.
    CommonDialogWithoutGapTest() { options.frameProperties.clear(); }
};

TEST_F(CommonDialogWithoutGapTest, ButtonsWithoutTheGapPropertyGetNoSpacers)
{
    DialogPtr dialog = ThreeButtons();
    auto* box = Child<zj::gui::CBaseWidget>(*dialog, "buttons");
    ASSERT_NE(box, nullptr);
    const std::vector<CButton*>& buttons = dialog->GetButtons();
    // Compares the pointers themselves, so it checks the order as well as the absence of extra
    // boxes.
    EXPECT_EQ(BoxOrder(*box), (std::vector<zj::gui::CBaseWidget*>{buttons.begin(), buttons.end()}));
    EXPECT_EQ(box->GetChildIterator().size(), 3u);
    // With no gap the second button starts exactly where the first one ends.
    EXPECT_FLOAT_EQ(buttons[1]->GetPosition(false).x, test::kButtonWidth);
}

// One row: a description, the network it is read on and a function that checks the finished
// dialog.
struct SetupCase {
    const char* name;
    const char* description; // the dialog's entry; nullptr: the dialog is not described
    const char* network;
    std::function<void(CCommonDialog&)> check;
};

// What the frame holds before any description touches it.
void ExpectFrameUntouched(CCommonDialog& dialog)
{
    // These are the test frame's own values. The descriptions here use kit_blue and other texts,
    // so a value that was replaced cannot look like an untouched one.
    EXPECT_EQ(Child<CWidget>(dialog, "background")->GetBackground(), nullptr);
    EXPECT_EQ(test::PictureOf(Child<CImage>(dialog, "giver")), "kit_red");
    EXPECT_EQ(Text(Child<CLabel>(dialog, "description")), "frame text");
    EXPECT_EQ(zj::core::WideToUtf8(dialog.GetTitle()), "frame title");
    EXPECT_EQ(test::PictureOf(Child<CImage>(dialog, "picture_a")), "kit_red");
    EXPECT_EQ(test::PictureOf(Child<CImage>(dialog, "picture_b")), "kit_red");
    EXPECT_TRUE(dialog.GetButtons().empty());
    EXPECT_TRUE(dialog.GetFullscreenClips().empty());
}

uint32_t CloseFlags(CCommonDialog& dialog)
{
    // Gives 0 for a close button that is both shown and enabled; flags outside the mask are
    // dropped so that they cannot disturb the comparison.
    return Child<CWidget>(dialog, "regular_close")->GetFlags() & kHiddenDisabled;
}

TEST_F(CommonDialogTest, SetupReadsEachKeyOfTheDescription)
{
    // The rows cover good values, missing keys and values of the wrong type. A title may be an
    // object with one text per network, while a giver given as an object is ignored and the
    // frame's picture stays.
    const SetupCase cases[] = {
        {"no close key", "{}", "vk", [](CCommonDialog& d) { EXPECT_EQ(CloseFlags(d), kHiddenDisabled); }},
        {"close false", R"({"close_button": false})", "vk",
            [](CCommonDialog& d) { EXPECT_EQ(CloseFlags(d), kHiddenDisabled); }},
        {"close true", R"({"close_button": true})", "vk", [](CCommonDialog& d) { EXPECT_EQ(CloseFlags(d), 0u); }},
        {"title of the network", R"({"title": {"xj": "Hello", "*": "Any"}})", "xj",
            [](CCommonDialog& d) { EXPECT_EQ(zj::core::WideToUtf8(d.GetTitle()), "Hello"); }},
        {"title fallback", R"({"title": {"xj": "Hello", "*": "Any \u00e9"}})", "vk",
            [](CCommonDialog& d) { EXPECT_EQ(zj::core::WideToUtf8(d.GetTitle()), "Any \xC3\xA9"); }},
        {"giver", R"({"giver": "kit_blue"})", "vk",
            [](CCommonDialog& d) { EXPECT_EQ(test::PictureOf(Child<CImage>(d, "giver")), "kit_blue"); }},
        {"giver object", R"({"giver": {"*": "kit_blue"}})", "vk",
            [](CCommonDialog& d) { EXPECT_EQ(test::PictureOf(Child<CImage>(d, "giver")), "kit_red"); }},
        {"images", R"({"images": {"picture_a": "kit_blue", "picture_b": 5}})", "vk",
            [](CCommonDialog& d) {
                EXPECT_EQ(test::PictureOf(Child<CImage>(d, "picture_a")), "kit_blue");
                // A value that is not a string clears the picture here, unlike the giver, which
                // keeps the frame's.
                EXPECT_EQ(test::PictureOf(Child<CImage>(d, "picture_b")), "");
            }},
        {"background and description", R"({"background": "kit_blue", "description": {"*": "Read me"}})", "vk",
            [](CCommonDialog& d) {
                EXPECT_EQ(test::PictureOf(Child<CWidget>(d, "background")->GetBackground()), "kit_blue");
                EXPECT_EQ(Text(Child<CLabel>(d, "description")), "Read me");
            }},
        {"clips", R"({"fullscreen_clips": ["fx", 3, "other"]})", "vk",
            [](CCommonDialog& d) {
                // The number in the list is skipped without stopping the reading: of "fx", 3 and
                // "other" two names remain, in their order. The assertion ends this function
                // before the indexing below if the count is wrong.
                ASSERT_EQ(d.GetFullscreenClips().size(), 2u);
                EXPECT_EQ(zj::res::KeyText(d.GetFullscreenClips()[0]), "fx");
                EXPECT_EQ(zj::res::KeyText(d.GetFullscreenClips()[1]), "other");
            }},
        {"unknown dialog", nullptr, "vk",
            [](CCommonDialog& d) {
                ExpectFrameUntouched(d);
                // An unknown name leaves a null description and the frame's contents alone, yet
                // Setup still hides and disables the close button.
                EXPECT_EQ(d.GetDescription().GetType(), Value::ValueTypeNull);
                EXPECT_EQ(CloseFlags(d), kHiddenDisabled);
            }},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetNetwork(c.network);
        if (c.description)
            SetDialog("case", c.description);
        // The unknown dialog asks for a name that is never registered, so a "case" left by an
        // earlier row cannot be picked up.
        DialogPtr dialog = Dialog(c.description ? "case" : "nobody");
        c.check(*dialog);
        if (c.description) {
            // Both sides are printed from parsed values, so spacing and escapes in the source text
            // do not matter. The dialog keeps the whole description, including entries it could
            // not use.
            EXPECT_EQ(dialog->GetDescription().ToString(), Value::FromJson(c.description).ToString());
        }
    }
}

TEST_F(CommonDialogTest, TheCloseButtonIsShownAgainOnlyByTheKey)
{
    SetDialog("open", R"({"close_button": true})");
    SetDialog("shut", R"({"close_button": "true"})");
    DialogPtr open = Dialog("open");
    EXPECT_EQ(CloseFlags(*open), 0u);
    // The same dialog is set up a second time, so Setup has to take back what the first
    // description showed and not just skip the key.
    open->Setup("shut");
    // Only a boolean true reads as true.
    EXPECT_EQ(CloseFlags(*open), kHiddenDisabled);
}

TEST_F(CommonDialogTest, TheContentReplacesTheFrameContent)
{
    // No description is registered under this name; what is checked below comes from the
    // constructor.
    DialogPtr dialog = Dialog("none");
    auto* content = Child<zj::gui::CBaseWidget>(*dialog, "content");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(Child<zj::gui::CBaseWidget>(*dialog, "frame_content"), nullptr);
    ASSERT_EQ(content->GetChildIterator().size(), 1u);
    zj::gui::CBaseWidget* loaded = content->GetChildIterator().front().get();
    // Made without a name, it takes the layout's.
    EXPECT_EQ(zj::res::KeyText(loaded->GetName()), "test_content");
    EXPECT_EQ(Text(Child<CLabel>(*loaded, "content_label")), "content");
    // The old content's box must go along with the widget, or the layout would still reserve room
    // for it.
    EXPECT_EQ(BoxOrder(*content), (std::vector<zj::gui::CBaseWidget*>{loaded}));
    // Measured and arranged with the window: the content's box sized its holder.
    EXPECT_FLOAT_EQ(loaded->GetSize().x, 120);
    // The holder gets its height from the loaded content, so the replacement happened in time for
    // the layout to take it into account.
    EXPECT_FLOAT_EQ(content->GetSize().y, 40);
}

TEST_F(CommonDialogTest, AMissingContentAssetKeepsTheFrameContent)
{
    // The old content may be removed only once the new one has loaded; a failed load must not
    // leave the frame empty.
    DialogPtr dialog(new CCommonDialog(MakeKey("no_such_layout")));
    auto* content = Child<zj::gui::CBaseWidget>(*dialog, "content");
    ASSERT_NE(content, nullptr);
    EXPECT_NE(Child<CLabel>(*content, "frame_content"), nullptr);
    EXPECT_EQ(content->GetChildIterator().size(), 1u);
}

class CommonDialogWithoutContentTest : public CommonDialogTest {
protected:
    // Set before SetUp for the same reason as the gap option above.
    CommonDialogWithoutContentTest() { options.withContent = false; }
};

TEST_F(CommonDialogWithoutContentTest, AFrameWithoutContentKeepsItsOwnChildren)
{
    // With no "content" child there is nowhere to put the layout, so it is not attached to the
    // dialog in some other place, and the frame's own children stay.
    DialogPtr dialog(new CCommonDialog(MakeKey("test_content")));
    EXPECT_EQ(Child<CLabel>(*dialog, "content_label"), nullptr);
    EXPECT_NE(Child<CLabel>(*dialog, "title_label"), nullptr);
    EXPECT_EQ(test::CountNamed(*dialog, "content"), 0);
}

TEST_F(CommonDialogTest, WindowContentGoesIntoTheContentChildAtAnyDepth)
{
    WindowPtr window(new CWindow(zj::res::EmptyKey()));
    // The "content" widget sits two levels below the window, so the functions have to search
    // deeper than the direct children.
    zj::gui::CWidgetPtr frame(new CWidget(MakeKey("frame"), 0, 0));
    zj::gui::CWidgetPtr holder(new CWidget(MakeKey("content"), 0, 0));
    zj::gui::CWidgetPtr old(new CWidget(MakeKey("old"), 0, 0));
    holder->AddChild(old);
    frame->AddChild(holder);
    window->AddChild(frame);
    LoadWindowContent(window.get(), MakeKey("no_such_layout"));
    // A layout that cannot be loaded changes nothing: the old child is still attached.
    EXPECT_EQ(old->GetParent(), holder.get());

    zj::gui::CWidgetPtr made(new CWidget(MakeKey("made"), 0, 0));
    SetWindowContent(window.get(), made);
    // The pointer held by the test keeps the removed widget alive, so its lost parent can be
    // checked.
    EXPECT_EQ(old->GetParent(), nullptr);
    ASSERT_EQ(holder->GetChildIterator().size(), 1u);
    EXPECT_EQ(holder->GetChildIterator().front(), made);

    // Loading goes through the same replacement: the widget set before is detached and one new
    // child takes its place.
    LoadWindowContent(window.get(), MakeKey("test_content"));
    EXPECT_EQ(made->GetParent(), nullptr);
    ASSERT_EQ(holder->GetChildIterator().size(), 1u);
    EXPECT_NE(Child<CLabel>(*holder, "content_label"), nullptr);

    // A window without "content" is left as it is.
    WindowPtr bare(new CWindow(zj::res::EmptyKey()));
    LoadWindowContent(bare.get(), MakeKey("test_content"));
    SetWindowContent(bare.get(), made);
    EXPECT_EQ(bare->GetChildIterator().size(), 1u); // its blackout
    EXPECT_EQ(made->GetParent(), nullptr);
}

// One row: whether a handler is installed and what it returns, which button is pressed, and
// whether the window should then be closing. Without a handler the answer is not used.
struct EventCase {
    const char* name;
    bool handler;
    bool answer;
    const char* sender;
    bool closing;
};

TEST_F(CommonDialogTest, TheHandlerSeesEventsFirstAndOnlyTrueKeepsThemFromTheWindow)
{
    // A close press reaches the window when the handler returns false or when there is none. The
    // last row shows that a passed event does not close by itself: the sender has to be the close
    // button.
    const EventCase cases[] = {
        {"consumed close", true, true, "close_button", false},
        {"passed close", true, false, "close_button", true},
        {"no handler", false, false, "close_button", true},
        {"other sender", true, false, "ok", false},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The close button is enabled by the description, and "ok" is there as a sender that must
        // not close the dialog.
        SetDialog("d", R"({"close_button": true, "buttons": [{"id": "ok"}]})");
        DialogPtr dialog = Dialog("d");
        root->ShowModal(dialog);
        std::vector<std::string> seen;
        if (c.handler) {
            dialog->SetEventHandler(
                [&seen, &dialog, &c](CCommonDialog* self, const char* name, zj::gui::CWidget* sender) {
                    EXPECT_EQ(self, dialog.get());
                    seen.push_back(std::string(name) + " " + std::string(zj::res::KeyText(sender->GetName())));
                    return c.answer;
                });
        }
        auto* sender = Child<CButton>(*dialog, c.sender);
        ASSERT_NE(sender, nullptr);
        // A real press: the button tells its parent, which passes it up to the dialog.
        sender->OnPressed();
        EXPECT_EQ(dialog->IsClosing(), c.closing);
        if (c.handler) {
            // Exactly one entry: the handler is called once per press and gets the button as
            // sender, not the widgets the event passes on its way up.
            EXPECT_EQ(seen, (std::vector<std::string>{std::string("pressed ") + c.sender}));
        }
        // Ends the modal state before the next row shows its own dialog.
        root->CloseModal();
    }
}

TEST_F(CommonDialogTest, AHandlerMayReplaceItselfWhileItRuns)
{
    DialogPtr dialog = Dialog("none");
    std::vector<std::string> calls;
    auto state = std::make_shared<std::string>("first");
    // The handler replaces itself in the middle of its own call. The function being run has to
    // outlive that assignment, or the captured state read afterwards would already be destroyed.
    dialog->SetEventHandler([&calls, state](CCommonDialog* self, const char*, zj::gui::CWidget*) {
        self->SetEventHandler([&calls](CCommonDialog*, const char*, zj::gui::CWidget*) {
            calls.emplace_back("second");
            return true;
        });
        // The first handler's captures are still alive here.
        calls.push_back(*state);
        return true;
    });
    // From here the first handler's capture is the sole owner of the string, so the test really
    // depends on that handler staying alive.
    state.reset();
    auto* ok = Child<CButton>(*dialog, "close_button");
    ASSERT_NE(ok, nullptr);
    dialog->OnEvent("pressed", ok);
    dialog->OnEvent("pressed", ok);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // Both handlers returned true, so neither press of the close button got through to the window.
    EXPECT_FALSE(dialog->IsClosing());
}

TEST_F(CommonDialogTest, ShowLiftsTheFullScreenClipsAndCentresThemOnTheScreen)
{
    // The second name matches no child of the dialog; showing has to pass over it and still lift
    // the first.
    SetDialog("fx", R"({"fullscreen_clips": ["fx", "missing"]})");
    DialogPtr dialog = Dialog("fx");
    dialog->SetPositionXY(100, 50);
    auto* holder = Child<zj::gui::CBaseWidget>(*dialog, "fx_holder");
    // Holding a counted pointer keeps the clip valid while it moves from one parent to another.
    zj::gui::CWidgetPtr fx = dialog->FindChildWidget(MakeKey("fx"), true);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->GetParent(), holder);

    root->ShowModal(dialog);
    // Showing makes the clip a direct child of the dialog, on a layer of its own, so that it is no
    // longer bound to its holder.
    EXPECT_EQ(fx->GetParent(), dialog.get());
    EXPECT_EQ(fx->GetLayer(), -1);
    EXPECT_EQ(fx->GetFlags() & zj::gui::CBaseWidget::kRemoved, 0u);
    // Positions are relative to the dialog at (100, 50), so the clip is at 100 + 387 = 487 and 50
    // + 309 = 359 on the screen.
    EXPECT_EQ(fx->GetPosition(false).x, 387);
    EXPECT_EQ(fx->GetPosition(false).y, 309);
    EXPECT_EQ(holder->GetChildIterator().size(), 0u);
    // In front of every other child of the dialog once the order is brought up to date.
    Frame();
    EXPECT_EQ(dialog->GetChildIterator().front(), fx);

    // The dialog moves by (100, 50) and is shown again, so the clip's own position shrinks by as
    // much: 200 + 287 = 487 and 100 + 259 = 359, the same place on the screen. It must be moved
    // again, not added a second time.
    dialog->SetPositionXY(200, 100);
    dialog->Show();
    EXPECT_EQ(test::CountNamed(*dialog, "fx"), 1);
    EXPECT_EQ(fx->GetParent(), dialog.get());
    EXPECT_EQ(fx->GetPosition(false).x, 287);
    EXPECT_EQ(fx->GetPosition(false).y, 259);
    root->CloseModal();
}

TEST_F(CommonDialogTest, WithoutAnOwnerNothingIsShown)
{
    // The modal window is remembered first, so the check holds whatever the root had before.
    zj::gui::CWindowPtr before = root->GetModalWindow();
    DialogPtr dialog(new CCommonDialog(nullptr, MakeKey("test_content")));
    EXPECT_EQ(dialog->GetOwner(), nullptr);
    EXPECT_EQ(root->GetModalWindow(), before);
    EXPECT_EQ(dialog->GetAnimationState(), CWindow::kIdle);
    // A null owner just means that nothing is shown; the content is loaded all the same.
    EXPECT_NE(Child<CLabel>(*dialog, "content_label"), nullptr);
}

TEST_F(CommonDialogTest, TheOwnerFormIsShownBeforeItsContentAndLiftsItsClipsOnlyWhenShownAgain)
{
    SetDialog("fx", R"({"fullscreen_clips": ["fx"]})");
    WindowPtr owner(new CWindow(zj::res::EmptyKey()));
    owner->SetSize(1024, 768);
    root->ShowModal(owner);
    // This constructor shows the dialog over its owner by itself, before Setup has run. At that
    // time no clip names are known, so this showing cannot lift any.
    DialogPtr dialog(new CCommonDialog(owner.get(), MakeKey("test_content")));
    EXPECT_EQ(owner->GetModalWindow(), dialog);
    EXPECT_EQ(dialog->GetOwnerWindow(), owner.get());
    EXPECT_EQ(dialog->GetAnimationState(), CWindow::kShownPending);
    EXPECT_NE(Child<CLabel>(*dialog, "content_label"), nullptr);
    dialog->Setup("fx");
    auto* holder = Child<zj::gui::CBaseWidget>(*dialog, "fx_holder");
    zj::gui::CWidgetPtr fx = dialog->FindChildWidget(MakeKey("fx"), true);
    ASSERT_NE(fx, nullptr);
    Frame();
    // Neither Setup nor a frame passing lifts the clip; it stays in its holder until the dialog is
    // shown again.
    EXPECT_EQ(fx->GetParent(), holder);

    // The second showing comes after Setup, so the clip names are known and the lift takes place.
    owner->ShowModal(dialog);
    EXPECT_EQ(fx->GetParent(), dialog.get());
    EXPECT_EQ(fx->GetLayer(), -1);
    root->CloseModal();
}

TEST_F(CommonDialogTest, ButtonsShowTheirBacksOverTheDimmedOwner)
{
    SetDialog("two", R"({"buttons": [{"id": "green"}, {"id": "blue", "flag": 4}]})");
    WindowPtr owner(new CWindow(zj::res::EmptyKey()));
    owner->SetSize(1024, 768);
    // A white image over the whole owner gives the dimming a known colour to act on.
    zj::misc::CRefPtr<CImage> white(new CImage(MakeKey("kit_white"), MakeKey("white"), 1, 0));
    white->SetSize(1024, 768);
    owner->AddChild(white);
    root->ShowModal(owner);
    Frame();
    DialogPtr dialog(new CCommonDialog(owner.get(), MakeKey("test_content")));
    dialog->Setup("two");
    dialog->SetPositionXY(300, 200);
    Frame();
    // The step of 300 brings the blackout to its full alpha of 200. White then keeps 255 - 200 =
    // 55 per channel, the 0x37 expected below.
    Frame(300);
    const test::CFrame frame = Render();
    const std::vector<CButton*>& buttons = dialog->GetButtons();
    ASSERT_EQ(buttons.size(), 2u);
    // The plain button shows the green back and the one with flag 4 the blue. The comparison is
    // exact, so a blackout drawn over the dialog instead of under it would fail.
    const uint32_t expected[] = {test::kKitGreen, test::kKitBlue};
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The screen position plus half the button's size gives its middle, well away from the
        // edges.
        const zj::misc::CVector2 at = buttons[i]->GetScreenPosition(true);
        const int x = static_cast<int>(at.x + test::kButtonWidth / 2);
        const int y = static_cast<int>(at.y + test::kButtonHeight / 2);
        EXPECT_EQ(frame.At(x, y), expected[i]) << i << " at " << x << ", " << y;
    }
    // The window's blackout at its full dimming (alpha 200) over white.
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{1000, 700}, std::pair{290, 250}})
        EXPECT_TRUE(test::Near(frame.At(x, y), 0x373737, 2)) << std::hex << frame.At(x, y);
    root->CloseModal();
}

TEST_F(CommonDialogTest, DestructionFreesTheHandlerBeforeTheWindowGoes)
{
    std::vector<std::string> order;
    // Records the moment the handler's captures are destroyed, which nothing else would make
    // visible.
    struct CMark {
        explicit CMark(std::vector<std::string>& into) : order(into) {}
        ~CMark() { order.push_back("handler"); }
        std::vector<std::string>& order;
    };
    {
        // The inner block holds the last reference to the dialog, so leaving it destroys the
        // dialog while the list outside is still there to be written to.
        SetDialog("d", R"({"buttons": [{"id": "ok"}]})");
        DialogPtr dialog = Dialog("d");
        auto mark = std::make_shared<CMark>(order);
        dialog->SetEventHandler([mark](CCommonDialog*, const char*, zj::gui::CWidget*) { return false; });
        // Leaves the handler's capture as the sole owner, so the mark goes exactly when the dialog
        // frees the handler.
        mark.reset();
        // Called while the window part is being destroyed. C++ destroys the members of a derived
        // class before its base, so "handler" has to come first in the list.
        dialog->AddCloseCallback([&order](const CWindow* window) {
            order.push_back("window");
            // The dialog's own members are gone by now; only the game window is left.
            EXPECT_TRUE(window->IsClosing());
        });
    }
    EXPECT_EQ(order, (std::vector<std::string>{"handler", "window"}));
}

} // namespace
} // namespace game::ui
