#pragma once

// The Direct3D object: one adapter whose modes and desktop come from the window bridge.
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/SoftObject.h"

namespace platform::d3d9 {

class CSoftDirect3D : public CRefCounted<IDirect3D9> {
public:
    UINT GetAdapterCount() override { return 1; }
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
        D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;
};

} // namespace platform::d3d9
