// Texture formats: upload, decoding, pitches and lock rules.
#include "DeviceFixture.h"
#include "ImageCompare.h"

#include <cmath>
#include <cstring>
#include <ostream>

namespace d3d9tests {
namespace {

// Base for the format tests: a small device draws into a texture target, with texture stage 0
// passing the texel through unchanged, so a pixel read back is the decoded texel, alpha included.
// A test usually creates a texture, uploads raw bytes, draws it and compares pixels, then releases
// the texture itself.
class CFormatTest : public CDeviceTest {
protected:
    void SetUp() override
    {
        CDeviceTest::SetUp();
        CreateDevice(8, 8);
        // The expected values include alpha, such as 0x40302010, so the draws go to a target that
        // keeps it.
        UseTextureTarget(8, 8);
        // Stage 0 multiplies by the vertex colour by default. SELECTARG1 hands on the first
        // argument alone, which by default is the texture.
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    }

    // Passing 0 for levels asks for the whole mip chain. The caller owns the returned reference.
    IDirect3DTexture9* Create(UINT width, UINT height, D3DFORMAT format, UINT levels = 1, D3DPOOL pool = D3DPOOL_MANAGED)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(m_device->CreateTexture(width, height, levels, 0, format, pool, &texture, nullptr), D3D_OK);
        return texture;
    }

    // Writes rows of bytes into level 0, row by row at the locked pitch.
    void Upload(IDirect3DTexture9* texture, const std::vector<std::vector<BYTE>>& rows)
    {
        D3DLOCKED_RECT locked{};
        // ASSERT_EQ returns from this helper only: after a failed lock nothing is copied, and the
        // calling test still goes on with the failure recorded.
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK), D3D_OK);
        // The pitch can be larger than the row, so rows cannot be copied as one run: five A8R8G8B8
        // texels take 20 bytes but lie 32 apart. For block formats one entry of rows is a whole
        // row of blocks.
        for (size_t y = 0; y < rows.size(); ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, rows[y].data(), rows[y].size());
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    }

    // The texture drawn 1:1 at the target's corner with point sampling.
    SImage Drawn(IDirect3DTexture9* texture, UINT width, UINT height)
    {
        m_device->SetTexture(0, texture);
        Clear(0);
        // Direct3D 9 puts pixel centres at whole coordinates, so the quad is shifted by half a
        // pixel. For width 2 it spans -0.5 to 1.5 and covers the centres 0 and 1, one texel each.
        DrawQuad(-0.5f, -0.5f, width - 0.5f, height - 0.5f);
        // A bound texture is kept alive by the device, so it is unbound here to let the test's own
        // Release be the last one.
        m_device->SetTexture(0, nullptr);
        return ReadTarget();
    }

    // Locks the level just long enough to learn its pitch. The lock is read-only, so asking for
    // the pitch does not count as changing the contents.
    INT PitchOf(IDirect3DTexture9* texture, UINT level = 0)
    {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        texture->UnlockRect(level);
        return locked.Pitch;
    }
};

// One upload case. The bytes are in memory order, and first and second are the 0xAARRGGBB pixels
// expected at (0, 0) and (1, 0).
struct SFormatCase {
    const char* name;
    D3DFORMAT format;
    std::vector<BYTE> bytes; // two texels
    std::uint32_t first, second;
};

// GoogleTest finds this overload by argument type and prints the case name in its messages instead
// of a dump of the struct's bytes.
void PrintTo(const SFormatCase& c, std::ostream* out)
{
    *out << c.name;
}

class CFormatUpload : public CFormatTest, public ::testing::WithParamInterface<SFormatCase> {};

TEST_P(CFormatUpload, DrawsTheExpandedTexels)
{
    const SFormatCase& c = GetParam();
    IDirect3DTexture9* texture = Create(2, 1, c.format);
    Upload(texture, {c.bytes});
    const SImage image = Drawn(texture, 2, 1);
    EXPECT_EQ(image.At(0, 0), c.first);
    EXPECT_EQ(image.At(1, 0), c.second);
    texture->Release();
}

// Multi-byte texels are little-endian: 0x10, 0x20, 0x30, 0x40 is 0x40302010. For R5G6B5, 0x6A,
// 0xAE is 0xAE6A, and red 21 becomes 21 * 8 + 21 / 4 = 173 (0xAD), green 51 becomes 51 * 4 + 51 /
// 16 = 207 (0xCF), blue 10 becomes 82 (0x52). A 4-bit channel repeats its digit, so 0x3C5A gives
// 0x33CC55AA.
INSTANTIATE_TEST_SUITE_P(Formats, CFormatUpload,
    ::testing::Values(SFormatCase{"A8R8G8B8", D3DFMT_A8R8G8B8, {0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x80, 0x00},
                          0x40302010u, 0x008000FFu},
        SFormatCase{"X8R8G8B8 reads alpha 255", D3DFMT_X8R8G8B8, {0x10, 0x20, 0x30, 0x00, 0x01, 0x02, 0x03, 0x04},
            0xFF302010u, 0xFF030201u},
        // r 21, g 51, b 10 expand by replicating their high bits.
        SFormatCase{"R5G6B5", D3DFMT_R5G6B5, {0x6A, 0xAE, 0xFF, 0xFF}, 0xFFADCF52u, 0xFFFFFFFFu},
        SFormatCase{"A1R5G5B5", D3DFMT_A1R5G5B5, {0x5F, 0xD5, 0x5F, 0x55}, 0xFFAD52FFu, 0x00AD52FFu},
        SFormatCase{"A4R4G4B4", D3DFMT_A4R4G4B4, {0x5A, 0x3C, 0x0F, 0xF0}, 0x33CC55AAu, 0xFF0000FFu},
        SFormatCase{"A8 samples as black with alpha", D3DFMT_A8, {0x7F, 0xFF}, 0x7F000000u, 0xFF000000u}));

// A DXT colour block: end points and the 2-bit index of each of the 16 texels.
std::vector<BYTE> ColourBlock(std::uint16_t c0, std::uint16_t c1, const int (&indices)[16])
{
    // Texel i occupies bits 2i and 2i + 1, with texel 0 lowest. The row 0, 1, 2, 3 therefore packs
    // to 0xE4, and each row of the block fills one byte.
    std::uint32_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<std::uint32_t>(indices[i]) << (2 * i);
    // The block is eight bytes, low byte first: both end points, then the indices. End point
    // 0xF800 is stored as 0x00, 0xF8.
    return {static_cast<BYTE>(c0), static_cast<BYTE>(c0 >> 8), static_cast<BYTE>(c1), static_cast<BYTE>(c1 >> 8),
        static_cast<BYTE>(bits), static_cast<BYTE>(bits >> 8), static_cast<BYTE>(bits >> 16), static_cast<BYTE>(bits >> 24)};
}

// Column x of the block uses palette entry x in all four rows, which is why the tests compare
// texel i with entry i % 4.
constexpr int kEachIndex[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};

// Decodes a single block by drawing it, so the block tests check the same path as a real draw. The
// result lists the texels row by row, with texel (x, y) at y * 4 + x.
class CBlockTest : public CFormatTest {
protected:
    // The 4 x 4 texels of one block.
    std::vector<std::uint32_t> Decode(D3DFORMAT format, const std::vector<BYTE>& block)
    {
        IDirect3DTexture9* texture = Create(4, 4, format);
        // A 4 x 4 texture is one block, so the whole block is a single upload row: 8 bytes for
        // DXT1, 16 for DXT3 and DXT5.
        Upload(texture, {block});
        const SImage image = Drawn(texture, 4, 4);
        texture->Release();
        std::vector<std::uint32_t> texels;
        for (UINT y = 0; y < 4; ++y) {
            for (UINT x = 0; x < 4; ++x)
                texels.push_back(image.At(x, y));
        }
        return texels;
    }
};

// DXT1 picks its mode by comparing the end points as 16-bit numbers. 0xF800 is greater than
// 0x001F, so all four entries are opaque.
TEST_F(CBlockTest, Dxt1WithTheFirstEndPointGreaterHasFourOpaqueColours)
{
    // Red and blue end points; the two between are a third and two thirds of the way.
    const std::vector<std::uint32_t> texels = Decode(D3DFMT_DXT1, ColourBlock(0xF800, 0x001F, kEachIndex));
    // Entry 2 is (2 * first + second) / 3, here red 170 and blue 85; entry 3 has the weights
    // swapped.
    const std::uint32_t row[4] = {0xFFFF0000u, 0xFF0000FFu, ArgbOf(255, 170, 0, 85), ArgbOf(255, 85, 0, 170)};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(texels[i], row[i % 4]) << i;
}

// With the end points swapped the first is the smaller one. Entry 2 is then the plain average and
// entry 3 is transparent black.
TEST_F(CBlockTest, Dxt1WithTheFirstEndPointNotGreaterHasThreeColoursAndTransparentBlack)
{
    const std::vector<std::uint32_t> texels = Decode(D3DFMT_DXT1, ColourBlock(0x001F, 0xF800, kEachIndex));
    // The average of 255 and 0 is 127.5, which is expected to round up to 128.
    const std::uint32_t row[4] = {0xFF0000FFu, 0xFFFF0000u, ArgbOf(255, 128, 0, 128), 0x00000000u};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(texels[i], row[i % 4]) << i;
}

TEST_F(CBlockTest, Dxt3HasFourBitAlphaAndAlwaysFourColours)
{
    std::vector<BYTE> block;
    // Texel number and alpha nibble are the same here. Each byte holds two texels with the earlier
    // one in the low nibble, so i = 1 gives 0x32 for texels 2 and 3.
    for (int i = 0; i < 8; ++i)
        block.push_back(static_cast<BYTE>((2 * i) | ((2 * i + 1) << 4)));
    const std::vector<BYTE> colours = ColourBlock(0x001F, 0xF800, kEachIndex); // not greater, still four colours
    // The eight alpha bytes come first in the block and the colour half follows.
    block.insert(block.end(), colours.begin(), colours.end());
    const std::vector<std::uint32_t> texels = Decode(D3DFMT_DXT3, block);
    // These entries carry no alpha, because it is merged in per texel below. The first end point
    // is blue, so entry 2 is two thirds blue.
    const std::uint32_t row[4] = {0x0000FFu, 0xFF0000u, ArgbOf(0, 85, 0, 170), ArgbOf(0, 170, 0, 85)};
    // A 4-bit alpha a expands to a * 17: texel 10 gets 170, and texel 15 reaches exactly 255.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(texels[i], row[i % 4] | (static_cast<std::uint32_t>(i * 17) << 24)) << i;
}

// Builds a DXT5 block of 16 bytes: two alpha end points, six bytes of 3-bit alpha indices and a
// colour half. Texel i uses alpha index i % 8, so each index occurs twice.
std::vector<BYTE> Dxt5Block(BYTE a0, BYTE a1)
{
    std::vector<BYTE> block = {a0, a1};
    // Sixteen 3-bit indices need 48 bits, more than a 32-bit value holds.
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<std::uint64_t>(i % 8) << (3 * i);
    for (int i = 0; i < 6; ++i)
        block.push_back(static_cast<BYTE>(bits >> (8 * i)));
    // Both end points are white, so all the colour indices give white and only alpha varies.
    const std::vector<BYTE> colours = ColourBlock(0xFFFF, 0xFFFF, kEachIndex);
    block.insert(block.end(), colours.begin(), colours.end());
    return block;
}

TEST_F(CBlockTest, Dxt5InterpolatesEightAlphasWhenTheFirstIsGreater)
{
    const std::vector<std::uint32_t> texels = Decode(D3DFMT_DXT5, Dxt5Block(255, 0));
    for (int i = 0; i < 16; ++i) {
        const int index = i % 8;
        // Indices 0 and 1 are the end points. Index n from 2 on is ((8 - n) * a0 + (n - 1) * a1) /
        // 7, and with a1 = 0 the second term drops out: index 2 gives 6 * 255 / 7 = 218.57,
        // rounded to 219.
        const double alpha = index == 0 ? 255 : index == 1 ? 0 : ((8 - index) * 255.0) / 7.0;
        EXPECT_EQ(texels[i] >> 24, static_cast<std::uint32_t>(std::lround(alpha))) << i;
        EXPECT_EQ(texels[i] & 0xFFFFFFu, 0xFFFFFFu);
    }
}

TEST_F(CBlockTest, Dxt5InterpolatesSixAlphasAndAddsZeroAndOpaque)
{
    const std::vector<std::uint32_t> texels = Decode(D3DFMT_DXT5, Dxt5Block(0, 255));
    // As a0 is not greater than a1, indices 2 to 5 step through fifths of the range, 255 / 5 = 51
    // apart. Index 6 is fixed at 0 and index 7 at 255.
    const std::uint32_t alphas[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(texels[i] >> 24, alphas[i % 8]) << i;
}

TEST_F(CFormatTest, UncompressedPitchesAreRowBytesRoundedUpToSixteen)
{
    IDirect3DTexture9* wide = Create(5, 2, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* small = Create(3, 2, D3DFMT_R5G6B5);
    IDirect3DTexture9* alpha = Create(17, 2, D3DFMT_A8);
    // Row bytes and pitches: 5 * 4 = 20 gives 32, 3 * 2 = 6 gives 16, and 17 * 1 = 17 gives 32.
    EXPECT_EQ(PitchOf(wide), 32);
    EXPECT_EQ(PitchOf(small), 16);
    EXPECT_EQ(PitchOf(alpha), 32);
    wide->Release();
    small->Release();
    alpha->Release();
}

TEST_F(CFormatTest, BlockPitchesAreOneRowOfBlocks)
{
    IDirect3DTexture9* dxt1 = Create(64, 64, D3DFMT_DXT1);
    IDirect3DTexture9* dxt5 = Create(10, 4, D3DFMT_DXT5);
    // 64 texels are 16 blocks of 8 bytes. The 10 texels of the second texture need 3 blocks of 16
    // bytes, as a partly used block is stored whole.
    EXPECT_EQ(PitchOf(dxt1), 128);
    EXPECT_EQ(PitchOf(dxt5), 48);
    dxt1->Release();
    dxt5->Release();
}

TEST_F(CFormatTest, ThePaddingSettingWidensUncompressedPitchesOnly)
{
    // The padding is added after the rounding: 20 row bytes become 32 and then 40. Adding it first
    // would give 28 and round to 32.
    d3d9test::SetPitchPadding(8);
    IDirect3DTexture9* wide = Create(5, 2, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* dxt1 = Create(64, 4, D3DFMT_DXT1);
    EXPECT_EQ(PitchOf(wide), 40);
    EXPECT_EQ(PitchOf(dxt1), 128);
    // Rows written at the padded pitch still draw as they were.
    const std::vector<std::uint32_t> pixels = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u,
        0xFF000006u, 0xFF000007u, 0xFF000008u, 0xFF000009u, 0xFF00000Au};
    IDirect3DTexture9* uploaded = CreateTexture(5, 2, pixels);
    const SImage image = Drawn(uploaded, 5, 2);
    // Pixel (4, 1) is the tenth value and (0, 1) the sixth. Both lie in the second row, which
    // would come out shifted if writer and reader disagreed about the pitch.
    EXPECT_EQ(image.At(4, 1), 0xFF00000Au);
    EXPECT_EQ(image.At(0, 1), 0xFF000006u);
    wide->Release();
    dxt1->Release();
    uploaded->Release();
}

TEST_F(CFormatTest, LevelsZeroMakesTheWholeChain)
{
    IDirect3DTexture9* texture = Create(64, 16, D3DFMT_DXT1, 0);
    // The sizes are 64 x 16, 32 x 8, 16 x 4, 8 x 2, 4 x 1, 2 x 1 and 1 x 1; a side that has
    // reached 1 stays there. Level 3 is thus 8 x 2.
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(3, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Type, D3DRTYPE_SURFACE);
    // The last level is a single texel but still takes one 8-byte block. Block pitches are not
    // rounded up to sixteen.
    EXPECT_EQ(PitchOf(texture, 6), 8);
    EXPECT_EQ(texture->GetLevelDesc(7, &desc), D3DERR_INVALIDCALL);
    texture->Release();
}

TEST_F(CFormatTest, ALockedRectStartsAtItsCorner)
{
    IDirect3DTexture9* texture = Create(8, 8, D3DFMT_A8R8G8B8);
    D3DLOCKED_RECT whole{}, part{};
    // This first lock only supplies the base address and pitch. The comparison below relies on the
    // level keeping its address between locks.
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, D3DLOCK_READONLY), D3D_OK);
    texture->UnlockRect(0);
    const RECT rect{1, 2, 3, 4};
    ASSERT_EQ(texture->LockRect(0, &part, &rect, 0), D3D_OK);
    // The rect starts at x 1, y 2, so its first byte is two pitches and one 4-byte texel into the
    // level.
    EXPECT_EQ(static_cast<BYTE*>(part.pBits), static_cast<BYTE*>(whole.pBits) + 2 * whole.Pitch + 4);
    // Eight bytes are the two texels of the rect's first row; its second row stays as it was.
    std::memset(part.pBits, 0xFF, 8);
    texture->UnlockRect(0);
    const SImage image = Drawn(texture, 8, 8);
    EXPECT_EQ(image.At(1, 2), 0xFFFFFFFFu);
    EXPECT_EQ(image.At(2, 2), 0xFFFFFFFFu);
    // The right edge is exclusive, so x = 3 was not written. The expected 0 relies on a new
    // texture starting out zeroed.
    EXPECT_EQ(image.At(3, 2), 0u);
    texture->Release();
}

TEST_F(CFormatTest, AReadOnlyLockIsNotDecodedAgain)
{
    IDirect3DTexture9* texture = CreateTexture(1, 1, {0xFF102030u});
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The write goes through a lock that promised only to read, so the unlock must not pick it up
    // and the draw still shows the old colour.
    std::memset(locked.pBits, 0, 4);
    texture->UnlockRect(0);
    EXPECT_EQ(Drawn(texture, 1, 1).At(0, 0), 0xFF102030u);
    texture->Release();
}

// One lock attempt on a 10 x 8 level, with right and bottom exclusive as in a RECT.
struct SLockCase {
    const char* name;
    D3DFORMAT format;
    LONG left, top, right, bottom;
    DWORD flags;
    HRESULT expected;
};

void PrintTo(const SLockCase& c, std::ostream* out)
{
    *out << c.name;
}

class CLockRects : public CFormatTest, public ::testing::WithParamInterface<SLockCase> {};

TEST_P(CLockRects, AreCheckedAgainstTheLevel)
{
    const SLockCase& c = GetParam();
    // Width 10 is not a multiple of 4, so the last block column is cut off by the level's edge,
    // which one of the block cases needs.
    IDirect3DTexture9* texture = Create(10, 8, c.format);
    const RECT rect{c.left, c.top, c.right, c.bottom};
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, &rect, c.flags), c.expected);
    // Only a lock that succeeded may be undone; UnlockRect on an unlocked level is itself an
    // invalid call.
    if (c.expected == D3D_OK) {
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    }
    texture->Release();
}

// For block formats an edge must fall on a multiple of 4 or on the level's own edge. 8 to 10 is
// accepted because 10 is the width, while an end at 6 is neither. The empty case has left equal to
// right.
INSTANTIATE_TEST_SUITE_P(Rects, CLockRects,
    ::testing::Values(SLockCase{"inside", D3DFMT_A8R8G8B8, 2, 1, 10, 8, 0, D3D_OK},
        SLockCase{"past the right edge", D3DFMT_A8R8G8B8, 2, 1, 11, 8, 0, D3DERR_INVALIDCALL},
        SLockCase{"negative corner", D3DFMT_A8R8G8B8, -1, 0, 4, 4, 0, D3DERR_INVALIDCALL},
        SLockCase{"empty", D3DFMT_A8R8G8B8, 3, 3, 3, 5, 0, D3DERR_INVALIDCALL},
        SLockCase{"unknown flag", D3DFMT_A8R8G8B8, 0, 0, 4, 4, 0x1, D3DERR_INVALIDCALL},
        SLockCase{"discard and read-only", D3DFMT_A8R8G8B8, 0, 0, 4, 4, D3DLOCK_DISCARD | D3DLOCK_READONLY,
            D3DERR_INVALIDCALL},
        SLockCase{"aligned blocks", D3DFMT_DXT1, 4, 4, 8, 8, 0, D3D_OK},
        SLockCase{"blocks to the odd edge", D3DFMT_DXT5, 8, 0, 10, 8, 0, D3D_OK},
        SLockCase{"unaligned blocks", D3DFMT_DXT1, 2, 0, 6, 4, 0, D3DERR_INVALIDCALL},
        SLockCase{"unaligned block end", D3DFMT_DXT3, 0, 0, 6, 4, 0, D3DERR_INVALIDCALL}));

TEST_F(CFormatTest, LockMisuseAnswersInvalidCall)
{
    IDirect3DTexture9* managed = Create(4, 4, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* plainDefault = Create(4, 4, D3DFMT_A8R8G8B8, 1, D3DPOOL_DEFAULT);
    D3DLOCKED_RECT locked{};
    // A default-pool texture made without further usage flags cannot be locked, and neither can a
    // render target.
    EXPECT_EQ(plainDefault->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(GetTextureTarget()->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(managed->UnlockRect(0), D3DERR_INVALIDCALL);
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // A level takes one lock at a time. The refused second lock leaves the first in place, so the
    // unlock after it still succeeds.
    EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(managed->UnlockRect(0), D3D_OK);
    EXPECT_EQ(managed->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(managed->LockRect(0, nullptr, nullptr, 0), D3DERR_INVALIDCALL);
    // Through the level's surface the same rules hold.
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(managed->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
    // Surface and texture share one lock state, so a lock taken through the surface blocks the
    // texture as well.
    EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(level->UnlockRect(), D3D_OK);
    level->Release();
    managed->Release();
    plainDefault->Release();
}

// The arguments of one CreateTexture call that must be refused.
struct SCreateCase {
    const char* name;
    UINT width, height, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
};

void PrintTo(const SCreateCase& c, std::ostream* out)
{
    *out << c.name;
}

class CRefusedTextures : public CFormatTest, public ::testing::WithParamInterface<SCreateCase> {};

TEST_P(CRefusedTextures, AnswerInvalidCall)
{
    const SCreateCase& c = GetParam();
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(m_device->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &texture, nullptr),
        D3DERR_INVALIDCALL);
    // A refused call must not hand out an object; the pointer is null both before and after.
    EXPECT_EQ(texture, nullptr);
}

// A 4 x 4 texture has three levels (4, 2, 1), so asking for four is too many. 4097 is one past the
// 4096 limit that the caps report.
INSTANTIATE_TEST_SUITE_P(Textures, CRefusedTextures,
    ::testing::Values(SCreateCase{"unknown format", 4, 4, 1, 0, static_cast<D3DFORMAT>(77), D3DPOOL_MANAGED},
        SCreateCase{"zero width", 0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        SCreateCase{"beyond the maximum", 4097, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        SCreateCase{"more levels than the chain", 4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        SCreateCase{"managed render target", 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        SCreateCase{"render target with levels", 4, 4, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT},
        SCreateCase{"block target", 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_DXT1, D3DPOOL_DEFAULT},
        SCreateCase{"alpha target", 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8, D3DPOOL_DEFAULT},
        SCreateCase{"unknown usage", 4, 4, 1, 0x200, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        SCreateCase{"unknown pool", 4, 4, 1, 0, D3DFMT_A8R8G8B8, static_cast<D3DPOOL>(3)}));

TEST_F(CFormatTest, TheMaximumTextureSizeIsSettable)
{
    // The device already exists here, so the new limit has to reach both its caps and its later
    // CreateTexture calls.
    d3d9test::SetMaxTextureSize(2048, 1024);
    D3DCAPS9 caps{};
    ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.MaxTextureWidth, 2048u);
    EXPECT_EQ(caps.MaxTextureHeight, 1024u);
    IDirect3DTexture9* texture = nullptr;
    // Only the width is too large: 4096 exceeds 2048, while height 64 is within 1024. The next
    // call uses both limits exactly and passes.
    EXPECT_EQ(m_device->CreateTexture(4096, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->CreateTexture(2048, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    texture->Release();
}

TEST_F(CFormatTest, CapsCarryWhatTheEngineReads)
{
    D3DCAPS9 caps{};
    ASSERT_EQ(m_d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.MaxTextureWidth, 4096u);
    EXPECT_EQ(caps.MaxTextureHeight, 4096u);
    // With neither flag set, sizes that are not powers of two are allowed without conditions, as
    // the 5 x 2 and 10 x 8 textures above need.
    EXPECT_EQ(caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL), 0u);
    EXPECT_NE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_SEPARATEALPHABLEND, 0u);
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
    EXPECT_EQ(caps.MaxSimultaneousTextures, 8u);
}

} // namespace
} // namespace d3d9tests
