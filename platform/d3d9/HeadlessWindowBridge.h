#pragma once

// A window bridge without a display, for tests and tools: every non-null window has
// the same client size, the mode list is whatever was set, and presented frames are
// kept so that they can be compared.
#include "platform/d3d9/WindowBridge.h"

#include <cstdint>
#include <vector>

namespace platform {

class CHeadlessWindowBridge : public IWindowBridge {
public:
    CHeadlessWindowBridge(UINT clientWidth, UINT clientHeight);

    void SetClientSize(UINT width, UINT height);
    void SetDisplayModes(std::vector<D3DDISPLAYMODE> modes);
    void SetDesktopMode(const D3DDISPLAYMODE& mode);
    // Makes every following Present fail (or succeed again).
    void SetPresentFails(bool fails);

    UINT GetPresentCount() const { return m_presentCount; }
    HWND GetLastPresentWindow() const { return m_lastWindow; }
    UINT GetLastFrameWidth() const { return m_frameWidth; }
    UINT GetLastFrameHeight() const { return m_frameHeight; }
    // The last presented frame as 0xAARRGGBB values, tightly packed rows.
    const std::vector<std::uint32_t>& GetLastFrame() const { return m_frame; }

    bool GetClientSize(HWND window, UINT* width, UINT* height) override;
    std::vector<D3DDISPLAYMODE> GetDisplayModes() override;
    bool GetDesktopMode(D3DDISPLAYMODE* mode) override;
    bool Present(HWND window, const BYTE* bgra, UINT width, UINT height, UINT pitch) override;

private:
    UINT m_clientWidth;
    UINT m_clientHeight;
    std::vector<D3DDISPLAYMODE> m_modes;
    D3DDISPLAYMODE m_desktop;
    bool m_presentFails = false;
    UINT m_presentCount = 0;
    HWND m_lastWindow = nullptr;
    UINT m_frameWidth = 0;
    UINT m_frameHeight = 0;
    std::vector<std::uint32_t> m_frame;
};

} // namespace platform
