/*
 * Plays a captured frame on a device of its own and reads the pixels back. Prepare comes first and
 * must succeed: it creates the device, a texture for each captured one and a surface for each
 * named target, in vectors that share the capture's indices and ids. Play then issues the calls in
 * order, and ReadBack copies out the back buffer. The capture is kept by pointer, so it must
 * outlive Play. The destructor also cleans up after a Prepare that stopped midway.
 */
#include "platform/d3d9/testing/FrameReplayer.h"

#include <cstring>

namespace platform::d3d9test {
namespace {

using d3d9::capture::ERecord;
namespace cap = d3d9::capture;

// Null entries are expected: a texture that could not be created, or a target id the capture
// skips.
template <class T>
void ReleaseAll(std::vector<T*>& objects)
{
    for (T*& object : objects) {
        if (object)
            object->Release();
        object = nullptr;
    }
    objects.clear();
}

bool FillTexture(IDirect3DTexture9* texture, const SCaptureTexture& content)
{
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0)))
        return false;
    // Copied row by row because the locked pitch may be larger than the row: a width of 3 gives 12
    // bytes of texels, and any padding after them must be stepped over.
    for (std::uint32_t y = 0; y < content.height; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch,
            content.texels.data() + static_cast<std::size_t>(y) * content.width, content.width * 4u);
    texture->UnlockRect(0);
    return true;
}

} // namespace

CFrameReplayer::~CFrameReplayer()
{
    // Bindings are undone first, so that the device no longer uses the textures and targets
    // released below.
    if (m_device) {
        for (DWORD stage = 0; stage < cap::kStages; ++stage)
            m_device->SetTexture(stage, nullptr);
        if (m_backBuffer)
            m_device->SetRenderTarget(0, m_backBuffer);
    }
    // Resources go before the device that made them, and the device before its IDirect3D9.
    ReleaseAll(m_textures);
    ReleaseAll(m_targets);
    ReleaseAll(m_targetTextures);
    if (m_backBuffer)
        m_backBuffer->Release();
    if (m_device)
        m_device->Release();
    if (m_direct3d)
        m_direct3d->Release();
}

bool CFrameReplayer::Prepare(const SFrameCapture& capture, std::string* error)
{
    m_capture = &capture;
    const D3DFORMAT format = capture.targets.empty() ? D3DFMT_X8R8G8B8 : static_cast<D3DFORMAT>(capture.targets[0].format);
    if (FAILED(CreateHeadlessDevice(capture.width, capture.height, format, &m_direct3d, &m_device)) ||
        FAILED(m_device->GetRenderTarget(0, &m_backBuffer))) {
        *error = "the replay's device could not be created";
        return false;
    }
    for (const SCaptureTexture& texture : capture.textures) {
        IDirect3DTexture9* created = nullptr;
        const bool made = SUCCEEDED(m_device->CreateTexture(texture.width, texture.height, 1, 0, D3DFMT_A8R8G8B8,
                              D3DPOOL_MANAGED, &created, nullptr)) &&
            FillTexture(created, texture);
        // Stored before the test, so a texture that was created but could not be filled is still
        // released by the destructor.
        m_textures.push_back(created);
        if (!made) {
            *error = "a texture of " + std::to_string(texture.width) + " x " + std::to_string(texture.height) +
                " could not be made";
            return false;
        }
    }
    // Sized up front with nulls, so that a target id indexes both vectors directly even when ids
    // are skipped.
    m_targets.assign(capture.targets.size(), nullptr);
    m_targetTextures.assign(capture.targets.size(), nullptr);
    for (std::size_t id = 0; id < capture.targets.size(); ++id) {
        const SFrameCapture::STarget& target = capture.targets[id];
        if (id == 0) {
            // The back buffer is held twice, as m_backBuffer and as target 0, and the destructor
            // releases both; the extra reference balances that.
            m_backBuffer->AddRef();
            m_targets[0] = m_backBuffer;
            continue;
        }
        if (target.width == 0)
            continue; // an id the capture never names
        // The texture is created straight into its slot, so the destructor finds it even if
        // GetSurfaceLevel then fails.
        if (FAILED(m_device->CreateTexture(target.width, target.height, 1, D3DUSAGE_RENDERTARGET,
                static_cast<D3DFORMAT>(target.format), D3DPOOL_DEFAULT, &m_targetTextures[id], nullptr)) ||
            FAILED(m_targetTextures[id]->GetSurfaceLevel(0, &m_targets[id]))) {
            *error = "a render target could not be made";
            return false;
        }
    }
    return true;
}

// Copies a target's first content in with a point-sampled quad that covers it, texel
// for pixel, with blending off: the target's pixels become the content's exactly.
void CFrameReplayer::Restore(IDirect3DTexture9* content)
{
    D3DSURFACE_DESC desc{};
    content->GetLevelDesc(0, &desc);
    // Direct3D 9 puts pixel centres at whole coordinates, so the quad starts half a pixel early.
    // For a width of 4 it spans -0.5 to 3.5, and pixel 0 samples u = 0.5 / 4 = 0.125, the centre
    // of texel 0.
    const float w = static_cast<float>(desc.Width) - 0.5f;
    const float h = static_cast<float>(desc.Height) - 0.5f;
    const SCaptureVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 0, 0, 0}, {w, -0.5f, 0, 1, 0xFFFFFFFFu, 0, 1, 0},
        {-0.5f, h, 0, 1, 0xFFFFFFFFu, 0, 0, 1}, {w, h, 0, 1, 0xFFFFFFFFu, 0, 1, 1}};
    IDirect3DDevice9* d = m_device;
    // Whatever states the frame left behind could blend, cull or reject the quad's pixels or add
    // specular to them, so each of these is switched off.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Alpha is taken from the texture as well, not from the vertex colour, so the copy includes
    // it.
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Ends the stage cascade after stage 0, so textures still bound to later stages add nothing.
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetTexture(0, content);
    // The vertices are read by the vertex format that Play sets before its loop, so Restore
    // depends on being reached through Play.
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SCaptureVertex));
}

void CFrameReplayer::ApplyTarget(const SCaptureCall& call)
{
    m_device->SetRenderTarget(0, m_targets[call.target]);
    // The parser sets restore only where content is a valid index, so no test for -1 is needed.
    if (call.restore)
        Restore(m_textures[static_cast<std::size_t>(call.content)]);
}

void CFrameReplayer::ApplyStates(const std::vector<std::uint32_t>& states)
{
    // One position runs through all three groups: state i of stage s lies at kRenderStates + s *
    // kStageStates + i, and the sampler states follow the last stage. The loops must keep the
    // order in which the words were stored.
    std::size_t at = 0;
    for (DWORD i = 0; i < cap::kRenderStates; ++i)
        m_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(i), states[at++]);
    for (DWORD stage = 0; stage < cap::kStages; ++stage) {
        for (DWORD i = 0; i < cap::kStageStates; ++i)
            m_device->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(i), states[at++]);
    }
    for (DWORD stage = 0; stage < cap::kStages; ++stage) {
        for (DWORD i = 0; i < cap::kSamplerStates; ++i)
            m_device->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(i), states[at++]);
    }
}

void CFrameReplayer::Play()
{
    IDirect3DDevice9* d = m_device;
    d->SetFVF(cap::kVertexFvf);
    d->BeginScene();
    std::vector<D3DRECT> rects;
    // The latest States and Textures records, null until the first of each; they point into the
    // capture's calls and are what a restore puts back.
    const SCaptureCall* states = nullptr;
    const SCaptureCall* textures = nullptr;
    for (const SCaptureCall& call : m_capture->calls) {
        switch (call.kind) {
        case ERecord::Target:
            ApplyTarget(call);
            if (call.restore) {
                // The copy changed states and textures: the frame's come back before its next draw.
                if (states)
                    ApplyStates(states->states);
                for (DWORD stage = 0; stage < cap::kStages; ++stage) {
                    // Without a Textures record so far, each stage is emptied, which also unbinds
                    // the content that Restore left on stage 0.
                    const int index = textures ? textures->textures[stage] : -1;
                    d->SetTexture(stage, index >= 0 ? m_textures[static_cast<std::size_t>(index)] : nullptr);
                }
            }
            break;
        case ERecord::Clear:
            rects.clear();
            for (const auto& r : call.rects)
                rects.push_back({r[0], r[1], r[2], r[3]});
            // No rectangles go as a count of 0 with a null pointer, which clears the whole target;
            // this is the case MarkRestores counts as a whole clear.
            d->Clear(static_cast<DWORD>(rects.size()), rects.empty() ? nullptr : rects.data(), call.flags, call.colour, 0, 0);
            break;
        case ERecord::States:
            states = &call;
            ApplyStates(call.states);
            break;
        case ERecord::Textures:
            textures = &call;
            for (DWORD stage = 0; stage < cap::kStages; ++stage) {
                const int index = call.textures[stage];
                d->SetTexture(stage, index >= 0 ? m_textures[static_cast<std::size_t>(index)] : nullptr);
            }
            break;
        case ERecord::Draw:
            d->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(call.primitiveType), call.primitives, call.vertices.data(),
                sizeof(SCaptureVertex));
            break;
        default:
            break;
        }
    }
    d->EndScene();
    // The last call may have drawn to another target, so the back buffer is bound again before the
    // frame is presented.
    d->SetRenderTarget(0, m_backBuffer);
    d->Present(nullptr, nullptr, nullptr, nullptr);
}

std::vector<std::uint32_t> CFrameReplayer::ReadBack()
{
    return ReadBackSurface(m_device, m_backBuffer);
}

D3DPRESENT_PARAMETERS WindowedParameters(UINT width, UINT height, D3DFORMAT format)
{
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = format;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

// The caller owns both interfaces. When CreateDevice fails, direct3d is already set and still has
// to be released, as the replayer's destructor does.
HRESULT CreateHeadlessDevice(UINT width, UINT height, D3DFORMAT format, IDirect3D9** direct3d, IDirect3DDevice9** device)
{
    *direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!*direct3d)
        return E_FAIL;
    D3DPRESENT_PARAMETERS p = WindowedParameters(width, height, format);
    // No window is shown: the device presents to no bridge.
    const HWND window = reinterpret_cast<HWND>(std::uintptr_t{1});
    return (*direct3d)->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device);
}

std::vector<std::uint32_t> ReadBackSurface(IDirect3DDevice9* device, IDirect3DSurface9* target)
{
    // Stays empty when a step fails, so callers recognise failure by the size.
    std::vector<std::uint32_t> pixels;
    D3DSURFACE_DESC desc{};
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData copies into a system memory surface of the target's size and format, so
    // both are taken from its description.
    if (FAILED(target->GetDesc(&desc)) ||
        FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr)))
        return pixels;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(device->GetRenderTargetData(target, copy)) && SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        pixels.resize(static_cast<std::size_t>(desc.Width) * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(pixels.data() + static_cast<std::size_t>(y) * desc.Width,
                static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch, desc.Width * 4u);
        copy->UnlockRect();
    }
    // Reached whether or not the copy or the lock worked, so the surface is released on either
    // path.
    copy->Release();
    return pixels;
}

} // namespace platform::d3d9test
