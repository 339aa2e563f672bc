#pragma once

// A device on a headless bridge, with helpers to draw quads and read pixels back
// through the public read-back path (GetRenderTargetData and LockRect).
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/HeadlessWindowBridge.h"
#include "platform/d3d9/ShaderProgram.h"
#include "platform/d3d9/TestControls.h"
#include "platform/d3d9/testing/FrameReplayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace d3d9tests {

using namespace platform;

struct STestVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(STestVertex) == 32);

constexpr DWORD kEngineFvf = 0x1C4;

inline HWND TestWindow()
{
    return reinterpret_cast<HWND>(std::uintptr_t{0x1000});
}

STestVertex Vertex(float x, float y, float u = 0, float v = 0, std::uint32_t diffuse = 0xFFFFFFFFu);

using platform::d3d9test::WindowedParameters;

// Pixels of an image, 0xAARRGGBB, row by row.
struct SImage {
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(UINT x, UINT y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class CDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A windowed device with an X8R8G8B8 (or the given) back buffer of the size.
    IDirect3DDevice9* CreateDevice(UINT width, UINT height, D3DFORMAT format = D3DFMT_X8R8G8B8);

    // The current target read back, converted to 0xAARRGGBB.
    SImage ReadTarget();
    SImage ReadSurface(IDirect3DSurface9* renderTarget);

    // An A8R8G8B8 texture filled row by row from pixels (tightly packed).
    IDirect3DTexture9* CreateTexture(UINT width, UINT height, const std::vector<std::uint32_t>& pixels,
        D3DPOOL pool = D3DPOOL_MANAGED);

    // Two triangles covering (x0, y0)-(x1, y1) with UV (u0, v0)-(u1, v1), in a scene.
    void DrawQuad(float x0, float y0, float x1, float y1, std::uint32_t diffuse = 0xFFFFFFFFu, float u0 = 0, float v0 = 0,
        float u1 = 1, float v1 = 1);
    void Draw(D3DPRIMITIVETYPE type, const std::vector<STestVertex>& vertices, UINT primitiveCount);
    void Clear(std::uint32_t colour);

    // Draws into a render-target texture of the size and format until UseBackBuffer.
    void UseTextureTarget(UINT width, UINT height, D3DFORMAT format = D3DFMT_A8R8G8B8);
    void UseBackBuffer();
    IDirect3DTexture9* GetTextureTarget() const { return m_textureTarget; }

    CHeadlessWindowBridge m_bridge{640, 480};
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;

private:
    IDirect3DTexture9* m_textureTarget = nullptr;
    IDirect3DSurface9* m_backBuffer = nullptr;
};

} // namespace d3d9tests
