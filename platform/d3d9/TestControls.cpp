/*
 * Holds one process-wide set of test settings and a table of failures to inject, and passes the
 * per-device controls on to the CSoftDevice behind an IDirect3DDevice9. FailNextCalls fills a slot
 * of the table; TakeInjectedFailure tests g_failuresPending first and enters
 * TakeInjectedFailureSlow, which spends one failure, when the flag is set. Whatever changes the
 * table does so under g_mutex and ends with UpdatePendingFlag, or the flag would hide a pending
 * failure.
 */
#include "platform/d3d9/TestControls.h"

#include "platform/d3d9/FusedSpans.h"
#include "platform/d3d9/SoftDevice.h"
#include "platform/d3d9/TestSettings.h"

#include <mutex>

namespace platform::d3d9 {
namespace {

// A count of 0 marks an empty slot, whose result is not read.
struct SInjectedFailure {
    UINT count = 0;
    HRESULT result = D3D_OK;
};

std::mutex g_mutex;
STestSettings g_settings;
// Indexed by ECall; Count stays the last enumerator so that it sizes the table.
SInjectedFailure g_failures[static_cast<int>(d3d9test::ECall::Count)];

// Keeps the fast flag in step with the table; g_mutex is held.
void UpdatePendingFlag()
{
    bool pending = false;
    for (const SInjectedFailure& failure : g_failures)
        pending = pending || failure.count > 0;
    // Relaxed order is enough because the flag guards no data: the count and result are read under
    // g_mutex.
    g_failuresPending.store(pending, std::memory_order_relaxed);
}

// Null for a null pointer or another implementation's device, so callers test the answer before
// use.
CSoftDevice* OwnDevice(IDirect3DDevice9* device)
{
    return dynamic_cast<CSoftDevice*>(device);
}

// Applies a control to one of this layer's devices.
template <class TControl>
HRESULT OnDevice(IDirect3DDevice9* device, TControl control)
{
    CSoftDevice* own = OwnDevice(device);
    if (!own)
        return D3DERR_INVALIDCALL;
    control(*own);
    return D3D_OK;
}

} // namespace

std::atomic<bool> g_failuresPending{false};

const STestSettings& GetTestSettings()
{
    return g_settings;
}

bool TakeInjectedFailureSlow(d3d9test::ECall call, HRESULT* result)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    SInjectedFailure& failure = g_failures[static_cast<int>(call)];
    // The flag speaks for the whole table: with only Present pending, a CreateTexture call also
    // gets here and must leave with result untouched.
    if (failure.count == 0)
        return false;
    --failure.count;
    *result = failure.result;
    // With two failures in the slot, the first take leaves 1 and the flag set; the second leaves 0
    // and clears it unless another slot is pending.
    UpdatePendingFlag();
    return true;
}

} // namespace platform::d3d9

namespace platform::d3d9test {

using d3d9::g_failures;
using d3d9::g_mutex;
using d3d9::g_settings;

void FailNextCalls(ECall call, UINT count, HRESULT result)
{
    if (call >= ECall::Count)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Replaces the slot rather than adding to it: 3 failures followed by a request for 1 leave 1,
    // and a count of 0 cancels them.
    g_failures[static_cast<int>(call)] = {count, result};
    d3d9::UpdatePendingFlag();
}

void SetQueryPendingPolls(UINT polls)
{
    g_settings.queryPendingPolls = polls;
}

void SetMaxTextureSize(UINT width, UINT height)
{
    g_settings.maxTextureWidth = width;
    g_settings.maxTextureHeight = height;
}

void SetPitchPadding(UINT bytes)
{
    g_settings.pitchPadding = bytes;
}

void ForceSpanPath(ESpanPath path)
{
    g_settings.spanPath = path;
}

void KeepDrawnSpans(bool on)
{
    g_settings.keepSpans = on;
}

std::vector<ESpanPath> ForceableSpanPaths()
{
    std::vector<ESpanPath> paths = {ESpanPath::Generic, ESpanPath::Sse2};
    if (d3d9::HasAvx2())
        paths.push_back(ESpanPath::Avx2);
    return paths;
}

void RestoreDefaults()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings = d3d9::STestSettings{};
    for (auto& failure : g_failures)
        failure = {};
    d3d9::UpdatePendingFlag();
}

HRESULT LoseDevice(IDirect3DDevice9* device)
{
    return d3d9::OnDevice(device, [](d3d9::CSoftDevice& own) { own.Lose(); });
}

HRESULT MakeDeviceResettable(IDirect3DDevice9* device)
{
    return d3d9::OnDevice(device, [](d3d9::CSoftDevice& own) { own.MakeResettable(); });
}

HRESULT CaptureNextFrame(IDirect3DDevice9* device)
{
    return d3d9::OnDevice(device, [](d3d9::CSoftDevice& own) {
        own.GetCaptureWriter().Begin(own.GetBackBufferStore());
    });
}

bool TakeFrameCapture(IDirect3DDevice9* device, std::vector<unsigned char>* bytes, std::string* error)
{
    d3d9::CSoftDevice* own = d3d9::OwnDevice(device);
    if (!own) {
        *error = "not a device of this layer";
        return false;
    }
    return own->GetCaptureWriter().Take(bytes, error);
}

HRESULT SetRecording(IDirect3DDevice9* device, bool on)
{
    return d3d9::OnDevice(device, [on](d3d9::CSoftDevice& own) { own.GetRecorder().SetOn(on); });
}

std::vector<SCallRecord> TakeRecordedCalls(IDirect3DDevice9* device)
{
    d3d9::CSoftDevice* own = d3d9::OwnDevice(device);
    // A foreign device gives an empty list, the same answer as a device with nothing recorded.
    return own ? own->GetRecorder().Take() : std::vector<SCallRecord>{};
}

} // namespace platform::d3d9test
