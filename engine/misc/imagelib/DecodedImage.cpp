/*
 * Keeps the frames of a picture back to back in one C-heap buffer, sized and indexed through
 * ByteSize. Width and height must be set before AllocatePixels or AppendFrame is called, and
 * changing them afterwards would shift the offsets GetFrame computes.
 */
#include "engine/misc/imagelib/DecodedImage.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace zj::misc::imagelib {

CDecodedImage::~CDecodedImage() { FreePixels(); }

CDecodedImage::CDecodedImage(CDecodedImage&& other) noexcept { *this = std::move(other); }

CDecodedImage& CDecodedImage::operator=(CDecodedImage&& other) noexcept
{
    if (this == &other)
        return *this;
    FreePixels();
    width = other.width;
    height = other.height;
    pixels = other.pixels;
    frameCount = other.frameCount;
    frameDelays = std::move(other.frameDelays);
    sourcePath = std::move(other.sourcePath);
    // Clear frees whatever pixels points at, so the source must let go of the buffer first, or
    // this object would be left holding freed memory.
    other.pixels = nullptr;
    other.Clear();
    return *this;
}

void CDecodedImage::Clear()
{
    FreePixels();
    width = 0;
    height = 0;
    frameCount = 0;
    frameDelays.clear();
    sourcePath = zj::fs::CPath();
}

uint64_t CDecodedImage::ByteSize(int64_t frames, int64_t width, int64_t height)
{
    if (frames < 0 || width < 0 || height < 0)
        return 0;
    // Each factor is below 2^31, so the product of the last three stays below 2^64
    // only when checked step by step.
    const uint64_t picture = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    // Saturates instead of wrapping, so an impossible size still fails the kMaxPixelBytes check in
    // the callers.
    if (frames != 0 && picture > UINT64_MAX / static_cast<uint64_t>(frames))
        return UINT64_MAX;
    return picture * static_cast<uint64_t>(frames);
}

bool CDecodedImage::AllocatePixels(int frames)
{
    FreePixels();
    const uint64_t bytes = ByteSize(frames, width, height);
    if (bytes == 0 || bytes > kMaxPixelBytes)
        return false;
    // frameCount is not touched here; the caller has to make it match.
    pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
    return pixels != nullptr;
}

bool CDecodedImage::AppendFrame()
{
    // For a 10 x 5 picture with 2 frames, old is 400 and bytes is 600, so only bytes 400 to 599
    // are zeroed below.
    const uint64_t old = ByteSize(frameCount, width, height);
    const uint64_t bytes = ByteSize(static_cast<int64_t>(frameCount) + 1, width, height);
    if (bytes == 0 || bytes > kMaxPixelBytes)
        return false;
    // With null pixels realloc acts as malloc, which serves the first frame. On failure the old
    // block stays valid and owned; on success it may have moved, so pointers from earlier GetFrame
    // calls must not be used again.
    auto* grown = static_cast<uint8_t*>(std::realloc(pixels, static_cast<size_t>(bytes)));
    if (grown == nullptr)
        return false;
    pixels = grown;
    std::memset(pixels + old, 0, static_cast<size_t>(bytes - old));
    ++frameCount;
    return true;
}

uint8_t* CDecodedImage::GetFrame(int i) const
{
    return pixels + static_cast<size_t>(ByteSize(i, width, height));
}

void CDecodedImage::FreePixels()
{
    std::free(pixels);
    pixels = nullptr;
}

} // namespace zj::misc::imagelib
