// What the text layout walk costs. Ours: CRenderer::RenderText of a 4,000-character
// paragraph, word-wrapped and justified in a box 600 units wide, into the software
// device, flushed but not presented. Reference: the same glyph quads drawn with
// CRenderer::DrawImageUV at positions computed once beforehand. Also
// CTextRender::MeasureText of a 200-character line against CFont::GetStringWidth of it.
#include "engine/fonts/Font.h"
#include "engine/fonts/FontXml.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/RendererHost.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "platform/d3d9/HeadlessWindowBridge.h"

#include "bench/common/BenchRendererHost.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zj::graphics;

// The target is wider than the paragraph box, which starts at x = 20 and ends at 620, so no part
// of a line is lost at the right edge.
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 1024;
constexpr uint32_t kParagraphFlags = CTextRender::kWordWrap | CTextRender::kAlignJustify;
const CTextBox kParagraphBox{20, 10, 600, 1000};
const CColor kTextColor(0xFFE0E0E0u);
const CColor kNone(0);

// The letters, digits and a few signs in a 16-column grid of 10 x 14 cells, with
// advances of 5 to 9 and some kerning pairs.
std::string FontXml()
{
    const std::string characters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,;:!?'-";
    std::string xml = "<?xml version='1.0' encoding='utf-8'?><Font Version='2' Padding='1 1 1 1' PixHeight='16' "
                      "Baseline='4' LineGap='2' SymbolGap='1' Space='4'>";
    for (size_t i = 0; i < characters.size(); ++i) {
        // Character i sits in column i % 16 and row i / 16. "R" is number 43: column 11, row 2, so
        // its rectangle is "110 28 119 41", with width 5 + 43 % 5 = 8 and top offset 43 % 3 = 1.
        // Rectangles of 9 x 13 leave one pixel free between neighbours. The grid takes 160 x 70
        // pixels and must fit the 256 x 128 surface made in CTextScene.
        const int x = static_cast<int>(i % 16) * 10;
        const int y = static_cast<int>(i / 16) * 14;
        xml += "<Char Code='" + std::string(1, characters[i]) + "' Width='" + std::to_string(5 + i % 5) + "' Rect='" +
            std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 9) + " " + std::to_string(y + 13) +
            "' TopOffset='" + std::to_string(i % 3) + "'/>";
    }
    // Kerning pairs that pull their second letter one unit closer, so the layout has adjustments
    // to look up and apply.
    for (const char* pair : {"AV", "VA", "To", "Te", "Ty", "LT", "av", "ey", "fo", "yo"})
        xml += "<Pair Chars='" + std::string(pair) + "' Value='-1'/>";
    return xml + "</Font>";
}

// Words of 1 to 10 letters from a small linear congruential sequence.
std::u16string Words(size_t length)
{
    std::u16string text;
    // The fixed seed gives the same text in every run, which keeps timings comparable.
    uint32_t state = 2024;
    const auto next = [&](uint32_t range) {
        // The unsigned product wraps at 32 bits by design. The low 8 bits are dropped because they
        // repeat after short periods in such a generator; the lowest one merely alternates.
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    // Every append tests the length again, so the result has exactly the length asked for, even if
    // the last word is cut short.
    while (text.size() < length) {
        const uint32_t letters = 1 + next(10);
        // The second next(4) test runs only for a word's first letter, so about one word in four
        // gets a capital.
        for (uint32_t i = 0; i < letters && text.size() < length; ++i)
            text += static_cast<char16_t>(i == 0 && next(4) == 0 ? u'A' + next(26) : u'a' + next(26));
        if (text.size() < length)
            text += next(8) == 0 ? u',' : u' ';
        // A comma is followed by a space, which gives word wrap a place to break there too.
        if (text.size() < length && text.back() == u',')
            text += u' ';
    }
    return text;
}

// The renderer on the software device, the graphics factory and the font, made once.
class CTextScene {
public:
    static CTextScene& Get()
    {
        static CTextScene scene;
        return scene;
    }

    zj::bench::CBenchScreen screen{kWidth, kHeight};
    // Bound to a member of screen, so screen has to stay declared before it.
    CRenderer& renderer = screen.renderer;
    std::shared_ptr<zj::fonts::CFont> font;
    std::u16string paragraph = Words(4000);
    // Words starts from the same seed each time, so this line is the first 200 characters of the
    // paragraph.
    std::u16string line = Words(200);

private:
    CTextScene()
    {
        zj::res::CGraphicsFactory* factory = zj::res::CreateGraphicsFactory();
        CSurface* surface = factory->CreateSurface(256, 128, false, PixelFormatBGRA8);
        std::vector<uint8_t> pixels(256 * 128 * 4);
        // Colour bytes are full white and only alpha varies, so the glyphs take on the text colour
        // and their pixels range from clear to opaque.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i % 4 == 3 ? (i * 7) & 0xFF : 0xFF);
        surface->SetPixels(pixels.data());
        font = std::make_shared<zj::fonts::CFont>();
        font->SetId(zj::res::MakeKey("bench_font"));
        font->SetTexture(std::make_shared<CTexture>(surface, nullptr, nullptr));
        const std::string xml = FontXml();
        zj::fonts::CompileFontXml(*font, xml.data(), xml.size());
        // The frame stays open for all the benchmarks, which draw into it and flush but never end
        // it.
        renderer.BeginFrame();
    }

};

void ParagraphOurs(benchmark::State& state)
{
    CTextScene& scene = CTextScene::Get();
    for (auto _ : state) {
        scene.renderer.RenderText(scene.font.get(), scene.paragraph, kParagraphBox, kParagraphFlags, 0, kTextColor, kNone,
            kNone, kNone, -1, -1);
        scene.renderer.Flush();
    }
    // Counts characters, spaces included. The reference reports the same number although it draws
    // fewer quads, so the two rates can be compared.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.paragraph.size()));
}

// The quads of the paragraph's visible glyphs, placed as the layout places them.
struct CPlacedGlyph {
    CRectF rect;
    zj::res::CTexRect uv;
};

// Asks the layout for the cell of each character by its index, with the same box and flags as
// ParagraphOurs. Characters without a glyph, with zero width or without a cell are left out.
// Changing the box or flags in one place only would make the two benchmarks draw different
// pictures.
std::vector<CPlacedGlyph> PlaceParagraph(CTextScene& scene)
{
    std::vector<CPlacedGlyph> glyphs;
    CTextRender& layout = scene.renderer.GetTextRender();
    const zj::fonts::CFont& font = *scene.font;
    for (size_t i = 0; i < scene.paragraph.size(); ++i) {
        int32_t cell[4];
        zj::fonts::CFont::GlyphRef ref;
        // Spaces draw nothing, so a swallowed one (which answers the next cell) never counts.
        if (!font.GetGlyph(ref, static_cast<uint16_t>(scene.paragraph[i])) || ref.glyph->width == 0 ||
            !layout.GetCharRect(scene.font.get(), scene.paragraph.c_str(), kParagraphBox, kParagraphFlags, 0,
                static_cast<int32_t>(i), cell))
            continue;
        // The bitmap begins left of the cell by the font's padding and below its top by the
        // glyph's offset. With a padding of 1 and an offset of 2, a cell at (21, 10) gives a quad
        // at (20, 12).
        glyphs.push_back({{static_cast<float>(cell[0] - font.GetPaddingLeft()),
                              static_cast<float>(cell[1] + ref.glyph->topOffset), static_cast<float>(ref.glyph->width),
                              static_cast<float>(ref.glyph->height)},
            {ref.glyph->u0, ref.glyph->v0, ref.glyph->u1, ref.glyph->v1}});
    }
    return glyphs;
}

void ParagraphReference(benchmark::State& state)
{
    CTextScene& scene = CTextScene::Get();
    // Static because the library may call this function several times while it settles the
    // iteration count; the placement is done once, outside the timed loop.
    static const std::vector<CPlacedGlyph> glyphs = PlaceParagraph(scene);
    // A plain pointer is enough, since the font keeps its texture alive.
    const CTexture* texture = scene.font->GetTexture().get();
    for (auto _ : state) {
        for (const CPlacedGlyph& glyph : glyphs)
            scene.renderer.DrawImageUV(texture, glyph.rect, glyph.uv, kTextColor);
        scene.renderer.Flush();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.paragraph.size()));
}

void MeasureOurs(benchmark::State& state)
{
    CTextScene& scene = CTextScene::Get();
    int32_t size[2];
    for (auto _ : state) {
        // No flags are passed, so neither wrapping nor justifying is requested, and the work stays
        // close to the plain width sum of the reference.
        scene.renderer.GetTextRender().MeasureText(scene.font.get(), scene.line.c_str(), {0, 0, 600, 100}, 0, 0, size);
        benchmark::DoNotOptimize(size);
    }
}

void MeasureReference(benchmark::State& state)
{
    CTextScene& scene = CTextScene::Get();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.font->GetStringWidth(scene.line));
}

BENCHMARK(ParagraphReference)->Name("TextRenderParagraph4000/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(ParagraphOurs)->Name("TextRenderParagraph4000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(MeasureReference)->Name("TextMeasureLine200/reference");
BENCHMARK(MeasureOurs)->Name("TextMeasureLine200/ours");

} // namespace
