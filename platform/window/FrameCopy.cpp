/*
 * Copies a frame into an SDL surface, in one block when the pitches agree and row by row
 * otherwise.
 */
#include "platform/window/FrameCopy.h"

#include <cstring>

namespace platform::window {

bool CopyFrameToSurface(const BYTE* bgra, UINT width, UINT height, UINT pitch, SDL_Surface* target)
{
    const Uint32 format = target->format->format;
    // A height of 0 must be refused, as height - 1 below would wrap.
    if (width == 0 || height == 0 || (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) ||
        target->w != static_cast<int>(width) || target->h != static_cast<int>(height))
        return false;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return false;
    const size_t row = static_cast<size_t>(width) * 4;
    auto* out = static_cast<BYTE*>(target->pixels);
    const auto outPitch = static_cast<size_t>(target->pitch);
    if (outPitch == pitch) {
        // The last row is copied without its padding, which the source need not have: 100 pixels
        // by 3 rows at pitch 512 is 400 + 2 * 512 = 1424 bytes.
        std::memcpy(out, bgra, row + (static_cast<size_t>(height) - 1) * pitch);
    } else {
        for (UINT y = 0; y < height; ++y)
            std::memcpy(out + y * outPitch, bgra + static_cast<size_t>(y) * pitch, row);
    }
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    return true;
}

} // namespace platform::window
