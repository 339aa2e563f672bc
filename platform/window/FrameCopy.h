#pragma once

// A presented frame (32-bit BGRA, which SDL calls ARGB8888 or, when the fourth byte is
// unused, RGB888) into a surface of the same size and layout, row by row: SDL's blit
// between the two names converts pixel by pixel, which costs the game several times a
// plain copy. False, with nothing copied, for a surface of another size or layout.
#include "platform/d3d9/D3D9Types.h"

#include <SDL.h>

namespace platform::window {

bool CopyFrameToSurface(const BYTE* bgra, UINT width, UINT height, UINT pitch, SDL_Surface* target);

} // namespace platform::window
