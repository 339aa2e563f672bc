// Uploads, conversions, the CPU copy and reading back of surfaces on the software device.
#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/tests/FactoryTestSupport.h"

#include "engine/diag/tests/ProcessLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace zj::graphics {
namespace {

using test::Bytes;
using test::CRendererTest;
using test::TextureTexels;

using zj::test::Logged;

// Bytes that differ from their neighbours.
Bytes Pattern(size_t size)
{
    // The values run 3, 10, 17 and so on, and repeat only after 256 bytes because 7 is odd.
    // Neighbouring rows of the sizes used here therefore differ, and a row copied to the wrong
    // place shows up.
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// The locked level's bytes, row by row without the pitch's padding.
Bytes LevelBytes(CSurface& surface, uint32_t rowBytes, uint32_t rows, uint32_t* pitch)
{
    // Without a texture, or when the lock fails, the result is empty and *pitch is left as it was,
    // so callers set it to 0 beforehand.
    Bytes out;
    platform::D3DLOCKED_RECT locked{};
    platform::IDirect3DTexture9* texture = surface.PeekTexture();
    if (texture == nullptr || platform::FAILED(texture->LockRect(0, &locked, nullptr, platform::D3DLOCK_READONLY)))
        return out;
    *pitch = static_cast<uint32_t>(locked.Pitch);
    for (uint32_t row = 0; row < rows; ++row) {
        // Rows start a whole pitch apart, which may be more than rowBytes; only the first rowBytes
        // of each are taken.
        const auto* p = static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(locked.Pitch) * row;
        out.insert(out.end(), p, p + rowBytes);
    }
    texture->UnlockRect(0);
    return out;
}

using SurfacePixels = CRendererTest;

TEST_F(SurfacePixels, WritingAnotherSizeIsRefusedAndChangesNothing)
{
    StartWindowed(32, 32, 32, 32);
    CSurface surface(4, 4, 0, PixelFormatBGRA8);
    ASSERT_EQ(surface.Create(), 0u);
    const Bytes red = test::BgraPixels(4, 4, [](int, int) { return 0xFFFF0000u; });
    ASSERT_TRUE(surface.SetPixels(red.data()));
    // These 128 bytes are just enough for 8 x 4 or 4 x 8 pixels, so both writes below are refused
    // for their dimensions and not for a lack of data.
    const Bytes other = Pattern(8 * 4 * 4);
    EXPECT_FALSE(surface.WritePixels(other.data(), static_cast<uint32_t>(other.size()), 8, 4, PixelFormatBGRA8));
    EXPECT_FALSE(surface.WritePixels(other.data(), static_cast<uint32_t>(other.size()), 4, 8, PixelFormatBGRA8));
    EXPECT_EQ(TextureTexels(surface.PeekTexture()), std::vector<uint32_t>(16, 0xFFFF0000u));
}

// One upload: the surface's size and format, the extra bytes the test device adds to each pitch,
// and the expected layout of the data. For block formats rows counts block rows, so an 8 x 12 DXT5
// surface has two 16-byte blocks in each of 3 rows.
struct SUploadCase {
    const char* name;
    int32_t format;
    uint16_t width;
    uint16_t height;
    uint32_t padding;
    uint32_t rowBytes; // bytes of one row, or of one row of 4 x 4 blocks
    uint32_t rows;
};

class SurfaceUpload : public CRendererTest, public ::testing::WithParamInterface<SUploadCase> {};

TEST_P(SurfaceUpload, CopiesEveryRowWhateverThePitch)
{
    const SUploadCase& c = GetParam();
    // The padding is set before the device and the texture are made, so that the level locked
    // later has the wider pitch.
    platform::d3d9test::SetPitchPadding(c.padding);
    StartWindowed(32, 32, 32, 32);
    CSurface surface(c.width, c.height, 0, c.format);
    ASSERT_EQ(surface.Create(), 0u);
    const Bytes data = Pattern(static_cast<size_t>(c.rowBytes) * c.rows);
    ASSERT_TRUE(surface.WritePixels(data.data(), static_cast<uint32_t>(data.size()), c.width, c.height, c.format));
    uint32_t pitch = 0;
    EXPECT_EQ(LevelBytes(surface, c.rowBytes, c.rows, &pitch), data);
    // The device may round pitches up; the padding is always on top.
    EXPECT_GE(pitch, c.rowBytes + c.padding);
    // An exact pitch is expected only without padding and for rows that are a multiple of 32
    // bytes, such as the 32 bytes of Bgra8 or the 128 of Dxt1. A 10-byte Rgb565 row may be rounded
    // up.
    if (c.padding == 0 && c.rowBytes % 32 == 0) {
        EXPECT_EQ(pitch, c.rowBytes);
    }
}

// The WidePitch cases repeat a format with padding, so a copy that ignored the pitch would pass
// the plain case and fail its partner.
INSTANTIATE_TEST_SUITE_P(
    Formats, SurfaceUpload,
    ::testing::Values(SUploadCase{"Bgra8", PixelFormatBGRA8, 8, 4, 0, 32, 4},
                      SUploadCase{"Bgra8WidePitch", PixelFormatBGRA8, 8, 4, 12, 32, 4},
                      SUploadCase{"Bgra4", PixelFormatBGRA4, 6, 3, 0, 12, 3},
                      SUploadCase{"Bgra4WidePitch", PixelFormatBGRA4, 6, 3, 8, 12, 3},
                      SUploadCase{"Rgb565", PixelFormatRGB565, 5, 2, 0, 10, 2},
                      SUploadCase{"Rgb565WidePitch", PixelFormatRGB565, 5, 2, 6, 10, 2},
                      SUploadCase{"Bgra5551", PixelFormatBGRA5551, 4, 4, 4, 8, 4},
                      SUploadCase{"A8", PixelFormatA8, 7, 3, 0, 7, 3}, SUploadCase{"A8WidePitch", PixelFormatA8, 7, 3, 9, 7, 3},
                      // 64 x 64 DXT1: 16 rows of 128-byte block rows, 2,048 bytes.
                      SUploadCase{"Dxt1", PixelFormatDXT1, 64, 64, 0, 128, 16},
                      SUploadCase{"Dxt3", PixelFormatDXT3, 8, 8, 0, 32, 2},
                      SUploadCase{"Dxt5", PixelFormatDXT5, 8, 12, 0, 32, 3}),
    [](const ::testing::TestParamInfo<SUploadCase>& info) { return info.param.name; });

TEST_F(SurfacePixels, AShortSourceLeavesTheRestUnwritten)
{
    platform::d3d9test::SetPitchPadding(4);
    StartWindowed(32, 32, 32, 32);
    CSurface surface(2, 3, 0, PixelFormatBGRA8);
    ASSERT_EQ(surface.Create(), 0u);
    // White is the background that shows which bytes the short write leaves alone.
    const Bytes white = test::BgraPixels(2, 3, [](int, int) { return 0xFFFFFFFFu; });
    ASSERT_TRUE(surface.SetPixels(white.data()));
    const Bytes data = Pattern(2 * 4 * 3);
    // The source stops after 13 bytes: the whole first row of 8 and 5 bytes of the second. The
    // write still counts as successful. The next pattern byte would be 94, so a copy running too
    // far would be seen against the 0xFF background.
    ASSERT_TRUE(surface.WritePixels(data.data(), 2 * 4 + 5, 2, 3, PixelFormatBGRA8));
    uint32_t pitch = 0;
    const Bytes level = LevelBytes(surface, 8, 3, &pitch);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 13, level.begin()));
    EXPECT_TRUE(std::all_of(level.begin() + 13, level.end(), [](uint8_t b) { return b == 0xFF; }));
}

// Two source pixels in a format the device texture does not use, and the A8R8G8B8 values they
// should turn into.
struct SConversionCase {
    const char* name;
    int32_t format;
    Bytes source; // two pixels
    uint32_t expected[2];
};

class SurfaceConversion : public CRendererTest, public ::testing::WithParamInterface<SConversionCase> {};

TEST_P(SurfaceConversion, BecomesBgra8WithTheRightColours)
{
    StartWindowed(32, 32, 32, 32);
    const std::string line = "unknown format for windows texture: " + std::to_string(GetParam().format);
    // The count is taken before Create, since other tests in the same process may have logged this
    // line already.
    const size_t logged = Logged(line);
    CSurface surface(2, 1, 0, GetParam().format);
    ASSERT_EQ(surface.Create(), 0u);
    // Create replaces the surface's own format, yet WritePixels below is still given the source
    // format. The conversion happens on each write and depends on that argument.
    EXPECT_EQ(surface.GetFormat(), PixelFormatBGRA8);
    EXPECT_EQ(Logged(line), logged + 1);
    platform::D3DSURFACE_DESC desc{};
    surface.PeekTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, platform::D3DFMT_A8R8G8B8);
    const Bytes& source = GetParam().source;
    ASSERT_TRUE(surface.WritePixels(source.data(), static_cast<uint32_t>(source.size()), 2, 1, GetParam().format));
    EXPECT_EQ(TextureTexels(surface.PeekTexture()),
              (std::vector<uint32_t>{GetParam().expected[0], GetParam().expected[1]}));
}

// Small channels are widened to the full range: the 4-bit values 8, 12 and 4 become 0x88, 0xCC and
// 0x44, and a 5-bit 31 becomes 0xFF. The 16-bit pixels are stored low byte first, so 0xC4, 0x08 is
// 0x08C4. In the Rgba8 case the bytes 10, 20, 30, 40 give alpha 0x28, red 0x0A, green 0x14 and
// blue 0x1E.
INSTANTIATE_TEST_SUITE_P(
    Formats, SurfaceConversion,
    ::testing::Values(SConversionCase{"Rgba8", PixelFormatRGBA8, Bytes{10, 20, 30, 40, 250, 0, 5, 255},
                                      {0x280A141Eu, 0xFFFA0005u}},
                      // 0xF00F: red 15, alpha 15; 0x08C4: green 8, blue 12, alpha 4.
                      SConversionCase{"Rgba4", PixelFormatRGBA4, Bytes{0x0F, 0xF0, 0xC4, 0x08},
                                      {0xFFFF0000u, 0x440088CCu}},
                      // 0xF801: red 31, opaque; 0x07C0: green 31, transparent.
                      SConversionCase{"Rgba5551", PixelFormatRGBA5551, Bytes{0x01, 0xF8, 0xC0, 0x07},
                                      {0xFFFF0000u, 0x0000FF00u}}),
    [](const ::testing::TestParamInfo<SConversionCase>& info) { return info.param.name; });

class SurfaceRefusedFormat : public CRendererTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(SurfaceRefusedFormat, IsNotCreatedAndNotRetried)
{
    StartWindowed(32, 32, 32, 32);
    const std::string line = "[CSurface][3]: Surface '' has format " + std::to_string(GetParam());
    const size_t logged = Logged(line);
    CSurface surface(8, 8, 0, GetParam());
    // The refusal returns the same code as an oversized surface and marks the creation as failed,
    // which is what stops later attempts.
    EXPECT_EQ(surface.Create(), 0x80000006u);
    EXPECT_TRUE(surface.HasCreationFailed());
    EXPECT_EQ(surface.PeekTexture(), nullptr);
    EXPECT_EQ(Logged(line), logged + 1);
    // With the surface known to the factory, GetTexture could ask for a restore; the journal shows
    // that the failure mark prevents it.
    m_graphics.surfaces.push_back(&surface);
    EXPECT_EQ(surface.GetTexture(), nullptr);
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "RestoreSurface"), 0);
    // The list holds a pointer to a local surface, so it is emptied before that surface goes out
    // of scope.
    m_graphics.surfaces.clear();
}

// Direct3D 9 does define DXT2 and DXT4, but the surface refuses them just like the formats made
// for other graphics hardware.
INSTANTIATE_TEST_SUITE_P(Formats, SurfaceRefusedFormat,
                         ::testing::Values(PixelFormatPVRTC4, PixelFormatPVRTC2, PixelFormatETC1, PixelFormatDXT2,
                                           PixelFormatDXT4));

TEST_F(SurfacePixels, ReadBackOfAManagedTexture)
{
    StartWindowed(32, 32, 32, 32);
    CSurface surface(3, 2, 0, PixelFormatBGRA8);
    ASSERT_EQ(surface.Create(), 0u);
    const Bytes pixels = Pattern(3 * 2 * 4);
    ASSERT_TRUE(surface.SetPixels(pixels.data()));
    surface.ReadBack(true); // no CPU copy: nothing to fill
    ASSERT_NE(surface.AllocatePixels(), nullptr);
    // The allocated buffer is not marked as kept, so it is filled even without force.
    surface.ReadBack(false);
    EXPECT_EQ(0, std::memcmp(surface.GetPixels(), pixels.data(), pixels.size()));

    // A kept copy is only overwritten when forced.
    surface.SetKeepPixels(true, zj::fs::CDataBlock());
    // The pattern's first byte is 3, so a 0 found after the unforced call means that the kept copy
    // was not touched.
    std::memset(surface.GetPixels(), 0, pixels.size());
    surface.ReadBack(false);
    EXPECT_EQ(surface.GetPixels()[0], 0);
    surface.ReadBack(true);
    EXPECT_EQ(0, std::memcmp(surface.GetPixels(), pixels.data(), pixels.size()));
}

// A block level has a quarter of the pixel rows: the copy reads block rows only, inside
// the device's buffer, and gets back exactly the uploaded blocks.
class SurfaceBlockReadBack : public CRendererTest, public ::testing::WithParamInterface<EPixelFormat> {};

TEST_P(SurfaceBlockReadBack, CopiesTheBlockRows)
{
    StartWindowed(32, 32, 32, 32);
    CSurface surface(64, 64, 0, GetParam());
    ASSERT_EQ(surface.Create(), 0u);
    const Bytes blocks = Pattern(surface.GetByteSize());
    ASSERT_TRUE(surface.SetPixels(blocks.data()));
    ASSERT_NE(surface.AllocatePixels(), nullptr);
    // Zeroing the buffer makes sure that the blocks compared below can only have come from the
    // device.
    std::memset(surface.GetPixels(), 0, blocks.size());
    surface.ReadBack(true);
    EXPECT_EQ(Bytes(surface.GetPixels(), surface.GetPixels() + blocks.size()), blocks);
}

INSTANTIATE_TEST_SUITE_P(Formats, SurfaceBlockReadBack, ::testing::Values(PixelFormatDXT1, PixelFormatDXT5));

// A render target lives in the default pool and cannot be locked like a managed texture, so its
// pixels have to come back another way. The test clears the target to one colour and expects that
// colour in all 16 pixels.
TEST_F(SurfacePixels, ReadBackOfARenderTarget)
{
    StartWindowed(32, 32, 32, 32);
    CSurface surface(4, 4, CSurface::kFlagRenderTarget, PixelFormatBGRA8);
    ASSERT_EQ(surface.Create(), 0u);
    platform::IDirect3DSurface9* level = nullptr;
    ASSERT_FALSE(platform::FAILED(surface.PeekTexture()->GetSurfaceLevel(0, &level)));
    ASSERT_FALSE(platform::FAILED(Device()->SetRenderTarget(0, level)));
    ASSERT_FALSE(platform::FAILED(Device()->Clear(0, nullptr, platform::D3DCLEAR_TARGET, 0x80402010u, 1.0f, 0)));
    // The back buffer is bound again before reading, so the surface is no longer the device's
    // current target. Release then gives up the reference that GetSurfaceLevel added.
    Device()->SetRenderTarget(0, GetD3D9Device().GetBackBuffer());
    level->Release();
    ASSERT_NE(surface.AllocatePixels(), nullptr);
    surface.ReadBack(true);
    // The clear colour is 0xAARRGGBB; in memory its low byte comes first, which gives blue 0x10,
    // green 0x20, red 0x40 and alpha 0x80.
    const uint8_t expected[4] = {0x10, 0x20, 0x40, 0x80};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0, std::memcmp(surface.GetPixels() + 4 * i, expected, 4)) << i;
}

TEST(SurfaceCpuCopy, WithoutATextureAtMostTheSurfacesBytesAreKept)
{
    CSurface surface(2, 2, 0, PixelFormatBGRA8);
    const Bytes data = Pattern(64);
    // The result is false because no texture received the data, but the CPU copy is made all the
    // same. It takes 2 * 2 * 4 = 16 of the 64 bytes offered.
    EXPECT_FALSE(surface.WritePixels(data.data(), static_cast<uint32_t>(data.size()), 2, 2, PixelFormatBGRA8));
    ASSERT_NE(surface.GetPixels(), nullptr);
    EXPECT_EQ(0, std::memcmp(surface.GetPixels(), data.data(), 16));
    surface.FreePixels();
    EXPECT_EQ(surface.GetPixels(), nullptr);
}

TEST(SurfaceCpuCopy, KeepingPixelsTakesABlockOfExactlyTheSurfacesSize)
{
    CSurface surface(2, 2, CSurface::kFlagRenderTarget, PixelFormatRGB565);
    const Bytes exact = Pattern(8);
    const Bytes other = Pattern(9);
    // A 2 x 2 surface in RGB565 needs 8 bytes. A block of 9 is not taken over, although the keep
    // flag is set either way, so the flag alone does not mean that there are pixels.
    surface.SetKeepPixels(true, zj::fs::CDataBlock{other.data(), 9, zj::fs::kBlockNotOwned});
    EXPECT_EQ(surface.GetFlags() & CSurface::kFlagKeepPixels, CSurface::kFlagKeepPixels);
    EXPECT_EQ(surface.GetPixels(), nullptr);
    surface.SetKeepPixels(true, zj::fs::CDataBlock{exact.data(), 8, zj::fs::kBlockNotOwned});
    ASSERT_NE(surface.GetPixels(), nullptr);
    EXPECT_EQ(0, std::memcmp(surface.GetPixels(), exact.data(), 8));
    surface.FreePixels(); // kept
    EXPECT_NE(surface.GetPixels(), nullptr);
    // The cast is needed because the | operator widens both operands to int.
    surface.SetFlags(static_cast<uint8_t>(surface.GetFlags() | CSurface::kFlagRestorable));
    // Giving up the kept pixels clears the restorable flag along with the keep flag, leaving only
    // the render target flag. The buffer itself stays until FreePixels, which now really frees it.
    surface.SetKeepPixels(false, zj::fs::CDataBlock());
    EXPECT_EQ(surface.GetFlags(), CSurface::kFlagRenderTarget);
    surface.FreePixels();
    EXPECT_EQ(surface.GetPixels(), nullptr);
}

} // namespace
} // namespace zj::graphics
