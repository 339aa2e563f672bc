// What a clip costs per frame. Ours: a clip of 100 image objects with 16 interpolated
// keypoints each, updated and drawn into the software device at 1024 x 768, flushed but
// not presented. Reference: the same 100 quads of each frame, taken once over the clip's
// loop, drawn with CRenderer::DrawImageQuad in their colours.
#include "engine/core/tests/SteppedTime.h"
#include "engine/graphics/ClipsFactory.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/RendererHost.h"
#include "engine/graphics/Texture.h"
#include "engine/misc/anim/Clip.h"
#include "engine/misc/anim/ImageObject.h"
#include "engine/res/AssetData.h"
#include "engine/res/CommonAssetDesc.h"
#include "platform/d3d9/HeadlessWindowBridge.h"

#include "bench/common/BenchImages.h"
#include "bench/common/BenchRendererHost.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zj::graphics;
using zj::misc::CVector2;
using zj::res::MakeKey;

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
constexpr int kObjects = 100;
constexpr int kKeypoints = 16;
constexpr int kSide = 32;
// 16 keypoints 100 ms apart, in frames of 16 ms.
constexpr int kLoopFrames = 100;

zj::fs::CDataBlock View(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), zj::fs::kBlockNotOwned};
}

// 100 looping images, each moving, turning, stretching and fading through 16 keypoints
// 100 ms apart.
std::string ClipXml()
{
    std::string xml = "<?xml version=\"1.0\"?><Clip x=\"0\" y=\"0\" w=\"1024\" h=\"768\">";
    for (int o = 0; o < kObjects; ++o) {
        xml += "<image i_id=\"spark\" at=\"1\" vis=\"true\">";
        for (int k = 0; k < kKeypoints; ++k) {
            const int x = (o * 97 + k * 41) % 1000 + 12;
            const int y = (o * 53 + k * 29) % 740 + 14;
            const int half = 10 + (o + k) % 12;
            char keypoint[320];
            std::snprintf(keypoint, sizeof(keypoint),
                "<kp t=\"%d\" p=\"%d %d\" py=\"%d %d %d %d %d %d %d %d\" a=\"%g\" c=\"%u\" itpl=\"true\"/>", k * 100, x, y,
                -half, -half, half, -half, half, half, -half, half, 0.2 * k, 0xFF000000u | (0x10u * k) << 8 | 0xFFu);
            xml += keypoint;
        }
        xml += "</image>";
    }
    return xml + "</Clip>";
}

// The renderer on the software device, the 32 x 32 image "spark", the clip "bench" of the
// clips factory and a clip over it, made once.
class CClipScene {
public:
    static CClipScene& Get()
    {
        static CClipScene scene;
        return scene;
    }

    zj::bench::CBenchScreen screen{kWidth, kHeight};
    CRenderer& renderer = screen.renderer;
    zj::test::CScopedTimeManager time;
    std::unique_ptr<zj::misc::anim::CClip> clip;
    std::shared_ptr<CTexture> texture;

private:
    CClipScene()
    {
        LoadSpark(*zj::res::CreateGraphicsFactory());
        zj::res::CClipsFactory* clips = zj::res::CreateClipsFactory();
        m_clipXml = ClipXml();
        auto* desc = new zj::res::CCommonAssetDesc(MakeKey("Clip"), MakeKey("bench"), nullptr);
        desc->SetFile(0, MakeKey("bench.clip.xml"));
        auto data = std::make_unique<zj::res::CAssetData>();
        data->blockCount = 1;
        data->blocks[0] = View(m_clipXml);
        clips->OnNewResource(desc, std::move(data));
        clip = std::make_unique<zj::misc::anim::CClip>();
        clip->Load(MakeKey("bench"), true);
        // The box centre on the screen centre at native size: the clip's matrix is the identity.
        clip->SetPosition({kWidth / 2.0f, kHeight / 2.0f});
        renderer.BeginFrame();
    }

    void LoadSpark(zj::res::CGraphicsFactory& graphics)
    {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < kSide * kSide; ++i)
            pixels.insert(pixels.end(), {200, 220, 255, static_cast<uint8_t>(i % 256)});
        texture = zj::bench::LoadSpark(graphics, std::move(pixels), kSide, &m_spark);
    }

    zj::bench::CBenchImage m_spark;
    std::string m_clipXml;
};

void FrameOurs(benchmark::State& state)
{
    CClipScene& scene = CClipScene::Get();
    for (auto _ : state) {
        scene.time.Step(16);
        scene.clip->Update();
        scene.clip->Draw(scene.renderer);
        scene.renderer.Flush();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void FrameReference(benchmark::State& state)
{
    CClipScene& scene = CClipScene::Get();
    struct CQuad {
        std::array<CVector2, 4> corners;
        CColor colour;
    };
    // The quads of the frames of about one loop of the clip, so that both draw the same
    // sizes and turns.
    static const std::vector<std::vector<CQuad>> frames = [&] {
        std::vector<std::vector<CQuad>> out;
        for (int frame = 0; frame < kLoopFrames; ++frame) {
            scene.time.Step(16);
            scene.clip->Update();
            scene.clip->Draw(scene.renderer);
            scene.renderer.Flush();
            std::vector<CQuad>& quads = out.emplace_back();
            for (const auto& object : scene.clip->GetObjects()) {
                const CVector2* corners = static_cast<zj::misc::anim::CImageObject&>(*object).GetWorldCorners();
                quads.push_back({{corners[0], corners[1], corners[2], corners[3]}, object->GetColor()});
            }
        }
        return out;
    }();
    const zj::res::CTexRect uv = scene.texture->GetFullRect();
    size_t frame = 0;
    for (auto _ : state) {
        for (const CQuad& quad : frames[frame])
            scene.renderer.DrawImageQuad(scene.texture.get(), quad.corners.data(), uv, quad.colour);
        scene.renderer.Flush();
        frame = (frame + 1) % frames.size();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

BENCHMARK(FrameReference)->Name("ClipFrame100x16/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameOurs)->Name("ClipFrame100x16/ours")->Unit(benchmark::kMicrosecond);

} // namespace
