// What a vector font costs on top of FreeType and of a bitmap font. Cold: ClearGlyphCache,
// then one DrawText of 200 distinct characters of DejaVu Sans at 16 pixels (lookups,
// rasterisation and the copy into the atlas) on the software device, against bare
// FT_Load_Char(FT_LOAD_RENDER) calls over the same characters at the same size. Warm:
// the same draw again from the filled cache, against the same line in a bitmap font with
// the same advances and cells.
#include "engine/fonts/Font.h"
#include "engine/fonts/FontXml.h"
#include "engine/fonts/VectorFont.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/RendererHost.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "platform/d3d9/HeadlessWindowBridge.h"

#include "bench/common/BenchRendererHost.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#ifndef ZJ_DEJAVU_SANS
#error "the build names the DejaVu Sans file"
#endif

namespace {

using namespace zj::graphics;

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 256;
constexpr uint32_t kPixels = 16;
const CColor kTextColor(0xFFFFFFFFu);

// Characters below U+0800, as the font document holds them.
std::string Utf8(char16_t code)
{
    if (code < 0x80)
        return std::string(1, static_cast<char>(code));
    return {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
}

// The renderer, the vector font with its cache filled by one draw, and a bitmap font
// laid out like it, made once.
class CScene {
public:
    static CScene& Get()
    {
        static CScene scene;
        return scene;
    }

    void Draw(zj::fonts::CFont* font)
    {
        renderer.DrawText(font, line, 0, 0, 2, 2, kTextColor);
        renderer.Flush();
    }

    zj::bench::CBenchScreen screen{kWidth, kHeight};
    CRenderer& renderer = screen.renderer;
    std::vector<uint8_t> file;
    std::unique_ptr<zj::fonts::CVectorFont> vector;
    std::shared_ptr<zj::fonts::CFont> bitmap;
    std::u16string line;

private:
    CScene()
    {
        std::ifstream in(ZJ_DEJAVU_SANS, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        zj::res::CreateGraphicsFactory();

        zj::fonts::CVectorFontSettings settings;
        const std::string xml = "<VectorFontSettings Id='bench' CharHeight='" + std::to_string(kPixels) +
                                "' AtlasWidth='1024' AtlasHeight='512' PixHeight='19' Baseline='4' SpaceWidth='5'/>";
        settings.Load(xml.data(), xml.size());
        vector = std::make_unique<zj::fonts::CVectorFont>();
        vector->Load(file.data(), file.size(), settings);
        // 200 distinct characters the face maps, from '!' on; none that XML quotes, so
        // that the bitmap font's document can hold each as it is.
        const std::u16string quoted = u"&<>'\"";
        for (char16_t code = u'!'; line.size() < 200; ++code) {
            zj::fonts::CFont::GlyphRef ref;
            if ((code < 0x7F || code > 0xA0) && quoted.find(code) == std::u16string::npos && vector->GetGlyph(ref, code))
                line += code;
        }
        renderer.BeginFrame();
        Draw(vector.get());
        MakeBitmapFont();
    }

    // Each character in a cell of the vector font's size in a 1024 x 512 texture, with
    // the vector glyph's advance and top offset.
    void MakeBitmapFont()
    {
        CSurface* surface = zj::res::GetGraphicsFactory()->CreateSurface(1024, 512, false, PixelFormatBGRA8);
        std::vector<uint8_t> pixels(1024 * 512 * 4, 0xFF);
        surface->SetPixels(pixels.data());
        bitmap = std::make_shared<zj::fonts::CFont>();
        bitmap->SetId(zj::res::MakeKey("bitmap"));
        bitmap->SetTexture(std::make_shared<CTexture>(surface, nullptr, nullptr));
        std::string xml = "<?xml version='1.0' encoding='utf-8'?><Font Version='2' PixHeight='19' Baseline='15' Space='5'>";
        for (const char16_t code : line) {
            zj::fonts::CFont::GlyphRef ref;
            vector->GetGlyph(ref, code);
            const zj::fonts::FontGlyph& g = *ref.glyph;
            xml += "<Char Code='" + Utf8(code) + "' Width='" + std::to_string(g.advance) + "' Rect='" +
                   std::to_string(g.x) + " " + std::to_string(g.y) + " " + std::to_string(g.x + g.width) + " " +
                   std::to_string(g.y + g.height) + "' TopOffset='" + std::to_string(g.topOffset) + "'/>";
        }
        xml += "</Font>";
        zj::fonts::CompileFontXml(*bitmap, xml.data(), xml.size());
    }

};

void ColdOurs(benchmark::State& state)
{
    CScene& scene = CScene::Get();
    for (auto _ : state) {
        scene.vector->ClearGlyphCache();
        scene.Draw(scene.vector.get());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.line.size()));
}

void ColdReference(benchmark::State& state)
{
    CScene& scene = CScene::Get();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Memory_Face(library, scene.file.data(), static_cast<FT_Long>(scene.file.size()), 0, &face);
    FT_Set_Pixel_Sizes(face, kPixels, kPixels);
    for (auto _ : state) {
        for (const char16_t code : scene.line) {
            FT_Load_Char(face, code, FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.line.size()));
}

void WarmOurs(benchmark::State& state)
{
    CScene& scene = CScene::Get();
    scene.Draw(scene.vector.get());
    for (auto _ : state)
        scene.Draw(scene.vector.get());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.line.size()));
}

void WarmReference(benchmark::State& state)
{
    CScene& scene = CScene::Get();
    for (const char16_t code : scene.line) {
        zj::fonts::CFont::GlyphRef ref;
        if (!scene.bitmap->GetGlyph(ref, code)) {
            state.SkipWithError("the bitmap font lacks a character of the line");
            return;
        }
    }
    for (auto _ : state)
        scene.Draw(scene.bitmap.get());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.line.size()));
}

BENCHMARK(ColdReference)->Name("VectorFontCold200/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(ColdOurs)->Name("VectorFontCold200/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(WarmReference)->Name("VectorFontWarm200/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(WarmOurs)->Name("VectorFontWarm200/ours")->Unit(benchmark::kMicrosecond);

} // namespace
