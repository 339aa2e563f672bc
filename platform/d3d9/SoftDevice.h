/*
 * Declares a device that takes state and drawing calls at once but draws pixels later, from
 * m_queue. Set calls change m_states and the bindings; a draw call reads its vertices into
 * m_vertices, lets the vertex program change them and queues them with the current setup. Private
 * Do methods hold the work, while the public overrides around them record the result. FlushDraws
 * links the two halves and has to run before pixels are read or the target changes.
 */
#pragma once

// The software Direct3D 9 device: states, bindings, scenes, presentation through the
// window bridge, and the lost / not-reset cycle.
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/DeviceStates.h"
#include "platform/d3d9/DrawPipeline.h"
#include "platform/d3d9/DrawQueue.h"
#include "platform/d3d9/FrameCaptureWriter.h"
#include "platform/d3d9/SoftObject.h"
#include "platform/d3d9/SoftResources.h"
#include "platform/d3d9/SoftShader.h"

#include <memory>
#include <vector>

namespace platform::d3d9 {

// Reference counted like other Direct3D objects and made only through Create, as the constructor
// is private. The objects it creates share m_shared with it rather than pointing at the device.
class CSoftDevice : public CRefCounted<IDirect3DDevice9> {
public:
    // Validates the present parameters (writing back what Direct3D 9 writes back).
    static HRESULT Create(HWND focusWindow, D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);
    ~CSoftDevice() override;

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow, const RGNDATA* dirty) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
        IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
        IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) override;
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;

    // The vertices are copied during the call, so the caller may reuse its memory as soon as it
    // returns. Needs an open scene and an FVF that DoDraw can read.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;

    HRESULT CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT GetVertexShaderConstantI(UINT start, int* data, UINT count) override;
    HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override;
    HRESULT CreatePixelShader(const DWORD* code, IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT GetPixelShaderConstantI(UINT start, int* data, UINT count) override;
    HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override;

    // Test controls.
    void Lose();
    // Takes a lost device one step further, to where Reset is accepted.
    void MakeResettable();
    CCallRecorder& GetRecorder() { return m_shared->recorder; }
    CFrameCaptureWriter& GetCaptureWriter() { return m_capture; }
    // Gives the back buffer whichever render target is set.
    const CPixelStore& GetBackBufferStore() const { return m_backBuffer.Get()->GetStore(); }

private:
    // Lost refuses Reset and NotReset accepts it. In both, valid clears and draws succeed without
    // effect.
    enum class EState { Operational, Lost, NotReset };

    CSoftDevice();
    // Shared by Create and DoReset, so both accept the same parameters.
    HRESULT ApplyParameters(HWND focusWindow, D3DPRESENT_PARAMETERS* parameters);
    void RestoreDefaults();
    bool HoldsDefaultPoolResources() const;
    HRESULT DoReset(D3DPRESENT_PARAMETERS* parameters);
    HRESULT DoPresent(const RECT* source, const RECT* dest, HWND destWindow, const RGNDATA* dirty);
    HRESULT DoCreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
        IDirect3DTexture9** texture, HANDLE* sharedHandle);
    HRESULT DoCreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
        IDirect3DSurface9** surface, HANDLE* sharedHandle);
    HRESULT DoGetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface);
    HRESULT DoCreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query);
    HRESULT DoSetRenderTarget(DWORD index, IDirect3DSurface9* surface);
    HRESULT DoClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color);
    HRESULT DoDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);
    // Rewrites m_vertices in place; DoDraw calls it after filling them and before they are
    // captured and queued.
    void RunVertexProgram();
    // Draws the queued commands; every call that shows or changes pixels calls it first.
    void FlushDraws();
    template <class TShader, class TInterface>
    HRESULT DoCreateShader(EShaderStage stage, const DWORD* code, TInterface** shader);

    // Null for a surface that is null or belongs to another device, so callers need one check for
    // both.
    CSoftSurface* OwnSurface(IDirect3DSurface9* surface) const;
    CSoftTexture* OwnTexture(IDirect3DBaseTexture9* texture) const;

    // Holds the recorder, the list of default-pool textures and the flush callback. Shared
    // ownership keeps it valid for objects that outlive the device.
    std::shared_ptr<SDeviceShared> m_shared;
    // The parameters as accepted, with the size filled in.
    D3DPRESENT_PARAMETERS m_parameters{};
    // Used by Create and again by Reset when the parameters name no device window.
    HWND m_focusWindow = nullptr;
    // Where Present sends the frame: the device window if one was named, otherwise the focus
    // window.
    HWND m_presentWindow = nullptr;
    EState m_state = EState::Operational;
    // Must be true for DrawPrimitiveUP and false for Present; Clear does not look at it.
    bool m_inScene = false;
    // A draw's setup points at this object instead of holding its own copy.
    SDeviceStates m_states{};
    // Set before Create hands out the device and replaced by a successful Reset, so it is never
    // null for a caller.
    CBinding<CSoftSurface> m_backBuffer;
    // Starts as the back buffer and returns to it on Reset.
    CBinding<CSoftSurface> m_renderTarget;
    // A null entry is a stage with no texture.
    CBinding<CSoftTexture> m_textures[kStageCount];
    CBinding<CSoftVertexShader> m_vertexShader;
    CBinding<CSoftPixelShader> m_pixelShader;
    // Collects commands for one target at a time; clears and draws flush it first when their
    // target differs or it is full.
    CDrawQueue m_queue;
    // Scratch lists refilled by each clear or draw that gets past its checks; as members they keep
    // their memory between calls.
    std::vector<SClipRect> m_clearRects;
    std::vector<SVertex> m_vertices;
    // Told of clears and draws when they are called, not when the queue draws them, and of a
    // present after the flush.
    CFrameCaptureWriter m_capture;
};

} // namespace platform::d3d9
