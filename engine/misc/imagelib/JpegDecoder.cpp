#include "engine/misc/imagelib/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <climits>

namespace zj::misc::imagelib {

namespace {

constexpr uint32_t kSourceStep = 4096;

struct SJpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

struct SJpegSource {
    jpeg_source_mgr base;
    CImageDecoder* decoder;
    bool readAny;
    JOCTET buffer[kSourceStep];
};

// Prints the library's message with its own routine, then leaves the decode.
void ExitOnJpegError(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<SJpegError*>(info->err)->jump, 1);
}

SJpegSource* SourceOf(j_decompress_ptr info) { return reinterpret_cast<SJpegSource*>(info->src); }

void InitJpegSource(j_decompress_ptr info) { SourceOf(info)->readAny = false; }

boolean FillJpegInput(j_decompress_ptr info)
{
    SJpegSource* source = SourceOf(info);
    uint32_t count = source->decoder->ReadBytes(source->buffer, kSourceStep);
    if (count == 0) {
        if (!source->readAny)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->readAny = true;
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = count;
    return TRUE;
}

void SkipJpegInput(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& source = SourceOf(info)->base;
    while (static_cast<size_t>(count) > source.bytes_in_buffer) {
        count -= static_cast<long>(source.bytes_in_buffer);
        FillJpegInput(info);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<size_t>(count);
}

void TermJpegSource(j_decompress_ptr) {}

void InstallSource(jpeg_decompress_struct* info, SJpegSource* source, CImageDecoder* decoder)
{
    source->decoder = decoder;
    source->readAny = false;
    source->base.init_source = InitJpegSource;
    source->base.fill_input_buffer = FillJpegInput;
    source->base.skip_input_data = SkipJpegInput;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = TermJpegSource;
    source->base.next_input_byte = nullptr;
    source->base.bytes_in_buffer = 0;
    info->src = &source->base;
}

// One output row in the decompressor's colour space to BGRA8.
void ConvertRow(const JSAMPLE* row, J_COLOR_SPACE space, JDIMENSION width, uint8_t* out)
{
    if (space == JCS_RGB) {
        for (JDIMENSION x = 0; x < width; ++x, out += 4, row += 3) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
            out[3] = 255;
        }
    } else if (space == JCS_GRAYSCALE) {
        for (JDIMENSION x = 0; x < width; ++x, out += 4) {
            out[0] = out[1] = out[2] = row[x];
            out[3] = 255;
        }
    } else {
        for (JDIMENSION x = 0; x < width; ++x, out += 4) {
            out[0] = out[1] = out[2] = 0;
            out[3] = 255;
        }
    }
}

// Colour and grey pictures can be written by the library straight into the final rows,
// as blue, green, red and an opaque fourth byte.
bool ChooseDirectOutput(jpeg_decompress_struct* info)
{
#ifdef JCS_EXTENSIONS
    if (info->jpeg_color_space == JCS_YCbCr || info->jpeg_color_space == JCS_RGB ||
        info->jpeg_color_space == JCS_GRAYSCALE) {
        info->out_color_space = JCS_EXT_BGRX;
        return true;
    }
#endif
    (void)info;
    return false;
}

// Bytes of the whole-picture coefficient buffer that libjpeg keeps for a progressive or
// multi-scan file, 64 coefficients per block of each component.
uint64_t CoefficientBytes(const jpeg_decompress_struct* info)
{
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(info)))
        return 0;
    uint64_t bytes = 0;
    for (int c = 0; c < info->num_components; ++c) {
        const jpeg_component_info& component = info->comp_info[c];
        bytes += uint64_t{component.width_in_blocks} * component.height_in_blocks * DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

// Whether the picture and everything libjpeg would allocate for it stay within the limit;
// checked before jpeg_start_decompress, which allocates the coefficient buffer.
bool FitsTheLimit(const jpeg_decompress_struct* info)
{
    return CDecodedImage::ByteSize(1, info->output_width, info->output_height) <= CDecodedImage::kMaxPixelBytes &&
           CoefficientBytes(info) <= CDecodedImage::kMaxPixelBytes;
}

// Runs inside the error jump region.
bool ReadJpeg(jpeg_decompress_struct* info, int* width, int* height, CDecodedImage* image)
{
    jpeg_read_header(info, TRUE);
    const bool direct = image != nullptr && ChooseDirectOutput(info);
    jpeg_calc_output_dimensions(info);
    if (info->output_width > INT_MAX || info->output_height > INT_MAX)
        return false;
    if (image == nullptr) {
        *width = static_cast<int>(info->output_width);
        *height = static_cast<int>(info->output_height);
        return true;
    }
    if (!FitsTheLimit(info))
        return false;
    // The library's own allocations are bounded too; past it, it fails for want of a
    // backing store instead of growing.
    info->mem->max_memory_to_use = static_cast<long>(CDecodedImage::kMaxPixelBytes);
    jpeg_start_decompress(info);
    image->width = static_cast<int>(info->output_width);
    image->height = static_cast<int>(info->output_height);
    if (!image->AllocatePixels(1))
        return false;
    const size_t rowBytes = static_cast<size_t>(info->output_width) * 4;
    if (direct) {
        while (info->output_scanline < info->output_height) {
            JSAMPROW out = image->pixels + rowBytes * info->output_scanline;
            jpeg_read_scanlines(info, &out, 1);
        }
    } else {
        const JDIMENSION stride = info->output_width * static_cast<JDIMENSION>(info->output_components);
        JSAMPARRAY row = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, stride, 1);
        while (info->output_scanline < info->output_height) {
            uint8_t* out = image->pixels + rowBytes * info->output_scanline;
            jpeg_read_scanlines(info, row, 1);
            ConvertRow(row[0], info->out_color_space, info->output_width, out);
        }
    }
    jpeg_finish_decompress(info);
    image->frameCount = 1;
    return true;
}

// One read with its own decompressor; image null reads the header only. The region
// between setjmp and the jump back holds no object with a destructor.
bool RunJpegRead(CImageDecoder* decoder, int* width, int* height, CDecodedImage* image)
{
    jpeg_decompress_struct info;
    SJpegError error;
    SJpegSource source;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = ExitOnJpegError;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        if (image != nullptr)
            image->FreePixels();
        return false;
    }
    jpeg_create_decompress(&info);
    InstallSource(&info, &source, decoder);
    const bool read = ReadJpeg(&info, width, height, image);
    jpeg_destroy_decompress(&info);
    if (!read && image != nullptr)
        image->FreePixels();
    return read;
}

} // namespace

bool CJpegDecoder::GetInfo(const zj::fs::CDataBlock& data, int* width, int* height)
{
    SetSource(data);
    return RunJpegRead(this, width, height, nullptr);
}

bool CJpegDecoder::Decode(const zj::fs::CDataBlock& data, CDecodedImage* image)
{
    SetSource(data);
    image->FreePixels();
    return RunJpegRead(this, nullptr, nullptr, image);
}

} // namespace zj::misc::imagelib
