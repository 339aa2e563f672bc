// What a pixel-exact hit test costs. Ours: CAlphamasksFactory::HitTest at 100,000 random
// points of a 512 x 512 sprite-like mask (a disc with holes and a ragged edge), from a
// loaded bindump. Reference: the alpha of the same points read through
// CTexture::GetPixelAddress from the picture's CPU copy, which the masks spare.
#include "engine/graphics/AlphaBindump.h"
#include "engine/graphics/AlphamasksFactory.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/res/AssetData.h"
#include "engine/res/CommonAssetDesc.h"
#include "engine/res/ImageAssetDesc.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

namespace {

using zj::res::MakeKey;

// Points are reduced modulo this side, so both coordinates stay within 0 to 511, inside the mask
// and the picture.
constexpr int kSide = 512;
constexpr int kPoints = 100000;

// The sprite: a disc of radius 240 with a ragged edge and a grid of round holes.
bool Opaque(int x, int y)
{
    // Both coordinates are measured from the centre (256, 256); the tests below compare squared
    // distances, so no square root is needed.
    const int dx = x - 256;
    const int dy = y - 256;
    // The modulo term runs from -8 to 8, so the squared limit lies between 54400 and 60800, a
    // radius of about 233 to 247. At (0, 0) the limit is 54400 and the squared distance 131072, so
    // the point is transparent.
    const int edge = 240 * 240 + ((x * 37 + y * 91) % 17 - 8) * 400;
    if (dx * dx + dy * dy >= edge)
        return false;
    // Each 64 x 64 cell has a hole of radius 10 about its middle. (224, 224) gives hx = hy = 0 and
    // is transparent although it lies inside the disc; (256, 256) gives -32 and -32 and is opaque.
    const int hx = (x % 64) - 32;
    const int hy = (y % 64) - 32;
    return hx * hx + hy * hy >= 100;
}

class CMaskScene {
public:
    static CMaskScene& Get()
    {
        // Built on the first call and shared by both benchmarks. Each calls Get before its timed
        // loop, so the building and checking are not measured.
        static CMaskScene scene;
        return scene;
    }

    zj::res::CAlphamasksFactory masks;
    std::unique_ptr<zj::graphics::CTexture> texture;
    std::vector<std::pair<int32_t, int32_t>> points;

private:
    CMaskScene() : m_surface(kSide, kSide, 0, zj::graphics::PixelFormatBGRA8)
    {
        zj::res::CAlphaMaskRecord record;
        record.id = MakeKey("sprite");
        record.width = kSide;
        record.height = kSide;
        zj::res::CAlphaRunBuilder runs;
        uint8_t* pixels = m_surface.AllocatePixels();
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // The run builder takes no coordinates, so the pixels must arrive row by row, left
                // to right, one call for each.
                runs.Add(Opaque(x, y));
                // Four bytes per pixel and rows without padding: (3, 2) starts at byte 4 * (2 *
                // 512 + 3) = 4108.
                uint8_t* pixel = pixels + 4 * (y * kSide + x);
                pixel[0] = pixel[1] = pixel[2] = 200;
                pixel[3] = Opaque(x, y) ? 255 : 0;
            }
        }
        // The runs must be in the record before it is written out. The braces on the next line
        // copy the record, so its run count can still be printed below.
        runs.Finish(record);
        m_bindump = zj::res::WriteAlphaBindump({record});
        auto* desc = new zj::res::CCommonAssetDesc(MakeKey("Alphamasks"), MakeKey("masks"), nullptr);
        desc->SetFile(0, MakeKey("_b_masks.xml"));
        auto data = std::make_unique<zj::res::CAssetData>();
        data->blockCount = 1;
        // The block holds a pointer into m_bindump, so the bytes sit in a member that outlives
        // this constructor and must not be resized afterwards.
        data->blocks[0] = {m_bindump.data(), static_cast<uint32_t>(m_bindump.size()), zj::fs::kBlockMappingView};
        masks.OnNewResource(desc, std::move(data));
        // The image has the same key and size as the mask record.
        auto* image = new zj::res::CImageAssetDesc(MakeKey("Image"), MakeKey("sprite"), nullptr);
        image->SetImageSize(zj::res::CXmlSize(kSide, kSide));
        texture = std::make_unique<zj::graphics::CTexture>(&m_surface, image, nullptr);
        // A fixed seed gives the same points in every run. The shift drops the lowest bits, which
        // repeat with short periods in such a sequence.
        uint32_t seed = 12345;
        for (int i = 0; i < kPoints; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int32_t x = static_cast<int32_t>((seed >> 8) % kSide);
            seed = seed * 1103515245u + 12345u;
            points.emplace_back(x, static_cast<int32_t>((seed >> 8) % kSide));
        }
        std::cout << "runs: " << record.runs.size() << "\n";
        // Each point is checked against the formula before any timing, and a wrong answer ends the
        // program.
        for (const auto& [x, y] : points) {
            const int expected = Opaque(x, y) ? zj::res::kAlphaOpaque : zj::res::kAlphaTransparent;
            if (masks.HitTest(texture.get(), x, y) != expected) {
                std::cerr << "the mask answers wrongly at " << x << ", " << y << "\n";
                std::abort();
            }
        }
    }

    zj::graphics::CSurface m_surface;
    std::vector<uint8_t> m_bindump;
};

void HitTestOurs(benchmark::State& state)
{
    CMaskScene& scene = CMaskScene::Get();
    for (auto _ : state) {
        int64_t opaque = 0;
        for (const auto& [x, y] : scene.points)
            opaque += scene.masks.HitTest(scene.texture.get(), x, y) == zj::res::kAlphaOpaque;
        benchmark::DoNotOptimize(opaque);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void HitTestReference(benchmark::State& state)
{
    CMaskScene& scene = CMaskScene::Get();
    for (auto _ : state) {
        int64_t opaque = 0;
        for (const auto& [x, y] : scene.points) {
            // A null address counts as transparent, as does alpha 0.
            const uint8_t* pixel = scene.texture->GetPixelAddress(x, y, 0);
            opaque += pixel != nullptr && pixel[3] != 0;
        }
        benchmark::DoNotOptimize(opaque);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(HitTestReference)->Name("HitTest100k/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(HitTestOurs)->Name("HitTest100k/ours")->Unit(benchmark::kMicrosecond);

} // namespace
