#pragma once

// The capabilities of the software device.
#include "platform/d3d9/D3D9Types.h"

namespace platform::d3d9 {

constexpr DWORD kMaxPrimitiveCount = 0xFFFFF;
constexpr UINT kMaxBackBufferSize = 16384;

void FillDeviceCaps(D3DCAPS9* caps);

} // namespace platform::d3d9
