#pragma once

// The registered window classes and the live windows, with checked handles: a handle is
// a serial number that is never given out twice, so a stale handle finds nothing.
#include "platform/window/WindowEvent.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::window {

inline LONG RectWidth(const RECT& rect)
{
    return rect.right - rect.left;
}

inline LONG RectHeight(const RECT& rect)
{
    return rect.bottom - rect.top;
}

struct CWindowClass {
    std::u16string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
};

enum class EShowState : std::uint8_t { Normal, Minimized, Maximized };

struct CWindow {
    HWND handle = nullptr;
    NativeWindow native = 0;
    CWindowClass windowClass;
    DWORD style = 0;
    bool topmost = false;
    EShowState state = EShowState::Normal;
    // The outer rectangle on the screen, and the one to go back to when restored.
    RECT outer{};
    RECT normal{};
    bool paintPending = false;
    // What WM_SIZE and WM_MOVE last told the window.
    bool sizeReported = false;
    WPARAM reportedSizeType = 0;
    LPARAM reportedSize = 0;
    bool moveReported = false;
    LPARAM reportedMove = 0;
    bool beingDestroyed = false; // WM_DESTROY has been sent; a nested DestroyWindow returns at once
};

class CWindowTable {
public:
    // 0 when a class of that name (compared without ASCII case) exists.
    ATOM RegisterClass(const CWindowClass& windowClass);
    // False with the last error for a missing class or one that still has windows.
    bool UnregisterClass(const std::u16string& name, DWORD* error);
    const CWindowClass* FindClass(const std::u16string& name) const;

    CWindow& Add(const CWindowClass& windowClass);
    // Null for a handle that is not a live window.
    CWindow* Find(HWND handle);
    // The window of a native id; 0 names the first live window.
    CWindow* FindNative(NativeWindow native);
    void Remove(HWND handle);
    // The live windows in creation order.
    std::vector<HWND> GetHandles() const;
    void Clear();

private:
    std::vector<std::pair<ATOM, CWindowClass>> m_classes;
    std::map<std::uintptr_t, std::unique_ptr<CWindow>> m_windows;
    std::uintptr_t m_nextSerial = 1;
    ATOM m_nextAtom = 0xC000;
};

} // namespace platform::window
