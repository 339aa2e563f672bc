/*
 * Feeds made-up window events to a CInputTranslator and checks the messages that come out: their
 * ids, order, packed wParam and lParam, and screen points. The translator remembers keys, buttons
 * and the last press from one event to the next, so each test builds a fresh one and the order of
 * its calls is part of the case. Tables of parameters cover double clicks, typed characters and
 * virtual keys; the single tests after them cover the bit layouts and the mouse messages.
 */
#include "platform/window/InputTranslator.h"

#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::window;
using windowtest::Event;
using windowtest::Key;
using windowtest::Mouse;

// Just two distinct values to tell messages and presses apart; no window is created for them.
const HWND kWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(7));
const HWND kOtherWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(8));

// The client area starts at (200, 100) on the screen and is 640 x 480, with double clicks on and
// no capture. The screen points expected below follow from this origin: client (30, 40) is screen
// (230, 140).
CTranslationTarget Target(HWND window = kWindow)
{
    return CTranslationTarget{window, POINT{200, 100}, 640, 480, true, false};
}

// Each call returns the messages of this one event only, while the translator carries its state on
// to the next call.
std::vector<CTranslatedMessage> Translate(CInputTranslator& translator, const CWindowEvent& event,
    const CTranslationTarget& target = Target())
{
    std::vector<CTranslatedMessage> out;
    translator.Translate(event, target, &out);
    return out;
}

// Reduces messages to their ids, so that one comparison checks both how many came and in which
// order.
std::vector<UINT> Ids(const std::vector<CTranslatedMessage>& messages)
{
    std::vector<UINT> ids;
    for (const CTranslatedMessage& message : messages)
        ids.push_back(message.msg.message);
    return ids;
}

struct CPress {
    EMouseButton button;
    std::uint32_t time;
    int x;
    int y;
    HWND window;
};

// The presses are played in order, and lastMessage is what the final one must produce; the results
// of the earlier ones are not checked.
struct CClickCase {
    const char* name;
    std::vector<CPress> presses;
    UINT lastMessage;
};

class DoubleClicks : public testing::TestWithParam<CClickCase> {};

// Each press is released 1 time unit later at the same point, as in a real click. The variable
// last is overwritten on each round, so after the loop it holds the messages of the final press
// alone.
TEST_P(DoubleClicks, SecondPressInTimeAndPlaceBecomesADoubleClick)
{
    CInputTranslator translator;
    std::vector<CTranslatedMessage> last;
    for (const CPress& press : GetParam().presses) {
        last = Translate(translator, Mouse(EWindowEventKind::ButtonDown, press.x, press.y, press.time, press.button),
            Target(press.window));
        Translate(translator, Mouse(EWindowEventKind::ButtonUp, press.x, press.y, press.time + 1, press.button),
            Target(press.window));
    }
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].msg.message, GetParam().lastMessage);
}

const EMouseButton L = EMouseButton::Left;
const EMouseButton R = EMouseButton::Right;
const EMouseButton M = EMouseButton::Middle;

// The first three rows mark the limits: 500 later and 2 pixels off on both axes still pairs, while
// 501 later or 3 pixels off does not. A double click uses up its pair, so the third quick press is
// a plain one and the fourth pairs with the third. A change of button or window also starts
// afresh.
INSTANTIATE_TEST_SUITE_P(Table, DoubleClicks,
    testing::Values(CClickCase{"InTimeInsideTheBox", {{L, 1000, 10, 10, kWindow}, {L, 1500, 12, 8, kWindow}}, WM_LBUTTONDBLCLK},
        CClickCase{"TooLate", {{L, 1000, 10, 10, kWindow}, {L, 1501, 10, 10, kWindow}}, WM_LBUTTONDOWN},
        CClickCase{"TooFar", {{L, 1000, 10, 10, kWindow}, {L, 1100, 13, 10, kWindow}}, WM_LBUTTONDOWN},
        CClickCase{"ThirdPressStartsOver",
            {{L, 1000, 10, 10, kWindow}, {L, 1100, 10, 10, kWindow}, {L, 1200, 10, 10, kWindow}}, WM_LBUTTONDOWN},
        CClickCase{"FourthPressIsTheSecondOfANewPair",
            {{L, 1000, 10, 10, kWindow}, {L, 1100, 10, 10, kWindow}, {L, 1200, 10, 10, kWindow},
                {L, 1300, 10, 10, kWindow}},
            WM_LBUTTONDBLCLK},
        CClickCase{"OtherButton", {{L, 1000, 10, 10, kWindow}, {R, 1100, 10, 10, kWindow}}, WM_RBUTTONDOWN},
        CClickCase{"OtherWindow", {{L, 1000, 10, 10, kWindow}, {L, 1100, 10, 10, kOtherWindow}}, WM_LBUTTONDOWN},
        CClickCase{"RightButton", {{R, 1000, 10, 10, kWindow}, {R, 1100, 10, 10, kWindow}}, WM_RBUTTONDBLCLK},
        CClickCase{"MiddleButton", {{M, 1000, 10, 10, kWindow}, {M, 1100, 10, 10, kWindow}}, WM_MBUTTONDBLCLK}),
    [](const testing::TestParamInfo<CClickCase>& info) { return info.param.name; });

// The presses are 100 apart at one point, well within the limits of the table above, yet the
// second must stay a plain WM_LBUTTONDOWN.
TEST(InputTranslator, WindowsWithoutDoubleClickClassStyleGetPlainPresses)
{
    CInputTranslator translator;
    CTranslationTarget target = Target();
    target.doubleClicks = false;
    Translate(translator, Mouse(EWindowEventKind::ButtonDown, 5, 5, 100), target);
    EXPECT_EQ(Ids(Translate(translator, Mouse(EWindowEventKind::ButtonDown, 5, 5, 200), target)),
        std::vector<UINT>{WM_LBUTTONDOWN});
}

// What is held, the key pressed and the text that follows it, then the character codes expected.
// The two message ids default to those of a key pressed without Alt.
struct CCharacterCase {
    const char* name;
    std::vector<EKey> held;
    EKey key;
    std::u16string text;
    std::vector<WPARAM> characters;
    UINT keyMessage = WM_KEYDOWN;
    UINT characterMessage = WM_CHAR;
};

class Characters : public testing::TestWithParam<CCharacterCase> {};

// Plays a key press and then a separate text event, and joins the output of both. The first
// message must be the key's own and the rest its characters, whichever of the two events they came
// from.
TEST_P(Characters, FollowTheirKeyMessage)
{
    CInputTranslator translator;
    // These presses only set the translator's key state; their messages are dropped.
    for (EKey held : GetParam().held)
        Translate(translator, Key(held, true));
    std::vector<CTranslatedMessage> out = Translate(translator, Key(GetParam().key, true));
    CWindowEvent text = Event(EWindowEventKind::Text);
    text.text = GetParam().text;
    const std::vector<CTranslatedMessage> typed = Translate(translator, text);
    out.insert(out.end(), typed.begin(), typed.end());

    ASSERT_GE(out.size(), 1u);
    EXPECT_EQ(out[0].msg.message, GetParam().keyMessage);
    std::vector<WPARAM> characters;
    for (size_t i = 1; i < out.size(); ++i) {
        EXPECT_EQ(out[i].msg.message, GetParam().characterMessage);
        // A character repeats the key data of the press before it, even when it comes from the
        // later text event.
        EXPECT_EQ(out[i].msg.lParam, out[0].msg.lParam);
        characters.push_back(out[i].msg.wParam);
    }
    EXPECT_EQ(characters, GetParam().characters);
}

// Backspace, Tab, Enter and Escape give a character from the key alone, as their text is empty.
// Control with a letter gives its place in the alphabet, A as 1 and Z as 26, and Control with
// Enter gives 10 in place of 13. U+1F600 lies beyond 16 bits: less 0x10000 it is 0xF600, whose
// upper ten bits 0x3D make 0xD83D and lower ten 0x200 make 0xDE00, so it arrives as two messages.
INSTANTIATE_TEST_SUITE_P(Table, Characters,
    testing::Values(CCharacterCase{"BmpText", {}, EKey::E, u"\u00e9", {0xE9}},
        CCharacterCase{"SurrogatePair", {}, EKey::A, u"\U0001F600", {0xD83D, 0xDE00}},
        CCharacterCase{"Backspace", {}, EKey::Backspace, u"", {8}},
        CCharacterCase{"Tab", {}, EKey::Tab, u"", {9}},
        CCharacterCase{"Enter", {}, EKey::Return, u"", {13}},
        CCharacterCase{"Escape", {}, EKey::Escape, u"", {27}},
        CCharacterCase{"ControlEnter", {EKey::LeftControl}, EKey::Return, u"", {10}},
        CCharacterCase{"ControlA", {EKey::LeftControl}, EKey::A, u"", {1}},
        CCharacterCase{"ControlZ", {EKey::RightControl}, EKey::Z, u"", {26}},
        CCharacterCase{"PlainLetterWithoutTextTypesNothing", {}, EKey::Q, u"", {}},
        // Typed text is text whatever is held: AltGr comes as the right Alt alone.
        CCharacterCase{"TextTypedWithAltIsACharacter", {EKey::LeftAlt}, EKey::A, u"a", {'a'}, WM_SYSKEYDOWN, WM_CHAR},
        CCharacterCase{"RightAltTypesText", {EKey::RightAlt}, EKey::A, u"\u0105", {0x105}, WM_SYSKEYDOWN, WM_CHAR},
        CCharacterCase{"AltGrTypesText", {EKey::RightControl, EKey::RightAlt}, EKey::E, u"\u20ac", {0x20AC},
            WM_SYSKEYDOWN, WM_CHAR},
        CCharacterCase{"ShiftTypesText", {EKey::LeftShift}, EKey::A, u"A", {'A'}}),
    [](const testing::TestParamInfo<CCharacterCase>& info) { return info.param.name; });

struct CVirtualKeyCase {
    EKey key;
    WPARAM virtualKey;
};

class VirtualKeys : public testing::TestWithParam<CVirtualKeyCase> {};

// Looks at the first message only, since keys such as Tab and Return add a character after it.
TEST_P(VirtualKeys, KeyDownCarriesTheVirtualKey)
{
    CInputTranslator translator;
    const std::vector<CTranslatedMessage> out = Translate(translator, Key(GetParam().key, true));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].msg.wParam, GetParam().virtualKey);
}

// Letters and digits use their ASCII codes, and runs are checked at their ends: F1 is 112 and F12
// is 112 + 11 = 123. The left Shift and the right Control are expected as the codes that name no
// side.
INSTANTIATE_TEST_SUITE_P(Table, VirtualKeys,
    testing::Values(CVirtualKeyCase{EKey::A, 'A'}, CVirtualKeyCase{EKey::M, 'M'}, CVirtualKeyCase{EKey::Z, 'Z'},
        CVirtualKeyCase{EKey::Digit0, '0'}, CVirtualKeyCase{EKey::Digit9, '9'}, CVirtualKeyCase{EKey::Numpad0, 0x60},
        CVirtualKeyCase{EKey::Numpad9, 0x69}, CVirtualKeyCase{EKey::F1, 112}, CVirtualKeyCase{EKey::F12, 123},
        CVirtualKeyCase{EKey::Left, 37}, CVirtualKeyCase{EKey::Up, 38}, CVirtualKeyCase{EKey::Right, 39},
        CVirtualKeyCase{EKey::Down, 40}, CVirtualKeyCase{EKey::Home, 36}, CVirtualKeyCase{EKey::End, 35},
        CVirtualKeyCase{EKey::PageUp, 33}, CVirtualKeyCase{EKey::PageDown, 34}, CVirtualKeyCase{EKey::Insert, 45},
        CVirtualKeyCase{EKey::Delete, 46}, CVirtualKeyCase{EKey::Backspace, 8}, CVirtualKeyCase{EKey::Tab, 9},
        CVirtualKeyCase{EKey::Return, 13}, CVirtualKeyCase{EKey::Escape, 27}, CVirtualKeyCase{EKey::Space, 32},
        CVirtualKeyCase{EKey::LeftShift, VK_SHIFT}, CVirtualKeyCase{EKey::RightControl, VK_CONTROL},
        CVirtualKeyCase{EKey::Semicolon, 0xBA}, CVirtualKeyCase{EKey::Equals, 0xBB}, CVirtualKeyCase{EKey::Comma, 0xBC},
        CVirtualKeyCase{EKey::Minus, 0xBD}, CVirtualKeyCase{EKey::Period, 0xBE}, CVirtualKeyCase{EKey::Slash, 0xBF},
        CVirtualKeyCase{EKey::Grave, 0xC0}, CVirtualKeyCase{EKey::LeftBracket, 0xDB},
        CVirtualKeyCase{EKey::Backslash, 0xDC}, CVirtualKeyCase{EKey::RightBracket, 0xDD},
        CVirtualKeyCase{EKey::Apostrophe, 0xDE}));

// Follows one Alt press through to its release: Alt itself and the X pressed under it are system
// keys, and once Alt is up the same X is an ordinary key again.
TEST(InputTranslator, AltMakesSystemKeysAndSetsTheContextBit)
{
    CInputTranslator translator;
    const std::vector<CTranslatedMessage> alt = Translate(translator, Key(EKey::LeftAlt, true));
    EXPECT_EQ(Ids(alt), std::vector<UINT>{WM_SYSKEYDOWN});
    EXPECT_EQ(alt[0].msg.wParam, static_cast<WPARAM>(VK_MENU));

    const std::vector<CTranslatedMessage> down = Translate(translator, Key(EKey::X, true));
    ASSERT_EQ(Ids(down), std::vector<UINT>{WM_SYSKEYDOWN}); // no character while Alt is held
    // Repeat count 1, scan code 0x2D from bit 16 and the Alt bit 29 make 0x202D0001.
    EXPECT_EQ(down[0].msg.lParam, LPARAM{1 | (0x2D << 16) | (1 << 29)});

    const std::vector<CTranslatedMessage> up = Translate(translator, Key(EKey::X, false));
    ASSERT_EQ(Ids(up), std::vector<UINT>{WM_SYSKEYUP});
    // A release adds bit 30, the key was down before, and bit 31, the key is going up: 0xE02D0001.
    // Bit 31 is shifted as an LPARAM because 1 << 31 does not fit an int.
    EXPECT_EQ(up[0].msg.lParam, LPARAM{1 | (0x2D << 16) | (1 << 29) | (1 << 30)} | (LPARAM{1} << 31));
    EXPECT_EQ(Ids(Translate(translator, Key(EKey::LeftAlt, false))), std::vector<UINT>{WM_SYSKEYUP});
    EXPECT_EQ(Ids(Translate(translator, Key(EKey::X, true))), std::vector<UINT>{WM_KEYDOWN});
}

// F10 gives system messages with nothing else held, so bit 29 must stay clear: 0x44 as scan code
// and a count of 1 give 0x00440001.
TEST(InputTranslator, F10IsASystemKeyWithoutTheAltBit)
{
    CInputTranslator translator;
    const std::vector<CTranslatedMessage> down = Translate(translator, Key(EKey::F10, true));
    ASSERT_EQ(Ids(down), std::vector<UINT>{WM_SYSKEYDOWN});
    EXPECT_EQ(down[0].msg.lParam, LPARAM{1 | (0x44 << 16)});
    EXPECT_EQ(Ids(Translate(translator, Key(EKey::F10, false))), std::vector<UINT>{WM_SYSKEYUP});
}

// The same key goes through press, repeat and release. The data starts as 0x001E0001, gains bit 30
// on the repeat (0x401E0001) and bit 31 as well on the release (0xC01E0001). The count stays 1 on
// the repeat, which shows only in bit 30.
TEST(InputTranslator, KeyDataCarriesRepeatCountScanCodePreviousStateAndRelease)
{
    CInputTranslator translator;
    const LPARAM first = Translate(translator, Key(EKey::A, true))[0].msg.lParam;
    EXPECT_EQ(first, LPARAM{1 | (0x1E << 16)});
    CWindowEvent repeat = Key(EKey::A, true);
    repeat.repeat = true;
    EXPECT_EQ(Translate(translator, repeat)[0].msg.lParam, LPARAM{1 | (0x1E << 16) | (1 << 30)});
    const MSG up = Translate(translator, Key(EKey::A, false))[0].msg;
    EXPECT_EQ(up.message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(up.lParam, LPARAM{1 | (0x1E << 16) | (1 << 30)} | (LPARAM{1} << 31));
    // The state is asked for by virtual key, and the release must have cleared it.
    EXPECT_FALSE(translator.IsKeyDown('A'));
}

// One press of the right Shift must show under two codes, its own and the one without a side, but
// not under the left one. The release has to clear the shared code too.
TEST(InputTranslator, KeyStateFollowsEitherSideOfAModifier)
{
    CInputTranslator translator;
    Translate(translator, Key(EKey::RightShift, true));
    EXPECT_TRUE(translator.IsKeyDown(VK_SHIFT));
    EXPECT_TRUE(translator.IsKeyDown(VK_RSHIFT));
    EXPECT_FALSE(translator.IsKeyDown(VK_LSHIFT));
    Translate(translator, Key(EKey::RightShift, false));
    EXPECT_FALSE(translator.IsKeyDown(VK_SHIFT));
}

// The Shift and the left button pressed first must show up in the wheel message, so this also
// checks that key and button state reaches it.
TEST(InputTranslator, WheelPacksSignedDeltaWithKeyStateAndAScreenPoint)
{
    CInputTranslator translator;
    Translate(translator, Key(EKey::LeftShift, true));
    Translate(translator, Mouse(EWindowEventKind::ButtonDown, 30, 40));
    CWindowEvent wheel = Mouse(EWindowEventKind::Wheel, 30, 40, 99);
    wheel.wheel = -240;
    const std::vector<CTranslatedMessage> out = Translate(translator, wheel);
    ASSERT_EQ(Ids(out), std::vector<UINT>{WM_MOUSEWHEEL});
    // The delta is the signed upper half of wParam: -240 is stored as 0xFF10, and with MK_SHIFT |
    // MK_LBUTTON (4 + 1) below it the low 32 bits are 0xFF100005.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(out[0].msg.wParam), -240);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(out[0].msg.wParam), MK_SHIFT | MK_LBUTTON);
    // The wheel's lParam is a screen point, 200 + 30 and 100 + 40, where a mouse move carries
    // client coordinates.
    EXPECT_EQ(GET_X_LPARAM(out[0].msg.lParam), 230);
    EXPECT_EQ(GET_Y_LPARAM(out[0].msg.lParam), 140);
    EXPECT_EQ(out[0].msg.time, 99u);
}

// With capture on, a point left of and above the client area is still reported. Each half of
// lParam must be read as signed: -5 is stored as 0xFFFB and would come out as 65531 otherwise.
TEST(InputTranslator, CapturedPointsOutsideTheWindowPackAsNegativeHalves)
{
    CInputTranslator translator;
    CTranslationTarget target = Target();
    target.captured = true;
    const std::vector<CTranslatedMessage> out = Translate(translator, Mouse(EWindowEventKind::MouseMove, -5, -700), target);
    ASSERT_EQ(Ids(out), std::vector<UINT>{WM_MOUSEMOVE});
    EXPECT_EQ(GET_X_LPARAM(out[0].msg.lParam), -5);
    EXPECT_EQ(GET_Y_LPARAM(out[0].msg.lParam), -700);
    // The same point on the screen: 200 - 5 and 100 - 700.
    EXPECT_EQ(out[0].msg.pt.x, 195);
    EXPECT_EQ(out[0].msg.pt.y, -600);
}

// Column 639 is the last one inside a width of 640, so 640 is already outside and gives the move
// alone.
TEST(InputTranslator, SetCursorIsSentBeforeAMoveInsideTheClientArea)
{
    CInputTranslator translator;
    const std::vector<CTranslatedMessage> inside = Translate(translator, Mouse(EWindowEventKind::MouseMove, 639, 0));
    ASSERT_EQ(Ids(inside), (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE}));
    // The flag separates a message for the window procedure at once from one for the queue; the
    // cursor message has it set and the move does not.
    EXPECT_TRUE(inside[0].sent);
    EXPECT_FALSE(inside[1].sent);
    EXPECT_EQ(inside[0].msg.wParam, reinterpret_cast<WPARAM>(kWindow));
    // The low half is the hit test code for the client area, and the high half is the id of the
    // move that caused the message.
    EXPECT_EQ(inside[0].msg.lParam, MAKELPARAM(1, 0x0200));
    EXPECT_EQ(Ids(Translate(translator, Mouse(EWindowEventKind::MouseMove, 640, 0))), std::vector<UINT>{WM_MOUSEMOVE});
}

// The button's state changes before its message is packed: the press already counts the right
// button as held, 2 + 8 with Control, and the release no longer does, leaving 8.
TEST(InputTranslator, ButtonMessagesCarryTheButtonsHeld)
{
    CInputTranslator translator;
    Translate(translator, Key(EKey::LeftControl, true));
    const MSG down = Translate(translator, Mouse(EWindowEventKind::ButtonDown, 1, 2, 0, EMouseButton::Right))[0].msg;
    EXPECT_EQ(down.wParam, static_cast<WPARAM>(MK_RBUTTON | MK_CONTROL));
    EXPECT_TRUE(translator.IsKeyDown(VK_RBUTTON));
    const MSG up = Translate(translator, Mouse(EWindowEventKind::ButtonUp, 1, 2, 0, EMouseButton::Right))[0].msg;
    EXPECT_EQ(up.message, static_cast<UINT>(WM_RBUTTONUP));
    EXPECT_EQ(up.wParam, static_cast<WPARAM>(MK_CONTROL));
}

} // namespace
