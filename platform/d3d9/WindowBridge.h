#pragma once

// What the software device needs from the window layer: client sizes, the display
// modes, and a place to show a finished frame. The window layer registers one bridge
// for the process; without one, Present keeps the frame in the back buffer.
#include "platform/d3d9/D3D9Types.h"

#include <vector>

namespace platform {

class IWindowBridge {
public:
    virtual ~IWindowBridge() = default;

    // False when the window is unknown.
    virtual bool GetClientSize(HWND window, UINT* width, UINT* height) = 0;
    // The 32-bit display modes in adapter order; the device reports them as D3DFMT_X8R8G8B8.
    virtual std::vector<D3DDISPLAYMODE> GetDisplayModes() = 0;
    virtual bool GetDesktopMode(D3DDISPLAYMODE* mode) = 0;
    // Shows a whole back buffer of BGRA8 pixels; pitch is in bytes. False when it fails.
    virtual bool Present(HWND window, const BYTE* bgra, UINT width, UINT height, UINT pitch) = 0;
};

// Process-wide; the bridge must outlive its registration. Null unregisters.
void RegisterWindowBridge(IWindowBridge* bridge);
IWindowBridge* GetWindowBridge();

} // namespace platform
