#include "engine/app/TaskbarThumbnail.h"

#include <algorithm>

namespace zj::core {

CThumbnailSquare PlaceThumbnailSquare(uint16_t width, uint16_t height)
{
    const uint16_t side = std::min(width, height);
    return CThumbnailSquare{static_cast<uint16_t>((width - side) / 2), 0, side};
}

// Nothing is loaded: the library is looked for by name only where it exists.
CTaskbarThumbnail::CTaskbarThumbnail() = default;

void CTaskbarThumbnail::SetWindow(platform::HINSTANCE instance, platform::HWND window, const std::u16string& iconName)
{
    m_instance = instance;
    m_window = window;
    m_iconName = iconName;
    m_iconExists = false; // no icon resources in this program's module
}

// Both calls need the compositor's functions; without them they do nothing.
void CTaskbarThumbnail::Enable(bool /*enable*/)
{
}

void CTaskbarThumbnail::SetThumbnail(uint16_t /*maxWidth*/, uint16_t /*maxHeight*/)
{
}

} // namespace zj::core
