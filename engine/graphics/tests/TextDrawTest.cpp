// Text drawn through the renderer into the software device and read back from its back
// buffer, with fonts over run-time surfaces of the graphics factory.
#include "engine/graphics/TextRender.h"

#include "engine/diag/tests/ProcessLog.h"
#include "engine/fonts/Font.h"
#include "engine/fonts/FontXml.h"
#include "engine/graphics/tests/FactoryTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace zj::graphics::test {
namespace {

using zj::fonts::CFont;
using zj::misc::CVector2;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;

// Padding left 1, top 2, bottom 1; pixel height 10, descent 2, ascent 8; line gap 2 (line
// advance 12), no symbol gap, line height 13. A and V are 6 x 10 cells of advance 6, a is
// 4 x 8 two rows down, advance 4; the space advances 3. V after A moves 2 left.
constexpr const char* kDrawFont =
    "<?xml version='1.0' encoding='utf-8'?>"
    "<Font Version='2' Padding='1 2 0 1' PixHeight='13' Baseline='8' LineGap='2' Space='3'>"
    "<Char Code='A' Width='6' Rect='0 0 6 10'/><Char Code='V' Rect='8 0 14 10'/>"
    "<Char Code='a' Width='4' Rect='16 0 20 8' TopOffset='2'/><Pair Chars='AV' Value='-2'/></Font>";

const CColor kNoColor(0);

// A 200 x 100 window showing the 200 x 100 design, so design units are pixels.
class TextDrawing : public CFactoryTest {
protected:
    void SetUp() override
    {
        StartWindowed(200, 100, 200, 100);
        m_font = MakeFont(kDrawFont, FontTexture());
    }

    // 32 x 16 texels: white, but red where the V glyph lies (x 8 to 15).
    std::shared_ptr<CTexture> FontTexture()
    {
        CSurface* surface = m_factory->CreateSurface(32, 16, false, PixelFormatBGRA8);
        EXPECT_NE(surface, nullptr);
        const Bytes pixels = BgraPixels(32, 16, [](int x, int) { return x >= 8 && x < 16 ? kRed : kWhite; });
        EXPECT_TRUE(surface->SetPixels(pixels.data()));
        return std::make_shared<CTexture>(surface, nullptr, nullptr);
    }

    std::shared_ptr<CFont> MakeFont(const char* xml, std::shared_ptr<CTexture> texture)
    {
        auto font = std::make_shared<CFont>();
        font->SetId(zj::res::MakeKey("draw_font"));
        font->SetTexture(std::move(texture));
        const std::string text(xml);
        EXPECT_TRUE(zj::fonts::CompileFontXml(*font, text.data(), text.size()));
        return font;
    }

    void Render(const std::u16string& text, const CTextBox& box, uint32_t flags, const CColor& color,
        const CColor& background = kNoColor, const CColor& selectedText = kNoColor, const CColor& selection = kNoColor,
        int32_t selectionStart = -1, int32_t selectionEnd = -1)
    {
        EXPECT_TRUE(m_renderer.RenderText(m_font.get(), text, box, flags, 0, color, background, selectedText, selection,
            selectionStart, selectionEnd));
    }

    // Pixels of a column range of one row: each x of [from, to) against expected.
    static ::testing::AssertionResult Row(const test::CImage& image, uint32_t y, uint32_t from, uint32_t to,
        uint32_t expected)
    {
        for (uint32_t x = from; x < to; ++x) {
            if (image.At(x, y) != expected)
                return ::testing::AssertionFailure() << std::hex << "0x" << image.At(x, y) << " at " << std::dec << x
                                                     << ", " << y << " against 0x" << std::hex << expected;
        }
        return ::testing::AssertionSuccess();
    }

    std::shared_ptr<CFont> m_font;
};

// Tolerance 0: every quad maps texels one to one and the colours are exact.
TEST_F(TextDrawing, GlyphQuadsLandWhereTheLayoutPutsThem)
{
    const test::CImage image = DrawFrame([&] { Render(u"A", {20, 10, 100, 50}, 0, Rgba(255, 255, 255, 255)); });
    // The left padding moves the quad one to the left of the pen.
    for (uint32_t y = 10; y < 20; ++y)
        EXPECT_TRUE(Row(image, y, 19, 25, kWhite));
    EXPECT_TRUE(Row(image, 9, 15, 30, kBlack));
    EXPECT_TRUE(Row(image, 20, 15, 30, kBlack));
    EXPECT_EQ(image.At(18, 15), kBlack);
    EXPECT_EQ(image.At(25, 15), kBlack);
}

TEST_F(TextDrawing, ColourIsTextTimesCurrentTimesFontTruncatedThenClamped)
{
    m_font->SetColor(Rgba(255, 255, 128, 255));
    const test::CImage image = DrawFrame([&] {
        m_renderer.SetColor(Rgba(255, 128, 255, 255));
        Render(u"A", {20, 10, 100, 50}, 0, Rgba(400, 100, 50, 255));
    });
    // r 400 -> 400 -> 255; g 100 x 128 / 255 = 50.2 -> 50 -> 50; b 50 -> 50 x 128 / 255 = 25.1 -> 25.
    EXPECT_EQ(image.At(22, 15), 0xFFFF3219u);
}

TEST_F(TextDrawing, KerningMovesVLeftAfterAOnly)
{
    const test::CImage image = DrawFrame([&] {
        Render(u"AV", {20, 10, 100, 50}, 0, Rgba(255, 255, 255, 255));
        Render(u"VA", {20, 40, 100, 50}, 0, Rgba(255, 255, 255, 255));
    });
    // AV: A at 19..24, V two to the left of A's advance: 23..28, drawn over A's end.
    EXPECT_TRUE(Row(image, 15, 19, 23, kWhite));
    EXPECT_TRUE(Row(image, 15, 23, 29, kRed));
    EXPECT_EQ(image.At(29, 15), kBlack);
    // VA: V at 19..24, A right after it at 25..30.
    EXPECT_TRUE(Row(image, 45, 19, 25, kRed));
    EXPECT_TRUE(Row(image, 45, 25, 31, kWhite));
    EXPECT_EQ(image.At(31, 45), kBlack);
}

TEST_F(TextDrawing, BackgroundAndSelectionLieUnderTheGlyphs)
{
    const CColor blue = Rgba(0, 0, 255, 255);
    const CColor green = Rgba(0, 255, 0, 255);
    const test::CImage image = DrawFrame([&] {
        Render(u"AaA", {20, 10, 100, 50}, 0, Rgba(255, 255, 255, 255), blue, Rgba(255, 255, 0, 255), green, 1, 1);
    });
    // Line: 20..35 x 10..22. A at 19..24, a at 25..28 (rows 12..19), A at 29..34.
    // The selection of a: 26..29 x 10..22.
    EXPECT_TRUE(Row(image, 21, 20, 26, 0xFF0000FFu));
    EXPECT_TRUE(Row(image, 21, 26, 30, 0xFF00FF00u));
    EXPECT_TRUE(Row(image, 21, 30, 36, 0xFF0000FFu)); // the unselected A closed the highlight
    EXPECT_EQ(image.At(36, 21), kBlack);
    EXPECT_EQ(image.At(27, 11), 0xFF00FF00u);
    EXPECT_TRUE(Row(image, 15, 25, 29, 0xFFFFFF00u)); // the selected glyph in its colour
    EXPECT_EQ(image.At(29, 15), kWhite);
    EXPECT_TRUE(Row(image, 15, 19, 25, kWhite));
    EXPECT_EQ(image.At(20, 22), 0xFF0000FFu);
    EXPECT_EQ(image.At(20, 23), kBlack);
}

TEST_F(TextDrawing, SelectionOverTwoLinesDrawsTwoRectangles)
{
    const test::CImage image = DrawFrame([&] {
        Render(u"Aa\nAa", {20, 10, 100, 50}, 0, Rgba(255, 255, 255, 255), kNoColor, Rgba(255, 255, 255, 255),
            Rgba(0, 255, 0, 255), 1, 4);
    });
    // Line 0: a and the newline, 26..29 x 10..22; line 1 (y 22): A and a, 20..29 x 22..34.
    EXPECT_TRUE(Row(image, 21, 20, 26, kBlack));
    EXPECT_TRUE(Row(image, 21, 26, 30, 0xFF00FF00u));
    EXPECT_EQ(image.At(30, 21), kBlack);
    EXPECT_TRUE(Row(image, 33, 20, 30, 0xFF00FF00u));
    EXPECT_EQ(image.At(30, 33), kBlack);
    EXPECT_EQ(image.At(19, 33), kBlack);
    EXPECT_EQ(image.At(20, 35), kBlack);
}

struct LineCase {
    const char* name;
    uint32_t flags;
    uint32_t row; // the row the line lights
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class TextLines : public TextDrawing, public ::testing::WithParamInterface<LineCase> {};

// Spaces draw no quads, so only the line shows. A line at y lights row y - 0.5 rounded up.
TEST_P(TextLines, FollowTheirFormulas)
{
    const test::CImage image =
        DrawFrame([&] { Render(u"   ", {20, 30, 100, 50}, GetParam().flags, Rgba(255, 0, 0, 255)); });
    for (uint32_t y = 0; y < 100; ++y) {
        if (y == GetParam().row)
            EXPECT_TRUE(Row(image, y, 20, 29, kRed)) << y;
        else
            EXPECT_TRUE(Row(image, y, 0, 200, kBlack)) << y;
    }
}

// Underline: 30 + pixel height 10 + top padding 2 + 4 = 46; in baseline mode the descent
// 2 stands for the pixel height: 38. Strikethrough: 30 + (1 + 2 + 2) / 2 + ascent 8 = 40.5;
// without the ascent in baseline mode 32.5.
INSTANTIATE_TEST_SUITE_P(Table, TextLines,
    ::testing::Values(LineCase{"Underline", CTextRender::kUnderline, 46},
        LineCase{"UnderlineOnABaselineLine", CTextRender::kUnderline | CTextRender::kBaseline, 38},
        LineCase{"Strikethrough", CTextRender::kStrikethrough, 40},
        LineCase{"StrikethroughOnABaselineLine", CTextRender::kStrikethrough | CTextRender::kBaseline, 32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextDrawing, LaterLinesKeepTheirFullFormulas)
{
    const test::CImage image = DrawFrame(
        [&] { Render(u" \n ", {20, 30, 100, 50}, CTextRender::kUnderline | CTextRender::kBaseline, Rgba(255, 0, 0, 255)); });
    // Line 0 at 30 (descent): 38; line 1 at 30 + 12 - 8 = 34 (pixel height): 34 + 16 = 50.
    EXPECT_TRUE(Row(image, 38, 20, 23, kRed));
    EXPECT_TRUE(Row(image, 50, 20, 23, kRed));
}

TEST_F(TextDrawing, GlyphWithoutDeviceTextureIsLaidOutButNotDrawn)
{
    // A format this device cannot make textures of: the extra font's surface never gets
    // one. The graphics factory deletes it after its last user.
    auto extra = MakeFont("<?xml version='1.0'?><Font><Char Code='V' Width='6' Rect='0 0 6 10'/></Font>",
        std::make_shared<CTexture>(new CSurface(32, 16, 0, PixelFormatPVRTC4), nullptr, nullptr));
    auto font = MakeFont("<?xml version='1.0'?><Font Padding='1 0 0 0'><Char Code='A' Width='6' Rect='0 0 6 10'/></Font>",
        FontTexture());
    font->AddExtraFont(extra);
    const test::CImage image =
        DrawFrame([&] { m_renderer.RenderText(font.get(), u"VA", {20, 10, 100, 50}, 0, 0, Rgba(255, 255, 255, 255),
                            kNoColor, kNoColor, kNoColor, -1, -1); });
    EXPECT_TRUE(Row(image, 15, 0, 25, kBlack));
    EXPECT_TRUE(Row(image, 15, 25, 31, kWhite));
}

TEST_F(TextDrawing, GlyphsOfOneTextureMakeOneDrawAndAClipCutsThem)
{
    ASSERT_TRUE(m_renderer.BeginFrame());
    m_renderer.Clear(Rgba(0, 0, 0, 255));
    m_renderer.Flush();
    const auto calls = Record([&] {
        Render(u"AVAaA", {20, 10, 100, 50}, 0, Rgba(255, 255, 255, 255));
        m_renderer.Flush();
    });
    EXPECT_EQ(CountCalls(calls, "DrawPrimitiveUP"), 1u);
    const CVector2 clip[4] = {{0, 0}, {27, 0}, {27, 100}, {0, 100}};
    m_renderer.PushState();
    m_renderer.ClipToRect(clip);
    Render(u"AAAA", {20, 40, 100, 50}, 0, Rgba(255, 255, 255, 255));
    m_renderer.PopState();
    m_renderer.EndFrame();
    const test::CImage image = ReadBackBuffer();
    EXPECT_TRUE(Row(image, 45, 19, 27, kWhite));
    EXPECT_TRUE(Row(image, 45, 27, 60, kBlack));
}

TEST_F(TextDrawing, ScaledFontDrawsTwiceTheSizeFromTheBoxCorner)
{
    m_font->SetScale(2, 2);
    const test::CImage image = DrawFrame([&] { Render(u"A", {20, 10, 100, 50}, 0, Rgba(255, 255, 255, 255)); });
    // The cell -1..5 x 0..10 of the local frame, doubled and moved to (20, 10).
    for (uint32_t y = 10; y < 30; ++y)
        EXPECT_TRUE(Row(image, y, 18, 30, kWhite)) << y;
    EXPECT_EQ(image.At(17, 20), kBlack);
    EXPECT_EQ(image.At(30, 20), kBlack);
    EXPECT_EQ(image.At(20, 30), kBlack);
    EXPECT_EQ(image.At(20, 9), kBlack);
    // The transform is back as it was.
    zj::misc::CMatrix3 identity;
    zj::misc::CMatrix3::MakeIdentity(identity);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m_renderer.GetTransform().m[i], identity.m[i]) << i;
}

// Answers its one glyph for every code and records each flush with the vertices the
// batch held at the time.
class CRecordingFont : public CFont {
public:
    bool GetGlyph(GlyphRef& out, uint16_t) const override
    {
        out = {texture.get(), &glyph, this};
        return true;
    }
    void FlushPendingGlyphs(CRenderer& renderer) override
    {
        verticesAtFlush.push_back(renderer.GetBatch().GetVertexCount());
        CFont::FlushPendingGlyphs(renderer);
    }

    zj::fonts::FontGlyph glyph{};
    std::shared_ptr<CTexture> texture;
    std::vector<uint32_t> verticesAtFlush;
};

TEST_F(TextDrawing, PendingGlyphsAreFlushedOnceBeforeAnyQuadAndReachExtraFonts)
{
    auto recording = std::make_shared<CRecordingFont>();
    recording->texture = FontTexture();
    recording->glyph.advance = 6;
    recording->glyph.width = 6;
    recording->glyph.height = 10;
    recording->glyph.u1 = 6.0f / 32;
    recording->glyph.v1 = 10.0f / 16;
    zj::fonts::CFontMetrics metrics;
    metrics.pixelHeight = 10;
    recording->SetMetrics(metrics);
    auto extraOfOther = std::make_shared<CRecordingFont>();
    m_font->AddExtraFont(extraOfOther);

    const test::CImage image = DrawFrame([&] {
        m_renderer.Flush();
        m_renderer.RenderText(recording.get(), u"AAA", {20, 10, 100, 50}, 0, 0, Rgba(255, 255, 255, 255), kNoColor,
            kNoColor, kNoColor, -1, -1);
        EXPECT_EQ(m_renderer.GetBatch().GetVertexCount(), 18u);
        Render(u"A", {20, 40, 100, 50}, 0, Rgba(255, 255, 255, 255));
    });
    EXPECT_EQ(recording->verticesAtFlush, (std::vector<uint32_t>{0}));
    EXPECT_EQ(extraOfOther->verticesAtFlush.size(), 1u);
    EXPECT_TRUE(Row(image, 15, 20, 38, kWhite));
}

TEST_F(TextDrawing, TextureOfSeveralFramesWarnsOncePerCompile)
{
    std::unique_ptr<zj::res::CAnimImageAssetDescV3> frames = AnimFromXml(
        "><image_size width='32' height='16'/><frames width='16' height='16'><frame/><frame x='16'/></frames>");
    CSurface* surface = m_factory->CreateSurface(32, 16, false, PixelFormatBGRA8);
    ASSERT_NE(surface, nullptr);
    CFont font;
    font.SetId(zj::res::MakeKey("framed_font"));
    font.SetTexture(std::make_shared<CTexture>(surface, nullptr, frames.release()));
    const std::string line = "[font][2]: Font 'framed_font': its texture has several frames";
    const size_t before = zj::test::CProcessLog::Get().Count(line);
    const std::string xml = "<?xml version='1.0'?><Font Version='2'><Char Code='A' Rect='16 0 22 10'/>"
                            "<Char Code='B' Rect='0 0 6 10'/></Font>";
    ASSERT_TRUE(zj::fonts::CompileFontXml(font, xml.data(), xml.size()));
    EXPECT_EQ(zj::test::CProcessLog::Get().Count(line), before + 1);
    // Coordinates come from the whole surface, as for one frame.
    zj::fonts::CFont::GlyphRef ref;
    ASSERT_TRUE(font.GetGlyph(ref, 'A'));
    EXPECT_FLOAT_EQ(ref.glyph->u0, 0.5f);
    EXPECT_FLOAT_EQ(ref.glyph->u1, 22.0f / 32);
}

struct AlignCase {
    int32_t horizontal;
    int32_t vertical;
    CTextBox box;
    uint32_t flags;
};

class DrawTextAlignment : public TextDrawing, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(DrawTextAlignment, MatchesTheTextRenderInItsBox)
{
    const AlignCase& c = GetParam();
    const CColor color = Rgba(255, 255, 255, 255);
    const CColor background = Rgba(0, 0, 200, 255);
    const test::CImage drawn =
        DrawFrame([&] { m_renderer.DrawText(m_font.get(), u"AaV", 100, 50, c.horizontal, c.vertical, color, background); });
    const test::CImage direct = DrawFrame([&] {
        m_renderer.GetTextRender().RenderText(m_renderer, m_renderer.GetStateStack(), m_font.get(), u"AaV", c.box,
            c.flags, 0, color, background, kNoColor, kNoColor, -1, -1);
    });
    EXPECT_EQ(drawn.pixels, direct.pixels);
    size_t lit = 0;
    for (uint32_t pixel : drawn.pixels)
        lit += pixel != kBlack;
    EXPECT_GT(lit, 100u);
}

INSTANTIATE_TEST_SUITE_P(Table, DrawTextAlignment,
    ::testing::Values(AlignCase{0, 0, {-400, -450, 1000, 1000}, 64 | 512}, AlignCase{0, 1, {-400, -950, 1000, 1000}, 64 | 1024},
        AlignCase{0, 7, {-400, 50, 1000, 1000}, 64}, AlignCase{1, 0, {-900, -450, 1000, 1000}, 128 | 512},
        AlignCase{1, 1, {-900, -950, 1000, 1000}, 128 | 1024}, AlignCase{1, -1, {-900, 50, 1000, 1000}, 128},
        AlignCase{2, 0, {100, -450, 1000, 1000}, 512}, AlignCase{-3, 1, {100, -950, 1000, 1000}, 1024},
        AlignCase{5, 5, {100, 50, 1000, 1000}, 0}));

TEST_F(TextDrawing, DrawTextCentredOnThePointSitsOnItsBaseline)
{
    const test::CImage image = DrawFrame([&] {
        m_renderer.DrawText(m_font.get(), std::u16string(u"AA"), 100, 50, 0, 0, Rgba(255, 0, 0, 255));
    });
    // Width 12 centred: the pen starts at 94 (quad at 93); one line of 12 less the ascent 8
    // centred in 1000 puts the line at 48, raised by ascent - top padding: rows 42..51.
    EXPECT_TRUE(Row(image, 42, 93, 105, kRed));
    EXPECT_TRUE(Row(image, 51, 93, 105, kRed));
    EXPECT_TRUE(Row(image, 41, 80, 120, kBlack));
    EXPECT_TRUE(Row(image, 52, 80, 120, kBlack));
    EXPECT_EQ(image.At(92, 45), kBlack);
    EXPECT_EQ(image.At(105, 45), kBlack);
}

TEST_F(TextDrawing, DrawTextWithoutFontOrTextAddsNothing)
{
    ASSERT_TRUE(m_renderer.BeginFrame());
    m_renderer.Flush();
    m_renderer.DrawText(nullptr, u"AA", 10, 10, 2, 2, Rgba(255, 255, 255, 255), Rgba(0, 0, 255, 255));
    m_renderer.DrawText(m_font.get(), u"", 10, 10, 2, 2, Rgba(255, 255, 255, 255), Rgba(0, 0, 255, 255));
    m_renderer.DrawText(m_font.get(), std::u16string(), 10, 10, 2, 2, Rgba(255, 255, 255, 255), Rgba(0, 0, 255, 255));
    EXPECT_EQ(m_renderer.GetBatch().GetVertexCount(), 0u);
    m_renderer.EndFrame();
}

TEST_F(TextDrawing, RenderTextFormsGiveTheTextRendersPixels)
{
    const CColor args[] = {Rgba(255, 255, 255, 255), Rgba(0, 0, 120, 255), Rgba(255, 255, 0, 255), Rgba(0, 90, 0, 255)};
    const CTextBox box{30, 20, 40, 60};
    const uint32_t flags = CTextRender::kWordWrap | CTextRender::kAlignCentre | CTextRender::kUnderline;
    const std::u16string text = u"AaV aA VVa";
    const test::CImage direct = DrawFrame([&] {
        m_renderer.GetTextRender().RenderText(m_renderer, m_renderer.GetStateStack(), m_font.get(), text.c_str(), box,
            flags, 0, args[0], args[1], args[2], args[3], 2, 5);
    });
    const test::CImage pointer = DrawFrame([&] {
        m_renderer.RenderText(m_font.get(), text.c_str(), box, flags, 0, args[0], args[1], args[2], args[3], 2, 5);
    });
    const test::CImage string = DrawFrame([&] {
        m_renderer.RenderText(m_font.get(), text, box, flags, 0, args[0], args[1], args[2], args[3], 2, 5);
    });
    // A length past the string's size is cut to it.
    const test::CImage longer = DrawFrame([&] {
        m_renderer.RenderText(m_font.get(), text, box, flags, 500, args[0], args[1], args[2], args[3], 2, 5);
    });
    EXPECT_EQ(pointer.pixels, direct.pixels);
    EXPECT_EQ(string.pixels, direct.pixels);
    EXPECT_EQ(longer.pixels, direct.pixels);
    // Two units only.
    const test::CImage part = DrawFrame([&] {
        m_renderer.RenderText(m_font.get(), text, box, flags, 2, args[0], args[1], args[2], args[3], 2, 5);
    });
    EXPECT_NE(part.pixels, direct.pixels);
}

} // namespace
} // namespace zj::graphics::test
