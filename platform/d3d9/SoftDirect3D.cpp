/*
 * Answers what the single adapter can do and creates the device on it. Mode and desktop queries go
 * to the window bridge and report the format as X8R8G8B8. Capabilities and device creation are
 * offered for the HAL type only, and a planned test failure is taken before the arguments are
 * looked at.
 */
#include "platform/d3d9/SoftDirect3D.h"

#include "platform/d3d9/DeviceCaps.h"
#include "platform/d3d9/SoftDevice.h"
#include "platform/d3d9/TestSettings.h"
#include "platform/d3d9/WindowBridge.h"

#include <new>
#include <vector>

namespace platform::d3d9 {
namespace {

using d3d9test::ECall;

// An unknown adapter, another format and a missing bridge all give an empty list, so the mode
// count is 0 and enumeration refuses index 0.
std::vector<D3DDISPLAYMODE> ListModes(UINT adapter, D3DFORMAT format)
{
    IWindowBridge* bridge = GetWindowBridge();
    if (adapter != D3DADAPTER_DEFAULT || format != D3DFMT_X8R8G8B8 || !bridge)
        return {};
    return bridge->GetDisplayModes();
}

// Exactly one way of processing vertices must be asked for.
bool IsBehaviourValid(DWORD behaviour)
{
    // The mask drops unrelated flags. Software (0x20) with hardware (0x40) leaves 0x60, which
    // equals none of the three, and no flag leaves 0.
    const DWORD processing = behaviour &
        (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    return processing == D3DCREATE_SOFTWARE_VERTEXPROCESSING || processing == D3DCREATE_HARDWARE_VERTEXPROCESSING ||
        processing == D3DCREATE_MIXED_VERTEXPROCESSING;
}

} // namespace

UINT CSoftDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    return static_cast<UINT>(ListModes(adapter, format).size());
}

HRESULT CSoftDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode)
{
    // The list is fetched anew on each call, so an index stays meaningful only while the bridge
    // reports the same modes.
    const std::vector<D3DDISPLAYMODE> modes = ListModes(adapter, format);
    if (!displayMode || mode >= modes.size())
        return D3DERR_INVALIDCALL;
    *displayMode = modes[mode];
    displayMode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT CSoftDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode)
{
    IWindowBridge* bridge = GetWindowBridge();
    if (adapter != D3DADAPTER_DEFAULT || !displayMode)
        return D3DERR_INVALIDCALL;
    if (!bridge || !bridge->GetDesktopMode(displayMode))
        return D3DERR_NOTAVAILABLE;
    displayMode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT CSoftDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    HRESULT result = D3D_OK;
    if (TakeInjectedFailure(ECall::GetDeviceCaps, &result))
        return result;
    if (adapter != D3DADAPTER_DEFAULT || !caps)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    FillDeviceCaps(caps);
    return D3D_OK;
}

HRESULT CSoftDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
    D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    HRESULT result = D3D_OK;
    if (TakeInjectedFailure(ECall::CreateDevice, &result))
        return result;
    if (adapter != D3DADAPTER_DEFAULT || !device || !parameters || !IsBehaviourValid(behaviour))
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    return CSoftDevice::Create(focusWindow, parameters, device);
}

} // namespace platform::d3d9

namespace platform {

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    HRESULT ignored = D3D_OK;
    // The failure code is dropped because a null pointer is all this function can report. On
    // success the object starts with one reference, which belongs to the caller.
    if (d3d9::TakeInjectedFailure(d3d9test::ECall::Direct3DCreate9, &ignored) || sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    return new (std::nothrow) d3d9::CSoftDirect3D();
}

} // namespace platform
