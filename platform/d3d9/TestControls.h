#pragma once

// Controls that tests use to drive the software device into the states and failures
// the engine must survive. The settings and injected failures are process-wide (the
// engine creates its device itself); loss and recording act on one device.
#include "platform/d3d9/D3D9.h"

#include <string>
#include <vector>

namespace platform::d3d9test {

// The calls whose failure can be injected.
enum class ECall {
    Direct3DCreate9,
    CreateDevice,
    Reset,
    GetDeviceCaps,
    CreateTexture,
    CreateOffscreenPlainSurface,
    LockRect,
    CreateQuery,
    CreatePixelShader,
    CreateVertexShader,
    BeginScene,
    Present,
    GetRenderTargetData,
    Count
};

// The next count calls of the kind answer result (Direct3DCreate9 answers null).
void FailNextCalls(ECall call, UINT count, HRESULT result);
// Polls of an issued event query that answer S_FALSE before it answers S_OK (default 0).
void SetQueryPendingPolls(UINT polls);
// The maximum texture size the device reports and enforces (default 4096 x 4096).
void SetMaxTextureSize(UINT width, UINT height);
// Extra bytes added to the pitch of uncompressed lockable levels created afterwards (default 0).
void SetPitchPadding(UINT bytes);
// The pixel routines draws use: Auto picks the fastest the processor runs; Generic the
// routine that handles every state, one pixel at a time; the others the fast routines
// with vectors of that instruction set (the ones ForceableSpanPaths lists).
enum class ESpanPath { Auto, Generic, Sse2, Avx2 };
void ForceSpanPath(ESpanPath path);
// Whether triangles drawn again as they were reuse the texels kept from their last draw
// (default true); off, every draw filters its texels anew.
void KeepDrawnSpans(bool on);
// Generic and every vector instruction set this processor runs.
std::vector<ESpanPath> ForceableSpanPaths();
// Every setting back to its default and no failure pending.
void RestoreDefaults();

// The device becomes lost; MakeDeviceResettable lets Reset bring it back.
HRESULT LoseDevice(IDirect3DDevice9* device);
HRESULT MakeDeviceResettable(IDirect3DDevice9* device);

struct SCallRecord {
    std::string name;
    std::string arguments;
    HRESULT result;
};

// Captures the device's calls from now to its next present, in the capture format of
// CaptureFormat.h; TakeFrameCapture hands the finished capture over once, or answers
// false with the reason.
HRESULT CaptureNextFrame(IDirect3DDevice9* device);
bool TakeFrameCapture(IDirect3DDevice9* device, std::vector<unsigned char>* bytes, std::string* error);

// Records every call of the device and of its resources while on.
HRESULT SetRecording(IDirect3DDevice9* device, bool on);
std::vector<SCallRecord> TakeRecordedCalls(IDirect3DDevice9* device);

} // namespace platform::d3d9test
