/*
 * Collects vertices in one buffer and draws them in batches that last until the states have to
 * change. Setters only record wanted states; AddPrimitives compares them with the applied ones,
 * and on a difference, or a new kind, format or stride, flushes the old vertices, sends the states
 * and starts a new batch. InitRenderStates sets the defaults, BeginScene opens a frame and sends
 * the states again, and EndScene draws the rest and presents it. A requested snapshot records
 * flushes and state changes through one frame and is written at its end.
 */
#include "engine/graphics/RenderBatch.h"

#include "engine/core/AppSettings.h"
#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/FactoryServices.h"
#include "engine/graphics/Shader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace zj::graphics {

using namespace platform;

namespace {

// Vertices per primitive step and the fewest that draw something, by kind (index 0 unused).
constexpr uint32_t kStep[] = {1, 1, 2, 1, 3, 1, 1};
constexpr uint32_t kMinimum[] = {1, 1, 2, 2, 3, 3, 3};

// Primitives of these kinds share no vertices, so calls can be joined and cut at whole steps.
bool IsListKind(int32_t kind) { return kind == PrimitivePointList || kind == PrimitiveLineList || kind == PrimitiveTriangleList; }

uint32_t PrimitiveCount(int32_t kind, uint32_t vertices)
{
    switch (kind) {
    case PrimitivePointList:
        return vertices;
    case PrimitiveLineList:
        return vertices / 2;
    case PrimitiveLineStrip:
        return vertices - 1;
    case PrimitiveTriangleList:
        return vertices / 3;
    default:
        // Strips and fans: three vertices make the first triangle and each further one adds
        // another, so 6 give 4.
        return vertices - 2;
    }
}

// How a tracked slot of the stage record reaches the device.
struct CTrackedSlot {
    uint32_t slot;
    bool sampler;
    DWORD type;
    uint32_t stage0Default;
    uint32_t otherDefault;
};

// SendStage walks this table, so a slot must be listed here to reach the device.
constexpr CTrackedSlot kTrackedSlots[] = {
    {1, false, D3DTSS_COLOROP, D3DTOP_MODULATE, D3DTOP_DISABLE},
    {2, false, D3DTSS_COLORARG1, D3DTA_TEXTURE, D3DTA_TEXTURE},
    {3, false, D3DTSS_COLORARG2, D3DTA_CURRENT, D3DTA_CURRENT},
    {4, false, D3DTSS_ALPHAOP, D3DTOP_MODULATE, D3DTOP_DISABLE},
    {5, false, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, D3DTA_TEXTURE},
    {6, false, D3DTSS_ALPHAARG2, D3DTA_CURRENT, D3DTA_CURRENT},
    {11, false, D3DTSS_TEXCOORDINDEX, 0, 0},
    {13, true, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP},
    {14, true, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP},
    {16, true, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
    {17, true, D3DSAMP_MINFILTER, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
    {18, true, D3DSAMP_MIPFILTER, D3DTEXF_NONE, D3DTEXF_NONE},
};

// Source and destination factors of a blend mode (1-3) or an alpha-blend mode (2-4).
struct CFactors {
    DWORD source;
    DWORD destination;
};

bool BlendFactors(int32_t mode, CFactors& out)
{
    switch (mode) {
    case BlendNone:
        out = {D3DBLEND_ONE, D3DBLEND_ZERO};
        return true;
    case BlendNormal:
        out = {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
        return true;
    case BlendAdditive:
        out = {D3DBLEND_SRCALPHA, D3DBLEND_ONE};
        return true;
    default:
        return false;
    }
}

bool AlphaBlendFactors(int32_t mode, CFactors& out)
{
    // The alpha-blend modes 2-4 share the factors of blend modes 1-3.
    return mode >= AlphaBlendNone && mode <= AlphaBlendAdditive && BlendFactors(mode - 1, out);
}

// 0 gives up the time slice without a fixed pause, which suits the polling in WaitForQuery.
void SleepMilliseconds(uint32_t milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

IDirect3DDevice9* Device() { return GetD3D9Device().GetDevice(); }

} // namespace

CRenderBatch::CRenderBatch()
    : m_buffer(new uint8_t[kBufferBytes]), m_snapshotClock(CurrentLocalTime), m_sleep(SleepMilliseconds)
{
}

// Appends to the current batch where it can. Unknown kinds, a stride of 0 or beyond the buffer,
// and counts too small to draw something are ignored.
void CRenderBatch::AddPrimitives(int32_t kind, const void* vertices, uint32_t count, uint32_t fvf, uint32_t stride)
{
    if (!m_drawingEnabled || kind < PrimitivePointList || kind > PrimitiveTriangleFan || stride == 0 ||
        stride > kBufferBytes)
        return;
    const uint32_t step = kStep[kind];
    if (count < kMinimum[kind])
        return;
    // The flag is the cheap test; NeedsApply then lets a state that was changed and changed back
    // keep the batch going.
    if ((m_statesChanged && NeedsApply()) || static_cast<uint32_t>(kind) != m_primitiveType || fvf != m_fvf ||
        stride != m_stride) {
        // Flush must come first: the buffered vertices belong to the states still on the device
        // and to the old kind and stride.
        Flush();
        ApplyStates(false);
        m_primitiveType = static_cast<uint32_t>(kind);
        m_kind = kind;
        m_fvf = fvf;
        m_stride = stride;
    }
    // A trailing part of a primitive left by the last call would pair up with these.
    if (IsListKind(kind))
        m_vertexCount -= m_vertexCount % step;
    const uint32_t capacity = kBufferBytes / stride;
    const auto* source = static_cast<const uint8_t*>(vertices);
    // Fills the room left with whole steps, draws, and goes on. With a capacity of 100, 96 held
    // and 9 more of a triangle list, 4 are free, 3 are taken, 99 are drawn and 6 remain for the
    // next round.
    while (count > capacity - m_vertexCount) {
        uint32_t taken = step * ((capacity - m_vertexCount) / step);
        if (taken < kMinimum[kind])
            taken = 0;
        std::memcpy(m_buffer.get() + static_cast<size_t>(m_vertexCount) * stride, source, static_cast<size_t>(taken) * stride);
        m_vertexCount += taken;
        source += static_cast<size_t>(taken) * stride;
        count -= taken;
        Flush();
    }
    std::memcpy(m_buffer.get() + static_cast<size_t>(m_vertexCount) * stride, source, static_cast<size_t>(count) * stride);
    m_vertexCount += count;
    // The wanted states were either just applied or found equal, so the comparison can wait until
    // a setter changes something.
    m_statesChanged = false;
}

void CRenderBatch::Flush()
{
    // Only whole primitives of a list are drawn.
    const uint32_t drawn = IsListKind(m_kind) ? m_vertexCount - m_vertexCount % kStep[m_kind] : m_vertexCount;
    // Reset before the early return, so an incomplete primitive is dropped, not kept for the next
    // batch.
    m_vertexCount = 0;
    if (drawn == 0)
        return;
    // DrawPrimitiveUP is done with the caller's memory when it returns, so the buffer can be
    // refilled at once. Without a device the vertices are lost.
    if (IDirect3DDevice9* device = Device())
        device->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(m_primitiveType), PrimitiveCount(m_kind, drawn),
            m_buffer.get(), m_stride);
    if (CRenderSnapshot* snapshot = m_snapshot.get(); snapshot != nullptr && m_stride == sizeof(CRenderVertex))
        snapshot->OnFlush(m_kind, reinterpret_cast<const CRenderVertex*>(m_buffer.get()), drawn);
}

bool CRenderBatch::NeedsApply() const
{
    return m_wantedTarget != m_appliedTarget || m_wantedShader != m_appliedShader || m_wantedBlend != m_appliedBlend ||
        m_wantedAlphaBlend != m_appliedAlphaBlend || std::memcmp(m_wanted, m_applied, sizeof m_wanted) != 0;
}

// Sends what differs from the applied copy; force sends it all again, for times when that copy may
// not match the device.
void CRenderBatch::ApplyStates(bool force)
{
    IDirect3DDevice9* device = Device();
    if (device == nullptr)
        return;
    for (uint32_t stage = 0; stage < kStageCount; ++stage)
        SendStage(device, stage, force);
    if (force || m_wantedTarget != m_appliedTarget)
        SendRenderTarget(device);
    if (force || m_wantedShader != m_appliedShader)
        SendShader(device);
    ApplyBlendModes(force);
}

void CRenderBatch::SendStage(IDirect3DDevice9* device, uint32_t stage, bool force)
{
    CStageRecord& wanted = m_wanted[stage];
    CStageRecord& applied = m_applied[stage];
    for (const CTrackedSlot& tracked : kTrackedSlots) {
        const uint32_t value = wanted.slots[tracked.slot];
        if (!force && value == applied.slots[tracked.slot])
            continue;
        if (tracked.sampler)
            device->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(tracked.type), value);
        else
            device->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(tracked.type), value);
        applied.slots[tracked.slot] = value;
    }
    if (!force && wanted.texture == applied.texture)
        return;
    device->SetTexture(stage, wanted.texture);
    applied.texture = wanted.texture;
    if (CRenderSnapshot* snapshot = m_snapshot.get()) {
        IGraphicsFactoryService* factory = GetGraphicsFactoryService();
        snapshot->OnTextureChange(factory != nullptr && wanted.texture != nullptr ? factory->FindSurfaceByTexture(wanted.texture)
                                                                                   : nullptr);
    }
}

void CRenderBatch::SendRenderTarget(IDirect3DDevice9* device)
{
    if (m_wantedTarget != nullptr) {
        IDirect3DSurface9* level = nullptr;
        if (SUCCEEDED(m_wantedTarget->GetSurfaceLevel(0, &level)) && level != nullptr) {
            device->SetRenderTarget(0, level);
            // GetSurfaceLevel added a reference; the device keeps its own for a bound target.
            level->Release();
        }
    } else if (IDirect3DSurface9* backBuffer = GetD3D9Device().GetBackBuffer()) {
        device->SetRenderTarget(0, backBuffer);
    }
    m_appliedTarget = m_wantedTarget;
}

void CRenderBatch::SendShader(IDirect3DDevice9* device)
{
    if (m_wantedShader) {
        m_wantedShader->RestoreDeviceObjects();
        device->SetVertexShader(m_wantedShader->GetVertexShaderObject());
        device->SetPixelShader(m_wantedShader->GetPixelShaderObject());
        m_wantedShader->OnBound();
    } else {
        // Without shaders the fixed-function stages sent by SendStage decide the colour.
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
    // The shared pointer also keeps the bound shader alive until another takes its place.
    m_appliedShader = m_wantedShader;
}

void CRenderBatch::ApplyBlendModes(bool force)
{
    IDirect3DDevice9* device = Device();
    CRenderSnapshot* snapshot = m_snapshot.get();
    int32_t effective = 0;
    bool sendAlpha = false;
    // The alpha part runs before the colour part because it compares m_appliedBlend, which the
    // colour part updates; in the other order a following alpha blend would miss the change.
    if (m_wantedAlphaBlend == AlphaBlendFollowRGB &&
        (force || m_wantedAlphaBlend != m_appliedAlphaBlend || m_wantedBlend != m_appliedBlend)) {
        // With wanted blend 3 this gives 4, which AlphaBlendFactors turns back into the factors of
        // 3, SRCALPHA and ONE.
        effective = m_wantedBlend + 1; // blend 1-3 follow as alpha-blend 2-4
        sendAlpha = true;
    } else if (force || m_wantedAlphaBlend != m_appliedAlphaBlend) {
        effective = m_wantedAlphaBlend;
        sendAlpha = true;
    }
    if (sendAlpha) {
        if (snapshot != nullptr)
            snapshot->OnAlphaBlendChange(m_wantedAlphaBlend);
        m_appliedAlphaBlend = m_wantedAlphaBlend;
        CFactors factors{};
        if (device != nullptr && AlphaBlendFactors(effective, factors)) {
            device->SetRenderState(D3DRS_DESTBLENDALPHA, factors.destination);
            device->SetRenderState(D3DRS_SRCBLENDALPHA, factors.source);
        }
    }
    if (force || m_wantedBlend != m_appliedBlend) {
        CFactors factors{};
        if (device != nullptr && BlendFactors(m_wantedBlend, factors)) {
            device->SetRenderState(D3DRS_DESTBLEND, factors.destination);
            device->SetRenderState(D3DRS_SRCBLEND, factors.source);
        }
        if (snapshot != nullptr)
            snapshot->OnBlendChange(m_wantedBlend);
        m_appliedBlend = m_wantedBlend;
    }
}

// Puts wanted states, applied copies and device at the defaults. Returns false without touching
// the records when there is no device.
bool CRenderBatch::InitRenderStates()
{
    IDirect3DDevice9* device = Device();
    if (device == nullptr)
        return false;
    m_statesChanged = false;
    m_wantedBlend = BlendNormal;
    m_appliedBlend = 0;
    m_wantedAlphaBlend = AlphaBlendAdditive;
    m_appliedAlphaBlend = 0;
    m_wantedShader.reset();
    m_appliedShader.reset();
    m_wantedTarget = nullptr;
    m_appliedTarget = nullptr;
    // The factors match the wanted modes set above: normal for colour, additive for alpha. The
    // separate alpha factors count only while D3DRS_SEPARATEALPHABLENDENABLE is on.
    static constexpr struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } kStates[] = {
        {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_SEPARATEALPHABLENDENABLE, TRUE},
        {D3DRS_SRCBLENDALPHA, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLENDALPHA, D3DBLEND_ONE},
        {D3DRS_LIGHTING, FALSE},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_ZWRITEENABLE, FALSE},
        {D3DRS_ZENABLE, FALSE},
        {D3DRS_CULLMODE, D3DCULL_NONE},
        {D3DRS_CLIPPING, FALSE},
        {D3DRS_DITHERENABLE, FALSE},
    };
    for (const auto& entry : kStates)
        device->SetRenderState(entry.state, entry.value);
    device->SetFVF(kRenderVertexFvf);
    for (uint32_t stage = 0; stage < kStageCount; ++stage) {
        // Starts from a blank record, so the texture and the untracked slots lose their old values
        // too.
        m_wanted[stage] = CStageRecord{};
        for (const CTrackedSlot& tracked : kTrackedSlots)
            m_wanted[stage].slots[tracked.slot] = stage == 0 ? tracked.stage0Default : tracked.otherDefault;
    }
    // Forced, since m_applied is not reset here and could hide a state that still has to be sent.
    ApplyStates(true);
    return true;
}

bool CRenderBatch::BeginScene()
{
    IDirect3DDevice9* device = Device();
    if (device == nullptr)
        return false;
    m_snapshot.reset();
    if (m_captureRequested)
        m_snapshot = std::make_unique<CRenderSnapshot>();
    if (CheckD3DResult(device->BeginScene(), "Begin scene", 0)) {
        m_snapshot.reset(); // the request stays for the next frame that draws
        return false;
    }
    m_captureRequested = false;
    Clear(CColor(0xFF000000u));
    m_drawingEnabled = true;
    ClearWantedTextures();
    ApplyStates(true);
    m_vertexCount = 0;
    // Makes the first AddPrimitives of the frame take the branch that sets kind, format and
    // stride.
    m_primitiveType = kNoPrimitiveType;
    return true;
}

bool CRenderBatch::Clear(const CColor& color)
{
    // Vertices added before the clear must be drawn before it, and the wanted target bound, so
    // that the clear reaches the right surface.
    Flush();
    ApplyStates(false);
    if (IDirect3DDevice9* device = Device())
        device->Clear(0, nullptr, D3DCLEAR_TARGET, color.ToArgb(), 0.0f, 0);
    return true;
}

bool CRenderBatch::EndScene()
{
    IDirect3DDevice9* device = Device();
    Flush();
    // Only the wanted side changes here; the device lets go of the textures at the next
    // ApplyStates.
    ClearWantedTextures();
    if (device != nullptr) {
        device->EndScene();
        // Issued before Present and awaited after it, so the wait covers the frame's drawing and
        // keeps the processor from running ahead of the device. After a failed Present the query
        // is released unwaited.
        IDirect3DQuery9* query = IssueThrottleQuery(device);
        const bool presented = !CheckD3DResult(device->Present(nullptr, nullptr, nullptr, nullptr), "Present", 0);
        if (query != nullptr) {
            if (presented)
                WaitForQuery(query);
            query->Release();
        }
    }
    WriteSnapshot();
    m_drawingEnabled = false;
    return true;
}

IDirect3DQuery9* CRenderBatch::IssueThrottleQuery(IDirect3DDevice9* device)
{
    if (!m_throttleOn)
        return nullptr;
    IDirect3DQuery9* query = nullptr;
    if (CheckD3DResult(device->CreateQuery(D3DQUERYTYPE_EVENT, &query), "Create query", 2) || query == nullptr) {
        m_throttleOn = false; // for the rest of the process
        return nullptr;
    }
    query->Issue(D3DISSUE_END);
    return query;
}

// Until the device has run everything issued before the query.
void CRenderBatch::WaitForQuery(IDirect3DQuery9* query)
{
    // S_FALSE means not finished yet; an error code, as from a lost device, also ends the loop.
    // The flush flag pushes queued commands out, without which the wait might not end.
    BYTE done = 0;
    while (query->GetData(&done, 1, D3DGETDATA_FLUSH) == S_FALSE)
        m_sleep(0);
}

void CRenderBatch::WriteSnapshot()
{
    if (!m_snapshot)
        return;
    m_snapshot->Write(zj::core::GetAppSettings()->GetUserDataFolder(), m_snapshotClock());
    m_snapshot.reset();
}

// Appends to modes without clearing it; modes that cannot be read are skipped.
void CRenderBatch::ListDisplayModes(std::vector<CD3D9DisplayMode>& modes) const
{
    IDirect3D9* direct3d = GetD3D9Device().GetDirect3D();
    if (direct3d == nullptr)
        return;
    const UINT count = direct3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        if (SUCCEEDED(direct3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode)))
            modes.push_back({mode.Width, mode.Height, true});
    }
}

// Like the other setters, changes only the wanted side and raises the flag just when the value
// differs, so repeated sets cost no flush.
void CRenderBatch::SetWantedShader(std::shared_ptr<CShader> shader)
{
    if (shader != m_wantedShader) {
        m_wantedShader = std::move(shader);
        m_statesChanged = true;
    }
}

void CRenderBatch::SetWantedBlendMode(int32_t mode)
{
    if (mode != m_wantedBlend) {
        m_wantedBlend = mode;
        m_statesChanged = true;
    }
}

void CRenderBatch::SetWantedAlphaBlendMode(int32_t mode)
{
    if (mode != m_wantedAlphaBlend) {
        m_wantedAlphaBlend = mode;
        m_statesChanged = true;
    }
}

// No reference is taken here, so the texture must outlive its use in the records. Stages out of
// range are ignored.
void CRenderBatch::SetWantedTexture(uint32_t stage, IDirect3DTexture9* texture)
{
    if (stage < kStageCount && texture != m_wanted[stage].texture) {
        m_wanted[stage].texture = texture;
        m_statesChanged = true;
    }
}

void CRenderBatch::SetWantedRenderTarget(IDirect3DTexture9* texture)
{
    if (texture != m_wantedTarget) {
        m_wantedTarget = texture;
        m_statesChanged = true;
    }
}

void CRenderBatch::SetWantedStageSlot(uint32_t stage, uint32_t slot, uint32_t value)
{
    if (stage < kStageCount && slot < kStageSlots && value != m_wanted[stage].slots[slot]) {
        m_wanted[stage].slots[slot] = value;
        m_statesChanged = true;
    }
}

void CRenderBatch::ClearWantedTextures()
{
    // Going through the setter raises the flag only if a stage held a texture.
    for (uint32_t stage = 0; stage < kStageCount; ++stage)
        SetWantedTexture(stage, nullptr);
}

} // namespace zj::graphics
