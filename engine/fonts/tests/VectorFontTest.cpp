// Vector fonts on the real FreeType with DejaVu Sans: their settings documents, loading,
// the glyph atlas grid, glyph images compared with FreeType's own bitmaps, kerning,
// eviction of the least recently used glyph, and the copy of pending glyphs into the
// atlas pages on the software device, read back pixel by pixel.
#include "engine/core/tests/SteppedTime.h"
#include "engine/diag/tests/ProcessLog.h"
#include "engine/fonts/FontsFactory.h"
#include "engine/fonts/VectorFont.h"
#include "engine/graphics/tests/ContentTestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#ifndef ZJ_DEJAVU_SANS
#error "the build names the DejaVu Sans file"
#endif

namespace zj::fonts {
namespace {

using zj::graphics::test::CImage;
using zj::graphics::test::Rgba;

// Reads in binary mode, so no byte is translated on the way in. A file that can't be opened gives
// an empty vector rather than an error; the first sign of it is then a failed FT_New_Memory_Face
// or font load.
std::vector<uint8_t> DejaVuBytes()
{
    std::ifstream file(ZJ_DEJAVU_SANS, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The element has no children and closes itself, so a document is fully described by its attribute
// text. Callers quote values with single quotes, which XML allows and which need no escaping in a
// C++ literal.
std::string Document(const std::string& attributes)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><VectorFontSettings " + attributes + "/>";
}

// Load gets a pointer and a length from a named string that lives through the call. The check is
// an EXPECT because gtest's ASSERT macros return without a value and don't compile in a function
// that returns one; a refused document therefore still yields a settings object, and the failure
// message shows its attributes.
CVectorFontSettings Settings(const std::string& attributes)
{
    CVectorFontSettings settings;
    const std::string text = Document(attributes);
    EXPECT_TRUE(settings.Load(text.data(), text.size())) << attributes;
    return settings;
}

// Copies the key's text out, so that keys compare by content with plain literals and print
// readably when a check fails.
std::string Text(const zj::core::CKeyString& key) { return std::string(zj::res::KeyText(key)); }

// FreeType's own rendering of one character, for comparison.
class CReferenceFace {
public:
    // FT_New_Memory_Face reads from the given memory for as long as the face lives and makes no
    // copy, so the vector must outlive this object and must not be resized meanwhile. The tests
    // pass the fixture's m_bytes, which satisfies both. The pixel size is square, like a font
    // given only CharHeight.
    CReferenceFace(const std::vector<uint8_t>& bytes, uint32_t pixels)
    {
        EXPECT_EQ(FT_Init_FreeType(&m_library), 0);
        EXPECT_EQ(FT_New_Memory_Face(m_library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &m_face), 0);
        EXPECT_EQ(FT_Set_Pixel_Sizes(m_face, pixels, pixels), 0);
    }
    // The face goes first because it belongs to the library: FT_Done_FreeType also destroys the
    // faces still open in it, and m_face would then dangle.
    ~CReferenceFace()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    // A copy would hold the same two handles and release them a second time.
    CReferenceFace(const CReferenceFace&) = delete;
    CReferenceFace& operator=(const CReferenceFace&) = delete;

    // The slot is owned by the face and is overwritten by the next Render, so a caller must finish
    // with one character before asking for another. FT_LOAD_RENDER makes FreeType fill
    // slot->bitmap with one coverage byte per pixel, 0 to 255.
    FT_GlyphSlot Render(FT_ULong code)
    {
        EXPECT_EQ(FT_Load_Char(m_face, code, FT_LOAD_RENDER), 0);
        return m_face->glyph;
    }
    // Rows are pitch bytes apart, which may be more than the width, and the pitch is signed, hence
    // the signed multiplication. With a pitch of 16, column 3 of row 2 is byte 2 x 16 + 3 = 35.
    // Nothing is range-checked: column and row must lie inside the bitmap.
    uint8_t Coverage(FT_GlyphSlot slot, uint32_t column, uint32_t row) const
    {
        return slot->bitmap.buffer[static_cast<ptrdiff_t>(row) * slot->bitmap.pitch + column];
    }
    FT_Face Face() const { return m_face; }
    // FreeType gives size metrics in 26.6 fixed point, 64 units to a pixel, so 1472 becomes 23
    // pixels.
    int32_t Ascender() const { return static_cast<int32_t>(m_face->size->metrics.ascender >> 6); }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// ---- Settings --------------------------------------------------------------------------

TEST(VectorFontSettingsTest, DefaultsOfAnEmptyElement)
{
    // With no attribute present, the values below are the ones every other document starts from,
    // so a changed default shows here first.
    const CVectorFontSettings s = Settings("");
    EXPECT_EQ(Text(s.effectId), "");
    EXPECT_EQ(Text(s.id), "");
    EXPECT_EQ(s.charHeight, 0u);
    EXPECT_EQ(s.charWidth, 0u);
    EXPECT_EQ(s.spacer, 0u);
    EXPECT_EQ(s.cacheSize, 0u);
    EXPECT_EQ(s.faceIndex, 0u);
    EXPECT_EQ(s.atlasWidth, 0u);
    EXPECT_EQ(s.atlasHeight, 0u);
    // The same number that TexFormat='BGRA8' gives, and the one an unknown format name falls back
    // to.
    EXPECT_EQ(s.texFormat, 1);
    // Opaque white in ARGB order.
    EXPECT_EQ(s.color.ToArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(s.metrics.pixelHeight, 0);
    EXPECT_EQ(s.metrics.spaceWidth, 0);
    EXPECT_EQ(s.metrics.lineGap, 0);
    EXPECT_EQ(s.metrics.symbolGap, 0);
    EXPECT_EQ(s.metrics.descent, 0);
    EXPECT_EQ(s.metrics.ascent, 0);
    EXPECT_EQ(s.scaleX, 1.0f);
    EXPECT_EQ(s.scaleY, 1.0f);
}

// One document and what must hold after it is read. The check is a function rather than a list of
// expected values because the rows look at different fields, and some also look at the log.
struct SettingsCase {
    std::string attributes;
    std::function<void(const CVectorFontSettings&)> check;
};

class VectorFontSettingsCases : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(VectorFontSettingsCases, Reads)
{
    // Reaches the process log before Settings runs, since some checks count the messages written
    // while the document loads.
    zj::test::CProcessLog::Get();
    GetParam().check(Settings(GetParam().attributes));
}

// The two Color rows spell one value in two ways: four components, alpha first, and a decimal
// number, 4294901760 being 0xFFFF0000. An unknown TexFormat gives the default instead of refusing
// the document. The text of each row's attributes becomes the whole document, so a row sees only
// its own attributes and the defaults.
INSTANTIATE_TEST_SUITE_P(Documents, VectorFontSettingsCases,
    ::testing::Values(
        SettingsCase{"CharHeight='32' CharWidth='0' TexSpacer='2' CacheSize='1000' FontIdx='1' AtlasWidth='256' "
                     "AtlasHeight='128' Id='big' EffectId='glow'",
            [](const CVectorFontSettings& s) {
                EXPECT_EQ(s.charHeight, 32u);
                // An explicit zero reads the same as a missing attribute.
                EXPECT_EQ(s.charWidth, 0u);
                EXPECT_EQ(s.spacer, 2u);
                EXPECT_EQ(s.cacheSize, 1000u);
                EXPECT_EQ(s.faceIndex, 1u);
                EXPECT_EQ(s.atlasWidth, 256u);
                EXPECT_EQ(s.atlasHeight, 128u);
                EXPECT_EQ(Text(s.id), "big");
                EXPECT_EQ(Text(s.effectId), "glow");
            }},
        SettingsCase{"TexFormat='BGRA8'", [](const CVectorFontSettings& s) { EXPECT_EQ(s.texFormat, 1); }},
        SettingsCase{"TexFormat='DEFAULT4'", [](const CVectorFontSettings& s) { EXPECT_EQ(s.texFormat, 3); }},
        SettingsCase{"TexFormat='nonsense'", [](const CVectorFontSettings& s) { EXPECT_EQ(s.texFormat, 1); }},
        SettingsCase{"Color='#255 255 0 0'", [](const CVectorFontSettings& s) { EXPECT_EQ(s.color.ToArgb(), 0xFFFF0000u); }},
        SettingsCase{"Color='4294901760'", [](const CVectorFontSettings& s) { EXPECT_EQ(s.color.ToArgb(), 0xFFFF0000u); }},
        SettingsCase{"Scale='2 3'",
            [](const CVectorFontSettings& s) {
                EXPECT_EQ(s.scaleX, 2.0f);
                EXPECT_EQ(s.scaleY, 3.0f);
            }},
        SettingsCase{"Scale='2'",
            [](const CVectorFontSettings& s) {
                // With a single number only the horizontal scale changes; the vertical one keeps
                // its default of 1.
                EXPECT_EQ(s.scaleX, 2.0f);
                EXPECT_EQ(s.scaleY, 1.0f);
            }},
        SettingsCase{"PixHeight='30' Baseline='7' SpaceWidth='9' LineSpacing='3' SymbolGap='-1'",
            [](const CVectorFontSettings& s) {
                EXPECT_EQ(s.metrics.pixelHeight, 30);
                EXPECT_EQ(s.metrics.descent, 7);
                // No attribute sets the ascent. It is what the pixel height leaves above the
                // baseline: 30 - 7 = 23.
                EXPECT_EQ(s.metrics.ascent, 23);
                EXPECT_EQ(s.metrics.spaceWidth, 9);
                EXPECT_EQ(s.metrics.lineGap, 3);
                // The gap between symbols is signed, so a negative value is kept, unlike the
                // unsigned CacheSize in the next row.
                EXPECT_EQ(s.metrics.symbolGap, -1);
            }},
        SettingsCase{"CharHeight='12px' CacheSize='-4' PixHeight='1.5' AtlasWidth='99999999999'",
            [](const CVectorFontSettings& s) {
                // Four ways to be no whole number of the field's type: trailing letters, a minus
                // sign on an unsigned field, a fraction, and 99999999999, which is above the
                // 32-bit maximum of 4294967295. The field keeps its default and the document still
                // loads; '12px' isn't read as 12.
                EXPECT_EQ(s.charHeight, 0u);
                EXPECT_EQ(s.cacheSize, 0u);
                EXPECT_EQ(s.metrics.pixelHeight, 0);
                EXPECT_EQ(s.atlasWidth, 0u);
                // The message names the attribute and quotes the offending text, so the bad value
                // can be found in the document.
                EXPECT_EQ(zj::test::CProcessLog::Get().Count("'CharHeight' = '12px' is not a whole number"), 1u);
            }},
        SettingsCase{"CacheSize='65536'", [](const CVectorFontSettings& s) { EXPECT_EQ(s.cacheSize, 65536u); }},
        SettingsCase{"CacheSize='1000000'",
            [](const CVectorFontSettings& s) {
                // The cap takes the largest allowed value rather than the default. The row before
                // shows that 65536 itself passes unchanged.
                EXPECT_EQ(s.cacheSize, 65536u);
                EXPECT_EQ(zj::test::CProcessLog::Get().Count("'CacheSize' = '1000000' is above 65536 and is capped"), 1u);
            }}));

TEST(VectorFontSettingsTest, PresentKeysChangeTheirFieldsAndTheIdsAreAlwaysAssigned)
{
    // One object is loaded twice, so that what the second document leaves out can be told apart
    // from what it resets.
    CVectorFontSettings settings;
    const std::string first = Document("Id='a' EffectId='e' CharHeight='20' SymbolGap='4'");
    ASSERT_TRUE(settings.Load(first.data(), first.size()));
    const std::string second = Document("CharWidth='10'");
    ASSERT_TRUE(settings.Load(second.data(), second.size()));
    // The second document names neither id, yet both are emptied: they don't follow the rule of
    // the other fields, which keep the earlier value when their attribute is absent.
    EXPECT_EQ(Text(settings.id), "");
    EXPECT_EQ(Text(settings.effectId), "");
    // Carried over from the first document, as is the symbol gap; only the character width is new.
    EXPECT_EQ(settings.charHeight, 20u);
    EXPECT_EQ(settings.charWidth, 10u);
    EXPECT_EQ(settings.metrics.symbolGap, 4);
}

TEST(VectorFontSettingsTest, OnlyTheDocumentElementIsReadAndBadTextIsRefused)
{
    CVectorFontSettings settings;
    // The settings element is well formed but sits one level down. Load looks at the root element
    // alone, so it refuses the document instead of searching the children, and the height of 20
    // must not leak into the settings.
    const std::string nested =
        "<?xml version=\"1.0\"?><Fonts><VectorFontSettings CharHeight='20'/></Fonts>";
    EXPECT_FALSE(settings.Load(nested.data(), nested.size()));
    EXPECT_EQ(settings.charHeight, 0u);
    // The tag is cut off before its closing bracket, so this isn't XML at all.
    const std::string broken = "<VectorFontSettings CharHeight='20'";
    EXPECT_FALSE(settings.Load(broken.data(), broken.size()));
}

// ---- Atlas grid ------------------------------------------------------------------------

TEST(GlyphAtlasTest, CellsPerPagePagesAndCacheSize)
{
    zj::test::CProcessLog::Get();
    // A requested cache size with the pages and cells it must give. The pages are the request
    // divided by 340 and rounded up, with at least one: 1000 needs 3 pages, which hold 1020 cells,
    // and 341 already needs a second page.
    struct Case {
        uint32_t cacheSize;
        uint32_t pages;
        uint32_t cacheCells;
    };
    // More cells than UTF-16 units are never set up: 65,536 / 340 needs 193 pages.
    for (const Case c : {Case{1000, 3, 1020}, Case{0, 1, 340}, Case{340, 1, 340}, Case{341, 2, 680},
             Case{2000000, 193, 65620}, Case{UINT32_MAX, 193, 65620}}) {
        CGlyphAtlas atlas;
        // A 20 x 24 content with a spacer of 2 on every side makes cells of 24 x 28. A 512 x 512
        // page holds 20 columns and 17 rows of them, which is 340.
        ASSERT_TRUE(atlas.Configure(20, 24, 2, c.cacheSize, 512, 512, 1, {}));
        EXPECT_EQ(atlas.GetCellsPerPage(), 340u);
        EXPECT_EQ(atlas.GetPageCount(), c.pages) << c.cacheSize;
        EXPECT_EQ(atlas.GetCacheSize(), c.cacheCells) << c.cacheSize;
        // The list describes one page however many pages there are, because the layout repeats on
        // each of them.
        EXPECT_EQ(atlas.Cells().size(), 340u);
        // Configure only works out the layout. CreatePages hasn't been called, so there is nothing
        // to draw into yet.
        EXPECT_FALSE(atlas.IsReady());
    }
}

TEST(GlyphAtlasTest, CellsFollowTheRowsWithOnePixelGaps)
{
    CGlyphAtlas atlas;
    ASSERT_TRUE(atlas.Configure(20, 24, 2, 0, 512, 512, 1, {}));
    // 24 x 28 cells: 20 of them, 25 pixels apart, on a 512 row (19 x 25 + 24 <= 512), in 17 rows.
    const auto& cells = atlas.Cells();
    // Cells run along a row first, then down, with a pitch one pixel larger than the cell both
    // ways. Cell 21 is the second of the second row, at x = 25 and y = 29. The last row starts at
    // 16 x 29 = 464 and ends at 492; another one would end at 521, past the page.
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].x, static_cast<int16_t>((i % 20) * 25)) << i;
        EXPECT_EQ(cells[i].y, static_cast<int16_t>((i / 20) * 29)) << i;
        EXPECT_EQ(cells[i].width, 24);
        EXPECT_EQ(cells[i].height, 28);
    }
    EXPECT_LE(cells.back().x + cells.back().width, 512);
    EXPECT_LE(cells.back().y + cells.back().height, 512);
}

TEST(GlyphAtlasTest, NoCellOnAPageIsRefused)
{
    CGlyphAtlas atlas;
    // A cell 600 wide can't fit a 512 page even once. Configure reports it, leaves a count of
    // zero, and CreatePages then refuses to make pages that could hold nothing.
    EXPECT_FALSE(atlas.Configure(600, 24, 0, 0, 512, 512, 1, {}));
    EXPECT_EQ(atlas.GetCellsPerPage(), 0u);
    EXPECT_FALSE(atlas.CreatePages());
}

TEST(GlyphAtlasTest, DefaultPageSizeFromTheModes)
{
    using Mode = zj::graphics::CD3D9DisplayMode;
    struct Case {
        std::vector<Mode> modes;
        uint32_t width;
        uint32_t height;
    };
    // The page takes the sides of the largest mode, the longer side always as its width, so a
    // portrait 1080 x 1920 gives 1920 x 1080. An empty list falls back to 512 x 512.
    const std::vector<Case> cases{
        {{{800, 600, true}, {1920, 1080, true}, {1280, 720, true}}, 1920, 1080},
        {{{1080, 1920, true}}, 1920, 1080},
        {{{1080, 1920, true}, {1920, 1080, false}}, 1920, 1080},
        {{{600, 800, true}, {800, 600, true}}, 800, 600},
        {{}, 512, 512},
    };
    for (const Case& c : cases) {
        // Both outputs start at zero, a size no case expects, so a call that leaves them alone
        // fails the comparison.
        uint32_t width = 0;
        uint32_t height = 0;
        CGlyphAtlas::DefaultPageSize(c.modes, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    // The first mode of a tie wins: a portrait first mode gives the same landscape page
    // size, so the tie is seen through which mode's sides are taken.
    uint32_t width = 0;
    uint32_t height = 0;
    // Both modes cover 600,000 pixels, 1000 x 600 and 1200 x 500, so only the order of the list
    // can decide between them.
    CGlyphAtlas::DefaultPageSize({{1000, 600, true}, {1200, 500, true}}, width, height);
    EXPECT_EQ(width, 1000u);
    EXPECT_EQ(height, 600u);
}

TEST(GlyphAtlasTest, NoModesLogThePageSize)
{
    zj::test::CProcessLog::Get();
    // Other tests may have logged the same line already, so only the increase is compared.
    const size_t before = zj::test::CProcessLog::Get().Count("Cache tex size = 512x512");
    CGlyphAtlas atlas;
    // A page size of 0 x 0 asks for the default one, and with no modes given that is 512 x 512. An
    // explicit size wouldn't test this path.
    ASSERT_TRUE(atlas.Configure(10, 10, 0, 0, 0, 0, 1, {}));
    EXPECT_EQ(atlas.GetPageWidth(), 512u);
    EXPECT_EQ(zj::test::CProcessLog::Get().Count("Cache tex size = 512x512"), before + 1);
}

// ---- Fonts on the device ---------------------------------------------------------------

class VectorFontTest : public zj::graphics::test::CContentTest {
protected:
    // A font makes its first atlas page while it loads, so the device has to be running before any
    // test body calls LoadFont.
    VectorFontTest() { StartWindowed(320, 240, 320, 240); }

    // Returns the font even when loading failed, as the EXPECT only records it. Tests of refused
    // loads therefore call Load themselves on a font of their own.
    std::unique_ptr<CVectorFont> LoadFont(const std::string& attributes)
    {
        auto font = std::make_unique<CVectorFont>();
        const CVectorFontSettings settings = Settings(attributes);
        EXPECT_TRUE(font->Load(m_bytes.data(), m_bytes.size(), settings)) << attributes;
        return font;
    }

    // The pixels (0xAARRGGBB) of a render-target texture, through GetRenderTargetData.
    CImage ReadTarget(zj::graphics::CSurface* surface) const
    {
        // Any failing step returns this image with zero width and height, which is why callers
        // assert the width before they look at pixels.
        CImage image;
        platform::IDirect3DTexture9* texture = surface->PeekTexture();
        // GetSurfaceLevel adds a reference to the surface it returns, so the level has to be
        // released below on every path that got one.
        platform::IDirect3DSurface9* level = nullptr;
        if (texture == nullptr || platform::FAILED(texture->GetSurfaceLevel(0, &level)))
            return image;
        platform::D3DSURFACE_DESC desc{};
        level->GetDesc(&desc);
        platform::IDirect3DSurface9* copy = nullptr;
        // A render target in video memory can't be locked for reading directly, so its contents go
        // through a system memory surface. GetRenderTargetData needs both to have the same size
        // and format, hence the values taken from the level's own description.
        if (platform::SUCCEEDED(Device()->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                platform::D3DPOOL_SYSTEMMEM, &copy, nullptr))) {
            platform::D3DLOCKED_RECT locked{};
            if (platform::SUCCEEDED(Device()->GetRenderTargetData(level, copy)) &&
                platform::SUCCEEDED(copy->LockRect(&locked, nullptr, platform::D3DLOCK_READONLY))) {
                image.width = desc.Width;
                image.height = desc.Height;
                image.pixels.resize(static_cast<size_t>(desc.Width) * desc.Height);
                // Rows are copied one at a time because the locked pitch may be larger than the
                // row itself, while the image keeps its rows packed. At 4 bytes a pixel, a
                // 256-wide page moves 1024 bytes per row.
                for (uint32_t y = 0; y < desc.Height; ++y)
                    std::memcpy(&image.pixels[static_cast<size_t>(y) * desc.Width],
                        static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                        4 * static_cast<size_t>(desc.Width));
                copy->UnlockRect();
            }
            copy->Release();
        }
        level->Release();
        return image;
    }

    // Settings at 24 pixels whose page holds two rows of two cells.
    std::string FourCells() const
    {
        // The same face at the same size as the font, so its metrics give the cell size the font
        // will arrive at.
        CReferenceFace reference(m_bytes, 24);
        // Two cells and the gap between them need 2w + 1 pixels and the page gets 2w + 2, so one
        // pixel is spare. With 30-pixel cells the page is 62 wide: two cells take 61, three would
        // take 92. The height works the same way. This holds for a spacer of 0 only, so callers
        // must not add TexSpacer.
        const auto width = 2 * ((reference.Face()->size->metrics.max_advance >> 6) + 1);
        const auto height = 2 * ((reference.Face()->size->metrics.height >> 6) + 1);
        return "CharHeight='24' AtlasWidth='" + std::to_string(width) + "' AtlasHeight='" + std::to_string(height) + "'";
    }

    // Looks in the cache directly instead of through GetGlyph, which would refresh the last use or
    // load a missing glyph. A code that isn't cached makes at() throw, which fails the test.
    static const CVectorFont::CachedCharInfo& Cached(const CVectorFont& font, uint16_t code)
    {
        return *font.GetCachedGlyphs().at(code);
    }

    // Read afresh for each test. Reference faces point into this vector, so it must stay unchanged
    // while one of them is in use.
    std::vector<uint8_t> m_bytes = DejaVuBytes();
    // Time stands still between calls to Step, which is what lets tests compare last uses to the
    // millisecond and create exact ties.
    zj::test::CScopedTimeManager m_time;
};

TEST_F(VectorFontTest, LoadsDejaVuAndCopiesTheMetrics)
{
    // The metrics are deliberately unlike the face's own, so the checks show that they come from
    // the settings. FreeType's numbers only decide the size of the cells.
    auto font = LoadFont("Id='dejavu' CharHeight='24' PixHeight='28' Baseline='6' SpaceWidth='7' LineSpacing='2' "
                         "SymbolGap='1' Scale='2 3' Color='#255 0 255 0'");
    EXPECT_TRUE(font->IsLoaded());
    EXPECT_EQ(Text(font->GetId()), "dejavu");
    EXPECT_EQ(font->GetColor().ToArgb(), 0xFF00FF00u);
    EXPECT_EQ(font->GetPixelHeight(), 28);
    EXPECT_EQ(font->GetDescent(), 6);
    // Derived from the two settings above: 28 - 6 = 22.
    EXPECT_EQ(font->GetAscent(), 22);
    EXPECT_EQ(font->GetSpaceWidth(), 7);
    EXPECT_EQ(font->GetLineGap(), 2);
    EXPECT_EQ(font->GetSymbolGap(), 1);
    // Joined by OR, the four paddings give 0 only if each of them is 0.
    EXPECT_EQ(font->GetPaddingLeft() | font->GetPaddingRight() | font->GetPaddingTop() | font->GetPaddingBottom(), 0);
    EXPECT_EQ(font->GetScaleX(), 2.0f);
    EXPECT_EQ(font->GetScaleY(), 3.0f);
    EXPECT_EQ(font->Clone(), nullptr);
    EXPECT_EQ(font->GetEffect(), nullptr);

    // The cell content is FreeType's maximum advance by its line height at 24 x 24.
    CReferenceFace reference(m_bytes, 24);
    // The settings give no CharWidth, so the height of 24 serves for both directions, as in the
    // reference face.
    EXPECT_EQ(font->GetAtlas().GetContentWidth(), static_cast<uint32_t>(reference.Face()->size->metrics.max_advance >> 6));
    EXPECT_EQ(font->GetAtlas().GetContentHeight(), static_cast<uint32_t>(reference.Face()->size->metrics.height >> 6));
    EXPECT_TRUE(font->GetAtlas().IsReady());
    // Loading makes one page, even before any glyph has been asked for.
    EXPECT_EQ(font->GetAtlas().Pages().size(), 1u);
}

TEST_F(VectorFontTest, RefusedFilesFacesAndAtlases)
{
    // One object goes through all the refused loads, so the checks at the end also cover what
    // several failures in a row leave behind.
    CVectorFont font;
    // The bytes are readable and long enough, but no font format starts like this, so the refusal
    // has to come from FreeType.
    const std::vector<uint8_t> garbage(4096, 0x5A);
    EXPECT_FALSE(font.Load(garbage.data(), garbage.size(), Settings("CharHeight='24'")));
    // The file holds a single face, at index 0, so index 1 doesn't exist.
    EXPECT_FALSE(font.Load(m_bytes.data(), m_bytes.size(), Settings("CharHeight='24' FontIdx='1'")));
    // No cell fits on the page.
    EXPECT_FALSE(font.Load(m_bytes.data(), m_bytes.size(), Settings("CharHeight='24' AtlasWidth='16' AtlasHeight='16'")));
    // A page above the device's largest texture.
    platform::d3d9test::SetMaxTextureSize(1024, 1024);
    // The page is refused for its width, 2048 against the limit of 1024, though its height of 512
    // would be allowed.
    EXPECT_FALSE(font.Load(m_bytes.data(), m_bytes.size(), Settings("CharHeight='24' AtlasWidth='2048' AtlasHeight='512'")));
    EXPECT_FALSE(font.IsLoaded());
    CFont::GlyphRef ref;
    // A font without a face still answers: the lookup returns false but points the reference at
    // the shared empty glyph, so a caller that reads ref.glyph finds no null pointer.
    EXPECT_FALSE(font.GetGlyph(ref, 'A'));
    EXPECT_EQ(ref.glyph, &CFont::EmptyGlyph());
    EXPECT_EQ(font.GetKerning(&CFont::EmptyGlyph(), 'A'), 0);
}

TEST_F(VectorFontTest, PagesFollowTheRenderersLargestMode)
{
    struct Case {
        std::vector<platform::D3DDISPLAYMODE> modes;
        uint32_t width;
        uint32_t height;
    };
    const std::vector<Case> cases{
        {{{800, 600, 60, platform::D3DFMT_X8R8G8B8}, {1920, 1080, 60, platform::D3DFMT_X8R8G8B8},
             {1280, 720, 60, platform::D3DFMT_X8R8G8B8}},
            1920, 1080},
        {{{1080, 1920, 60, platform::D3DFMT_X8R8G8B8}}, 1920, 1080},
        {{}, 512, 512},
    };
    for (const Case& c : cases) {
        // The new list has to be in place before Init, which reads it; the font then takes its
        // page size from the renderer when it loads.
        m_bridge.SetDisplayModes(c.modes);
        m_renderer.Init(); // lists the adapter's modes again
        // Two of the cases give 1920 x 1080 and so log the same line, which is why the count is
        // read anew for each case.
        const size_t logged = zj::test::CProcessLog::Get().Count(
            "Cache tex size = " + std::to_string(c.width) + "x" + std::to_string(c.height));
        auto font = LoadFont("CharHeight='16'");
        EXPECT_EQ(font->GetAtlas().GetPageWidth(), c.width);
        EXPECT_EQ(font->GetAtlas().GetPageHeight(), c.height);
        // The texture itself is measured too, so the atlas can't merely report the right size.
        EXPECT_EQ(font->GetAtlas().FirstPage()->GetSurface()->GetWidth(), c.width);
        EXPECT_EQ(zj::test::CProcessLog::Get().Count(
                      "Cache tex size = " + std::to_string(c.width) + "x" + std::to_string(c.height)),
            logged + 1);
    }
}

TEST_F(VectorFontTest, FixedGlyphsAndBlankCharacters)
{
    auto font = LoadFont("CharHeight='24' AtlasWidth='256' AtlasHeight='256' SpaceWidth='263'");
    CFont::GlyphRef ref;
    ASSERT_TRUE(font->GetGlyph(ref, ' '));
    EXPECT_EQ(ref.glyph->advance, 7); // 263, low 8 bits
    // A space has no picture, but its reference still names a page, so code that draws text can
    // treat it like any other glyph.
    EXPECT_EQ(ref.texture, font->GetAtlas().FirstPage().get());
    EXPECT_EQ(ref.font, font.get());
    ASSERT_TRUE(font->GetGlyph(ref, '\r'));
    EXPECT_EQ(ref.glyph->advance, 0);
    ASSERT_TRUE(font->GetGlyph(ref, '\n'));
    // The four fields are joined by OR, so one comparison shows that a line feed takes up no room
    // at all.
    EXPECT_EQ(ref.glyph->advance | ref.glyph->width | ref.glyph->height | ref.glyph->topOffset, 0);
    // The fixed glyphs are in the cache without an image, so a draw has nothing to copy for them.
    EXPECT_TRUE(font->GetPendingGlyphs().empty());

    // A no-break space renders empty: no image, no advance.
    ASSERT_TRUE(font->GetGlyph(ref, 0x00A0));
    EXPECT_EQ(ref.glyph->advance, 0);
    EXPECT_EQ(Cached(*font, 0x00A0).pendingImage, nullptr);
    EXPECT_TRUE(font->GetPendingGlyphs().empty());
    // DejaVu Sans maps no tab.
    EXPECT_FALSE(font->GetGlyph(ref, '\t'));
    // Here the character is missing from the face, unlike the no-break space, which exists and is
    // merely blank. The lookup fails with the empty glyph but still gives the first page.
    EXPECT_EQ(ref.glyph, &CFont::EmptyGlyph());
    EXPECT_EQ(ref.texture, font->GetAtlas().FirstPage().get());
}

TEST_F(VectorFontTest, CachedLookupsRefreshTheirLastUse)
{
    auto font = LoadFont("CharHeight='24' AtlasWidth='256' AtlasHeight='256'");
    CFont::GlyphRef ref;
    ASSERT_TRUE(font->GetGlyph(ref, 'A'));
    const int32_t first = Cached(*font, 'A').lastUse;
    // Without this step the second lookup would store the same time again, and a missing refresh
    // would go unnoticed.
    m_time.Step(40);
    CFont::GlyphRef again;
    ASSERT_TRUE(font->GetGlyph(again, 'A'));
    // The same record is returned, not a second one made for the same character.
    EXPECT_EQ(again.glyph, ref.glyph);
    EXPECT_EQ(Cached(*font, 'A').lastUse, first + 40);
}

TEST_F(VectorFontTest, PendingImagesHoldFreeTypesCoverage)
{
    CReferenceFace reference(m_bytes, 24);
    // A spacer of 2 makes the border around the picture visible, so a shift by the spacer would be
    // caught.
    auto font = LoadFont("CharHeight='24' TexSpacer='2' AtlasWidth='256' AtlasHeight='256'");
    for (const char16_t code : {u'A', u'g', u'Q', u'é'}) {
        CFont::GlyphRef ref;
        ASSERT_TRUE(font->GetGlyph(ref, code));
        const CVectorFont::CachedCharInfo& record = Cached(*font, code);
        ASSERT_NE(record.pendingImage, nullptr);
        const FT_GlyphSlot slot = reference.Render(code);
        const zj::graphics::CSurface* image = record.pendingImage->GetSurface();
        // The picture is FreeType's bitmap with the spacer on both sides: 2 + 2 = 4 more pixels
        // each way.
        ASSERT_EQ(image->GetWidth(), slot->bitmap.width + 4);
        ASSERT_EQ(image->GetHeight(), slot->bitmap.rows + 4);
        const uint8_t* pixels = image->GetPixels();
        ASSERT_NE(pixels, nullptr);
        for (uint32_t y = 0; y < image->GetHeight(); ++y) {
            for (uint32_t x = 0; x < image->GetWidth(); ++x) {
                // Outside the bitmap the pixels must be zero, and Coverage must not be called
                // there because it would read beyond FreeType's buffer.
                const bool inside = x >= 2 && y >= 2 && x < slot->bitmap.width + 2 && y < slot->bitmap.rows + 2;
                const uint8_t v = inside ? reference.Coverage(slot, x - 2, y - 2) : 0;
                // Four bytes a pixel with rows packed by the image width, without a pitch of their
                // own.
                const uint8_t* p = pixels + (static_cast<size_t>(y) * image->GetWidth() + x) * 4;
                // All four channels carry the coverage, alpha included, so the order of the
                // channels doesn't matter here.
                ASSERT_TRUE(p[0] == v && p[1] == v && p[2] == v && p[3] == v) << char(code) << " at " << x << "," << y;
            }
        }
        // The advance is the width of the drawn bitmap, not FreeType's own advance, and it is kept
        // in 8 bits.
        EXPECT_EQ(record.glyph.advance, static_cast<uint8_t>(slot->bitmap.width));
        // FreeType measures bitmap_top upwards from the baseline, while the font wants the
        // distance down from the top of the line. With an ascender of 23 and a top of 18, the
        // glyph starts 5 pixels down.
        EXPECT_EQ(record.glyph.topOffset, reference.Ascender() - slot->bitmap_top);
        // The page is 256 wide, and dividing by a power of two is exact in floating point, so
        // these can be compared with plain equality.
        EXPECT_EQ(record.glyph.u0, record.glyph.x / 256.0f);
        EXPECT_EQ(record.glyph.v0, record.glyph.y / 256.0f);
        EXPECT_EQ(record.glyph.u1, (record.glyph.x + record.glyph.width) / 256.0f);
        EXPECT_EQ(record.glyph.v1, (record.glyph.y + record.glyph.height) / 256.0f);
        // The glyph's rectangle is the whole cell with its spacers, however narrow the picture in
        // it is.
        EXPECT_EQ(record.glyph.width, static_cast<int16_t>(font->GetAtlas().GetContentWidth() + 4));
        EXPECT_EQ(font->GetPendingGlyphs().count(code), 1u);
    }
    // Cells are taken in index order.
    EXPECT_EQ(Cached(*font, 'A').glyph.x, 0);
    EXPECT_EQ(Cached(*font, 'g').glyph.x, font->GetAtlas().Cells()[1].x);
}

TEST_F(VectorFontTest, GlyphsAboveTheAscenderGetTopOffsetZero)
{
    CReferenceFace reference(m_bytes, 32);
    const FT_GlyphSlot slot = reference.Render(0x0102);
    // Confirms the premise first: unless the letter rises above the ascender, the plain
    // subtraction wouldn't go negative and the test would show nothing.
    ASSERT_GT(slot->bitmap_top, reference.Ascender()) << "this FreeType draws the breve below the ascender";
    auto font = LoadFont("CharHeight='32' AtlasWidth='512' AtlasHeight='512'");
    CFont::GlyphRef ref;
    ASSERT_TRUE(font->GetGlyph(ref, 0x0102));
    // The ascender minus the bitmap's top would be below zero here, and the offset stops at zero
    // instead.
    EXPECT_EQ(ref.glyph->topOffset, 0);
}

TEST_F(VectorFontTest, GlyphsTallerThanTheirCellAreCutToIt)
{
    CReferenceFace reference(m_bytes, 24);
    const FT_GlyphSlot slot = reference.Render(0x2588);
    auto font = LoadFont("CharHeight='24' AtlasWidth='256' AtlasHeight='256'");
    const uint32_t cellHeight = font->GetAtlas().GetContentHeight();
    // The same kind of premise: the block has to be taller than the cell for anything to be cut.
    ASSERT_GT(slot->bitmap.rows, cellHeight) << "the full block fits its cell in this FreeType";
    CFont::GlyphRef ref;
    ASSERT_TRUE(font->GetGlyph(ref, 0x2588));
    const zj::graphics::CSurface* image = Cached(*font, 0x2588).pendingImage->GetSurface();
    // The cut is made in the pending picture already, so the copy into the page has no excess rows
    // to draw.
    EXPECT_EQ(image->GetHeight(), cellHeight);

    // Drawn into the atlas, the cell below stays empty.
    ASSERT_TRUE(m_renderer.BeginFrame());
    m_renderer.DrawText(font.get(), u"\u2588", 10, 10, 2, 2, Rgba(255, 255, 255, 255));
    m_renderer.EndFrame();
    const CImage page = ReadTarget(font->GetAtlas().FirstPage()->GetSurface());
    ASSERT_EQ(page.width, 256u);
    const auto& cells = font->GetAtlas().Cells();
    // Cells of one row share their y, so the first cell with another y is the one directly below
    // cell 0.
    size_t below = 1;
    while (cells[below].y == cells[0].y)
        ++below;
    bool anyInCell = false;
    for (int y = 0; y < cells[0].height; ++y)
        for (int x = 0; x < cells[0].width; ++x)
            anyInCell = anyInCell || page.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != 0;
    // Needed for the check that follows: if nothing had been drawn at all, the cell below would be
    // empty as well.
    EXPECT_TRUE(anyInCell);
    // Starts at the first row under cell 0, so it covers the gap between the cells as well as the
    // whole lower cell.
    for (int y = cells[0].height; y < cells[below].y + cells[below].height; ++y)
        for (int x = 0; x < cells[0].width; ++x)
            ASSERT_EQ(page.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)), 0u) << x << "," << y;
}

TEST_F(VectorFontTest, KerningIsFreeTypesInWholePixels)
{
    CReferenceFace reference(m_bytes, 24);
    auto font = LoadFont("CharHeight='24' AtlasWidth='256' AtlasHeight='256'");
    // A face without kerning would give zero for every pair, and the comparisons would pass
    // without testing anything.
    ASSERT_TRUE(FT_HAS_KERNING(reference.Face()));
    for (const auto& [left, right] : {std::pair{u'A', u'V'}, std::pair{u'T', u'o'}, std::pair{u'A', u'A'}}) {
        FT_Vector expected{};
        // FreeType takes glyph indices, not characters, and answers in 26.6 units, so the expected
        // value is shifted down by 6 like the other metrics.
        ASSERT_EQ(FT_Get_Kerning(reference.Face(), FT_Get_Char_Index(reference.Face(), left),
                      FT_Get_Char_Index(reference.Face(), right), FT_KERNING_DEFAULT, &expected), 0);
        CFont::GlyphRef ref;
        ASSERT_TRUE(font->GetGlyph(ref, right));
        // The arguments run from right to left: the glyph is the right one of the pair and the
        // code is the character before it.
        EXPECT_EQ(font->GetKerning(ref.glyph, left), expected.x >> 6) << char(left) << char(right);
    }
    CFont::GlyphRef v;
    ASSERT_TRUE(font->GetGlyph(v, 'V'));
    // A and V do move together in this face, so the equality above isn't only zero against zero.
    EXPECT_NE(font->GetKerning(v.glyph, 'A'), 0);
    // Code 0 stands for no character before this one, as at the start of a text, and gives no
    // kerning.
    EXPECT_EQ(font->GetKerning(v.glyph, 0), 0);
    EXPECT_EQ(font->GetKerning(nullptr, 'A'), 0);
}

TEST_F(VectorFontTest, EvictionTakesTheLeastRecentlyUsedGlyph)
{
    auto font = LoadFont(FourCells());
    ASSERT_EQ(font->GetAtlas().GetCellsPerPage(), 4u);
    CFont::GlyphRef ref;
    // The step after each lookup gives the four glyphs different ages while they fill the four
    // cells.
    for (const char16_t code : {u'a', u'b', u'c', u'd'}) {
        ASSERT_TRUE(font->GetGlyph(ref, code));
        m_time.Step(1);
    }
    // Used in this millisecond: the full atlas gives nothing up for it.
    ASSERT_TRUE(font->GetGlyph(ref, 'a'));
    ASSERT_TRUE(font->GetGlyph(ref, 'b'));
    ASSERT_TRUE(font->GetGlyph(ref, 'c'));
    ASSERT_TRUE(font->GetGlyph(ref, 'd'));
    // All four were just used at the present time. Evicting one of them could take away a glyph
    // that the text being drawn still needs, so the new character is refused instead.
    EXPECT_FALSE(font->GetGlyph(ref, 'e'));
    EXPECT_EQ(ref.glyph, &CFont::EmptyGlyph());

    m_time.Step(5);
    ASSERT_TRUE(font->GetGlyph(ref, 'c')); // c, then a, b and d all at the same older time
    // Read before the next lookup, because a's record is gone after it.
    const int16_t cellOfA = Cached(*font, 'a').glyph.x;
    ASSERT_TRUE(font->GetGlyph(ref, 'e'));
    EXPECT_EQ(font->GetCachedGlyphs().count('a'), 0u) << "the first in code order of a tie goes";
    // No draw has happened, so a was still waiting to be copied. If its entry stayed behind, a
    // later flush would look for a record that no longer exists.
    EXPECT_EQ(font->GetPendingGlyphs().count('a'), 0u);
    EXPECT_EQ(Cached(*font, 'e').glyph.x, cellOfA);
    EXPECT_EQ(font->GetPendingGlyphs().count('e'), 1u);
    EXPECT_EQ(font->GetCachedGlyphs().count('c'), 1u);
}

TEST_F(VectorFontTest, AFailedRasterisationAfterAnEvictionFreesTheCell)
{
    auto font = LoadFont(FourCells());
    ASSERT_EQ(font->GetAtlas().GetCellsPerPage(), 4u);
    CFont::GlyphRef ref;
    for (const char16_t code : {u'a', u'b', u'c', u'd'})
        ASSERT_TRUE(font->GetGlyph(ref, code));
    // Makes all four glyphs older than the present time; without it the lookup would be refused
    // before it evicted anything.
    m_time.Step(1);
    // The next picture cannot be made: the device refuses the texture.
    platform::d3d9test::FailNextCalls(platform::d3d9test::ECall::CreateTexture, 1, platform::E_OUTOFMEMORY);
    // The eviction comes before the picture is made, so a is lost although e never arrives. The
    // empty cell must then go back to the free ones, or the atlas would hold one glyph fewer from
    // here on.
    EXPECT_FALSE(font->GetGlyph(ref, 'e'));
    EXPECT_EQ(font->GetCachedGlyphs().count('a'), 0u);
    // The freed cell takes the next glyph without evicting another one.
    ASSERT_TRUE(font->GetGlyph(ref, 'f'));
    EXPECT_EQ(font->GetCachedGlyphs().count('b'), 1u);
    EXPECT_EQ(font->GetCachedGlyphs().count('c'), 1u);
    EXPECT_EQ(font->GetCachedGlyphs().count('d'), 1u);
}

// Normal blending of a coverage picture onto cleared pixels: each channel is the coverage
// times itself (the source alpha), over 255.
uint32_t Blended(uint32_t v) { return (v * v + 127) / 255; }

// Whether a page's cell holds the glyph, each channel the given function of its coverage.
::testing::AssertionResult CellHoldsGlyph(const CImage& page, const CVectorFont::CachedCharInfo& record,
    CReferenceFace& reference, uint32_t spacer, uint32_t (*channel)(uint32_t) = Blended, int tolerance = 1)
{
    // The slot stays valid through the loops because nothing else is rendered on this face
    // meanwhile. The reference must have the font's pixel size.
    const FT_GlyphSlot slot = reference.Render(record.code);
    // Covers the whole cell and not just the picture, so remains of an earlier glyph beside a
    // narrow new one are found too.
    for (int y = 0; y < record.glyph.height; ++y) {
        for (int x = 0; x < record.glyph.width; ++x) {
            // Unsigned on purpose: with a spacer of 1, x = 0 wraps to 4294967295. The test of x
            // against the spacer below throws such pixels out, and the column is then only
            // compared with the width.
            const auto column = static_cast<uint32_t>(x) - spacer;
            const auto row = static_cast<uint32_t>(y) - spacer;
            const bool inside = static_cast<uint32_t>(x) >= spacer && static_cast<uint32_t>(y) >= spacer &&
                                column < slot->bitmap.width && row < slot->bitmap.rows;
            const uint32_t v = inside ? reference.Coverage(slot, column, row) : 0;
            const uint32_t c = channel(v);
            // White text gives the same value in all channels. For a coverage of 128, Blended
            // gives (16384 + 127) / 255 = 64, so the pixel should be 0x40404040.
            const uint32_t expected = c << 24 | c << 16 | c << 8 | c;
            const uint32_t actual = page.At(static_cast<uint32_t>(record.glyph.x + x), static_cast<uint32_t>(record.glyph.y + y));
            if (!zj::graphics::test::NearColor(actual, expected, tolerance))
                return ::testing::AssertionFailure() << "glyph " << record.code << " at " << x << "," << y << ": "
                                                     << std::hex << actual << " for coverage " << std::dec << v;
        }
    }
    return ::testing::AssertionSuccess();
}

// How many pixels of the image differ from the colour inside and outside a rectangle.
struct CSplit {
    size_t inside = 0;
    size_t outside = 0;
};
CSplit NotColour(const CImage& image, uint32_t colour, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    // The left and top edges belong to the rectangle, the right and bottom ones don't, so equal
    // edges give an empty rectangle.
    CSplit split;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (image.At(x, y) != colour)
                ++((x >= left && x < right && y >= top && y < bottom) ? split.inside : split.outside);
    return split;
}

TEST_F(VectorFontTest, ATextDrawCopiesItsGlyphsIntoTheirCellsAndShowsThem)
{
    CReferenceFace reference(m_bytes, 24);
    auto font = LoadFont("CharHeight='24' TexSpacer='1' AtlasWidth='256' AtlasHeight='256' PixHeight='28' "
                         "Baseline='6' SpaceWidth='7'");
    // The first draw finds nothing cached: it has to load three glyphs, copy them into the page
    // and then show them, all in one frame.
    const CImage cold = DrawFrame([&] { m_renderer.DrawText(font.get(), u"AV g", 20, 30, 2, 2, Rgba(255, 255, 255, 255)); });
    EXPECT_TRUE(font->GetPendingGlyphs().empty());
    const CImage page = ReadTarget(font->GetAtlas().FirstPage()->GetSurface());
    ASSERT_EQ(page.width, 256u);
    for (const char16_t code : {u'A', u'V', u'g'})
        EXPECT_TRUE(CellHoldsGlyph(page, Cached(*font, code), reference, 1));
    // The rest of the page is cleared.
    const auto& cells = font->GetAtlas().Cells();
    EXPECT_EQ(NotColour(page, 0, 0, 0, static_cast<uint32_t>(cells[3].x), static_cast<uint32_t>(cells[3].height)).outside, 0u);

    // The text shows on the back buffer near its point and nowhere else, and drawing it
    // again from the cache gives the same picture.
    const CSplit split = NotColour(cold, 0xFF000000u, 20, 30, 20 + 3 * 30, 30 + 40);
    EXPECT_GT(split.inside, 100u);
    EXPECT_EQ(split.outside, 0u);
    // This time the glyphs come from the page alone, so an equal picture shows that the copy and
    // the later use agree.
    const CImage warm = DrawFrame([&] { m_renderer.DrawText(font.get(), u"AV g", 20, 30, 2, 2, Rgba(255, 255, 255, 255)); });
    EXPECT_EQ(warm.pixels, cold.pixels);
}

TEST_F(VectorFontTest, TheCopyRestoresTheRenderersState)
{
    auto font = LoadFont("CharHeight='24' AtlasWidth='256' AtlasHeight='256'");
    zj::misc::CMatrix3 view;
    view.MakeTranslation(5, 7);
    zj::misc::CMatrix3 transform;
    transform.MakeScale(2, 2);
    // The quad is drawn last in the frame, so it lands wherever the state left by the flush puts
    // it. A view, a transform or a target that wasn't restored would move it or lose it.
    const zj::misc::CVector2 quad[4] = {{60, 50}, {80, 50}, {80, 60}, {60, 60}};
    const auto frame = [&](bool text) {
        return DrawFrame([&] {
            m_renderer.SetViewMatrix(view);
            m_renderer.SetTransform(transform);
            m_renderer.SetClipSuspended(false);
            if (text) {
                zj::graphics::CSurface* target = m_renderer.GetRenderTarget();
                // With nothing to copy, the flush must leave the state alone as well.
                font->FlushPendingGlyphs(m_renderer); // nothing pending yet
                CFont::GlyphRef ref;
                // Puts one glyph on the pending list, so that the next flush really switches to
                // the atlas page and draws.
                ASSERT_TRUE(font->GetGlyph(ref, 'W'));
                font->FlushPendingGlyphs(m_renderer);
                EXPECT_TRUE(font->GetPendingGlyphs().empty());
                EXPECT_EQ(m_renderer.GetRenderTarget(), target);
                EXPECT_FALSE(m_renderer.IsClipSuspended());
                EXPECT_EQ(std::memcmp(m_renderer.GetViewMatrix().m, view.m, sizeof view.m), 0);
            }
            m_renderer.FillQuad(quad, Rgba(0, 255, 0, 255));
        });
    };
    const CImage plain = frame(false);
    const CImage withText = frame(true);
    EXPECT_EQ(withText.pixels, plain.pixels);
    // Shows that both matrices were in force at all: scaled by 2, the quad covers x 120 to 160 and
    // y 100 to 120, and moved by (5, 7) it contains the point (145, 117).
    EXPECT_EQ(plain.At(5 + 140, 7 + 110), 0xFF00FF00u);
}

TEST_F(VectorFontTest, EachPageIsClearedOnceBeforeItsFirstGlyph)
{
    auto font = LoadFont("CharHeight='24' AtlasWidth='256' AtlasHeight='256'");
    ASSERT_TRUE(m_renderer.BeginFrame());
    // Both recordings fall in the same frame, and C and D are new characters, so the second one
    // has glyphs to copy too.
    const auto first = Record([&] { m_renderer.DrawText(font.get(), u"AB", 10, 10, 2, 2, Rgba(255, 255, 255, 255)); });
    const auto second = Record([&] { m_renderer.DrawText(font.get(), u"CD", 10, 60, 2, 2, Rgba(255, 255, 255, 255)); });
    m_renderer.EndFrame();
    EXPECT_EQ(CountCalls(first, "Clear"), 1u);
    // A second clear would wipe A and B, which are in the cache and wouldn't be copied again.
    EXPECT_EQ(CountCalls(second, "Clear"), 0u);
    EXPECT_TRUE(font->GetAtlas().IsReady());
}

TEST_F(VectorFontTest, AReusedCellHoldsOnlyItsNewGlyph)
{
    CReferenceFace reference(m_bytes, 24);
    auto font = LoadFont(FourCells());
    ASSERT_EQ(font->GetAtlas().GetCellsPerPage(), 4u);
    const auto draw = [&](CVectorFont& on, const char16_t* text) {
        DrawFrame([&] { m_renderer.DrawText(&on, text, 10, 10, 2, 2, Rgba(255, 255, 255, 255)); });
    };
    // Fills all four cells. The next draw uses M, B and D again, which leaves W as the oldest.
    draw(*font, u"WMBD");
    m_time.Step(10);
    draw(*font, u"MBD");
    m_time.Step(10);
    draw(*font, u"i"); // takes the cell of W
    ASSERT_EQ(font->GetCachedGlyphs().count('W'), 0u);
    const CImage page = ReadTarget(font->GetAtlas().FirstPage()->GetSurface());
    // The i is much narrower than the W it replaces, so anything left of the W would show at the
    // sides of the cell.
    EXPECT_TRUE(CellHoldsGlyph(page, Cached(*font, 'i'), reference, 0));
    for (const char16_t code : {u'M', u'B', u'D'})
        EXPECT_TRUE(CellHoldsGlyph(page, Cached(*font, code), reference, 0));
}

TEST_F(VectorFontTest, TextDrawnInTheFrameOfADeviceResetShows)
{
    auto font = LoadFont("CharHeight='24' AtlasWidth='256' AtlasHeight='256'");
    const CImage before = DrawFrame([&] { m_renderer.DrawText(font.get(), u"Hello", 10, 10, 2, 2, Rgba(255, 255, 255, 255)); });
    // The device has to be lost first and then be allowed to reset; the atlas page is a render
    // target, whose contents don't survive that.
    platform::d3d9test::LoseDevice(Device());
    platform::d3d9test::MakeDeviceResettable(Device());
    // The reset happens in BeginFrame and the text is drawn in the same frame.
    const CImage after = DrawFrame([&] { m_renderer.DrawText(font.get(), u"Hello", 10, 10, 2, 2, Rgba(255, 255, 255, 255)); });
    // The rectangle is just the corner pixel, so the outside count is in effect the whole picture.
    // It rules out that two empty frames are found equal.
    EXPECT_GT(NotColour(after, 0xFF000000u, 0, 0, 1, 1).outside, 100u);
    EXPECT_EQ(after.pixels, before.pixels);
}

TEST_F(VectorFontTest, LostPagesAndRebuildsStartTheCacheOver)
{
    zj::res::CreateFontsFactory();
    auto shared = std::shared_ptr<CVectorFont>(LoadFont("Id='vector' CharHeight='24' AtlasWidth='256' AtlasHeight='256'"));
    auto other = std::shared_ptr<CVectorFont>(LoadFont("Id='other' CharHeight='16' AtlasWidth='256' AtlasHeight='256'"));
    // A plain font in the same factory, so the calls below also have to deal with a registered
    // font that has no atlas.
    auto bitmap = std::make_shared<CFont>();
    bitmap->SetId(zj::res::MakeKey("bitmap"));
    zj::res::CFontsFactory* fonts = zj::res::GetFontsFactory();
    ASSERT_TRUE(fonts->RegisterFont(shared));
    ASSERT_TRUE(fonts->RegisterFont(other));
    ASSERT_TRUE(fonts->RegisterFont(bitmap));
    const auto fill = [&] {
        DrawFrame([&] {
            m_renderer.DrawText(shared.get(), u"ab", 10, 10, 2, 2, Rgba(255, 255, 255, 255));
            m_renderer.DrawText(other.get(), u"cd", 10, 50, 2, 2, Rgba(255, 255, 255, 255));
        });
        // Two letters and the three fixed glyphs, which are the space, the carriage return and the
        // line feed.
        ASSERT_EQ(shared->GetCachedGlyphs().size(), 5u);
        ASSERT_EQ(other->GetCachedGlyphs().size(), 5u);
    };
    fill();
    fonts->ProcessPendingReleases();
    EXPECT_EQ(shared->GetCachedGlyphs().size(), 5u) << "pages with their textures are kept";
    m_factory->ReleaseRenderTargetTextures();
    fonts->ProcessPendingReleases();
    // Back to the fixed glyphs: the pictures went with the textures, so keeping the letters'
    // records would show empty cells.
    EXPECT_EQ(shared->GetCachedGlyphs().size(), 3u);
    EXPECT_EQ(other->GetCachedGlyphs().size(), 3u);
    EXPECT_TRUE(shared->GetAtlas().IsReady());
    // The page has a texture again straight away, without waiting for the next draw.
    EXPECT_NE(shared->GetAtlas().FirstPage()->GetSurface()->PeekTexture(), nullptr);

    // Filling once more shows that the cache works after it started over, and gives the rebuild
    // something to drop.
    fill();
    fonts->RebuildRegisteredFonts();
    // A rebuild empties the cache even though the textures are still there, unlike
    // ProcessPendingReleases above.
    EXPECT_EQ(shared->GetCachedGlyphs().size(), 3u);
    EXPECT_EQ(other->GetCachedGlyphs().size(), 3u);
    EXPECT_EQ(shared->GetCachedGlyphs().count(' '), 1u);
    zj::res::DestroyFontsFactory();
}

TEST_F(VectorFontTest, TheFontKeepsItsOwnCopyOfTheFile)
{
    CReferenceFace reference(m_bytes, 24);
    auto font = std::make_unique<CVectorFont>();
    {
        std::vector<uint8_t> bytes = m_bytes;
        ASSERT_TRUE(font->Load(bytes.data(), bytes.size(), Settings("CharHeight='24' AtlasWidth='256' AtlasHeight='256'")));
        // FreeType reads a glyph's outline only when it is asked for, so a font still pointing at
        // the caller's memory would read 0xCD bytes here, and freed memory after the closing
        // brace.
        std::fill(bytes.begin(), bytes.end(), uint8_t{0xCD});
    }
    CFont::GlyphRef ref;
    ASSERT_TRUE(font->GetGlyph(ref, 'R'));
    const FT_GlyphSlot slot = reference.Render('R');
    const zj::graphics::CSurface* image = Cached(*font, 'R').pendingImage->GetSurface();
    ASSERT_EQ(image->GetWidth(), slot->bitmap.width);
    ASSERT_EQ(image->GetHeight(), slot->bitmap.rows);
    // One sample in the middle row, second column, four bytes a pixel. For a picture 16 wide and
    // 18 high that is byte 4 x (9 x 16 + 1) = 580. There is no spacer, so picture and bitmap share
    // their coordinates.
    EXPECT_EQ(image->GetPixels()[4 * (slot->bitmap.rows / 2 * slot->bitmap.width + 1)],
        reference.Coverage(slot, 1, slot->bitmap.rows / 2));
}

TEST_F(VectorFontTest, CellsOfLaterPagesFollowTheFirstPagesCells)
{
    // Five glyphs at four to a page round up to two pages, hence a cache of 8.
    auto font = LoadFont(FourCells() + " CacheSize='5'");
    ASSERT_EQ(font->GetAtlas().Pages().size(), 1u) << "the second page waits for a glyph";
    EXPECT_EQ(font->GetAtlas().GetCacheSize(), 8u);
    CFont::GlyphRef ref;
    for (const char16_t code : {u'a', u'b', u'c', u'd', u'e'})
        ASSERT_TRUE(font->GetGlyph(ref, code));
    const auto& pages = font->GetAtlas().Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Cached(*font, 'd').page, pages[0].texture);
    EXPECT_EQ(Cached(*font, 'e').page, pages[1].texture);
    EXPECT_EQ(ref.texture, pages[1].texture.get());
    // The fifth glyph starts again at cell 0, so two glyphs may share coordinates and only the
    // page tells them apart.
    EXPECT_EQ(Cached(*font, 'e').glyph.x, Cached(*font, 'a').glyph.x);
    EXPECT_EQ(Cached(*font, 'e').glyph.y, Cached(*font, 'a').glyph.y);
    // Five letters and the three fixed glyphs. That this equals the cache size is chance: the
    // fixed ones take no cell.
    EXPECT_EQ(font->GetCachedGlyphs().size(), 8u);
}

// A cache far larger than can be used loads with one page, and pages come one per glyph
// that finds the others full, up to the capped count; then the oldest glyph makes room.
TEST_F(VectorFontTest, AHugeCacheMakesItsPagesAsGlyphsNeedThem)
{
    auto font = LoadFont(FourCells() + " CacheSize='2000000'");
    const CGlyphAtlas& atlas = font->GetAtlas();
    // The request is capped at 65536 cells, which makes 16384 pages of four.
    EXPECT_EQ(atlas.GetPageCount(), 65536u / 4);
    EXPECT_EQ(atlas.Pages().size(), 1u);
    CFont::GlyphRef ref;
    const std::u16string text = u"abcdefghijklmnopqrstuvwxyz";
    for (size_t i = 0; i < text.size(); ++i) {
        ASSERT_TRUE(font->GetGlyph(ref, text[i]));
        // The glyph with index 3 still fits the first page and the one with index 4 opens the
        // second, so the count grows only when every cell is taken.
        EXPECT_EQ(atlas.Pages().size(), i / 4 + 1) << i;
    }
    // Seven pages for 26 glyphs, all of them copied in by a draw.
    DrawFrame([&] { m_renderer.DrawText(font.get(), text.c_str(), 10, 10, 1, 1, Rgba(255, 255, 255, 255)); });
    EXPECT_TRUE(font->GetPendingGlyphs().empty());

    // With the count reached, a new glyph takes the least recently used cell.
    auto small = LoadFont(FourCells() + " CacheSize='8'");
    for (const char16_t code : std::u16string(u"abcdefgh"))
        ASSERT_TRUE(small->GetGlyph(ref, code));
    // Lets the eight glyphs age. Without it the ninth would be refused, as they were used at the
    // present time.
    m_time.Step(10);
    ASSERT_TRUE(small->GetGlyph(ref, u'i'));
    EXPECT_EQ(small->GetAtlas().Pages().size(), 2u);
    // All eight have the same last use, so the lowest code goes.
    EXPECT_EQ(small->GetCachedGlyphs().count('a'), 0u);
}

TEST_F(VectorFontTest, PagesThatCannotBeMadeAgainLeaveTheAtlasUnready)
{
    auto font = LoadFont("CharHeight='24' AtlasWidth='512' AtlasHeight='512'");
    // Lowered after the load, so the 512 page exists already but can't be made a second time.
    platform::d3d9test::SetMaxTextureSize(256, 256);
    // Emptying the cache also makes the pages again, which now fails.
    font->ClearGlyphCache();
    EXPECT_FALSE(font->GetAtlas().IsReady());
    CFont::GlyphRef ref;
    EXPECT_FALSE(font->GetGlyph(ref, 'A'));
    EXPECT_EQ(ref.glyph, &CFont::EmptyGlyph());
    // Even a space, which needs no picture, is refused, because its reference would have no page
    // to name.
    EXPECT_FALSE(font->GetGlyph(ref, ' '));
    // Nothing is drawn and nothing fails while the atlas is unready.
    DrawFrame([&] { m_renderer.DrawText(font.get(), u"A b", 10, 10, 2, 2, Rgba(255, 255, 255, 255)); });
}

// The process's effect library reads its file once, on its first use: every test that
// names an effect writes the same file first, whichever of them runs first.
class VectorFontEffectTest : public VectorFontTest {
protected:
    VectorFontEffectTest()
    {
        // Written in the constructor, before the test body loads a font whose EffectId makes the
        // library read the file.
        Write("properties/render_effects.xml",
            zj::graphics::test::XmlDocument("<RenderEffects>"
                                            "<effect id=\"red\" class=\"basic\" mode=\"on-start\" color=\"#255 255 0 0\"/>"
                                            "<effect id=\"shot\" class=\"basic\" mode=\"snapshot\"/>"
                                            "</RenderEffects>"));
    }

    // The draw comes first because it is what copies the pending glyphs; the page read afterwards
    // holds them with the font's effect applied.
    CImage DrawAndReadPage(CVectorFont& font, const char16_t* text)
    {
        DrawFrame([&] { m_renderer.DrawText(&font, text, 10, 10, 2, 2, Rgba(255, 255, 255, 255)); });
        EXPECT_TRUE(font.GetPendingGlyphs().empty());
        return ReadTarget(font.GetAtlas().FirstPage()->GetSurface());
    }
};

TEST_F(VectorFontEffectTest, AnOnStartEffectTintsTheCopiedGlyphs)
{
    CReferenceFace reference(m_bytes, 24);
    auto font = LoadFont("CharHeight='24' AtlasWidth='256' AtlasHeight='256' EffectId='red'");
    ASSERT_NE(font->GetEffect(), nullptr);
    const CImage page = DrawAndReadPage(*font, u"IV");
    const FT_GlyphSlot slot = reference.Render('I');
    const auto& record = Cached(*font, 'I');
    size_t full = 0;
    for (uint32_t y = 0; y < slot->bitmap.rows; ++y)
        for (uint32_t x = 0; x < slot->bitmap.width; ++x) {
            // The font has no spacer, so the bitmap's corner is the corner of the cell.
            const uint32_t pixel = page.At(record.glyph.x + x, record.glyph.y + y);
            // The low 16 bits are green and blue. The red tint must remove both at any coverage,
            // partly covered edges included.
            EXPECT_EQ(pixel & 0x0000FFFFu, 0u) << x << "," << y;
            if (reference.Coverage(slot, x, y) == 255) {
                EXPECT_EQ(pixel, 0xFFFF0000u);
                ++full;
            }
        }
    // Makes sure that solid pixels were actually met; otherwise the exact comparison above might
    // not have run once.
    EXPECT_GT(full, 10u);
}

TEST_F(VectorFontEffectTest, ASnapshotEffectStillDrawsEveryGlyph)
{
    CReferenceFace reference(m_bytes, 24);
    auto font = LoadFont("CharHeight='24' AtlasWidth='256' AtlasHeight='256' EffectId='shot'");
    ASSERT_NE(font->GetEffect(), nullptr);
    // With the extra target, coverage is blended twice: 128 becomes 64 and then (4096 + 127) / 255
    // = 16. Rounding also happens twice, so the comparison allows a difference of 2 instead of 1.
    const CImage page = DrawAndReadPage(*font, u"AVg");
    // Each glyph goes through the effect's own target, blended into it and out of it.
    for (const char16_t code : {u'A', u'V', u'g'})
        EXPECT_TRUE(CellHoldsGlyph(page, Cached(*font, code), reference, 0, [](uint32_t v) { return Blended(Blended(v)); }, 2));
}

TEST_F(VectorFontEffectTest, AnUnknownEffectDrawsPlainly)
{
    CReferenceFace reference(m_bytes, 24);
    // Counted before the load, because that is when the effect is looked up and the message
    // written.
    const size_t before = zj::test::CProcessLog::Get().Count("Can not find effect 'nowhere'");
    auto font = LoadFont("CharHeight='24' AtlasWidth='256' AtlasHeight='256' EffectId='nowhere'");
    // A missing effect doesn't fail the load. The font goes on without one, and its glyphs must
    // match those of a font that names no effect.
    EXPECT_EQ(font->GetEffect(), nullptr);
    EXPECT_EQ(zj::test::CProcessLog::Get().Count("Can not find effect 'nowhere'"), before + 1);
    const CImage page = DrawAndReadPage(*font, u"AV");
    for (const char16_t code : {u'A', u'V'})
        EXPECT_TRUE(CellHoldsGlyph(page, Cached(*font, code), reference, 0));
}

} // namespace
} // namespace zj::fonts
