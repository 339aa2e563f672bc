// Screen-mode changes and the size of the window.
#include "engine/app/Application.h"
#include "engine/app/SystemIntegration.h"
#include "engine/core/Log.h"
#include "engine/core/TimeManager.h"
#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/Renderer.h"
#include "platform/window/WinUser.h"

#include <cmath>

namespace zj::core {

namespace {

// The scale is 1 at this DPI; a screen reporting 144 gives 1.5.
constexpr float kBaseDpi = 96.0f;
constexpr float kWorkAreaMargin = 15.0f;

// The conversion cuts the fraction off: 101 at a scale of 1.25 is 126.25 and becomes 126.
int32_t Scale(int32_t value, float scale)
{
    return static_cast<int32_t>(static_cast<float>(value) * scale);
}

} // namespace

// False can mean two things: a step in ApplyScreenMode failed, or the renderer ended in the mode
// it already had.
bool CApplication::ChangeScreenMode(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height)
{
    // Stored before a zero size is replaced below, so these fields keep the size as the caller
    // gave it, zeros included.
    m_windowWidth = width;
    m_windowHeight = height;
    OnScreenModeChanging(fullscreen, colorFlag, width, height);
    if ((width == 0 || height == 0) && m_SystemIntegration != nullptr) {
        m_SystemIntegration->GetDisplaySize(width, height);
        fullscreen = true;
    }
    // The replacement of a zero size also sets fullscreen, so that size is matched against the
    // listed modes too.
    if (fullscreen)
        ChooseFullscreenMode(colorFlag, width, height);
    // The result is held until the end so that the pause is lifted after a failed change as well;
    // an early return here would leave the time paused.
    GetTimeManager().Pause(true);
    const bool changed = ApplyScreenMode(fullscreen, colorFlag, width, height);
    GetTimeManager().Pause(false);
    m_minimised = false;
    UpdateRunningState();
    ApplyCursorClip();
    GetLog().Write("app", 1, "change screen mode complete");
    return changed;
}

// A listed mode of that size in either orientation, preferably with the colour flag;
// without one, the last listed mode.
void CApplication::ChooseFullscreenMode(bool& colorFlag, uint32_t& width, uint32_t& height) const
{
    const std::vector<zj::graphics::CD3D9DisplayMode>& modes = m_renderer->GetDisplayModes();
    bool otherFlag = false;
    for (const zj::graphics::CD3D9DisplayMode& mode : modes) {
        const bool sized = (mode.width == width && mode.height == height) || (mode.width == height && mode.height == width);
        if (sized && mode.colorFlag == colorFlag)
            return;
        otherFlag = otherFlag || sized;
    }
    // The size is listed, but not with the wanted flag: size and orientation stay as asked and the
    // flag gives way.
    if (otherFlag) {
        colorFlag = !colorFlag;
    } else if (!modes.empty()) {
        width = modes.back().width;
        height = modes.back().height;
        colorFlag = modes.back().colorFlag;
    }
}

bool CApplication::ApplyScreenMode(bool fullscreen, bool colorFlag, uint32_t width, uint32_t height)
{
    // Read before anything touches the device, since these values decide at the end whether the
    // mode really changed.
    const uint32_t oldWidth = m_renderer->GetWidth();
    const uint32_t oldHeight = m_renderer->GetHeight();
    const bool oldColorFlag = m_renderer->GetColorFlag();
    const bool oldFullscreen = m_renderer->IsFullscreen();
    auto clientWidth = static_cast<int32_t>(width);
    auto clientHeight = static_cast<int32_t>(height);
    if (!fullscreen) {
        // The device leaves fullscreen before CreateWindow restyles the window. It gets the
        // requested size here; the fitted one follows with SetScreenMode.
        if (oldFullscreen) {
            m_renderer->ResetDeviceResources(true);
            zj::graphics::GetD3D9Device().CreateOrResetDevice(
                m_SystemIntegration != nullptr ? m_SystemIntegration->GetMainWindow() : nullptr, width, height, false);
        }
        FitWindowSize(clientWidth, clientHeight);
    }
    GetLog().Write("app", 1, "change screen mode...");
    // The order matters: the window takes its new style and size first, then the renderer
    // switches. A failure of either skips the comparison and OnScreenModeChanged.
    if (m_SystemIntegration == nullptr ||
        !m_SystemIntegration->CreateWindow(fullscreen, colorFlag, static_cast<uint32_t>(clientWidth),
            static_cast<uint32_t>(clientHeight)) ||
        !m_renderer->SetScreenMode(fullscreen, colorFlag, static_cast<uint32_t>(clientWidth),
            static_cast<uint32_t>(clientHeight)))
        return false;
    const bool changed = m_renderer->GetWidth() != oldWidth || m_renderer->GetHeight() != oldHeight ||
        m_renderer->GetColorFlag() != oldColorFlag || m_renderer->IsFullscreen() != oldFullscreen;
    GetLog().Write("app", 1, "screen mode changed");
    if (changed)
        OnScreenModeChanged(fullscreen, colorFlag, static_cast<uint32_t>(clientWidth), static_cast<uint32_t>(clientHeight));
    return changed;
}

// Takes a client size and replaces it by the DPI-scaled one, shrunk to the design aspect if the
// framed window would not fit the work area.
void CApplication::FitWindowSize(int32_t& width, int32_t& height)
{
    if (m_SystemIntegration == nullptr)
        return;
    CIntRect outer{0, 0, width, height};
    m_SystemIntegration->AdjustWindowRect(outer);
    const platform::HDC screen = platform::GetDC(nullptr);
    const float scaleX = static_cast<float>(platform::GetDeviceCaps(screen, platform::LOGPIXELSX)) / kBaseDpi;
    const float scaleY = static_cast<float>(platform::GetDeviceCaps(screen, platform::LOGPIXELSY)) / kBaseDpi;
    platform::ReleaseDC(nullptr, screen);
    width = Scale(width, scaleX);
    height = Scale(height, scaleY);
    const int32_t outerWidth = Scale(outer.width, scaleX);
    const int32_t outerHeight = Scale(outer.height, scaleY);
    CIntRect work;
    m_SystemIntegration->GetWorkArea(work);
    if (outerWidth <= work.width && outerHeight <= work.height)
        return;
    // The frame's share is taken off along with the margin. At scale 1, a 2000x1200 client with a
    // 2016x1239 outer size in a 1920x1040 work area becomes 1889x986.
    width = static_cast<int32_t>(static_cast<float>(width + work.width - outerWidth) - kWorkAreaMargin * scaleX);
    height = static_cast<int32_t>(static_cast<float>(height + work.height - outerHeight) - kWorkAreaMargin * scaleY);
    // Without a design size there is no aspect to keep.
    const auto virtualWidth = static_cast<float>(m_renderer->GetSourceWidth());
    const auto virtualHeight = static_cast<float>(m_renderer->GetSourceHeight());
    // This also keeps the divisions below from a zero divisor.
    if (virtualWidth <= 0 || virtualHeight <= 0 || width <= 0 || height <= 0)
        return;
    const float aspect = virtualWidth / virtualHeight;
    // The side that is too long for the aspect is cut, so the result never grows: 1889x986 with a
    // 1024x768 design becomes 1314x986.
    if (static_cast<float>(width) / static_cast<float>(height) > aspect)
        width = static_cast<int32_t>(static_cast<float>(height) * aspect);
    else
        height = static_cast<int32_t>(static_cast<float>(width) / aspect);
}

} // namespace zj::core
