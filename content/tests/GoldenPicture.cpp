/*
 * Shrinks a picture to the mean colours of its square blocks, and writes and reads pictures as PNG
 * files. Pixels are 32-bit values with red from bit 16, green from bit 8 and blue from bit 0,
 * stored row by row. Reducing, writing and reading all keep to this layout and carry no alpha.
 */
#include "GoldenPicture.h"

#include "ContentTestSupport.h"

#include "engine/fs/DataBlock.h"
#include "engine/misc/imagelib/PngDecoder.h"
#include "tools/make_sample_content/PngFile.h"

#include <array>
#include <fstream>
#include <string>

namespace content::test {

// The block must lie wholly inside the picture and size must be above zero, as neither is checked
// here.
uint32_t BlockMean(const std::vector<uint32_t>& pixels, int width, int left, int top, int size)
{
    std::array<int, 3> sum{};
    for (int y = top; y < top + size; ++y) {
        for (int x = left; x < left + size; ++x) {
            const uint32_t colour = pixels[static_cast<size_t>(y) * width + x];
            for (int c = 0; c < 3; ++c)
                sum[c] += Channel(colour, 16 - 8 * c);
        }
    }
    const int count = size * size;
    uint32_t mean = 0;
    // Adding half the count rounds to the nearest value: for a 2 by 2 block with a sum of 10, (10
    // + 2) / 4 gives 3, where plain division would give 2.
    for (int c = 0; c < 3; ++c)
        mean |= static_cast<uint32_t>((sum[c] + count / 2) / count) << (16 - 8 * c);
    return mean;
}

CPicture Reduce(const std::vector<uint32_t>& pixels, int width, int height, int size)
{
    // Whole blocks only: a width of 100 with size 16 gives 6 columns, and the last 4 pixels of
    // each row are left out.
    CPicture reduced{width / size, height / size, {}};
    reduced.pixels.reserve(static_cast<size_t>(reduced.width) * reduced.height);
    for (int y = 0; y < reduced.height; ++y) {
        for (int x = 0; x < reduced.width; ++x)
            reduced.pixels.push_back(BlockMean(pixels, width, x * size, y * size, size));
    }
    return reduced;
}

bool WritePicture(const CPicture& picture, const std::filesystem::path& path)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(picture.pixels.size() * 3);
    for (const uint32_t colour : picture.pixels) {
        rgb.insert(rgb.end(), {static_cast<uint8_t>(Channel(colour, 16)), static_cast<uint8_t>(Channel(colour, 8)),
                                  static_cast<uint8_t>(Channel(colour, 0))});
    }
    const std::vector<uint8_t> bytes = zj::tools::sample::EncodePng(picture.width, picture.height, rgb, false);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

CPicture ReadPicture(const std::filesystem::path& path)
{
    const std::string bytes = ReadFile(path);
    zj::fs::CDataBlock block;
    // The block points into the string's own storage, so bytes must stay alive and unchanged until
    // decoding is done.
    block.data = reinterpret_cast<const uint8_t*>(bytes.data());
    block.size = static_cast<uint32_t>(bytes.size());
    zj::misc::imagelib::CPngDecoder decoder;
    zj::misc::imagelib::CDecodedImage image;
    CPicture picture;
    if (bytes.empty() || !decoder.Decode(block, &image))
        return picture;
    picture.width = image.width;
    picture.height = image.height;
    const uint8_t* bgra = image.GetFrame(0);
    // Frame bytes come as blue, green, red, alpha: 10 20 30 FF in hex becomes 0x302010.
    for (int i = 0; i < image.width * image.height; ++i, bgra += 4)
        picture.pixels.push_back(static_cast<uint32_t>(bgra[2]) << 16 | static_cast<uint32_t>(bgra[1]) << 8 | bgra[0]);
    return picture;
}

} // namespace content::test
