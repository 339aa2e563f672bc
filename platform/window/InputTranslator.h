#pragma once

// Turns neutral input events into message records as the system the callers were
// written for does: virtual keys and their key data, system keys while Alt is held and
// for F10, character messages after their key message, double clicks, WM_SETCURSOR
// before a move, the button and modifier state of mouse messages, and the keyboard
// state that GetAsyncKeyState reads. One translator serves every back end.
#include "platform/window/WindowEvent.h"

#include <array>
#include <vector>

namespace platform::window {

// The window an event goes to, as the translator needs to know it.
struct CTranslationTarget {
    HWND window = nullptr;
    POINT clientOrigin{};
    LONG clientWidth = 0;
    LONG clientHeight = 0;
    // The window's class asks for double clicks (CS_DBLCLKS).
    bool doubleClicks = false;
    // The mouse is captured: no WM_SETCURSOR is sent.
    bool captured = false;
};

// A record, and whether it is sent to the window procedure at once when the queue
// reaches it rather than handed to the caller.
struct CTranslatedMessage {
    MSG msg;
    bool sent;
};

// Double clicks: a second press of the same button on the same window within this
// time and this distance of the first.
constexpr std::uint32_t kDoubleClickTime = 500;
constexpr int kDoubleClickDistance = 2;

class CInputTranslator {
public:
    // Appends the records of one keyboard, text or mouse event; other events add nothing.
    void Translate(const CWindowEvent& event, const CTranslationTarget& target, std::vector<CTranslatedMessage>* out);

    bool IsKeyDown(int virtualKey) const;
    // Where the last mouse event put the cursor, on the screen.
    POINT GetCursor() const { return m_cursor; }
    void SetCursor(POINT screen) { m_cursor = screen; }
    // Forgets keys, buttons and the last click.
    void Reset();

private:
    struct CClick {
        bool valid = false;
        EMouseButton button = EMouseButton::Left;
        HWND window = nullptr;
        std::uint32_t time = 0;
        int x = 0;
        int y = 0;
    };

    void TranslateKeyDown(const CWindowEvent& event, const CTranslationTarget& target, std::vector<CTranslatedMessage>* out);
    void TranslateKeyUp(const CWindowEvent& event, const CTranslationTarget& target, std::vector<CTranslatedMessage>* out);
    void TranslateText(const CWindowEvent& event, const CTranslationTarget& target, std::vector<CTranslatedMessage>* out);
    void TranslateMove(const CWindowEvent& event, const CTranslationTarget& target, std::vector<CTranslatedMessage>* out);
    void TranslateButton(const CWindowEvent& event, const CTranslationTarget& target, std::vector<CTranslatedMessage>* out);
    void TranslateWheel(const CWindowEvent& event, const CTranslationTarget& target, std::vector<CTranslatedMessage>* out);
    // The character a key press types without text input (control characters), or 0.
    char16_t ControlCharacter(EKey key) const;
    bool IsDoubleClick(const CWindowEvent& event, HWND window) const;
    void SetKey(EKey key, bool down);
    WORD MouseKeyState() const;
    MSG MakeRecord(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::uint32_t time) const;

    std::array<bool, 256> m_keys{};
    CClick m_lastClick;
    POINT m_cursor{};
    LPARAM m_lastKeyData = 1;
};

} // namespace platform::window
