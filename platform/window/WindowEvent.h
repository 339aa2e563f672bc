#pragma once

// The neutral input and window events a back end reports. The translator turns them
// into message records, so that both back ends give the same messages.
#include "platform/window/WinUserTypes.h"

#include <cstdint>
#include <string>

namespace platform::window {

// The back end's own id of one of its windows; 0 names none.
using NativeWindow = std::uint32_t;

// Keys as the keyboard layout names them (the key that types 'a' is A on any layout).
enum class EKey : std::uint8_t {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Left, Right, Up, Down, Home, End, PageUp, PageDown, Insert, Delete,
    Backspace, Tab, Return, Escape, Space,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Semicolon, Equals, Comma, Minus, Period, Slash, Grave, LeftBracket, Backslash, RightBracket, Apostrophe,
    Count
};

enum class EMouseButton : std::uint8_t { Left, Right, Middle };

enum class EWindowEventKind : std::uint8_t {
    Record,         // record: a ready message, queued as it is
    KeyDown,        // key, repeat
    KeyUp,          // key
    Text,           // text: typed characters
    MouseMove,      // x, y in client pixels
    ButtonDown,     // button, x, y
    ButtonUp,       // button, x, y
    Wheel,          // wheel in WHEEL_DELTA units (positive away from the user), x, y in client pixels
    FocusGained,
    FocusLost,
    Minimized,
    Restored,
    Maximized,
    Moved,          // x, y: the client origin on the screen
    Resized,        // x, y: the client width and height
    Exposed,
    CloseRequested,
    Quit,           // the whole program is asked to end
    DisplayChanged, // x, y: the new desktop size
};

struct CWindowEvent {
    EWindowEventKind kind = EWindowEventKind::Record;
    // 0 for the first live window.
    NativeWindow window = 0;
    // Milliseconds on the back end's clock.
    std::uint32_t time = 0;
    EKey key = EKey::Unknown;
    bool repeat = false;
    EMouseButton button = EMouseButton::Left;
    int x = 0;
    int y = 0;
    int wheel = 0;
    std::u16string text;
    MSG record{};
};

} // namespace platform::window
