#pragma once

// The capabilities of the software device.
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

namespace platform::d3d9 {

constexpr DWORD kMaxPrimitiveCount = 0xFFFFF;
constexpr UINT kMaxBackBufferSize = 16384;

void FillDeviceCaps(D3DCAPS9* caps);

// The vertices that count primitives of the type take.
inline std::uint64_t VertexTotal(DWORD type, std::uint64_t count)
{
    switch (type) {
    case D3DPT_POINTLIST:
        return count;
    case D3DPT_LINELIST:
        return 2 * count;
    case D3DPT_LINESTRIP:
        return count + 1;
    case D3DPT_TRIANGLELIST:
        return 3 * count;
    default:
        return count + 2;
    }
}

} // namespace platform::d3d9
