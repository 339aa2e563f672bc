#pragma once

// Fakes of what sits above the renderer (the application host and the two factories),
// a test shader over the software device's test programs, and a fixture that runs a
// renderer on the software device with a headless window bridge.
#include "engine/graphics/FactoryServices.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/RendererHost.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "platform/d3d9/HeadlessWindowBridge.h"
#include "platform/d3d9/TestControls.h"
#include "platform/d3d9/tests/TestPrograms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zj::graphics::test {

inline platform::HWND TestWindow() { return reinterpret_cast<platform::HWND>(std::uintptr_t{0x1000}); }

inline CColor Rgba(int r, int g, int b, int a)
{
    CColor color(0);
    color.r = static_cast<int16_t>(r);
    color.g = static_cast<int16_t>(g);
    color.b = static_cast<int16_t>(b);
    color.a = static_cast<int16_t>(a);
    return color;
}

class CRecordingHost : public IRendererHost {
public:
    platform::HWND GetShellWindow() override { return TestWindow(); }
    platform::RECT GetShellClientRect() override { return {0, 0, static_cast<platform::LONG>(clientWidth), static_cast<platform::LONG>(clientHeight)}; }
    void GetWindowSize(uint32_t& width, uint32_t& height) override;
    void ChangeScreenMode(bool fullscreen, bool colourFlag, uint32_t width, uint32_t height) override;
    void SetScreenTransform(const CRectF& visible, const zj::misc::CVector2& scale) override;

    uint32_t clientWidth = 0;
    uint32_t clientHeight = 0;
    uint32_t windowWidth = 0;
    uint32_t windowHeight = 0;
    std::vector<std::string> calls;
    CRectF visible{};
    zj::misc::CVector2 scale{};
};

// Surfaces the test made, restored from the pixels it gave them. Calls go into a
// journal shared with the shaders factory, so that their order shows.
class CFakeGraphicsFactory : public IGraphicsFactoryService {
public:
    explicit CFakeGraphicsFactory(std::vector<std::string>& journal) : calls(journal) {}

    void ReleaseRenderTargetTextures() override;
    void ReleaseAllTextures() override;
    CSurface* FindSurfaceByTexture(const platform::IDirect3DTexture9* texture) override;
    void AddTextureBytes(uint32_t bytes) override;
    void SubtractTextureBytes(uint32_t bytes) override;
    zj::core::Result RestoreSurface(CSurface* surface) override;
    void QueueSurfaceForRelease(CSurface* surface) override;

    // The surface is restored with these A8R8G8B8 pixels (0xAARRGGBB, rows packed).
    void Add(CSurface* surface, std::vector<uint32_t> pixels);
    void Remove(CSurface* surface);

    std::vector<std::string>& calls;
    std::vector<CSurface*> surfaces;
    std::map<CSurface*, std::vector<uint32_t>> pixels;
    int64_t textureBytes = 0;
    bool releaseRenderTargets = true;
};

class CFakeShadersFactory : public IShadersFactoryService {
public:
    explicit CFakeShadersFactory(std::vector<std::string>& journal) : calls(journal) {}

    std::shared_ptr<CShader> GetDefaultTexturedShader() override { return textured; }
    std::shared_ptr<CShader> GetDefaultSimpleShader() override { return simple; }
    void ResetShaders(bool keepDevice) override;

    std::shared_ptr<CShader> textured;
    std::shared_ptr<CShader> simple;
    std::vector<std::string>& calls;
};

// A shader whose pixel program is a test program handed out by the loader under tag.
class CTestShader : public CShader {
public:
    CTestShader(platform::DWORD tag, bool withConstantTable);
    ~CTestShader() override;

    void ApplyDefaults(bool) override {}
    void ReleaseAll() override { ReleaseDeviceObjects(); }
    void RestoreDeviceObjects() override;
    void ReleaseDeviceObjects() override;
    bool Compile(const char*, const char*, const char*, const char*, const char*, const char*) override { return false; }
    platform::IDirect3DVertexShader9* GetVertexShaderObject() const override { return nullptr; }
    platform::IDirect3DPixelShader9* GetPixelShaderObject() const override { return m_pixel; }
    // Puts the value into constant register c0.
    bool SetPixelConstantFloat2(const char* name, float x, float y) override;
    bool HasPixelConstantTable() const override { return m_withTable; }

    int restores = 0;
    std::string lastConstant;

private:
    platform::DWORD m_code[2];
    bool m_withTable;
    platform::IDirect3DPixelShader9* m_pixel = nullptr;
};

// Pixels of a read-back target, 0xAARRGGBB, rows packed.
struct CImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A texture over a surface of its own, restored by the fake factory from pixels; the
// description, when given, is taken over.
class CTestTexture {
public:
    CTestTexture(CFakeGraphicsFactory& factory, uint16_t width, uint16_t height, std::vector<uint32_t> pixels,
        zj::res::CImageAssetDesc* description = nullptr, uint8_t flags = 0);
    ~CTestTexture();
    CTestTexture(const CTestTexture&) = delete;
    CTestTexture& operator=(const CTestTexture&) = delete;

    CTexture* get() const { return m_texture.get(); }
    CSurface* surface() const { return m_surface.get(); }

private:
    CFakeGraphicsFactory& m_factory;
    std::unique_ptr<CSurface> m_surface;
    std::unique_ptr<CTexture> m_texture;
};

class CRendererTest : public ::testing::Test {
protected:
    CRendererTest();
    ~CRendererTest() override;

    // A windowed device on a client area of width x height for a design of source size.
    void StartWindowed(uint32_t width, uint32_t height, uint32_t sourceWidth, uint32_t sourceHeight);
    platform::IDirect3DDevice9* Device() const;
    // The back buffer, read through GetRenderTargetData.
    CImage ReadBackBuffer() const;
    std::unique_ptr<CTestTexture> MakeTexture(uint16_t width, uint16_t height, std::vector<uint32_t> pixels,
        zj::res::CImageAssetDesc* description = nullptr)
    {
        return std::make_unique<CTestTexture>(m_graphics, width, height, std::move(pixels), description);
    }
    // Device calls recorded while body runs.
    template <class F>
    std::vector<platform::d3d9test::SCallRecord> Record(F body);
    // How many recorded calls have the name.
    static size_t CountCalls(const std::vector<platform::d3d9test::SCallRecord>& calls, const std::string& name);

    platform::CHeadlessWindowBridge m_bridge{640, 480};
    CRecordingHost m_host;
    std::vector<std::string> m_journal;
    CFakeGraphicsFactory m_graphics{m_journal};
    CFakeShadersFactory m_shaders{m_journal};
    d3d9tests::CTestLoader m_loader;
    CRenderer m_renderer;
};

template <class F>
std::vector<platform::d3d9test::SCallRecord> CRendererTest::Record(F body)
{
    platform::d3d9test::SetRecording(Device(), true);
    platform::d3d9test::TakeRecordedCalls(Device());
    body();
    std::vector<platform::d3d9test::SCallRecord> calls = platform::d3d9test::TakeRecordedCalls(Device());
    platform::d3d9test::SetRecording(Device(), false);
    return calls;
}

// The vertex lines of the captured frame's render log (after a Flush).
std::vector<std::string> CapturedVertexLines(CRenderer& renderer);

} // namespace zj::graphics::test
