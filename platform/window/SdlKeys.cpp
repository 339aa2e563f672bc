/*
 * Maps SDL key codes to the window layer's own key values. KeyOfSdl first tries the runs of
 * consecutive codes (letters, digits, keypad 1 to 9, F1 to F12) and turns them into keys by
 * arithmetic, then leaves the rest to a switch. A code found in neither gives EKey::Unknown.
 */
#include "platform/window/SdlKeys.h"

namespace platform::window {

namespace {

// Valid only while the EKey enumerators of a run stay consecutive and in SDL's order; inserting
// one in the middle would shift the keys after it.
EKey Offset(EKey first, int offset)
{
    return static_cast<EKey>(static_cast<int>(first) + offset);
}

// Keys whose codes do not run in order with their neighbours.
EKey KeyOfSpecial(SDL_Keycode code)
{
    switch (code) {
    // SDL places keypad 0 after keypad 9, so it cannot join the run that starts at keypad 1.
    case SDLK_KP_0: return EKey::Numpad0;
    case SDLK_LEFT: return EKey::Left;
    case SDLK_RIGHT: return EKey::Right;
    case SDLK_UP: return EKey::Up;
    case SDLK_DOWN: return EKey::Down;
    case SDLK_HOME: return EKey::Home;
    case SDLK_END: return EKey::End;
    case SDLK_PAGEUP: return EKey::PageUp;
    case SDLK_PAGEDOWN: return EKey::PageDown;
    case SDLK_INSERT: return EKey::Insert;
    case SDLK_DELETE: return EKey::Delete;
    case SDLK_BACKSPACE: return EKey::Backspace;
    case SDLK_TAB: return EKey::Tab;
    case SDLK_RETURN:
    // Both Enter keys give the same key, so later code cannot tell them apart.
    case SDLK_KP_ENTER: return EKey::Return;
    case SDLK_ESCAPE: return EKey::Escape;
    case SDLK_SPACE: return EKey::Space;
    case SDLK_LSHIFT: return EKey::LeftShift;
    case SDLK_RSHIFT: return EKey::RightShift;
    case SDLK_LCTRL: return EKey::LeftControl;
    case SDLK_RCTRL: return EKey::RightControl;
    case SDLK_LALT: return EKey::LeftAlt;
    case SDLK_RALT: return EKey::RightAlt;
    case SDLK_SEMICOLON: return EKey::Semicolon;
    case SDLK_EQUALS: return EKey::Equals;
    case SDLK_COMMA: return EKey::Comma;
    case SDLK_MINUS: return EKey::Minus;
    case SDLK_PERIOD: return EKey::Period;
    case SDLK_SLASH: return EKey::Slash;
    case SDLK_BACKQUOTE: return EKey::Grave;
    case SDLK_LEFTBRACKET: return EKey::LeftBracket;
    case SDLK_BACKSLASH: return EKey::Backslash;
    case SDLK_RIGHTBRACKET: return EKey::RightBracket;
    case SDLK_QUOTE: return EKey::Apostrophe;
    default: return EKey::Unknown;
    }
}

} // namespace

EKey KeyOfSdl(SDL_Keycode code)
{
    // SDL names letter keys by their lower-case codes: SDLK_c is 2 past SDLK_a and gives EKey::A +
    // 2, the C key.
    if (code >= SDLK_a && code <= SDLK_z)
        return Offset(EKey::A, code - SDLK_a);
    if (code >= SDLK_0 && code <= SDLK_9)
        return Offset(EKey::Digit0, code - SDLK_0);
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9)
        return Offset(EKey::Numpad1, code - SDLK_KP_1);
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return Offset(EKey::F1, code - SDLK_F1);
    return KeyOfSpecial(code);
}

} // namespace platform::window
