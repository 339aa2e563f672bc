/*
 * Answers window queries from stored values and keeps the last presented frame in memory. The
 * setters replace what the queries return, while a successful Present records window and size,
 * counts up and copies the pixels. A failing Present returns before any of that, so the previous
 * frame and count stay readable.
 */
#include "platform/d3d9/HeadlessWindowBridge.h"

#include <cstring>

namespace platform {

CHeadlessWindowBridge::CHeadlessWindowBridge(UINT clientWidth, UINT clientHeight)
    : m_clientWidth(clientWidth), m_clientHeight(clientHeight),
      m_desktop{clientWidth, clientHeight, 60, D3DFMT_X8R8G8B8}
{
}

void CHeadlessWindowBridge::SetClientSize(UINT width, UINT height)
{
    // The desktop mode took its size from the constructor and does not follow this change.
    m_clientWidth = width;
    m_clientHeight = height;
}

void CHeadlessWindowBridge::SetDisplayModes(std::vector<D3DDISPLAYMODE> modes)
{
    m_modes = std::move(modes);
}

void CHeadlessWindowBridge::SetDesktopMode(const D3DDISPLAYMODE& mode)
{
    m_desktop = mode;
}

void CHeadlessWindowBridge::SetPresentFails(bool fails)
{
    m_presentFails = fails;
}

bool CHeadlessWindowBridge::GetClientSize(HWND window, UINT* width, UINT* height)
{
    if (!window)
        return false;
    *width = m_clientWidth;
    *height = m_clientHeight;
    return true;
}

std::vector<D3DDISPLAYMODE> CHeadlessWindowBridge::GetDisplayModes()
{
    return m_modes;
}

bool CHeadlessWindowBridge::GetDesktopMode(D3DDISPLAYMODE* mode)
{
    *mode = m_desktop;
    return true;
}

bool CHeadlessWindowBridge::Present(HWND window, const BYTE* bgra, UINT width, UINT height, UINT pitch)
{
    if (m_presentFails)
        return false;
    ++m_presentCount;
    m_lastWindow = window;
    m_frameWidth = width;
    m_frameHeight = height;
    m_frame.resize(static_cast<size_t>(width) * height);
    // pitch is in bytes and may exceed width * 4, so copying by row drops the padding: width 3
    // with pitch 16 copies 12 bytes and skips 4.
    for (UINT y = 0; y < height; ++y)
        std::memcpy(&m_frame[static_cast<size_t>(y) * width], bgra + static_cast<size_t>(y) * pitch, width * 4u);
    return true;
}

} // namespace platform
