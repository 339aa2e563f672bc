/*
 * Sets up a Direct3D object on a headless window bridge for each test and gives the tests short
 * ways to draw and to read pixels back. SetUp makes no device; a test calls CreateDevice with its
 * own size before any other helper. Pixels come back through a system-memory copy decoded to one
 * layout, so tests compare colours without regard to the target's format.
 */
#include "DeviceFixture.h"

#include "platform/d3d9/PixelFormat.h"

#include <cstring>

namespace d3d9tests {

// Positions are in pixels and already transformed: z is 0, rhw 1 and the specular colour 0.
STestVertex Vertex(float x, float y, float u, float v, std::uint32_t diffuse)
{
    return {x, y, 0.0f, 1.0f, diffuse, 0, u, v};
}

void CDeviceTest::SetUp()
{
    d3d9test::RestoreDefaults();
    RegisterWindowBridge(&m_bridge);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
}

// The back buffer is restored while the device still exists, and the bridge is unregistered only
// after the device and the Direct3D object are released.
void CDeviceTest::TearDown()
{
    UseBackBuffer();
    if (m_device)
        m_device->Release();
    if (m_d3d)
        m_d3d->Release();
    RegisterWindowBridge(nullptr);
    RegisterShaderProgramLoader(nullptr);
    d3d9test::RestoreDefaults();
}

// The fixture keeps the only reference and releases it in TearDown, so callers must not release
// the returned pointer.
IDirect3DDevice9* CDeviceTest::CreateDevice(UINT width, UINT height, D3DFORMAT format)
{
    D3DPRESENT_PARAMETERS p = WindowedParameters(width, height, format);
    const HRESULT result = m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, TestWindow(),
        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &m_device);
    EXPECT_EQ(result, D3D_OK);
    if (m_device)
        m_device->SetFVF(kEngineFvf);
    return m_device;
}

// GetRenderTarget adds a reference, which is given back here.
SImage CDeviceTest::ReadTarget()
{
    IDirect3DSurface9* target = nullptr;
    EXPECT_EQ(m_device->GetRenderTarget(0, &target), D3D_OK);
    SImage image = ReadSurface(target);
    target->Release();
    return image;
}

// GetRenderTargetData needs a system-memory surface of the same size and format, so the copy is
// made from the target's description.
SImage CDeviceTest::ReadSurface(IDirect3DSurface9* renderTarget)
{
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(renderTarget->GetDesc(&desc), D3D_OK);
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(m_device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr),
        D3D_OK);
    EXPECT_EQ(m_device->GetRenderTargetData(renderTarget, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    SImage image{desc.Width, desc.Height, std::vector<std::uint32_t>(static_cast<size_t>(desc.Width) * desc.Height)};
    platform::d3d9::DecodePixels(desc.Format, static_cast<const BYTE*>(locked.pBits), static_cast<UINT>(locked.Pitch),
        desc.Width, desc.Height, 0, 0, desc.Width, desc.Height, image.pixels.data());
    copy->UnlockRect();
    copy->Release();
    return image;
}

// pixels must hold width * height values. Rows are copied one at a time because the pitch may
// exceed width * 4. The caller releases the texture.
IDirect3DTexture9* CDeviceTest::CreateTexture(UINT width, UINT height, const std::vector<std::uint32_t>& pixels,
    D3DPOOL pool)
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(m_device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, pool, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < height; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch, &pixels[y * width], width * 4);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
}

void CDeviceTest::DrawQuad(float x0, float y0, float x1, float y1, std::uint32_t diffuse, float u0, float v0, float u1,
    float v1)
{
    // Both triangles run clockwise and share the diagonal from top right to bottom left.
    const std::vector<STestVertex> vertices = {Vertex(x0, y0, u0, v0, diffuse), Vertex(x1, y0, u1, v0, diffuse),
        Vertex(x0, y1, u0, v1, diffuse), Vertex(x0, y1, u0, v1, diffuse), Vertex(x1, y0, u1, v0, diffuse),
        Vertex(x1, y1, u1, v1, diffuse)};
    Draw(D3DPT_TRIANGLELIST, vertices, 2);
}

// Opens and closes a scene of its own, so it must not be called within one.
void CDeviceTest::Draw(D3DPRIMITIVETYPE type, const std::vector<STestVertex>& vertices, UINT primitiveCount)
{
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(type, primitiveCount, vertices.data(), sizeof(STestVertex)), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
}

void CDeviceTest::UseTextureTarget(UINT width, UINT height, D3DFORMAT format)
{
    // Ends an earlier texture target first; otherwise its texture would be taken for the back
    // buffer and its references lost.
    UseBackBuffer();
    m_device->GetRenderTarget(0, &m_backBuffer);
    ASSERT_EQ(m_device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &m_textureTarget,
                  nullptr),
        D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    m_textureTarget->GetSurfaceLevel(0, &surface);
    EXPECT_EQ(m_device->SetRenderTarget(0, surface), D3D_OK);
    // The local reference can go: the texture, held in m_textureTarget, owns its surface.
    surface->Release();
}

void CDeviceTest::UseBackBuffer()
{
    // A null m_backBuffer means that no texture target is in use, which also lets TearDown call
    // this without a device.
    if (!m_backBuffer)
        return;
    m_device->SetRenderTarget(0, m_backBuffer);
    m_backBuffer->Release();
    m_backBuffer = nullptr;
    m_textureTarget->Release();
    m_textureTarget = nullptr;
}

void CDeviceTest::Clear(std::uint32_t colour)
{
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 0.0f, 0), D3D_OK);
}

} // namespace d3d9tests
