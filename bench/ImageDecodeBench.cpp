// Decoding a 1024 x 1024 PNG and JPEG through the engine's decoders against libpng's
// simplified reader and a bare libjpeg scanline loop, all into BGRA or RGB buffers
// sized beforehand.
#include "engine/misc/imagelib/JpegDecoder.h"
#include "engine/misc/imagelib/PngDecoder.h"

#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSide = 1024;

// A picture with gradients and some noise, as photos and painted art have.
std::vector<uint8_t> Rgba()
{
    // The cast comes first so that the product is computed in size_t. At this side the buffer
    // takes 4 MiB.
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
    uint32_t noise = 12345;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const size_t x = (i / 4) % kSide;
        const size_t y = (i / 4) / kSide;
        // A linear congruential step that relies on unsigned wraparound. The seed is fixed, so
        // each run encodes the same picture and timings stay comparable.
        noise = noise * 1103515245u + 12345u;
        // The top four bits add 0 to 15 to a gradient that reaches 255 at the right edge. The cast
        // wraps there: 255 + 15 = 270 is stored as 14.
        pixels[i] = static_cast<uint8_t>(x / 4 + (noise >> 28));
        pixels[i + 1] = static_cast<uint8_t>(y / 4);
        // The largest sum is 1023 + 1023 = 2046, and 2046 / 8 is 255, so this channel just fits a
        // byte without wrapping.
        pixels[i + 2] = static_cast<uint8_t>((x + y) / 8);
        pixels[i + 3] = 255;
    }
    return pixels;
}

const std::vector<uint8_t>& PngFile()
{
    // The lambda runs once, on the first call, and the encoded file then lives until the program
    // ends. That lets callers keep references to it.
    static const std::vector<uint8_t> file = [] {
        const std::vector<uint8_t> pixels = Rgba();
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // With a null buffer libpng only reports the size needed. The second call writes the file
        // and sets size to the bytes really used, to which the vector is then cut. A row stride of
        // 0 means tightly packed rows.
        png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
        std::vector<uint8_t> out(size);
        png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
        out.resize(size);
        return out;
    }();
    return file;
}

const std::vector<uint8_t>& JpegFile()
{
    static const std::vector<uint8_t> file = [] {
        const std::vector<uint8_t> rgba = Rgba();
        std::vector<uint8_t> rgb;
        // Each group of four bytes loses its alpha, because the compressor below is told to expect
        // three components per pixel.
        for (size_t i = 0; i < rgba.size(); i += 4)
            rgb.insert(rgb.end(), rgba.begin() + static_cast<long>(i), rgba.begin() + static_cast<long>(i) + 3);
        jpeg_compress_struct info;
        jpeg_error_mgr error;
        // The error handler has to be in place before the compressor is created, since creation
        // itself may report through it. The standard handler ends the process on a fatal error.
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // Starting from a null buffer, libjpeg allocates the output with malloc. The pointer and
        // the size are final only after jpeg_finish_compress, so they are read after it and
        // released with free.
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = kSide;
        info.image_height = kSide;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // The defaults depend on in_color_space, so that is set first. The quality comes
        // afterwards because the defaults would replace its quantization tables.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            // jpeg_write_scanlines advances next_scanline, which both selects the row here and
            // ends the loop.
            JSAMPROW row = rgb.data() + static_cast<size_t>(info.next_scanline) * kSide * 3;
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::vector<uint8_t> out(buffer, buffer + size);
        std::free(buffer);
        return out;
    }();
    return file;
}

zj::fs::CDataBlock BlockOf(const std::vector<uint8_t>& bytes)
{
    // The block carries just the address and size of the bytes, so the vector must outlive its
    // use. The files passed here are static.
    return zj::fs::CDataBlock{bytes.data(), static_cast<uint32_t>(bytes.size()), zj::fs::kBlockMappingView};
}

template <class Decoder>
void OurDecoder(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state) {
        // The decoder and the image are made anew in each pass, so their setup and release are
        // part of the measured time.
        Decoder decoder;
        zj::misc::imagelib::CDecodedImage image;
        if (!decoder.Decode(BlockOf(file), &image) || image.width != kSide)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels);
    }
}

void OurPng(benchmark::State& state) { OurDecoder<zj::misc::imagelib::CPngDecoder>(state, PngFile()); }
void OurJpeg(benchmark::State& state) { OurDecoder<zj::misc::imagelib::CJpegDecoder>(state, JpegFile()); }

void LibpngSimplified(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PngFile();
    std::vector<uint8_t> output(static_cast<size_t>(kSide) * kSide * 4);
    for (auto _ : state) {
        // libpng requires a zeroed structure with the version set before the read begins.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
            state.SkipWithError("begin read failed");
            break;
        }
        // The format is chosen after the begin call because that call fills in the format of the
        // file. The finish call then converts RGBA to BGRA while decoding.
        image.format = PNG_FORMAT_BGRA;
        if (!png_image_finish_read(&image, nullptr, output.data(), 0, nullptr))
            state.SkipWithError("finish read failed");
        benchmark::DoNotOptimize(output.data());
    }
}

void BareLibjpeg(benchmark::State& state)
{
    const std::vector<uint8_t>& file = JpegFile();
    std::vector<uint8_t> output(static_cast<size_t>(kSide) * kSide * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), file.size());
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            // Three bytes per pixel match libjpeg's default RGB output for a colour file, and
            // output_width is known only after jpeg_start_decompress.
            JSAMPROW row = output.data() + static_cast<size_t>(info.output_scanline) * info.output_width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(output.data());
    }
}

BENCHMARK(OurPng)->Name("DecodePng1024/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LibpngSimplified)->Name("DecodePng1024/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(OurJpeg)->Name("DecodeJpeg1024/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BareLibjpeg)->Name("DecodeJpeg1024/reference")->Unit(benchmark::kMillisecond);

} // namespace
