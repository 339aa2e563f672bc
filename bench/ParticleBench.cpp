// What particle systems cost per frame. Ours: 20 systems of 512 live particles each,
// ticked and drawn into the software device at 1024 x 768, flushed but not presented.
// Reference: the same 10,240 textured quads, at the positions and sizes of one frame
// taken once, drawn unturned with CRenderer::DrawImage.
#include "engine/core/Clock.h"
#include "engine/core/tests/SteppedTime.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/graphics/ParticlesFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/RendererHost.h"
#include "engine/graphics/Texture.h"
#include "engine/res/AssetData.h"
#include "engine/res/CommonAssetDesc.h"
#include "platform/d3d9/HeadlessWindowBridge.h"

#include "bench/common/BenchImages.h"
#include "bench/common/BenchRendererHost.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zj::graphics;
using zj::res::MakeKey;

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
constexpr int kSystems = 20;
constexpr int kSide = 8;
const CColor kWhite(0xFFFFFFFFu);

// The block refers to the characters of the text without copying them, so the string must outlive
// every use of the block.
zj::fs::CDataBlock View(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), zj::fs::kBlockNotOwned};
}

// The renderer on the software device, an 8 x 8 image "spark" in the graphics factory,
// the particle record "sparks" and the systems over it, all full, made once.
class CParticleScene {
public:
    static CParticleScene& Get()
    {
        // Built on the first call and shared by both benchmarks, so the particles that one of them
        // moves are the same ones the other sees.
        static CParticleScene scene;
        return scene;
    }

    // The order of the members matters: renderer is bound to a part of screen, and systems and
    // texture are declared after screen and time, so they are destroyed before them.
    zj::bench::CBenchScreen screen{kWidth, kHeight};
    CRenderer& renderer = screen.renderer;
    zj::test::CScopedTimeManager time;
    std::vector<std::unique_ptr<CParticleSystem>> systems;
    std::shared_ptr<CTexture> texture;

private:
    CParticleScene()
    {
        zj::res::CGraphicsFactory* graphics = zj::res::CreateGraphicsFactory();
        // The image is loaded ahead of the record below, which names it in tex_id.
        LoadSpark(*graphics);
        zj::res::CParticlesFactory* particles = zj::res::CreateParticlesFactory();
        // The position is the centre of the 1024 x 768 screen, and the spread of 6.28 is close to
        // two pi. The colours are decimal forms of 0xFFFF0000, 0xFF00FF00 and 0x800000FF.
        const std::string record =
            "<?xml version=\"1.0\"?><particle tex_id=\"spark\" emiter_type=\"0\" emiter_size=\"900 650\" "
            "pos=\"512 384\" flags=\"2048\" emission=\"300\" life_time_max=\"2000\" life_time_min=\"1800\" "
            "max_life_particles=\"512\" direction=\"0\" spread=\"6.28\" start_speed_max=\"40\" start_speed_min=\"10\" "
            "grav_max=\"20\" grav_min=\"5\" size=\"1 1.5 0.5 0.5 0.2\" spin=\"0 3 0 1 0.5\" "
            "start_color=\"4294901760\" mid_color=\"4278255360\" end_color=\"2147483903\"/>";
        auto* desc = new zj::res::CCommonAssetDesc(MakeKey("ParticlesSystem"), MakeKey("sparks"), nullptr);
        desc->SetFile(0, MakeKey("sparks.xml"));
        auto data = std::make_unique<zj::res::CAssetData>();
        data->blockCount = 1;
        data->blocks[0] = View(record);
        particles->OnNewResource(desc, std::move(data));
        for (int i = 0; i < kSystems; ++i) {
            auto system = std::make_unique<CParticleSystem>(zj::core::CTimer::Create(nullptr));
            system->Load(MakeKey("sparks"));
            system->Reset();
            // Runs for longer than the longest life time in the record, 3000 against 2000, so that
            // measuring starts from systems in their running state and not from empty ones.
            system->Advance(3000, 20);
            systems.push_back(std::move(system));
        }
        // The frame is begun once, here. The benchmarks draw into it and only flush between
        // passes.
        renderer.BeginFrame();
    }

    void LoadSpark(zj::res::CGraphicsFactory& graphics)
    {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < kSide * kSide; ++i) {
            // Alpha falls from 255 at the first pixel to 255 - 63 * 3 = 66 at the last, so nearly
            // the whole image is translucent and has to be blended.
            const uint8_t alpha = static_cast<uint8_t>(255 - i * 3);
            pixels.insert(pixels.end(), {255, 255, 255, alpha});
        }
        texture = zj::bench::LoadSpark(graphics, std::move(pixels), kSide, &m_spark);
    }

    zj::bench::CBenchImage m_spark;
};

void FrameOurs(benchmark::State& state)
{
    CParticleScene& scene = CParticleScene::Get();
    int64_t particles = 0;
    for (auto _ : state) {
        // Time moves once per pass, before the ticks, so all systems advance by the same step.
        scene.time.Step(16);
        for (const auto& system : scene.systems) {
            system->Tick();
            system->Render(scene.renderer);
            // Counts the particles really present after the tick, so the item rate stays right
            // even if a system falls below its maximum.
            particles += system->GetParticleCount();
        }
        scene.renderer.Flush();
    }
    state.SetItemsProcessed(particles);
}

void FrameReference(benchmark::State& state)
{
    CParticleScene& scene = CParticleScene::Get();
    // Taken once and kept, because the benchmark library may call this function several times
    // while it settles the number of iterations. Later calls reuse the same rectangles even if the
    // systems have moved on.
    static const std::vector<CRectF> rects = [&] {
        std::vector<CRectF> out;
        for (const auto& system : scene.systems) {
            for (uint32_t i = 0; i < system->GetParticleCount(); ++i) {
                const SParticle& p = system->GetParticle(i);
                // The particle size is a factor on the 8-pixel image. At 1.5 the side is 12, and
                // the corner lies 6 to the left of and above the centre.
                const float side = p.size * kSide;
                out.push_back({p.x - side / 2, p.y - side / 2, side, side});
            }
        }
        return out;
    }();
    for (auto _ : state) {
        for (const CRectF& rect : rects)
            scene.renderer.DrawImage(scene.texture.get(), rect, {0, 0, kSide, kSide}, kWhite);
        // Flushing inside the pass, as in FrameOurs, counts the drawing of the queued quads and
        // not just their submission.
        scene.renderer.Flush();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rects.size()));
}

// Registered first, so in the default order the rectangles are taken from the systems as the scene
// left them, before FrameOurs moves any particle.
BENCHMARK(FrameReference)->Name("ParticleFrame20x512/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(FrameOurs)->Name("ParticleFrame20x512/ours")->Unit(benchmark::kMillisecond);

} // namespace
