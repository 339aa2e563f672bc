#pragma once

// Writers of test pictures through the real encoders (libpng, libjpeg, giflib,
// OpenJPEG) and a small writer of Windows bitmaps. Header-only, so the test programs
// of every folder that needs pictures share them.
#include <csetjmp>
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zj::imagetest {

using Bytes = std::vector<uint8_t>;

// ---- PNG ----

struct SPngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    bool interlaced = false;
    Bytes rows; // packed PNG rows, top to bottom
    std::vector<png_color> palette;
    Bytes transparency; // tRNS alphas for palette images
};

inline void AppendPngBytes(png_structp png, png_bytep data, size_t size)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

inline void FlushPng(png_structp) {}

inline size_t PngRowBytes(const SPngPicture& picture)
{
    int channels = 1;
    if (picture.colorType == PNG_COLOR_TYPE_RGB)
        channels = 3;
    else if (picture.colorType == PNG_COLOR_TYPE_RGBA)
        channels = 4;
    else if (picture.colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        channels = 2;
    return (static_cast<size_t>(picture.width) * channels * picture.bitDepth + 7) / 8;
}

// No object with a destructor lives in the jump region.
inline bool WritePngInto(const SPngPicture* picture, png_bytep* rowPointers, Bytes* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendPngBytes, FlushPng);
    png_set_IHDR(png, info, picture->width, picture->height, picture->bitDepth, picture->colorType,
                 picture->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!picture->palette.empty())
        png_set_PLTE(png, info, picture->palette.data(), static_cast<int>(picture->palette.size()));
    if (!picture->transparency.empty())
        png_set_tRNS(png, info, picture->transparency.data(), static_cast<int>(picture->transparency.size()), nullptr);
    png_write_info(png, info);
    png_write_image(png, rowPointers);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

inline Bytes EncodePng(const SPngPicture& picture)
{
    std::vector<png_bytep> rows(picture.height);
    Bytes copy = picture.rows;
    for (uint32_t y = 0; y < picture.height; ++y)
        rows[y] = copy.data() + y * PngRowBytes(picture);
    Bytes out;
    EXPECT_TRUE(WritePngInto(&picture, rows.data(), &out));
    return out;
}

// An 8-bit RGBA PNG of BGRA pixels (the engine's order).
inline Bytes EncodePngFromBgra(uint32_t width, uint32_t height, const Bytes& bgra)
{
    SPngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rows = bgra;
    for (size_t i = 0; i + 3 < picture.rows.size(); i += 4)
        std::swap(picture.rows[i], picture.rows[i + 2]);
    return EncodePng(picture);
}

// ---- JPEG ----

struct SJpegWriteError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

inline void ExitJpegWrite(j_common_ptr info) { std::longjmp(reinterpret_cast<SJpegWriteError*>(info->err)->jump, 1); }

// samples: interleaved, components per pixel as the colour space has.
inline bool WriteJpegInto(uint32_t width, uint32_t height, int components, J_COLOR_SPACE space,
                          const uint8_t* samples, int quality, unsigned char** buffer, unsigned long* size,
                          bool progressive = false)
{
    jpeg_compress_struct info;
    SJpegWriteError error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = ExitJpegWrite;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Full-resolution chroma, so that flat areas keep their colours.
    for (int i = 0; i < info.num_components; ++i)
        info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples + static_cast<size_t>(info.next_scanline) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

inline Bytes EncodeJpeg(uint32_t width, uint32_t height, int components, J_COLOR_SPACE space, const Bytes& samples,
                        int quality = 95, bool progressive = false)
{
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    EXPECT_TRUE(WriteJpegInto(width, height, components, space, samples.data(), quality, &buffer, &size, progressive));
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// ---- GIF ----

struct SGifFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    std::vector<GifColorType> localMap; // empty: none
    Bytes indices;                      // rows top to bottom
    bool control = false;               // a graphic control extension before the image
    uint8_t controlFlags = 0;
    uint16_t delay = 0;
    uint8_t transparentIndex = 0;
    int controlLength = 4; // bytes of the control block
};

struct SGifPicture {
    int width = 0;
    int height = 0;
    int background = 0;
    std::vector<GifColorType> globalMap; // empty: none
    std::vector<SGifFrame> frames;
};

inline int AppendGifBytes(GifFileType* gif, const GifByteType* data, int size)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

inline ColorMapObject* MakeGifMap(const std::vector<GifColorType>& colours)
{
    return colours.empty() ? nullptr : GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
}

inline bool WriteGifFrame(GifFileType* gif, const SGifFrame& frame)
{
    if (frame.control) {
        const GifByteType block[4] = {frame.controlFlags, static_cast<GifByteType>(frame.delay & 0xFF),
                                      static_cast<GifByteType>(frame.delay >> 8), frame.transparentIndex};
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, frame.controlLength, block) == GIF_ERROR)
            return false;
    }
    ColorMapObject* local = MakeGifMap(frame.localMap);
    const bool described =
        EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, local) != GIF_ERROR;
    GifFreeMapObject(local);
    if (!described)
        return false;
    // The encoder writes rows in the order given: interlaced ones go pass by pass.
    std::vector<int> order;
    if (frame.interlaced) {
        static constexpr int kStart[] = {0, 4, 2, 1};
        static constexpr int kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int row = kStart[pass]; row < frame.height; row += kStep[pass])
                order.push_back(row);
        }
    } else {
        for (int row = 0; row < frame.height; ++row)
            order.push_back(row);
    }
    for (const int row : order) {
        Bytes line(frame.indices.begin() + row * frame.width, frame.indices.begin() + (row + 1) * frame.width);
        if (EGifPutLine(gif, line.data(), frame.width) == GIF_ERROR)
            return false;
    }
    return true;
}

inline Bytes EncodeGif(const SGifPicture& picture)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGifBytes, &error);
    EXPECT_NE(gif, nullptr);
    if (gif == nullptr)
        return out;
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MakeGifMap(picture.globalMap);
    int colourBits = global != nullptr ? global->BitsPerPixel : 8;
    bool good = EGifPutScreenDesc(gif, picture.width, picture.height, colourBits, picture.background, global) != GIF_ERROR;
    GifFreeMapObject(global);
    for (const SGifFrame& frame : picture.frames)
        good = good && WriteGifFrame(gif, frame);
    EXPECT_TRUE(good);
    EXPECT_NE(EGifCloseFile(gif, &error), GIF_ERROR);
    return out;
}

// ---- JPEG 2000 ----

struct SJ2kComponent {
    uint32_t dx = 1;
    uint32_t dy = 1;
    uint32_t precision = 8;
    bool isSigned = false;
    std::vector<int32_t> samples; // w x h of the component, rows top to bottom
};

struct SJ2kPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    OPJ_COLOR_SPACE colourSpace = OPJ_CLRSPC_UNSPECIFIED;
    OPJ_CODEC_FORMAT codec = OPJ_CODEC_J2K;
    std::vector<SJ2kComponent> components;
};

struct SJ2kOutput {
    Bytes bytes;
    size_t position = 0;
};

inline OPJ_SIZE_T WriteJ2k(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* out = static_cast<SJ2kOutput*>(user);
    if (out->bytes.size() < out->position + count)
        out->bytes.resize(out->position + count);
    std::memcpy(out->bytes.data() + out->position, buffer, count);
    out->position += count;
    return count;
}

inline OPJ_OFF_T SkipJ2k(OPJ_OFF_T count, void* user)
{
    auto* out = static_cast<SJ2kOutput*>(user);
    out->position += static_cast<size_t>(count);
    if (out->bytes.size() < out->position)
        out->bytes.resize(out->position);
    return count;
}

inline OPJ_BOOL SeekJ2k(OPJ_OFF_T position, void* user)
{
    auto* out = static_cast<SJ2kOutput*>(user);
    out->position = static_cast<size_t>(position);
    if (out->bytes.size() < out->position)
        out->bytes.resize(out->position);
    return OPJ_TRUE;
}

// Lossless, one resolution level, so that tiny pictures are allowed.
inline Bytes EncodeJ2k(const SJ2kPicture& picture)
{
    std::vector<opj_image_cmptparm_t> parameters(picture.components.size());
    for (size_t i = 0; i < parameters.size(); ++i) {
        const SJ2kComponent& comp = picture.components[i];
        opj_image_cmptparm_t& p = parameters[i];
        std::memset(&p, 0, sizeof p);
        p.dx = comp.dx;
        p.dy = comp.dy;
        p.w = (picture.width + comp.dx - 1) / comp.dx;
        p.h = (picture.height + comp.dy - 1) / comp.dy;
        p.prec = comp.precision;
        p.sgnd = comp.isSigned ? 1 : 0;
    }
    opj_image_t* image =
        opj_image_create(static_cast<OPJ_UINT32>(parameters.size()), parameters.data(), picture.colourSpace);
    EXPECT_NE(image, nullptr);
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = picture.width;
    image->y1 = picture.height;
    for (size_t i = 0; i < parameters.size(); ++i) {
        EXPECT_EQ(picture.components[i].samples.size(), size_t{parameters[i].w} * parameters[i].h);
        std::copy(picture.components[i].samples.begin(), picture.components[i].samples.end(), image->comps[i].data);
    }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0;
    settings.cp_disto_alloc = 1;
    settings.numresolution = 1;
    settings.tcp_mct = 0;
    opj_codec_t* codec = opj_create_compress(picture.codec);
    EXPECT_TRUE(opj_setup_encoder(codec, &settings, image));
    SJ2kOutput output;
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
    opj_stream_set_write_function(stream, WriteJ2k);
    opj_stream_set_skip_function(stream, SkipJ2k);
    opj_stream_set_seek_function(stream, SeekJ2k);
    opj_stream_set_user_data(stream, &output, nullptr);
    EXPECT_TRUE(opj_start_compress(codec, image, stream));
    EXPECT_TRUE(opj_encode(codec, stream));
    EXPECT_TRUE(opj_end_compress(codec, stream));
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return output.bytes;
}

// ---- BMP ----

struct SBmpPicture {
    int32_t width = 0;
    int32_t height = 0; // negative: rows top-down
    uint16_t bits = 24;
    uint32_t headerSize = 40;
    uint32_t compression = 0;
    std::vector<uint32_t> masks; // after a 40-byte header, or inside a larger one
    std::vector<uint8_t> palette; // 4 bytes per entry (blue, green, red, 0)
    Bytes rows;                   // stored rows in file order, each padded to 4 bytes
};

inline void PutLe(Bytes& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline Bytes EncodeBmp(const SBmpPicture& picture)
{
    const bool masksAfter = picture.headerSize == 40 && !picture.masks.empty();
    const uint32_t offset = static_cast<uint32_t>(14 + picture.headerSize + (masksAfter ? picture.masks.size() * 4 : 0) +
                                                  picture.palette.size());
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    PutLe(out, offset + picture.rows.size(), 4);
    PutLe(out, 0, 4);
    PutLe(out, offset, 4);
    Bytes header;
    PutLe(header, picture.headerSize, 4);
    PutLe(header, static_cast<uint32_t>(picture.width), 4);
    PutLe(header, static_cast<uint32_t>(picture.height), 4);
    PutLe(header, 1, 2);
    PutLe(header, picture.bits, 2);
    PutLe(header, picture.compression, 4);
    PutLe(header, picture.rows.size(), 4);
    PutLe(header, 2835, 4);
    PutLe(header, 2835, 4);
    PutLe(header, picture.palette.size() / 4, 4);
    PutLe(header, 0, 4);
    if (!masksAfter) {
        for (const uint32_t mask : picture.masks)
            PutLe(header, mask, 4);
    }
    header.resize(picture.headerSize, 0);
    out.insert(out.end(), header.begin(), header.end());
    if (masksAfter) {
        for (const uint32_t mask : picture.masks)
            PutLe(out, mask, 4);
    }
    out.insert(out.end(), picture.palette.begin(), picture.palette.end());
    out.insert(out.end(), picture.rows.begin(), picture.rows.end());
    return out;
}

} // namespace zj::imagetest
