#pragma once

#include "engine/fs/Path.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zj::misc::imagelib {

// One decoded picture: rows top to bottom, 4 bytes per pixel (blue, green, red, alpha).
// A GIF keeps every frame, each a whole picture, one after the other. Owns its buffers.
class CDecodedImage {
public:
    // Pictures larger than this are refused by every decoder.
    static constexpr uint64_t kMaxPixelBytes = 256ull << 20;

    CDecodedImage() = default;
    ~CDecodedImage();
    CDecodedImage(const CDecodedImage&) = delete;
    CDecodedImage& operator=(const CDecodedImage&) = delete;
    // The pixels move with the rest; the source is left cleared.
    CDecodedImage(CDecodedImage&& other) noexcept;
    CDecodedImage& operator=(CDecodedImage&& other) noexcept;

    // Frees the pixels, the delays and the path; everything back to zero.
    void Clear();

    // Bytes of frames x width x height pictures, in 64 bits; 0 for a negative dimension.
    static uint64_t ByteSize(int64_t frames, int64_t width, int64_t height);
    // A zeroed buffer for frames pictures of the current size, replacing the old one;
    // false (and no buffer) when it would exceed kMaxPixelBytes or cannot be had.
    bool AllocatePixels(int frames);
    // Grows the buffer by one zeroed frame; false past kMaxPixelBytes or without memory.
    bool AppendFrame();
    // The first byte of frame i.
    uint8_t* GetFrame(int i) const;
    void FreePixels();

    int width = 0;
    int height = 0;
    uint8_t* pixels = nullptr; // C heap
    int frameCount = 0;
    std::vector<int> frameDelays; // milliseconds
    zj::fs::CPath sourcePath;
};

} // namespace zj::misc::imagelib
