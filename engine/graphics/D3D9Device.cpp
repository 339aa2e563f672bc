/*
 * Creates, resets and releases the Direct3D 9 device together with what is read from it.
 * CreateOrResetDevice is the central path: it secures the Direct3D object, drops the old
 * back-buffer reference, resets or creates the device, then reads the capabilities and takes a new
 * reference. ReleaseDevice undoes this in part or in full, and a later CreateOrResetDevice can
 * build everything again. Failures of these device calls go through CheckD3DResult, which logs
 * them.
 */
#include "engine/graphics/D3D9Device.h"

#include "engine/core/Log.h"
#include "engine/graphics/D3D9Shader.h"

namespace zj::graphics {

using namespace platform;

namespace {

D3DPRESENT_PARAMETERS MakePresentParameters(uint32_t width, uint32_t height, bool fullscreen)
{
    D3DPRESENT_PARAMETERS parameters{};
    // A windowed back buffer of 0 x 0 takes the window's client size.
    parameters.BackBufferWidth = fullscreen ? width : 0;
    parameters.BackBufferHeight = fullscreen ? height : 0;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    // With DISCARD the back buffer's content is undefined after a present, so a frame can't build
    // on the pixels of the one before.
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = fullscreen ? FALSE : TRUE;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return parameters;
}

} // namespace

bool CheckD3DResult(HRESULT result, const char* text, int level)
{
    // HRESULT is signed and failures have the top bit set, so S_FALSE (1) passes as success. True
    // means failure, which lets callers write "if (CheckD3DResult(...)) return false".
    if (result >= 0)
        return false;
    zj::core::GetLog().Write("graphics", level, "%s failed, result: %x", text, static_cast<unsigned>(result));
    return true;
}

// There is no COM to initialise here; the Direct3D object is all the constructor needs.
CD3D9Device::CD3D9Device() : m_direct3d(Direct3DCreate9(D3D_SDK_VERSION)) {}

bool CD3D9Device::CreateOrResetDevice(HWND window, uint32_t width, uint32_t height, bool fullscreen)
{
    // Also makes m_direct3d valid for the direct uses below, after ReleaseDevice(false) has
    // cleared it.
    if (GetDirect3D() == nullptr)
        return false;
    D3DPRESENT_PARAMETERS parameters = MakePresentParameters(width, height, fullscreen);
    // Our own back-buffer reference would make the reset refuse.
    ReleaseBackBuffer();
    // The compiled programs run through the loader; a new or reset device holds no
    // shader's constants.
    platform::EnsureShaderProgramLoader();
    CD3D9Shader::ForgetConstantOwners();
    if (m_device != nullptr) {
        // A failed reset keeps the device, so the next call tries a reset again; until one
        // succeeds the back buffer stays null.
        if (CheckD3DResult(m_device->Reset(&parameters), "Reset D3D device", 3))
            return false;
    } else {
        if (CheckD3DResult(m_direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &m_device),
                "Create D3D device", 3)) {
            // Null makes the next call take the creation path again.
            m_device = nullptr;
            return false;
        }
        // Raised for a creation only: a reset keeps the same device and its generation.
        ++m_generation;
    }
    if (CheckD3DResult(m_direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &m_caps), "Get device capabilities", 3))
        return false;
    // GetRenderTarget adds a reference, which ReleaseBackBuffer gives back.
    if (CheckD3DResult(m_device->GetRenderTarget(0, &m_backBuffer), "Get render target", 3)) {
        m_backBuffer = nullptr;
        return false;
    }
    return true;
}

bool CD3D9Device::CompileShader(const char* text, uint32_t length, const char* entry, const char* profile,
    platform::ID3DXBuffer** code, platform::ID3DXBuffer** errors, platform::ID3DXConstantTable** table)
{
    // Counted before the call, so failed compilations are included.
    ++m_compiles;
    return platform::D3DXCompileShader(text, length, nullptr, nullptr, entry, profile, 0, code, errors, table) == S_OK;
}

IDirect3D9* CD3D9Device::GetDirect3D()
{
    if (m_direct3d == nullptr)
        m_direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    return m_direct3d;
}

void CD3D9Device::ReleaseDevice(bool keepDevice)
{
    // Children go before their parents: the surface, then the device, then the Direct3D object.
    ReleaseBackBuffer();
    if (keepDevice)
        return;
    if (m_device != nullptr) {
        m_device->Release();
        m_device = nullptr;
    }
    if (m_direct3d != nullptr) {
        m_direct3d->Release();
        m_direct3d = nullptr;
    }
}

void CD3D9Device::ReleaseBackBuffer()
{
    if (m_backBuffer != nullptr) {
        m_backBuffer->Release();
        m_backBuffer = nullptr;
    }
}

CD3D9Device& GetD3D9Device()
{
    // Never destroyed: device objects may still be released during exit.
    static CD3D9Device* holder = new CD3D9Device;
    return *holder;
}

} // namespace zj::graphics
