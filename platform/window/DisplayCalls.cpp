// Display modes, the work area, session notifications and the awake request.
#include "platform/window/WinUser.h"
#include "platform/window/WindowSystem.h"

#include <vector>

namespace platform {

namespace {

using window::CWindow;
using window::CWindowSystem;
using window::IWindowBackend;

// The source's pixel format is not consulted: 32 bits are reported for every mode. dmFields names
// just the four members set here, and the rest of the caller's structure is left as it was.
void FillMode(const D3DDISPLAYMODE& source, DEVMODEW* mode)
{
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode->dmBitsPerPel = 32;
    mode->dmPelsWidth = source.Width;
    mode->dmPelsHeight = source.Height;
    mode->dmDisplayFrequency = source.RefreshRate;
}

} // namespace

BOOL SystemParametersInfoW(UINT action, UINT /*parameter*/, void* data, UINT /*update*/)
{
    // The work area is the one query answered; other actions fail with an error and leave the data
    // alone.
    if (action != SPI_GETWORKAREA || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return CWindowSystem::Instance().Backend().GetWorkArea(static_cast<RECT*>(data)) ? TRUE : FALSE;
}

BOOL EnumDisplaySettingsW(LPCWSTR deviceName, DWORD modeNumber, DEVMODEW* mode)
{
    // Only the default display can be asked for, which is a null device name.
    if (deviceName != nullptr || mode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    IWindowBackend& backend = CWindowSystem::Instance().Backend();
    D3DDISPLAYMODE found{};
    if (modeNumber == ENUM_CURRENT_SETTINGS) {
        if (!backend.GetDesktopMode(&found))
            return FALSE;
    } else {
        const std::vector<D3DDISPLAYMODE> modes = backend.GetDisplayModes();
        // Callers count upwards until the call fails: with 3 modes, 0 to 2 succeed and 3 returns
        // FALSE. The list is fetched anew on each call, so a number is only an index into the list
        // of that moment.
        if (modeNumber >= modes.size())
            return FALSE;
        found = modes[modeNumber];
    }
    FillMode(found, mode);
    return TRUE;
}

// The back end knows the window by its native object, so the handle is looked up first; an unknown
// handle gives FALSE.
BOOL WTSRegisterSessionNotification(HWND window, DWORD /*flags*/)
{
    CWindowSystem& system = CWindowSystem::Instance();
    const CWindow* record = system.FindWindow(window);
    return record != nullptr && system.Backend().RegisterSessionNotification(record->native, true) ? TRUE : FALSE;
}

BOOL WTSUnRegisterSessionNotification(HWND window)
{
    CWindowSystem& system = CWindowSystem::Instance();
    const CWindow* record = system.FindWindow(window);
    return record != nullptr && system.Backend().RegisterSessionNotification(record->native, false) ? TRUE : FALSE;
}

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags)
{
    CWindowSystem& system = CWindowSystem::Instance();
    const EXECUTION_STATE previous = system.executionState;
    // Only a request with ES_CONTINUOUS is remembered or acted on; without it the call just
    // returns the stored state. ES_CONTINUOUS with ES_DISPLAY_REQUIRED holds the screen saver off,
    // and ES_CONTINUOUS alone allows it again.
    if ((flags & ES_CONTINUOUS) != 0) {
        system.Backend().SetScreenSaverAllowed((flags & ES_DISPLAY_REQUIRED) == 0);
        system.executionState = flags;
    }
    return previous;
}

} // namespace platform
