/*
 * Turns the back end's key, text, mouse and wheel events into window messages with the parameters
 * Windows programs expect. Translate picks a handler by the event's kind; the handler first
 * updates the remembered keys, cursor or last click, then appends its messages to the caller's
 * list. Later events depend on that state: modifiers decide between system and plain key messages,
 * typed text borrows the data of the last key press, and a second press is compared with the
 * first. Events must therefore be given in the order they happened.
 */
#include "platform/window/InputTranslator.h"

#include <cstdlib>

namespace platform::window {

namespace {

// A key's virtual key and its scan code in the first scan-code set, by the position the
// key has on a US keyboard.
struct CKeyCodes {
    std::uint8_t virtualKey;
    std::uint8_t scanCode;
};

// Indexed by EKey, so the rows must follow the order of that enumeration. Row 0 stands for no key.
// Scan codes are not unique: Left and keypad 4 share 0x4B, so the virtual key is what tells them
// apart.
constexpr CKeyCodes kKeyCodes[] = {
    {0, 0},
    // A-Z
    {'A', 0x1E}, {'B', 0x30}, {'C', 0x2E}, {'D', 0x20}, {'E', 0x12}, {'F', 0x21}, {'G', 0x22}, {'H', 0x23},
    {'I', 0x17}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {'M', 0x32}, {'N', 0x31}, {'O', 0x18}, {'P', 0x19},
    {'Q', 0x10}, {'R', 0x13}, {'S', 0x1F}, {'T', 0x14}, {'U', 0x16}, {'V', 0x2F}, {'W', 0x11}, {'X', 0x2D},
    {'Y', 0x15}, {'Z', 0x2C},
    // 0-9
    {'0', 0x0B}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07}, {'7', 0x08},
    {'8', 0x09}, {'9', 0x0A},
    // keypad 0-9
    {0x60, 0x52}, {0x61, 0x4F}, {0x62, 0x50}, {0x63, 0x51}, {0x64, 0x4B}, {0x65, 0x4C}, {0x66, 0x4D},
    {0x67, 0x47}, {0x68, 0x48}, {0x69, 0x49},
    // F1-F12
    {0x70, 0x3B}, {0x71, 0x3C}, {0x72, 0x3D}, {0x73, 0x3E}, {0x74, 0x3F}, {0x75, 0x40}, {0x76, 0x41},
    {0x77, 0x42}, {0x78, 0x43}, {0x79, 0x44}, {0x7A, 0x57}, {0x7B, 0x58},
    // Left, Right, Up, Down, Home, End, PageUp, PageDown, Insert, Delete
    {VK_LEFT, 0x4B}, {VK_RIGHT, 0x4D}, {VK_UP, 0x48}, {VK_DOWN, 0x50}, {VK_HOME, 0x47}, {VK_END, 0x4F},
    {VK_PRIOR, 0x49}, {VK_NEXT, 0x51}, {VK_INSERT, 0x52}, {VK_DELETE, 0x53},
    // Backspace, Tab, Return, Escape, Space
    {VK_BACK, 0x0E}, {VK_TAB, 0x0F}, {VK_RETURN, 0x1C}, {VK_ESCAPE, 0x01}, {VK_SPACE, 0x39},
    // the modifiers, by side
    {VK_LSHIFT, 0x2A}, {VK_RSHIFT, 0x36}, {VK_LCONTROL, 0x1D}, {VK_RCONTROL, 0x1D}, {VK_LMENU, 0x38},
    {VK_RMENU, 0x38},
    // ; = , - . / ` [ \ ] '
    {VK_OEM_1, 0x27}, {VK_OEM_PLUS, 0x0D}, {VK_OEM_COMMA, 0x33}, {VK_OEM_MINUS, 0x0C}, {VK_OEM_PERIOD, 0x34},
    {VK_OEM_2, 0x35}, {VK_OEM_3, 0x29}, {VK_OEM_4, 0x1A}, {VK_OEM_5, 0x2B}, {VK_OEM_6, 0x1B}, {VK_OEM_7, 0x28},
};
// Catches a missing or extra row, but not two rows in the wrong order.
static_assert(sizeof(kKeyCodes) / sizeof(kKeyCodes[0]) == static_cast<size_t>(EKey::Count));

// Flags in the LPARAM of a key message, above the repeat count in the low word and the scan code
// in bits 16 to 23.
constexpr LPARAM kAltBit = LPARAM{1} << 29;
constexpr LPARAM kPreviousStateBit = LPARAM{1} << 30;
constexpr LPARAM kReleaseBit = LPARAM{1} << 31;

// A key beyond the table gets row 0, whose virtual key 0 makes the key handlers ignore the event.
const CKeyCodes& CodesOf(EKey key)
{
    return kKeyCodes[static_cast<size_t>(key) < static_cast<size_t>(EKey::Count) ? static_cast<size_t>(key) : 0];
}

// Messages carry the side-neutral modifier keys.
WPARAM MessageKey(int virtualKey)
{
    switch (virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return static_cast<WPARAM>(virtualKey);
    }
}

// Relies on the letters being consecutive in EKey, as ControlCharacter does for its arithmetic.
bool IsLetter(EKey key)
{
    return key >= EKey::A && key <= EKey::Z;
}

struct CButtonMessages {
    UINT down;
    UINT up;
    UINT doubleClick;
    int virtualKey;
};

// A button that is neither right nor middle is treated as the left one.
const CButtonMessages& MessagesOf(EMouseButton button)
{
    static constexpr CButtonMessages kLeft{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, VK_LBUTTON};
    static constexpr CButtonMessages kRight{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, VK_RBUTTON};
    static constexpr CButtonMessages kMiddle{WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, VK_MBUTTON};
    return button == EMouseButton::Right ? kRight : button == EMouseButton::Middle ? kMiddle : kLeft;
}

} // namespace

// Appends to out without clearing it. An event may give no message, one, or several, and kinds not
// listed here give none.
void CInputTranslator::Translate(const CWindowEvent& event, const CTranslationTarget& target,
    std::vector<CTranslatedMessage>* out)
{
    switch (event.kind) {
    case EWindowEventKind::KeyDown:
        TranslateKeyDown(event, target, out);
        break;
    case EWindowEventKind::KeyUp:
        TranslateKeyUp(event, target, out);
        break;
    case EWindowEventKind::Text:
        TranslateText(event, target, out);
        break;
    case EWindowEventKind::MouseMove:
        TranslateMove(event, target, out);
        break;
    case EWindowEventKind::ButtonDown:
    case EWindowEventKind::ButtonUp:
        TranslateButton(event, target, out);
        break;
    case EWindowEventKind::Wheel:
        TranslateWheel(event, target, out);
        break;
    default:
        break;
    }
}

// The number may come straight from a caller of GetAsyncKeyState, so anything outside the table
// reads as not down.
bool CInputTranslator::IsKeyDown(int virtualKey) const
{
    return virtualKey >= 0 && virtualKey < static_cast<int>(m_keys.size()) && m_keys[static_cast<size_t>(virtualKey)];
}

// Forgets held keys without sending release messages. The cursor position is kept, and the key
// data goes back to a repeat count of 1 with no scan code.
void CInputTranslator::Reset()
{
    m_keys.fill(false);
    m_lastClick = CClick{};
    m_lastKeyData = 1;
}

void CInputTranslator::TranslateKeyDown(const CWindowEvent& event, const CTranslationTarget& target,
    std::vector<CTranslatedMessage>* out)
{
    const CKeyCodes& codes = CodesOf(event.key);
    if (codes.virtualKey == 0)
        return;
    // Read before SetKey marks the key as down, or each first press would look like a repeat.
    const bool wasDown = IsKeyDown(codes.virtualKey);
    SetKey(event.key, true);
    // Read after SetKey, so that pressing Alt itself already counts as an Alt combination and goes
    // out as WM_SYSKEYDOWN.
    const bool alt = IsKeyDown(VK_MENU);
    const bool system = alt || codes.virtualKey == VK_F10;
    // A first press of A, scan code 0x1E, gives 0x001E0001; while the key is held, its repeats
    // give 0x401E0001.
    LPARAM data = 1 | (LPARAM{codes.scanCode} << 16);
    if (alt)
        data |= kAltBit;
    if (wasDown || event.repeat)
        data |= kPreviousStateBit;
    // Kept for TranslateText, whose events carry no key of their own.
    m_lastKeyData = data;
    out->push_back({MakeRecord(target.window, system ? WM_SYSKEYDOWN : WM_KEYDOWN, MessageKey(codes.virtualKey), data,
                        event.time),
        false});
    // With Alt down no control character is made; the system key message stands alone.
    const char16_t character = alt ? 0 : ControlCharacter(event.key);
    if (character != 0)
        out->push_back({MakeRecord(target.window, WM_CHAR, character, data, event.time), false});
}

void CInputTranslator::TranslateKeyUp(const CWindowEvent& event, const CTranslationTarget& target,
    std::vector<CTranslatedMessage>* out)
{
    const CKeyCodes& codes = CodesOf(event.key);
    if (codes.virtualKey == 0)
        return;
    // Read before the release is recorded, the reverse of the key-down order, so that letting go
    // of Alt still gives WM_SYSKEYUP.
    const bool alt = IsKeyDown(VK_MENU);
    SetKey(event.key, false);
    const bool system = alt || codes.virtualKey == VK_F10;
    // A released key was down before, so both flags are set: A gives 0xC01E0001 without Alt.
    LPARAM data = 1 | (LPARAM{codes.scanCode} << 16) | kPreviousStateBit | kReleaseBit;
    if (alt)
        data |= kAltBit;
    out->push_back({MakeRecord(target.window, system ? WM_SYSKEYUP : WM_KEYUP, MessageKey(codes.virtualKey), data,
                        event.time),
        false});
}

// Sends one WM_CHAR for each UTF-16 unit, so a character made of a surrogate pair arrives as two
// messages. All of them carry the data of the last key press.
void CInputTranslator::TranslateText(const CWindowEvent& event, const CTranslationTarget& target,
    std::vector<CTranslatedMessage>* out)
{
    // What the back end reports as typed text is text whatever modifiers are down: AltGr
    // comes as the right Alt alone here. Alt shortcuts are the system key messages.
    for (char16_t unit : event.text)
        out->push_back({MakeRecord(target.window, WM_CHAR, unit, m_lastKeyData, event.time), false});
}

void CInputTranslator::TranslateMove(const CWindowEvent& event, const CTranslationTarget& target,
    std::vector<CTranslatedMessage>* out)
{
    // The event is in client coordinates and the cursor in screen ones: origin (100, 50) and event
    // (20, 30) give (120, 80). This is done first because MakeRecord stamps m_cursor on the
    // messages.
    m_cursor = {target.clientOrigin.x + event.x, target.clientOrigin.y + event.y};
    // The far edges lie outside: a client width of 800 takes x from 0 to 799.
    const bool inside = event.x >= 0 && event.x < target.clientWidth && event.y >= 0 && event.y < target.clientHeight;
    // The window is asked to set its cursor before it hears of the move, but not during capture or
    // outside the client area. This is the one message appended with true as its second member.
    if (inside && !target.captured) {
        const LPARAM hit = MAKELPARAM(static_cast<int>(HTCLIENT), static_cast<int>(WM_MOUSEMOVE));
        out->push_back({MakeRecord(target.window, WM_SETCURSOR, reinterpret_cast<WPARAM>(target.window), hit, event.time),
            true});
    }
    out->push_back({MakeRecord(target.window, WM_MOUSEMOVE, MouseKeyState(), MAKELPARAM(event.x, event.y), event.time),
        false});
}

void CInputTranslator::TranslateButton(const CWindowEvent& event, const CTranslationTarget& target,
    std::vector<CTranslatedMessage>* out)
{
    m_cursor = {target.clientOrigin.x + event.x, target.clientOrigin.y + event.y};
    const CButtonMessages& messages = MessagesOf(event.button);
    const bool down = event.kind == EWindowEventKind::ButtonDown;
    // Updated before MouseKeyState is read, so a press includes its own button in the key flags
    // and a release does not.
    m_keys[static_cast<size_t>(messages.virtualKey)] = down;
    UINT message = down ? messages.down : messages.up;
    if (down) {
        if (target.doubleClicks && IsDoubleClick(event, target.window)) {
            message = messages.doubleClick;
            // Forgetting the click keeps a third quick press from pairing with the second: three
            // presses give down, double-click, down.
            m_lastClick = CClick{};
        } else {
            m_lastClick = {true, event.button, target.window, event.time, event.x, event.y};
        }
    }
    out->push_back({MakeRecord(target.window, message, MouseKeyState(), MAKELPARAM(event.x, event.y), event.time), false});
}

void CInputTranslator::TranslateWheel(const CWindowEvent& event, const CTranslationTarget& target,
    std::vector<CTranslatedMessage>* out)
{
    m_cursor = {target.clientOrigin.x + event.x, target.clientOrigin.y + event.y};
    const WPARAM wParam = MAKEWPARAM(MouseKeyState(), event.wheel);
    // Unlike moves and buttons, the wheel message carries the position in screen coordinates,
    // hence m_cursor and not the event's own.
    out->push_back({MakeRecord(target.window, WM_MOUSEWHEEL, wParam, MAKELPARAM(m_cursor.x, m_cursor.y), event.time),
        false});
}

// Gives the characters that a key press itself produces, or 0 for none; printable text comes
// through TranslateText instead. Return is 13, or 10 with Control. Control with a letter gives its
// place in the alphabet: C is two after A, so 2 + 1 = 3.
char16_t CInputTranslator::ControlCharacter(EKey key) const
{
    const bool control = IsKeyDown(VK_CONTROL);
    switch (key) {
    case EKey::Backspace:
        return 8;
    case EKey::Tab:
        return 9;
    case EKey::Return:
        return control ? 10 : 13;
    case EKey::Escape:
        return 27;
    default:
        break;
    }
    if (control && IsLetter(key))
        return static_cast<char16_t>(static_cast<int>(key) - static_cast<int>(EKey::A) + 1);
    return 0;
}

// Both limits are inclusive, and the distance is tested on each axis alone, so the second press
// may fall anywhere in a square around the first.
bool CInputTranslator::IsDoubleClick(const CWindowEvent& event, HWND window) const
{
    return m_lastClick.valid && m_lastClick.button == event.button && m_lastClick.window == window &&
        event.time - m_lastClick.time <= kDoubleClickTime && std::abs(event.x - m_lastClick.x) <= kDoubleClickDistance &&
        std::abs(event.y - m_lastClick.y) <= kDoubleClickDistance;
}

// The neutral modifiers are derived anew from their two sides on each change. Releasing the left
// Shift while the right one is held thus leaves VK_SHIFT down.
void CInputTranslator::SetKey(EKey key, bool down)
{
    const int virtualKey = CodesOf(key).virtualKey;
    m_keys[static_cast<size_t>(virtualKey)] = down;
    m_keys[VK_SHIFT] = m_keys[VK_LSHIFT] || m_keys[VK_RSHIFT];
    m_keys[VK_CONTROL] = m_keys[VK_LCONTROL] || m_keys[VK_RCONTROL];
    m_keys[VK_MENU] = m_keys[VK_LMENU] || m_keys[VK_RMENU];
}

// Covers the three buttons, Shift and Control; Alt has no flag in this word.
WORD CInputTranslator::MouseKeyState() const
{
    WORD state = 0;
    if (m_keys[VK_LBUTTON])
        state |= MK_LBUTTON;
    if (m_keys[VK_RBUTTON])
        state |= MK_RBUTTON;
    if (m_keys[VK_MBUTTON])
        state |= MK_MBUTTON;
    if (m_keys[VK_SHIFT])
        state |= MK_SHIFT;
    if (m_keys[VK_CONTROL])
        state |= MK_CONTROL;
    return state;
}

// Key and text messages are stamped with the cursor too, at the last position known from a mouse
// event or SetCursor.
MSG CInputTranslator::MakeRecord(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::uint32_t time) const
{
    return MSG{window, message, wParam, lParam, time, m_cursor};
}

} // namespace platform::window
