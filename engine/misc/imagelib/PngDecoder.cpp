#include "engine/misc/imagelib/PngDecoder.h"

#include <png.h>

#include <climits>
#include <cstring>

namespace zj::misc::imagelib {

namespace {

void OnPngError(png_structp png, png_const_charp message)
{
    static_cast<CPngDecoder*>(png_get_error_ptr(png))->SetErrorText(message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngRead(png_structp png, png_bytep out, size_t count)
{
    auto* decoder = static_cast<CPngDecoder*>(png_get_io_ptr(png));
    if (count > UINT32_MAX || decoder->ReadBytes(out, static_cast<uint32_t>(count)) != count)
        png_error(png, "Read Error");
}

// The header's size; false for sizes an int cannot hold.
bool ReadSize(png_structp png, png_infop info, int* width, int* height)
{
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (w > INT_MAX || h > INT_MAX)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// Every row into BGRA8 pixels. Runs inside the error jump region.
bool ReadPixels(png_structp png, png_infop info, CDecodedImage* image)
{
    if (!ReadSize(png, info, &image->width, &image->height))
        return false;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Whatever the stored depth, the rows must now be 4 bytes per pixel.
    const size_t rowBytes = static_cast<size_t>(image->width) * 4;
    if (png_get_rowbytes(png, info) != rowBytes || !image->AllocatePixels(1))
        return false;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < image->height; ++y)
            png_read_row(png, image->pixels + rowBytes * static_cast<size_t>(y), nullptr);
    }
    png_read_end(png, nullptr);
    image->frameCount = 1;
    return true;
}

// One read with its own library structures; image null reads the header only. The
// region between setjmp and the jump back holds no object with a destructor.
bool RunPngRead(CPngDecoder* decoder, int* width, int* height, CDecodedImage* image)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, decoder, OnPngError, OnPngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (image != nullptr)
            image->FreePixels();
        return false;
    }
    png_set_read_fn(png, decoder, OnPngRead);
    // The pixels need no chunk beyond the header, palette, transparency and data: the
    // others (text, profiles, suggested palettes) are skipped in small reads, so that a
    // hostile length cannot make the library allocate and clear gigabytes first.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    const bool read = image != nullptr ? ReadPixels(png, info, image) : ReadSize(png, info, width, height);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read && image != nullptr)
        image->FreePixels();
    return read;
}

} // namespace

void CPngDecoder::SetErrorText(const char* text)
{
    std::strncpy(m_errorText, text != nullptr ? text : "", kMaxErrorText);
    m_errorText[kMaxErrorText] = 0;
}

bool CPngDecoder::GetInfo(const zj::fs::CDataBlock& data, int* width, int* height)
{
    SetSource(data);
    return RunPngRead(this, width, height, nullptr);
}

bool CPngDecoder::Decode(const zj::fs::CDataBlock& data, CDecodedImage* image)
{
    SetSource(data);
    image->FreePixels();
    return RunPngRead(this, nullptr, nullptr, image);
}

} // namespace zj::misc::imagelib
