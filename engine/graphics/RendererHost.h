#pragma once

// What the renderer asks of the application above it: the shell's window, its client
// area, the application's window size, mode changes and the widget manager's screen
// transform. The application implements it and registers itself with the renderer;
// without a host these calls are skipped and the client area is 0 x 0.
#include "engine/core/Geometry.h"
#include "engine/graphics/RenderTypes.h"
#include "platform/os/WinTypes.h"

#include <cstdint>

namespace zj::graphics {

class IRendererHost {
public:
    virtual ~IRendererHost() = default;

    // The shell's main window, the device's focus window.
    virtual platform::HWND GetShellWindow() = 0;
    // The client rectangle of the shell's window; its right and bottom are the size.
    virtual platform::RECT GetShellClientRect() = 0;
    // The application's window size, used when a windowed mode is applied again.
    virtual void GetWindowSize(uint32_t& width, uint32_t& height) = 0;
    // Asks the application to apply a screen mode; a fullscreen width and height of 0
    // let it pick the display mode's size.
    virtual void ChangeScreenMode(bool fullscreen, bool colourFlag, uint32_t width, uint32_t height) = 0;
    // Hands the widget manager the visible area in window pixels and the scale from
    // design units to window pixels.
    virtual void SetScreenTransform(const CRectF& visible, const zj::misc::CVector2& scale) = 0;
};

} // namespace zj::graphics
