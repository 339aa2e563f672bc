/*
 * Runs a renderer on the software Direct3D 9 device with fakes in place of the host and factories.
 * The fixture's constructor registers the window bridge, shader loader and fake factories,
 * StartWindowed creates the device, and the destructor undoes this in an order that keeps the
 * services available while device resources are released. A test texture leaves its pixels with
 * the fake graphics factory, which copies them in when the surface is restored. ReadBackBuffer
 * then returns what was drawn, while the shared journal shows the order of release, reset and
 * restore calls.
 */
#include "engine/graphics/tests/GraphicsTestSupport.h"

#include "engine/diag/tests/ProcessLog.h"
#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/RenderSnapshot.h"

#include <algorithm>
#include <cstring>

namespace zj::graphics::test {

using namespace platform;

namespace {

// std::to_string writes six decimals, so 1.500000 is trimmed to 1.5. For 100.000000 the decimal
// point stops the trimming at "100.", which keeps the zeros of the whole part; the point is then
// dropped.
std::string Number(float value)
{
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// A pixel program that shows its constant register c0 as red and green.
std::shared_ptr<const IShaderProgram> ConstantProgram()
{
    return std::make_shared<d3d9tests::CPixelProgram>(
        [](const SPixelSpanInputs& inputs, const SShaderConstants& constants, const CShaderSampler&, SShaderVec4* out) {
            for (UINT i = 0; i < inputs.count; ++i)
                out[i] = {constants.floats[0], constants.floats[1], 0.0f, 1.0f};
        });
}

} // namespace

// Reports the window fields, which are separate from the client size and stay zero until a test
// sets them.
void CRecordingHost::GetWindowSize(uint32_t& width, uint32_t& height)
{
    width = windowWidth;
    height = windowHeight;
    calls.push_back("GetWindowSize");
}

void CRecordingHost::ChangeScreenMode(bool fullscreen, bool colourFlag, uint32_t width, uint32_t height)
{
    // The flags print as 1 or 0, giving for example ChangeScreenMode(0,1,64,64). The request is
    // only recorded; the size fields keep their values.
    calls.push_back("ChangeScreenMode(" + std::to_string(fullscreen) + "," + std::to_string(colourFlag) + "," +
        std::to_string(width) + "," + std::to_string(height) + ")");
}

void CRecordingHost::SetScreenTransform(const CRectF& rect, const zj::misc::CVector2& k)
{
    visible = rect;
    scale = k;
    calls.push_back("SetScreenTransform(" + Number(rect.x) + "," + Number(rect.y) + "," + Number(rect.width) + "," +
        Number(rect.height) + "|" + Number(k.x) + "," + Number(k.y) + ")");
}

void CFakeGraphicsFactory::ReleaseRenderTargetTextures()
{
    calls.push_back("ReleaseRenderTargetTextures");
    // The call is journalled even with the switch off, so a test can make the surfaces keep their
    // textures and still see that their release was asked for.
    if (!releaseRenderTargets)
        return;
    for (CSurface* surface : surfaces) {
        if ((surface->GetFlags() & CSurface::kFlagRenderTarget) != 0)
            surface->Unload();
    }
}

void CFakeGraphicsFactory::ReleaseAllTextures()
{
    calls.push_back("ReleaseAllTextures");
    // The surfaces stay listed with their pixels, so RestoreSurface can fill them again later.
    for (CSurface* surface : surfaces)
        surface->Unload();
}

CSurface* CFakeGraphicsFactory::FindSurfaceByTexture(const IDirect3DTexture9* texture)
{
    const auto found = std::find_if(surfaces.begin(), surfaces.end(), [&](CSurface* s) { return s->PeekTexture() == texture; });
    return found != surfaces.end() ? *found : nullptr;
}

void CFakeGraphicsFactory::AddTextureBytes(uint32_t bytes) { textureBytes += bytes; }

// The count is signed and 64 bits wide, so subtracting more than was added shows as a negative
// number instead of wrapping.
void CFakeGraphicsFactory::SubtractTextureBytes(uint32_t bytes) { textureBytes -= bytes; }

zj::core::Result CFakeGraphicsFactory::RestoreSurface(CSurface* surface)
{
    calls.push_back("RestoreSurface");
    const zj::core::Result result = surface->Create();
    const auto found = pixels.find(surface);
    IDirect3DTexture9* texture = surface->PeekTexture();
    const size_t texels = static_cast<size_t>(surface->GetWidth()) * surface->GetHeight();
    // A surface with no registered pixels, or with fewer than width x height, is left unfilled and
    // Create's own result is returned. A 4 x 4 surface needs 16 values.
    if (result != 0 || found == pixels.end() || found->second.size() < texels || texture == nullptr)
        return result;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0)))
        return zj::core::kErrorGeneral;
    // The source rows are packed but the texture's rows are Pitch bytes apart, which may be more
    // than width x 4, so each row is copied separately.
    for (uint32_t y = 0; y < surface->GetHeight(); ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
            &found->second[static_cast<size_t>(y) * surface->GetWidth()], surface->GetWidth() * 4u);
    texture->UnlockRect(0);
    return result;
}

void CFakeGraphicsFactory::QueueSurfaceForRelease(CSurface*) { calls.push_back("QueueSurfaceForRelease"); }

void CFakeGraphicsFactory::Add(CSurface* surface, std::vector<uint32_t> values)
{
    // Only the pointer is kept; the caller owns the surface and must call Remove before destroying
    // it, because the release methods go through this list.
    surfaces.push_back(surface);
    pixels[surface] = std::move(values);
}

void CFakeGraphicsFactory::Remove(CSurface* surface)
{
    surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), surface), surfaces.end());
    pixels.erase(surface);
}

void CFakeShadersFactory::ResetShaders(bool keepDevice)
{
    calls.push_back(std::string("ResetShaders(") + (keepDevice ? "true" : "false") + ")");
    // Either shader may be empty and is then skipped. keepDevice affects only the journal text.
    for (const auto& shader : {textured, simple}) {
        if (shader)
            shader->ReleaseDeviceObjects();
    }
}

CTestShader::CTestShader(DWORD tag, bool withConstantTable)
    : CShader(zj::core::CKeyStringStorage<88>("test_shader"), false), m_code{tag, 0}, m_withTable(withConstantTable)
{
}

// Released here because a virtual call from the base destructor would no longer reach this class's
// override.
CTestShader::~CTestShader() { ReleaseDeviceObjects(); }

void CTestShader::RestoreDeviceObjects()
{
    // Counted before the checks, so calls without a device or with a shader already made count
    // too. An existing shader is kept, since creating another over it would lose its reference.
    ++restores;
    IDirect3DDevice9* device = GetD3D9Device().GetDevice();
    if (m_pixel == nullptr && device != nullptr && FAILED(device->CreatePixelShader(m_code, &m_pixel)))
        m_pixel = nullptr;
}

void CTestShader::ReleaseDeviceObjects()
{
    CShader::ReleaseDeviceObjects();
    if (m_pixel != nullptr) {
        m_pixel->Release();
        // Clearing the pointer makes a second release harmless, as when the destructor follows
        // ReleaseAll.
        m_pixel = nullptr;
    }
}

bool CTestShader::SetPixelConstantFloat2(const char* name, float x, float y)
{
    if (!m_withTable)
        return false;
    // Noted before the device is looked up, so the text is set even if the upload then fails. The
    // name goes no further than this text; the value is put in register 0 whatever the name.
    lastConstant = std::string(name) + "=" + Number(x) + "," + Number(y);
    // A constant register holds four floats, so the pair is padded with zeros.
    const float values[4] = {x, y, 0, 0};
    IDirect3DDevice9* device = GetD3D9Device().GetDevice();
    return device != nullptr && SUCCEEDED(device->SetPixelShaderConstantF(0, values, 1));
}

CRendererTest::CRendererTest()
{
    zj::test::CProcessLog::Get();
    d3d9test::RestoreDefaults();
    CSurface::ForgetMaximumSize();
    // The services are registered as pointers to members of this fixture, which is why the
    // destructor has to clear them.
    RegisterWindowBridge(&m_bridge);
    m_loader.Add(d3d9tests::kPixelTag, ConstantProgram());
    RegisterShaderProgramLoader(&m_loader);
    RegisterGraphicsFactoryService(&m_graphics);
    RegisterShadersFactoryService(&m_shaders);
    m_renderer.SetHost(&m_host);
    // The empty sleep function keeps the batch's throttling from costing real time in tests.
    m_renderer.GetBatch().SetThrottleSleep([](uint32_t) {});
}

CRendererTest::~CRendererTest()
{
    // The members are destroyed after this body, when the services are already null. Shaders and
    // renderer therefore give up their device objects here first.
    m_shaders.textured.reset();
    m_shaders.simple.reset();
    m_renderer.ResetDeviceResources(false);
    RegisterGraphicsFactoryService(nullptr);
    RegisterShadersFactoryService(nullptr);
    RegisterShaderProgramLoader(nullptr);
    RegisterWindowBridge(nullptr);
    d3d9test::RestoreDefaults();
    CSurface::ForgetMaximumSize();
}

void CRendererTest::StartWindowed(uint32_t width, uint32_t height, uint32_t sourceWidth, uint32_t sourceHeight)
{
    // The bridge and the host must report the same client area, so both are set before the
    // renderer starts.
    m_bridge.SetClientSize(width, height);
    m_host.clientWidth = width;
    m_host.clientHeight = height;
    m_renderer.Init();
    m_renderer.SetSourceSize(sourceWidth, sourceHeight);
    // A failed ASSERT leaves only this function. When it is called from SetUp, GoogleTest then
    // skips the test body.
    ASSERT_TRUE(m_renderer.SetScreenMode(false, true, width, height));
    ASSERT_NE(Device(), nullptr);
}

IDirect3DDevice9* CRendererTest::Device() const { return GetD3D9Device().GetDevice(); }

CImage CRendererTest::ReadBackBuffer() const
{
    CImage image;
    IDirect3DSurface9* back = GetD3D9Device().GetBackBuffer();
    D3DSURFACE_DESC desc{};
    if (back == nullptr || FAILED(back->GetDesc(&desc)))
        return image;
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system-memory surface of the same size and format as its source.
    // On any failure the image returned has no pixels, and At does not check for that.
    if (FAILED(Device()->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr)))
        return image;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(Device()->GetRenderTargetData(back, copy)) && SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        image.width = desc.Width;
        image.height = desc.Height;
        image.pixels.resize(static_cast<size_t>(desc.Width) * desc.Height);
        for (uint32_t y = 0; y < desc.Height; ++y) {
            const auto* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
            for (uint32_t x = 0; x < desc.Width; ++x) {
                const BYTE* p = row + 4 * x;
                // The bytes lie in memory as blue, green, red, so 00 00 FF becomes 0xFFFF0000.
                // Alpha is forced to FF, so tests compare colour only.
                image.pixels[static_cast<size_t>(y) * desc.Width + x] = 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
            }
        }
        copy->UnlockRect();
    }
    copy->Release();
    return image;
}

CTestTexture::CTestTexture(CFakeGraphicsFactory& factory, uint16_t width, uint16_t height, std::vector<uint32_t> pixels,
    zj::res::CImageAssetDesc* description, uint8_t flags)
    : m_factory(factory), m_surface(std::make_unique<CSurface>(width, height, flags, PixelFormatBGRA8))
{
    // The pixels are registered before the texture is built, so they are in place for a restore
    // from then on.
    m_factory.Add(m_surface.get(), std::move(pixels));
    m_texture = std::make_unique<CTexture>(m_surface.get(), description, nullptr);
}

CTestTexture::~CTestTexture()
{
    // The texture goes first because it points to the surface. The surface is then unlisted and is
    // freed after this body.
    m_texture.reset();
    m_factory.Remove(m_surface.get());
}

size_t CRendererTest::CountCalls(const std::vector<d3d9test::SCallRecord>& calls, const std::string& name)
{
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const auto& call) { return call.name == name; }));
}

std::vector<std::string> CapturedVertexLines(CRenderer& renderer)
{
    std::vector<std::string> lines;
    const CRenderSnapshot* snapshot = renderer.GetBatch().GetSnapshot();
    // Without a captured snapshot the result is empty, not an error.
    if (snapshot == nullptr)
        return lines;
    for (const std::string& line : snapshot->GetRenderLog()) {
        if (line.find("x=") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

} // namespace zj::graphics::test
