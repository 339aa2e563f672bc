#pragma once

// The holder of the process's Direct3D object, device, capabilities and back-buffer
// reference.
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DX9Shader.h"

#include <cstdint>

namespace zj::graphics {

// Logs "<text> failed, result: <hex>" on channel "graphics" at level for a failure
// (a negative result) and answers true; answers false for success.
bool CheckD3DResult(platform::HRESULT result, const char* text, int level);

class CD3D9Device {
public:
    // Makes the Direct3D object; a failure here is retried by CreateOrResetDevice.
    CD3D9Device();
    CD3D9Device(const CD3D9Device&) = delete;
    CD3D9Device& operator=(const CD3D9Device&) = delete;

    // Resets the device when there is one, otherwise creates it on window, windowed
    // with the window's client size or fullscreen at width x height; then reads the
    // capabilities and takes the back-buffer reference. False, logged, on failure.
    bool CreateOrResetDevice(platform::HWND window, uint32_t width, uint32_t height, bool fullscreen);
    // Drops the back-buffer reference, and with keepDevice false the device and the
    // Direct3D object too.
    void ReleaseDevice(bool keepDevice);

    // The Direct3D object, made again when it was released; null when that fails.
    platform::IDirect3D9* GetDirect3D();
    platform::IDirect3DDevice9* GetDevice() const { return m_device; }
    const platform::D3DCAPS9& GetCaps() const { return m_caps; }
    platform::IDirect3DSurface9* GetBackBuffer() const { return m_backBuffer; }
    // Counts the devices created so far, so that what was read from one device (its
    // capabilities) is known to belong to an earlier one.
    uint32_t GetDeviceGeneration() const { return m_generation; }

    // D3DXCompileShader of length bytes of text with no macros, include handler or
    // flags; true on success.
    bool CompileShader(const char* text, uint32_t length, const char* entry, const char* profile,
        platform::ID3DXBuffer** code, platform::ID3DXBuffer** errors, platform::ID3DXConstantTable** table);
    // Compilations so far, for tests and statistics.
    uint32_t GetCompileCount() const { return m_compiles; }

private:
    void ReleaseBackBuffer();

    platform::IDirect3D9* m_direct3d = nullptr;
    platform::IDirect3DDevice9* m_device = nullptr;
    platform::D3DCAPS9 m_caps{};
    platform::IDirect3DSurface9* m_backBuffer = nullptr;
    uint32_t m_generation = 0;
    uint32_t m_compiles = 0;
};

// The one device holder, created on first use and kept to the end of the process.
CD3D9Device& GetD3D9Device();

} // namespace zj::graphics
