// What the render effects cost. Ours: a 512 x 512 scene (a picture and 64 quads) drawn
// through a blurred shadow and an outline on the software device, flushed but not
// presented. Reference: the same scene drawn without effects.
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/RenderEffects.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/RendererHost.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "platform/d3d9/HeadlessWindowBridge.h"
#include "platform/d3dx9/ShaderInterpreter.h"

#include "bench/common/BenchRendererHost.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace zj::graphics;

constexpr uint32_t kSide = 512;

// The renderer on the software device, the factories, the picture and the effects, made once.
class CEffectScene {
public:
    static CEffectScene& Get()
    {
        static CEffectScene scene;
        return scene;
    }

    void Draw()
    {
        renderer.DrawImageFrameAt(picture.get(), 0, 0, 0, CColor(0xFFFFFFFFu));
        for (int i = 0; i < 64; ++i) {
            const float x = static_cast<float>(i % 8) * 64 + 8;
            const float y = static_cast<float>(i / 8) * 64 + 8;
            const zj::misc::CVector2 quad[4] = {{x, y}, {x + 40, y}, {x + 40, y + 40}, {x, y + 40}};
            renderer.FillQuad(quad, CColor(0xC0000000u | static_cast<uint32_t>(i) * 0x030507u));
        }
    }

    platform::CHeadlessWindowBridge bridge{kSide, kSide};
    zj::bench::CBenchRendererHost host{kSide, kSide};
    CRenderer renderer;
    std::shared_ptr<CTexture> picture;
    std::unique_ptr<CBlurredShadowEffect> shadow;
    std::unique_ptr<COutlineEffect> outline;

private:
    CEffectScene()
    {
        platform::RegisterShaderProgramLoader(&platform::GetShaderCodeLoader());
        platform::RegisterWindowBridge(&bridge);
        renderer.SetHost(&host);
        renderer.Init();
        renderer.SetSourceSize(kSide, kSide);
        renderer.SetScreenMode(false, true, kSide, kSide);
        renderer.GetBatch().SetThrottleSleep([](uint32_t) {});
        zj::res::CGraphicsFactory* factory = zj::res::CreateGraphicsFactory();
        zj::res::CreateShadersFactory();
        CSurface* surface = factory->CreateSurface(kSide, kSide, false, PixelFormatBGRA8);
        std::vector<uint8_t> pixels(kSide * kSide * 4);
        // Opaque on the left half, transparent on the right, so the outline has edges.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i % 4 == 3 ? ((i / 4) % kSide < kSide / 2 ? 0xFF : 0) : (i * 13) & 0xFF);
        surface->SetPixels(pixels.data());
        picture = std::make_shared<CTexture>(surface, nullptr, nullptr);
        shadow = std::make_unique<CBlurredShadowEffect>();
        outline = std::make_unique<COutlineEffect>();
        renderer.BeginFrame();
    }
};

void SceneReference(benchmark::State& state)
{
    CEffectScene& scene = CEffectScene::Get();
    for (auto _ : state) {
        scene.Draw();
        scene.renderer.Flush();
    }
}

void SceneOurs(benchmark::State& state)
{
    CEffectScene& scene = CEffectScene::Get();
    for (auto _ : state) {
        scene.shadow->Begin(scene.renderer);
        scene.outline->Begin(scene.renderer);
        scene.Draw();
        scene.outline->End(scene.renderer);
        scene.shadow->End(scene.renderer);
        scene.renderer.Flush();
    }
}

BENCHMARK(SceneReference)->Name("EffectScene512/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(SceneOurs)->Name("EffectScene512/ours")->Unit(benchmark::kMillisecond);

} // namespace
