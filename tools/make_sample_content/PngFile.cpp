/*
 * Packs 8-bit RGB or RGBA pixels into a PNG held in memory. EncodePng checks the buffer, sets up
 * libpng with callbacks and leaves the writing calls to WriteRows. An error while writing stores
 * its message in EncodePng's string and jumps back into WriteRows, which returns false; only then,
 * with the libpng structures released, is a C++ exception thrown.
 */
#include "tools/make_sample_content/PngFile.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>

namespace zj::tools::sample {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Has to be given: without a flush function libpng falls back to one that treats the io pointer as
// a FILE.
void NoFlush(png_structp) {}

// libpng's own way out of a failed call: back to the setjmp of EncodePng.
void OnError(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The rows written between the setjmp and its longjmp; no C++ object lives in between.
bool WriteRows(png_structp png, png_infop info, int width, int height, int channels, const std::vector<uint8_t>& pixels)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * channels);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& pixels, bool alpha)
{
    const int channels = alpha ? 4 : 3;
    // WriteRows steps through the buffer unchecked, so the size must match exactly: 2 by 2 pixels
    // take 16 bytes with alpha, 12 without.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels))
        throw std::runtime_error("a picture without pixels");
    std::vector<uint8_t> out;
    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // A null png leaves info null too, so one test covers both failures.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("libpng does not start");
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    const bool written = WriteRows(png, info, width, height, channels, pixels);
    png_destroy_write_struct(&png, &info);
    if (!written)
        throw std::runtime_error("libpng: " + error);
    return out;
}

} // namespace zj::tools::sample
