// WebM video in memory: the container opened into a frame index, every frame decoded in
// order and its picture read, then a seek back into the middle and the look ahead.
#include "engine/graphics/WebMStream.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>

namespace {

void TouchImage(const vpx_image_t* image)
{
    if (image == nullptr)
        return;
    for (int plane = 0; plane < 3; ++plane) {
        const unsigned rows = plane == 0 ? image->d_h : (image->d_h + image->y_chroma_shift) >> image->y_chroma_shift;
        const unsigned width = plane == 0 ? image->d_w : (image->d_w + image->x_chroma_shift) >> image->x_chroma_shift;
        if (rows > 0 && width > 0) {
            zj::fuzz::Touch(image->planes[plane], width);
            zj::fuzz::Touch(image->planes[plane] + static_cast<ptrdiff_t>(rows - 1) * image->stride[plane], width);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    zj::graphics::CWebMStream stream;
    if (!stream.Open(data, static_cast<uint32_t>(size)))
        return 0;
    // The game decodes only videos whose size the device takes as a texture (the software
    // device's largest is 4096 a side); the stream bounds its frames by that size.
    if (stream.GetWidth() > 4096 || stream.GetHeight() > 4096)
        return 0;
    const size_t frames = stream.GetFrames().size();
    stream.DecodeCurrent();
    TouchImage(stream.CurrentImage());
    for (size_t i = 1; i < frames && i < 64; ++i) {
        stream.DecodeNext();
        TouchImage(stream.CurrentImage());
    }
    stream.Seek(stream.GetDuration() / 2);
    TouchImage(stream.CurrentImage());
    stream.DecodeAhead();
    int64_t time = 0, duration = 0;
    stream.PeekNextInterval(&time, &duration);
    stream.Skip(2);
    stream.DecodeCurrent();
    return 0;
}
