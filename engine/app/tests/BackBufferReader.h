/*
 * Copies render target 0 of the Direct3D 9 device into a surface in system memory and keeps the
 * pixels in one packed array. Read must succeed before At is used, since it alone fills the size
 * and the pixels; a later successful Read replaces them.
 */
#pragma once

// The device's back buffer copied into system memory, as any caller of the device reads it.
#include "engine/graphics/D3D9Device.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace apptest {

class CBackBufferReader {
public:
    bool Read()
    {
        using namespace platform;
        IDirect3DDevice9* device = zj::graphics::GetD3D9Device().GetDevice();
        IDirect3DSurface9* target = nullptr;
        IDirect3DSurface9* copy = nullptr;
        D3DSURFACE_DESC description{};
        // Each step needs the one before it, and the chain stops at the first failure. The copy
        // takes the target's own size and format because GetRenderTargetData requires them to
        // match.
        bool read = device != nullptr && SUCCEEDED(device->GetRenderTarget(0, &target)) &&
            SUCCEEDED(target->GetDesc(&description)) &&
            SUCCEEDED(device->CreateOffscreenPlainSurface(description.Width, description.Height, description.Format,
                D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
            SUCCEEDED(device->GetRenderTargetData(target, copy));
        D3DLOCKED_RECT locked{};
        read = read && SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        if (read) {
            width = description.Width;
            height = description.Height;
            pixels.resize(static_cast<size_t>(width) * height);
            for (UINT y = 0; y < height; ++y) {
                // Pitch counts bytes and may exceed width * 4, so rows are found by byte offset
                // and packed without the padding.
                const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
                std::copy(row, row + width, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
            }
            copy->UnlockRect();
        }
        // Both surfaces hold a reference taken above, so they are released on failed paths too.
        if (copy != nullptr)
            copy->Release();
        if (target != nullptr)
            target->Release();
        return read;
    }

    // The colour without its alpha byte, 0x00RRGGBB.
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)] & 0xFFFFFFu; }

    platform::UINT width = 0;
    platform::UINT height = 0;
    std::vector<uint32_t> pixels;
};

} // namespace apptest
