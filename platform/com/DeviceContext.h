#pragma once

// Device contexts over pixels the caller owns: 32-bit BGRA rows of a given pitch. A
// control paints into one of these in place of a window's context; an HDC that was not
// made here (the window layer's screen context, for one) reads as none.
#include "platform/os/WinTypes.h"

namespace platform {

struct CDcPixels {
    BYTE* bits;
    LONG width;
    LONG height;
    // Bytes from one row to the next.
    LONG pitch;
};

// Null for no bits, a size below 1 or a pitch shorter than a row.
HDC CreatePixelsDC(BYTE* bits, LONG width, LONG height, LONG pitch);
// FALSE for a context that was not made here or is already deleted.
BOOL DeletePixelsDC(HDC dc);
// The pixels of a live context made here, else false.
bool GetDCPixels(HDC dc, CDcPixels* pixels);

} // namespace platform
