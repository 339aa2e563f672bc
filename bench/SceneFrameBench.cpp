// What a scene costs per frame. Ours: a scene of 2,000 image objects of one 32 x 32
// picture, updated and drawn into the software device at 1024 x 768, flushed but not
// presented. Reference: the same 2,000 rectangles drawn with CRenderer::DrawImageFrame.
#include "engine/core/tests/SteppedTime.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/RendererHost.h"
#include "engine/graphics/Texture.h"
#include "platform/d3d9/HeadlessWindowBridge.h"
#include "qe/ImageObject.h"
#include "qe/Scene.h"

#include "bench/common/BenchImages.h"
#include "bench/common/BenchRendererHost.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace zj::graphics;

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
constexpr int kObjects = 2000;
constexpr int kSide = 32;

// The renderer on the software device, the image "spark" and an open scene of 2,000
// image objects showing it, made once.
class CImageScene {
public:
    static CImageScene& Get()
    {
        static CImageScene scene;
        return scene;
    }

    zj::bench::CBenchScreen screen{kWidth, kHeight};
    CRenderer& renderer = screen.renderer;
    zj::test::CScopedTimeManager time;
    qe::CScene scene;
    std::shared_ptr<CTexture> texture;
    std::vector<CRectF> rects;

private:
    CImageScene()
    {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < kSide * kSide; ++i)
            pixels.insert(pixels.end(), {200, 220, 255, static_cast<uint8_t>(i % 256)});
        texture = zj::bench::LoadSpark(*zj::res::CreateGraphicsFactory(), std::move(pixels), kSide, &m_spark);
        for (int i = 0; i < kObjects; ++i) {
            const auto x = static_cast<float>((i * 97) % (kWidth - kSide) + kSide / 2);
            const auto y = static_cast<float>((i * 53) % (kHeight - kSide) + kSide / 2);
            auto* image = new qe::CImageObject(scene);
            image->SetImageId(zj::res::MakeKey("spark"));
            image->SetPosition(x, y);
            image->SetSize(kSide, kSide);
            scene.AddObject(image);
            rects.push_back({x - kSide / 2.0f, y - kSide / 2.0f, kSide, kSide});
        }
        scene.Update();
        scene.Open();
        renderer.BeginFrame();
    }

    zj::bench::CBenchImage m_spark;
};

void FrameOurs(benchmark::State& state)
{
    CImageScene& scene = CImageScene::Get();
    for (auto _ : state) {
        scene.time.Step(16);
        scene.scene.Update();
        scene.scene.Render(scene.renderer);
        scene.renderer.Flush();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void FrameReference(benchmark::State& state)
{
    CImageScene& scene = CImageScene::Get();
    const CColor white(0xFFFFFFFFu);
    for (auto _ : state) {
        scene.time.Step(16);
        // The scene draws from its bottom object up.
        for (size_t i = scene.rects.size(); i-- > 0;)
            scene.renderer.DrawImageFrame(scene.texture.get(), scene.rects[i], static_cast<uint32_t>(-1), white);
        scene.renderer.Flush();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

BENCHMARK(FrameReference)->Name("SceneFrame2000Images/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameOurs)->Name("SceneFrame2000Images/ours")->Unit(benchmark::kMicrosecond);

} // namespace
