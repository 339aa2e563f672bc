// Device creation, loss and reset, queries, injected failures and reference counts.
#include "DeviceFixture.h"
#include "TestPrograms.h"

#include <cstring>
#include <functional>
#include <ostream>

namespace d3d9tests {
namespace {

using d3d9test::ECall;

// Base for the device tests. A test makes its device itself, either with CreateDevice or, when the
// creation is what it checks, by passing m_device to Create.
class CLifecycleTest : public CDeviceTest {
protected:
    // The parameters are passed by pointer because a successful creation writes the sizes and
    // count it settled on back into them.
    HRESULT Create(D3DPRESENT_PARAMETERS* p, IDirect3DDevice9** device)
    {
        return m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING,
            p, device);
    }

    // Builds fresh parameters for each attempt, so nothing written back by an earlier reset
    // carries over.
    HRESULT ResetTo(UINT width, UINT height)
    {
        D3DPRESENT_PARAMETERS p = WindowedParameters(width, height);
        return m_device->Reset(&p);
    }

    DWORD RenderState(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0;
        EXPECT_EQ(m_device->GetRenderState(state, &value), D3D_OK);
        return value;
    }
};

TEST_F(CLifecycleTest, OnlyTheSdkVersionMakesTheObject)
{
    // Any version but D3D_SDK_VERSION is answered with a null pointer, as this function has no
    // error code to return.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(CLifecycleTest, ModesComeFromTheBridgeForTheDesktopFormatOnly)
{
    // The bridge gives its modes without a format, and they are reported as X8R8G8B8. Asking for
    // another format finds no modes at all, so even index 0 is refused there.
    m_bridge.SetDisplayModes({{800, 600, 60, D3DFMT_UNKNOWN}, {1280, 720, 60, D3DFMT_UNKNOWN}});
    EXPECT_EQ(m_d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8), 2u);
    EXPECT_EQ(m_d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_A8R8G8B8), 0u);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(m_d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, 1, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1280u);
    EXPECT_EQ(mode.Height, 720u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    // Two modes are listed, so index 2 is the first one out of range.
    EXPECT_EQ(m_d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, 2, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_A8R8G8B8, 0, &mode), D3DERR_INVALIDCALL);
    m_bridge.SetDesktopMode({1920, 1080, 60, D3DFMT_UNKNOWN});
    ASSERT_EQ(m_d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1920u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
}

TEST_F(CLifecycleTest, WindowedZeroSizeTakesTheClientSizeAndWritesItBack)
{
    // With both sizes 0 the back buffer takes this client size, and a back buffer count of 0 is
    // written back as 1.
    m_bridge.SetClientSize(320, 200);
    D3DPRESENT_PARAMETERS p = WindowedParameters(0, 0);
    p.BackBufferCount = 0;
    ASSERT_EQ(Create(&p, &m_device), D3D_OK);
    EXPECT_EQ(p.BackBufferWidth, 320u);
    EXPECT_EQ(p.BackBufferHeight, 200u);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(ReadTarget().width, 320u);
    m_bridge.SetClientSize(100, 50);
    // Width and height are settled separately: 64 is kept, and only the zero height is taken from
    // the client area, giving 64 x 50.
    D3DPRESENT_PARAMETERS q = WindowedParameters(64, 0);
    ASSERT_EQ(m_device->Reset(&q), D3D_OK);
    EXPECT_EQ(q.BackBufferWidth, 64u);
    EXPECT_EQ(q.BackBufferHeight, 50u);
    // Without a bridge there is nobody to ask for the client size, so a zero size can no longer be
    // settled.
    RegisterWindowBridge(nullptr);
    D3DPRESENT_PARAMETERS r = WindowedParameters(0, 0);
    EXPECT_EQ(m_device->Reset(&r), D3DERR_INVALIDCALL);
}

TEST_F(CLifecycleTest, FullscreenNeedsAListedMode)
{
    m_bridge.SetDisplayModes({{800, 600, 60, D3DFMT_UNKNOWN}});
    D3DPRESENT_PARAMETERS p = WindowedParameters(1024, 768);
    p.Windowed = FALSE;
    EXPECT_EQ(Create(&p, &m_device), D3DERR_INVALIDCALL);
    // The refused creation must leave the pointer null.
    EXPECT_EQ(m_device, nullptr);
    // Only the size changes, to the one listed mode, which shows that the size was the reason for
    // the refusal.
    p.BackBufferWidth = 800;
    p.BackBufferHeight = 600;
    EXPECT_EQ(Create(&p, &m_device), D3D_OK);
}

// One way to spoil valid parameters. The change is applied to a working 16 x 16 windowed set, so
// the refusal comes from the field it touches.
struct SParameterCase {
    const char* name;
    std::function<void(D3DPRESENT_PARAMETERS&)> change;
};

void PrintTo(const SParameterCase& c, std::ostream* out)
{
    *out << c.name;
}

class CRefusedParameters : public CLifecycleTest, public ::testing::WithParamInterface<SParameterCase> {};

TEST_P(CRefusedParameters, AnswerInvalidCall)
{
    D3DPRESENT_PARAMETERS p = WindowedParameters(16, 16);
    GetParam().change(p);
    EXPECT_EQ(Create(&p, &m_device), D3DERR_INVALIDCALL);
}

INSTANTIATE_TEST_SUITE_P(Parameters, CRefusedParameters,
    ::testing::Values(SParameterCase{"16-bit back buffer", [](auto& p) { p.BackBufferFormat = D3DFMT_R5G6B5; }},
        SParameterCase{"two back buffers", [](auto& p) { p.BackBufferCount = 2; }},
        SParameterCase{"flip swap effect", [](auto& p) { p.SwapEffect = static_cast<D3DSWAPEFFECT>(2); }},
        SParameterCase{"depth buffer", [](auto& p) { p.EnableAutoDepthStencil = TRUE; }},
        SParameterCase{"multisampling", [](auto& p) { p.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(2); }},
        SParameterCase{"unknown interval", [](auto& p) { p.PresentationInterval = 4; }},
        SParameterCase{"huge", [](auto& p) { p.BackBufferWidth = 100000; }}));

TEST_F(CLifecycleTest, CreationChecksAdapterTypeAndBehaviour)
{
    D3DPRESENT_PARAMETERS p = WindowedParameters(16, 16);
    // There is a single adapter, number 0, so 1 is out of range.
    EXPECT_EQ(m_d3d->CreateDevice(1, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &m_device),
        D3DERR_INVALIDCALL);
    // A device type that is not offered answers NOTAVAILABLE, unlike the wrong arguments around
    // it.
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_REF, TestWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &m_device),
        D3DERR_NOTAVAILABLE);
    // The behaviour flags must name a kind of vertex processing, so 0 is refused.
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), 0, &p, &m_device), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &m_device),
        D3DERR_INVALIDCALL);
    // A windowed device needs a focus window or a device window. With the latter set, the same
    // call with a null focus window succeeds.
    p.hDeviceWindow = TestWindow();
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &m_device), D3D_OK);
}

TEST_F(CLifecycleTest, ALostDeviceDrawsNothingUntilReset)
{
    CreateDevice(4, 4);
    Clear(0xFF112233u);
    // From here the device goes from lost to resettable and back to working. TestCooperativeLevel
    // tells the first two stages apart, while Present answers DEVICELOST in both.
    ASSERT_EQ(d3d9test::LoseDevice(m_device), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // Neither the clear nor the quad has an effect on a lost device, so the pixel keeps the colour
    // from before the loss. Reading the target still works.
    Clear(0xFFFFFFFFu);
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF00FF00u);
    EXPECT_EQ(ReadTarget().At(1, 1), 0xFF112233u);
    // State changes and managed textures go on working while the device is lost.
    EXPECT_EQ(m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(m_device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    texture->Release();
    // A reset is too early until the device has been made resettable.
    EXPECT_EQ(ResetTo(4, 4), D3DERR_DEVICELOST);
    // The refused Present did not reach the bridge.
    EXPECT_EQ(m_bridge.GetPresentCount(), 0u);

    ASSERT_EQ(d3d9test::MakeDeviceResettable(m_device), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ASSERT_EQ(ResetTo(4, 4), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    // The reset put the vertex format back to 0, so it must be set again before the quad can be
    // drawn.
    m_device->SetFVF(kEngineFvf);
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF00FF00u);
    EXPECT_EQ(ReadTarget().At(1, 1), 0xFF00FF00u);
}

TEST_F(CLifecycleTest, ResetIsRefusedWhileADefaultPoolTextureIsHeld)
{
    CreateDevice(4, 4);
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
        D3D_OK);
    // The held default-pool texture blocks the reset, although the device was never lost. The
    // failed attempt leaves the device waiting for a reset that succeeds.
    EXPECT_EQ(ResetTo(8, 8), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // This was the last reference, so nothing stands in the way of the next reset, which also
    // brings the new size into force.
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(ResetTo(8, 8), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(ReadTarget().width, 8u);
}

TEST_F(CLifecycleTest, ResetIsRefusedWhileTheBackBufferIsHeld)
{
    CreateDevice(4, 4);
    IDirect3DSurface9* backBuffer = nullptr;
    // GetRenderTarget adds a reference that the caller must give back, and that reference is what
    // blocks the reset.
    ASSERT_EQ(m_device->GetRenderTarget(0, &backBuffer), D3D_OK);
    EXPECT_EQ(ResetTo(4, 4), D3DERR_INVALIDCALL);
    // The answer is 0 although the device goes on using the back buffer: its own hold on it is not
    // part of the caller's count.
    EXPECT_EQ(backBuffer->Release(), 0u);
    EXPECT_EQ(ResetTo(4, 4), D3D_OK);
}

TEST_F(CLifecycleTest, ABoundButReleasedTargetDoesNotBlockReset)
{
    CreateDevice(4, 4);
    UseTextureTarget(2, 2);
    IDirect3DTexture9* sampled = nullptr;
    ASSERT_EQ(m_device->CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &sampled, nullptr),
        D3D_OK);
    m_device->SetTexture(0, sampled);
    // Now only the binding keeps the texture alive. Resets are blocked by references that callers
    // hold, not by the device's own.
    sampled->Release();
    UseBackBuffer();
    EXPECT_EQ(ResetTo(4, 4), D3D_OK);
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(m_device->GetTexture(0, &bound), D3D_OK);
    // The reset dropped the binding, so the default-pool texture did not survive it.
    EXPECT_EQ(bound, nullptr);
}

TEST_F(CLifecycleTest, ManagedAndSystemContentsSurviveAReset)
{
    CreateDevice(4, 4);
    IDirect3DTexture9* managed = CreateTexture(1, 1, {0xFF405060u});
    IDirect3DSurface9* system = nullptr;
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(1, 1, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(system->LockRect(&locked, nullptr, 0), D3D_OK);
    // One A8R8G8B8 texel is four bytes, so this fills the whole surface.
    std::memset(locked.pBits, 0x7F, 4);
    system->UnlockRect();
    ASSERT_EQ(ResetTo(4, 4), D3D_OK);
    // The vertex format and the texture binding do not survive a reset, only the contents do; both
    // are set again before drawing.
    m_device->SetFVF(kEngineFvf);
    m_device->SetTexture(0, managed);
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f);
    EXPECT_EQ(ReadTarget().At(2, 2), 0xFF405060u);
    ASSERT_EQ(system->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<BYTE*>(locked.pBits)[3], 0x7F);
    system->UnlockRect();
    m_device->SetTexture(0, nullptr);
    managed->Release();
    system->Release();
}

TEST_F(CLifecycleTest, ResetReturnsEveryStateToItsDefault)
{
    CreateDevice(4, 4);
    CTestLoader loader;
    // The program does nothing, as the test only needs a shader that can be bound.
    loader.Add(kPixelTag, std::make_shared<CPixelProgram>([](auto&, auto&, auto&, auto*) {}));
    RegisterShaderProgramLoader(&loader);
    IDirect3DPixelShader9* shader = nullptr;
    const DWORD code[] = {kPixelTag};
    ASSERT_EQ(m_device->CreatePixelShader(code, &shader), D3D_OK);
    m_device->SetPixelShader(shader);
    // With the caller's reference gone only the binding holds the shader. The texture below is
    // treated the same way.
    shader->Release();
    IDirect3DTexture9* texture = CreateTexture(1, 1, {0});
    m_device->SetTexture(3, texture);
    texture->Release();
    // These values all differ from the defaults, so a state that the reset missed shows up below.
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    const float constant[4] = {1, 2, 3, 4};
    m_device->SetPixelShaderConstantF(5, constant, 1);

    ASSERT_EQ(ResetTo(4, 4), D3D_OK);
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
    // This state and the blend factors were not touched above; they are here to pin down the
    // defaults themselves.
    EXPECT_EQ(RenderState(D3DRS_LASTPIXEL), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ZERO));
    EXPECT_EQ(RenderState(D3DRS_CLIPPING), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_BLENDOP), static_cast<DWORD>(D3DBLENDOP_ADD));
    EXPECT_EQ(RenderState(D3DRS_SHADEMODE), static_cast<DWORD>(D3DSHADE_GOURAUD));
    DWORD value = 0;
    m_device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    // Stage 0 starts out modulating colour and passing its first alpha argument on, while the
    // later stages start disabled. That ends the chain after stage 0.
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    m_device->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_SELECTARG1));
    m_device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));
    m_device->GetTextureStageState(2, D3DTSS_TEXCOORDINDEX, &value);
    // Each stage reads the texture coordinate set of its own number by default.
    EXPECT_EQ(value, 2u);
    m_device->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    m_device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_WRAP));
    m_device->GetFVF(&value);
    EXPECT_EQ(value, 0u);
    // Filled with 9, so a call that writes nothing cannot pass for a constant reset to 0.
    float read[4] = {9, 9, 9, 9};
    m_device->GetPixelShaderConstantF(5, read, 1);
    EXPECT_EQ(read[0], 0.0f);
    IDirect3DPixelShader9* boundShader = nullptr;
    m_device->GetPixelShader(&boundShader);
    EXPECT_EQ(boundShader, nullptr);
    IDirect3DBaseTexture9* boundTexture = nullptr;
    m_device->GetTexture(3, &boundTexture);
    EXPECT_EQ(boundTexture, nullptr);
}

TEST_F(CLifecycleTest, AnEventQueryIsPendingForTheConfiguredPolls)
{
    CreateDevice(4, 4);
    d3d9test::SetQueryPendingPolls(3);
    // A null result pointer only asks whether the query type is supported, and creates nothing.
    EXPECT_EQ(m_device->CreateQuery(D3DQUERYTYPE_EVENT, nullptr), D3D_OK);
    EXPECT_EQ(m_device->CreateQuery(static_cast<D3DQUERYTYPE>(9), nullptr), D3DERR_NOTAVAILABLE);
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(m_device->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    EXPECT_EQ(query->GetDataSize(), 4u);
    BYTE data[4] = {7, 7, 7, 7};
    EXPECT_EQ(query->GetData(data, 1, D3DGETDATA_FLUSH), D3D_OK); // never issued
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    // Three polls are answered as pending, as set above; the fourth finds the event signalled.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(query->GetData(data, 1, D3DGETDATA_FLUSH), S_FALSE) << i;
    // Filled with 7 again to show that a read of size 1 writes only the first byte and leaves the
    // second alone.
    std::memset(data, 7, sizeof(data));
    EXPECT_EQ(query->GetData(data, 1, D3DGETDATA_FLUSH), D3D_OK);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[1], 7);
    // A full-size read gives a BOOL, whose four bytes must read as TRUE, not just as non-zero.
    EXPECT_EQ(query->GetData(data, 4, 0), D3D_OK);
    BOOL signalled = FALSE;
    std::memcpy(&signalled, data, 4);
    EXPECT_EQ(signalled, TRUE);
    // An event query has no beginning, so only END can be issued.
    EXPECT_EQ(query->Issue(D3DISSUE_BEGIN), D3DERR_INVALIDCALL);
    // A null buffer is refused when the size says that data is wanted.
    EXPECT_EQ(query->GetData(nullptr, 4, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(query->Release(), 0u);
}

struct SFailureCase {
    ECall call;
    const char* name;
};

void PrintTo(const SFailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// Runs one chosen call again and again while failures are injected into it. On the device and
// objects made in SetUp every listed call succeeds by itself, so a failure can only be the
// injected one.
class CInjectedFailures : public CLifecycleTest, public ::testing::WithParamInterface<SFailureCase> {
protected:
    // Makes the call once and answers its result, undoing what a success left behind.
    HRESULT Call(ECall call)
    {
        switch (call) {
        case ECall::Direct3DCreate9: {
            IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
            if (!d3d)
                return E_FAIL;
            d3d->Release();
            return D3D_OK;
        }
        case ECall::CreateDevice: {
            // Works on a second device with its own pointer, so m_device stays as it is.
            D3DPRESENT_PARAMETERS p = WindowedParameters(4, 4);
            IDirect3DDevice9* device = nullptr;
            const HRESULT result = Create(&p, &device);
            if (device)
                device->Release();
            return result;
        }
        case ECall::Reset:
            // The reset can succeed only while no caller holds the back buffer, so m_backBuffer
            // must still be null in this case.
            return ResetTo(4, 4);
        case ECall::GetDeviceCaps: {
            D3DCAPS9 caps{};
            return m_device->GetDeviceCaps(&caps);
        }
        case ECall::CreateTexture:
            return Released(m_device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_texture, nullptr), m_texture);
        case ECall::CreateOffscreenPlainSurface:
            return Released(m_device->CreateOffscreenPlainSurface(2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &m_surface, nullptr),
                m_surface);
        case ECall::LockRect: {
            D3DLOCKED_RECT locked{};
            const HRESULT result = m_managed->LockRect(0, &locked, nullptr, 0);
            // A level left locked would make the next lock fail for a reason of its own.
            if (SUCCEEDED(result))
                m_managed->UnlockRect(0);
            return result;
        }
        case ECall::CreateQuery:
            return Released(m_device->CreateQuery(D3DQUERYTYPE_EVENT, &m_query), m_query);
        case ECall::CreatePixelShader:
            return Released(m_device->CreatePixelShader(m_pixelCode, &m_pixelShader), m_pixelShader);
        case ECall::CreateVertexShader:
            return Released(m_device->CreateVertexShader(m_vertexCode, &m_vertexShader), m_vertexShader);
        case ECall::BeginScene: {
            const HRESULT result = m_device->BeginScene();
            // The scene is closed again so that the next BeginScene is not nested in it.
            if (SUCCEEDED(result))
                m_device->EndScene();
            return result;
        }
        case ECall::Present:
            return m_device->Present(nullptr, nullptr, nullptr, nullptr);
        case ECall::GetRenderTargetData:
            // Needs m_backBuffer, which the test body fetches for this call alone.
            return m_device->GetRenderTargetData(m_backBuffer, m_copy);
        default:
            // A call that has no case above fails the test instead of passing unnoticed.
            return E_FAIL;
        }
    }

    // The object is taken by reference, so it is read only in here, after the create call in the
    // first argument has filled it. It is then released and set to null, ready for the next round;
    // after a failed call that left it null there is nothing to release.
    template <class T>
    static HRESULT Released(HRESULT result, T*& object)
    {
        if (object)
            object->Release();
        object = nullptr;
        return result;
    }

    void SetUp() override
    {
        CLifecycleTest::SetUp();
        // The textures, surfaces and shaders below are made on this device, so it has to come
        // first.
        CreateDevice(4, 4);
        m_loader.Add(kPixelTag, std::make_shared<CPixelProgram>([](auto&, auto&, auto&, auto*) {}));
        m_loader.Add(kVertexTag, std::make_shared<CVertexProgram>(true, 0.0f, SShaderVec4{1, 1, 1, 1}));
        RegisterShaderProgramLoader(&m_loader);
        m_managed = CreateTexture(1, 1, {0});
        // GetRenderTargetData copies without converting or scaling, so this surface must match the
        // back buffer in size and format.
        m_device->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &m_copy, nullptr);
    }

    void TearDown() override
    {
        // The test's own references are given back before the base class tears its part down.
        m_managed->Release();
        m_copy->Release();
        if (m_backBuffer)
            m_backBuffer->Release();
        CLifecycleTest::TearDown();
    }

    // Registered by address, so it is a member and stays alive for the whole test.
    CTestLoader m_loader;
    const DWORD m_pixelCode[1] = {kPixelTag};
    const DWORD m_vertexCode[1] = {kVertexTag};
    IDirect3DTexture9* m_managed = nullptr;
    // Like the other object pointers that Call fills, this is non-null only during a call, until
    // Released clears it.
    IDirect3DTexture9* m_texture = nullptr;
    IDirect3DSurface9* m_surface = nullptr;
    IDirect3DSurface9* m_copy = nullptr;
    // Stays null except in the GetRenderTargetData case.
    IDirect3DSurface9* m_backBuffer = nullptr;
    IDirect3DQuery9* m_query = nullptr;
    IDirect3DPixelShader9* m_pixelShader = nullptr;
    IDirect3DVertexShader9* m_vertexShader = nullptr;
};

TEST_P(CInjectedFailures, AnswerTheChosenResultExactlyNTimes)
{
    const ECall call = GetParam().call;
    // Different from D3DERR_INVALIDCALL, so the injected result cannot be mistaken for a genuine
    // refusal. The high bit makes it a failure code.
    const HRESULT chosen = static_cast<HRESULT>(0x8876017Cu);
    // Fetched before the failures are set up, and for this call only: a held back buffer would
    // make the Reset case fail by itself.
    if (call == ECall::GetRenderTargetData)
        m_device->GetRenderTarget(0, &m_backBuffer);
    d3d9test::FailNextCalls(call, 2, chosen);
    // Direct3DCreate9 returns a pointer and has no way to pass the chosen code on. Call turns the
    // null pointer into E_FAIL.
    const HRESULT failed = call == ECall::Direct3DCreate9 ? E_FAIL : chosen;
    EXPECT_EQ(Call(call), failed);
    // Two failures were ordered, so calls one and two fail and calls three and four must succeed.
    EXPECT_EQ(Call(call), failed);
    if (call == ECall::Reset) {
        // An injected failure has the same effect as a real one: the device waits for a reset
        // until the third call succeeds.
        EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    }
    EXPECT_EQ(Call(call), D3D_OK);
    EXPECT_EQ(Call(call), D3D_OK);
}

// The last argument builds the test names from the case names. GoogleTest allows only letters,
// digits and underscores there, so a name with spaces would not do.
INSTANTIATE_TEST_SUITE_P(Calls, CInjectedFailures,
    ::testing::Values(SFailureCase{ECall::Direct3DCreate9, "Direct3DCreate9"}, SFailureCase{ECall::CreateDevice, "CreateDevice"},
        SFailureCase{ECall::Reset, "Reset"}, SFailureCase{ECall::GetDeviceCaps, "GetDeviceCaps"},
        SFailureCase{ECall::CreateTexture, "CreateTexture"},
        SFailureCase{ECall::CreateOffscreenPlainSurface, "CreateOffscreenPlainSurface"},
        SFailureCase{ECall::LockRect, "LockRect"}, SFailureCase{ECall::CreateQuery, "CreateQuery"},
        SFailureCase{ECall::CreatePixelShader, "CreatePixelShader"},
        SFailureCase{ECall::CreateVertexShader, "CreateVertexShader"}, SFailureCase{ECall::BeginScene, "BeginScene"},
        SFailureCase{ECall::Present, "Present"}, SFailureCase{ECall::GetRenderTargetData, "GetRenderTargetData"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CLifecycleTest, ReleaseAnswersTheRemainingCount)
{
    CreateDevice(4, 4);
    IDirect3DTexture9* texture = CreateTexture(2, 2, std::vector<std::uint32_t>(4));
    // The count so far: 1 from creation, 2 here, 3 once the level is fetched and 4 with the
    // level's own AddRef.
    EXPECT_EQ(texture->AddRef(), 2u);
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    EXPECT_EQ(level->AddRef(), 4u); // a level shares its texture's count
    EXPECT_EQ(level->Release(), 3u);
    // The level's two references are gone, leaving the two taken on the texture.
    EXPECT_EQ(level->Release(), 2u);
    IDirect3DBaseTexture9* bound = nullptr;
    m_device->SetTexture(0, texture);
    m_device->GetTexture(0, &bound);
    EXPECT_EQ(bound->Release(), 2u); // binding adds nothing the caller sees
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(texture->Release(), 0u);
    // The caller's count is already 0 and only the binding holds the texture, so this is where it
    // is freed.
    m_device->SetTexture(0, nullptr);
}

TEST_F(CLifecycleTest, ABoundTextureOutlivesItsLastCallerReference)
{
    CreateDevice(4, 4);
    IDirect3DTexture9* texture = CreateTexture(1, 1, {0xFF00FF00u});
    m_device->SetTexture(0, texture);
    // The caller is told 0, yet the device can still draw with the texture because the binding
    // keeps it alive.
    EXPECT_EQ(texture->Release(), 0u);
    DrawQuad(-0.5f, -0.5f, 3.5f, 3.5f);
    EXPECT_EQ(ReadTarget().At(0, 0), 0xFF00FF00u);
    m_device->SetTexture(0, nullptr); // now it goes
}

TEST_F(CLifecycleTest, ResourcesStayValidAfterTheirDeviceIsReleased)
{
    CreateDevice(4, 4);
    IDirect3DTexture9* texture = CreateTexture(2, 2, std::vector<std::uint32_t>(4));
    IDirect3DSurface9* backBuffer = nullptr;
    m_device->GetRenderTarget(0, &backBuffer);
    IDirect3DQuery9* query = nullptr;
    m_device->CreateQuery(D3DQUERYTYPE_EVENT, &query);
    m_device->SetTexture(0, texture);
    // Answers 0 although a texture, the back buffer and a query are still held: they do not count
    // as references to the device.
    EXPECT_EQ(m_device->Release(), 0u);
    // The device is gone for this test, so nothing may be called through the old pointer again.
    m_device = nullptr;
    D3DLOCKED_RECT locked{};
    // Locking, describing and issuing must all work without the device, and each object then ends
    // at a count of 0 as usual.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(backBuffer->Release(), 0u);
    EXPECT_EQ(query->Release(), 0u);
}

TEST_F(CLifecycleTest, DevicesDoNotTakeEachOthersObjects)
{
    CreateDevice(4, 4);
    D3DPRESENT_PARAMETERS p = WindowedParameters(4, 4);
    IDirect3DDevice9* other = nullptr;
    ASSERT_EQ(Create(&p, &other), D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    // A default-pool render target is chosen on purpose: it could be sampled or drawn to, and it
    // would block a reset of its own device.
    ASSERT_EQ(other->CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    // The refusal comes from the owner alone, as both objects would be valid arguments on the
    // device that made them.
    EXPECT_EQ(m_device->SetTexture(0, texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetRenderTarget(0, level), D3DERR_INVALIDCALL);
    EXPECT_EQ(ResetTo(4, 4), D3D_OK); // the other device's texture is not this one's
    level->Release();
    texture->Release();
    other->Release();
}

TEST_F(CLifecycleTest, TheRecorderListsCallsOnlyWhileOn)
{
    CreateDevice(4, 4);
    // Comes before the recording starts, so it must not appear in the list.
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(d3d9test::SetRecording(m_device, true), D3D_OK);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The state number is not valid. Refused calls are recorded too, together with their result.
    m_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(400), 1);
    m_device->EndScene();
    ASSERT_EQ(d3d9test::SetRecording(m_device, false), D3D_OK);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Calls recorded earlier can still be fetched after recording is off. Fetching empties the
    // list, as the second fetch at the end shows.
    const std::vector<d3d9test::SCallRecord> calls = d3d9test::TakeRecordedCalls(m_device);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "SetRenderState");
    // The arguments are written as plain numbers: D3DRS_ALPHABLENDENABLE is 27 and TRUE is 1. A
    // call without arguments gives an empty string.
    EXPECT_EQ(calls[0].arguments, "27, 1");
    EXPECT_EQ(calls[0].result, D3D_OK);
    EXPECT_EQ(calls[1].result, D3DERR_INVALIDCALL);
    EXPECT_EQ(calls[2].name, "EndScene");
    EXPECT_EQ(calls[2].arguments, "");
    EXPECT_TRUE(d3d9test::TakeRecordedCalls(m_device).empty());
}

} // namespace
} // namespace d3d9tests
