#pragma once

// The taskbar thumbnail of the program's icon while the game runs fullscreen. It needs
// the desktop compositor's library, which this system does not have, so it finds no
// functions and every call takes the path of a missing library: it does nothing.
#include "platform/window/WinUserTypes.h"

#include <cstdint>
#include <string>

namespace zj::core {

// Where the icon goes in a thumbnail of the given size: a square as high or as wide as
// the thumbnail allows, centred horizontally, at the top.
struct CThumbnailSquare {
    uint16_t x;
    uint16_t y;
    uint16_t side;
};

CThumbnailSquare PlaceThumbnailSquare(uint16_t width, uint16_t height);

class CTaskbarThumbnail {
public:
    CTaskbarThumbnail();

    // The window whose thumbnail this is, and the icon resource it shows.
    void SetWindow(platform::HINSTANCE instance, platform::HWND window, const std::u16string& iconName);
    void Enable(bool enable);
    void SetThumbnail(uint16_t maxWidth, uint16_t maxHeight);
    // Whether the compositor's functions were found.
    bool IsAvailable() const { return m_available; }

private:
    bool m_available = false;
    platform::HINSTANCE m_instance = nullptr;
    platform::HWND m_window = nullptr;
    std::u16string m_iconName;
    bool m_iconExists = false;
};

} // namespace zj::core
