#pragma once

// Where the device draws its deferred frames: split into horizontal bands, each band
// drawn by a worker that the application lends. The interface lives here, below the
// engine; the application implements it with its thread pool and hands it over before
// the device draws (the engine creates its device itself, so the choice is process-wide).
#include "platform/d3d9/D3D9Types.h"

namespace platform::d3d9 {

class IBandExecutor {
public:
    virtual ~IBandExecutor() = default;
    // The workers that can draw bands; 0 when there are none.
    virtual UINT GetWorkerCount() = 0;
    // Calls run(context, band) once for every band in [0, count), on the workers and on the
    // calling thread, and returns once every call has returned. Must not fail to run one.
    // Called by one thread at a time: the one that draws with the device.
    virtual void RunBands(UINT count, void (*run)(void* context, UINT band), void* context) = 0;
};

// The executor (null: every band on the calling thread) and the number of bands: 0 for
// as many as the executor's workers, 1 for none. The executor must outlive every device.
void SetBandExecutor(IBandExecutor* executor, UINT bands);
// The bands a frame of that height is drawn in, and the executor for them.
UINT GetBandCount(UINT height);
IBandExecutor* GetBandExecutor();

} // namespace platform::d3d9
