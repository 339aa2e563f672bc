// The game's own frames: each capture of the start-up road (made by the content check's
// golden road, which this program runs once when no capture is there yet) replayed on
// the software device ("ours") and through SDL2's software renderer ("reference"), which
// draws the same triangles with SDL_RenderGeometry, the same textures and colours, and
// the blend factors composed with SDL_ComposeCustomBlendMode; then the device's frame in
// one band ("reference") against four bands on the engine's thread pool ("ours"). The
// GameFrame cases play a still screen (the device keeps the texels of triangles drawn
// again as they were); GameFrameFresh plays every frame as if all its sprites moved.
// The time per iteration is the time of one frame.
#include "engine/graphics/D3D9BandExecutor.h"
#include "engine/mt/ThreadPool.h"
#include "platform/d3d9/TestControls.h"
#include "platform/d3d9/testing/FrameCapture.h"
#include "platform/d3d9/testing/FrameReplayer.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef ZJ_CAPTURE_FOLDER
#error "the build names the captures' folder and the program that makes them"
#endif

namespace {

namespace fs = std::filesystem;
using namespace platform;
using d3d9::capture::ERecord;
using d3d9test::SCaptureCall;
using d3d9test::SFrameCapture;

// ---- the reference ----

SDL_BlendFactor ToSdlFactor(DWORD factor)
{
    // Factors without a case of their own, D3DBLEND_ONE among them, end up as ONE.
    switch (factor) {
    case D3DBLEND_ZERO:
        return SDL_BLENDFACTOR_ZERO;
    case D3DBLEND_SRCCOLOR:
        return SDL_BLENDFACTOR_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return SDL_BLENDFACTOR_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return SDL_BLENDFACTOR_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA;
    default:
        return SDL_BLENDFACTOR_ONE;
    }
}

// The blend of a states record, and whether stage 0 reads its texture.
struct SSdlStates {
    // These defaults apply to draws that come before the first states record; NONE also stays when
    // alpha blending is off, so the source replaces the target.
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_ScaleMode scale = SDL_ScaleModeNearest;
    bool textured = true;
};

// The record is one flat array: the render states, indexed by their D3DRS number, then kStages
// blocks of kStageStates values, then the sampler states. The three pointers are the starts of
// those parts, so stage 0 and sampler 0 are the ones read here.
SSdlStates ToSdlStates(const std::vector<std::uint32_t>& states)
{
    namespace cap = d3d9::capture;
    SSdlStates out;
    const std::uint32_t* render = states.data();
    const std::uint32_t* stage0 = render + cap::kRenderStates;
    const std::uint32_t* sampler0 = stage0 + cap::kStages * cap::kStageStates;
    if (render[D3DRS_ALPHABLENDENABLE]) {
        // Without separate alpha blending, Direct3D 9 applies the colour factors to alpha too.
        // SRCALPHA and INVSRCALPHA then serve both halves of the composed mode.
        const bool separate = render[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
        out.blend = SDL_ComposeCustomBlendMode(ToSdlFactor(render[D3DRS_SRCBLEND]), ToSdlFactor(render[D3DRS_DESTBLEND]),
            SDL_BLENDOPERATION_ADD, ToSdlFactor(separate ? render[D3DRS_SRCBLENDALPHA] : render[D3DRS_SRCBLEND]),
            ToSdlFactor(separate ? render[D3DRS_DESTBLENDALPHA] : render[D3DRS_DESTBLEND]), SDL_BLENDOPERATION_ADD);
    }
    // SDL has a single scale mode per texture, so the magnification filter decides; a filter other
    // than point becomes linear.
    out.scale = sampler0[D3DSAMP_MAGFILTER] == D3DTEXF_POINT ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    // SELECTARG1 and SELECTARG2 use one argument, other operations count as using both. The mask
    // strips modifiers such as complement before the comparison. With SELECTARG2, a texture in
    // argument 1 and the diffuse colour in argument 2, the result is false.
    const auto reads = [](std::uint32_t op, std::uint32_t a1, std::uint32_t a2) {
        return (op != D3DTOP_SELECTARG2 && (a1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE) ||
            (op != D3DTOP_SELECTARG1 && (a2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE);
    };
    // A disabled colour operation turns the whole stage off, so the alpha arguments do not count
    // then, even if they name the texture.
    out.textured = stage0[D3DTSS_COLOROP] != D3DTOP_DISABLE &&
        (reads(stage0[D3DTSS_COLOROP], stage0[D3DTSS_COLORARG1], stage0[D3DTSS_COLORARG2]) ||
            reads(stage0[D3DTSS_ALPHAOP], stage0[D3DTSS_ALPHAARG1], stage0[D3DTSS_ALPHAARG2]));
    return out;
}

// The diffuse colour is packed as ARGB and the casts keep the low byte of each shift: 0x80FF4020
// becomes red 0xFF, green 0x40, blue 0x20 and alpha 0x80. A corner at x = 10 moves to 10.5.
SDL_Vertex ToSdlVertex(const d3d9test::SCaptureVertex& v)
{
    // Direct3D 9 puts pixel centres on integers, SDL on halves.
    return {{v.x + 0.5f, v.y + 0.5f},
        {static_cast<Uint8>(v.diffuse >> 16), static_cast<Uint8>(v.diffuse >> 8), static_cast<Uint8>(v.diffuse),
            static_cast<Uint8>(v.diffuse >> 24)},
        {v.u, v.v}};
}

// The triangles of a draw as a list of corner indices.
void TriangleIndices(const SCaptureCall& call, std::vector<int>* indices)
{
    // Clearing keeps the capacity, so a vector reused between draws soon stops allocating.
    indices->clear();
    for (std::uint32_t i = 0; i < call.primitives; ++i) {
        const int n = static_cast<int>(i);
        switch (call.primitiveType) {
        case D3DPT_TRIANGLELIST:
            // Separate triangles: primitive 2 takes corners 6, 7 and 8.
            indices->insert(indices->end(), {3 * n, 3 * n + 1, 3 * n + 2});
            break;
        case D3DPT_TRIANGLESTRIP:
            // Neighbours share two corners: primitive 2 takes 2, 3 and 4. Odd triangles of a strip
            // have the opposite winding, which is left as it is.
            indices->insert(indices->end(), {n, n + 1, n + 2});
            break;
        case D3DPT_TRIANGLEFAN:
            // Corner 0 belongs to each triangle of a fan: primitive 2 takes 0, 3 and 4.
            indices->insert(indices->end(), {0, n + 1, n + 2});
            break;
        default:
            break;
        }
    }
}

// Replays a capture through SDL into a surface in memory. Prepare has to be called once and
// succeed before Play, which may then run repeatedly. Play walks the records in order: state and
// texture records only change what is current, and the draws that follow use it. The SDL objects
// are owned here, but the capture is borrowed and must outlive the replayer.
class CSdlReplayer {
public:
    ~CSdlReplayer()
    {
        // Textures go before their renderer, because SDL_DestroyRenderer frees the textures it
        // still has, and the renderer goes before the surface it draws to. The null checks cover
        // target 0 and a Prepare that stopped halfway.
        for (SDL_Texture* texture : m_textures)
            SDL_DestroyTexture(texture);
        for (SDL_Texture* texture : m_targets) {
            if (texture)
                SDL_DestroyTexture(texture);
        }
        if (m_renderer)
            SDL_DestroyRenderer(m_renderer);
        if (m_surface)
            SDL_FreeSurface(m_surface);
    }

    // Stops at the first failure and leaves what was already made to the destructor; the reason is
    // in SDL_GetError.
    bool Prepare(const SFrameCapture& capture)
    {
        m_capture = &capture;
        m_surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(capture.width), static_cast<int>(capture.height), 32,
            SDL_PIXELFORMAT_ARGB8888);
        m_renderer = m_surface ? SDL_CreateSoftwareRenderer(m_surface) : nullptr;
        if (!m_renderer)
            return false;
        for (const d3d9test::SCaptureTexture& texture : capture.textures) {
            SDL_Texture* made = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                static_cast<int>(texture.width), static_cast<int>(texture.height));
            if (!made)
                return false;
            // The pitch is in bytes, four per texel, so a texture 256 wide has rows of 1024.
            // Uploading here keeps that cost out of the timed frames.
            SDL_UpdateTexture(made, nullptr, texture.texels.data(), static_cast<int>(texture.width * 4));
            // Appended in the capture's order, so the texture numbers in its records index this
            // vector directly.
            m_textures.push_back(made);
        }
        // Indexed by target id. Ids with a width of 0 get no texture and stay null, but keep their
        // slot so that later ids still match.
        m_targets.assign(capture.targets.size(), nullptr);
        for (std::size_t id = 1; id < capture.targets.size(); ++id) {
            if (capture.targets[id].width == 0)
                continue;
            m_targets[id] = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                static_cast<int>(capture.targets[id].width), static_cast<int>(capture.targets[id].height));
            if (!m_targets[id])
                return false;
        }
        return true;
    }

    void Play()
    {
        // Starts from the defaults in each play, so the last states of one frame do not leak into
        // the next.
        SSdlStates states;
        SDL_Texture* texture = nullptr;
        for (const SCaptureCall& call : m_capture->calls) {
            switch (call.kind) {
            case ERecord::Target:
                SDL_SetRenderTarget(m_renderer, m_targets[call.target]);
                if (call.restore) {
                    SDL_Texture* content = m_textures[static_cast<std::size_t>(call.content)];
                    // The modes belong to the texture, and an earlier draw may have left others on
                    // it. With NONE the copy replaces the target's pixels, alpha included; Draw
                    // sets its own modes again before it uses the texture.
                    SDL_SetTextureBlendMode(content, SDL_BLENDMODE_NONE);
                    SDL_SetTextureScaleMode(content, SDL_ScaleModeNearest);
                    SDL_RenderCopy(m_renderer, content, nullptr, nullptr);
                }
                break;
            case ERecord::Clear:
                Clear(call);
                break;
            case ERecord::States:
                states = ToSdlStates(call.states);
                break;
            case ERecord::Textures:
                // A negative number means that no texture is set. Stage 0 is the only stage
                // replayed here.
                texture = call.textures[0] >= 0 ? m_textures[static_cast<std::size_t>(call.textures[0])] : nullptr;
                break;
            case ERecord::Draw:
                // A texture that stage 0 does not read is withheld, so the triangles get their
                // vertex colours alone.
                Draw(call, states, states.textured ? texture : nullptr);
                break;
            default:
                break;
            }
        }
        SDL_SetRenderTarget(m_renderer, nullptr);
        // SDL queues drawing commands; the flush carries out what is left, so the frame's work
        // falls inside its own iteration.
        SDL_RenderFlush(m_renderer);
        benchmark::DoNotOptimize(m_surface->pixels);
    }

private:
    void Clear(const SCaptureCall& call)
    {
        // SDL_RenderFillRect obeys the draw blend mode, which an earlier draw may have changed; a
        // clear has to replace the pixels.
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_renderer, static_cast<Uint8>(call.colour >> 16), static_cast<Uint8>(call.colour >> 8),
            static_cast<Uint8>(call.colour), static_cast<Uint8>(call.colour >> 24));
        // No rectangles means the whole target; the loop below then has nothing to do.
        if (call.rects.empty())
            SDL_RenderClear(m_renderer);
        for (const auto& r : call.rects) {
            // The record holds left, top, right and bottom, SDL wants a width and height: 10, 20,
            // 110, 70 becomes a rectangle of 100 by 50 at 10, 20.
            const SDL_Rect rect{r[0], r[1], r[2] - r[0], r[3] - r[1]};
            SDL_RenderFillRect(m_renderer, &rect);
        }
    }

    void Draw(const SCaptureCall& call, const SSdlStates& states, SDL_Texture* texture)
    {
        m_vertices.clear();
        for (const d3d9test::SCaptureVertex& v : call.vertices)
            m_vertices.push_back(ToSdlVertex(v));
        if (call.primitiveType < D3DPT_TRIANGLELIST) {
            // Points and lines in the colour of their first vertex.
            SDL_SetRenderDrawBlendMode(m_renderer, states.blend);
            // Needs at least one vertex in the draw.
            const SDL_Color c = m_vertices[0].color;
            SDL_SetRenderDrawColor(m_renderer, c.r, c.g, c.b, c.a);
            for (std::size_t i = 0; i + 1 < m_vertices.size(); i += call.primitiveType == D3DPT_LINESTRIP ? 1 : 2)
                SDL_RenderDrawLineF(m_renderer, m_vertices[i].position.x, m_vertices[i].position.y,
                    m_vertices[i + 1].position.x, m_vertices[i + 1].position.y);
            return;
        }
        // SDL_RenderGeometry takes the blend mode from the texture if there is one, otherwise from
        // the renderer, so it has to be set on the right one before each draw.
        if (texture) {
            SDL_SetTextureBlendMode(texture, states.blend);
            SDL_SetTextureScaleMode(texture, states.scale);
        } else {
            SDL_SetRenderDrawBlendMode(m_renderer, states.blend);
        }
        TriangleIndices(call, &m_indices);
        SDL_RenderGeometry(m_renderer, texture, m_vertices.data(), static_cast<int>(m_vertices.size()), m_indices.data(),
            static_cast<int>(m_indices.size()));
    }

    const SFrameCapture* m_capture = nullptr;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::vector<SDL_Texture*> m_textures;
    std::vector<SDL_Texture*> m_targets; // null for the surface, target 0
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
};

// ---- the runs ----

const std::map<std::string, SFrameCapture>& Captures()
{
    // Read once and kept until exit. Map entries do not move, so the registered benchmarks can
    // hold pointers to them.
    static const std::map<std::string, SFrameCapture> captures = [] {
        std::map<std::string, SFrameCapture> read;
        const fs::path folder = ZJ_CAPTURE_FOLDER;
        std::error_code error;
        // This one file stands for the whole set: if it exists, the program is not run, whichever
        // other captures are there. With the error argument a missing folder counts as an absent
        // file and does not throw.
        if (!fs::exists(folder / "start_screen.zjframe", error)) {
            std::printf("No captures in %s: the golden road makes them.\n", folder.c_str());
            const std::string command = std::string("'") + ZJ_CAPTURE_PROGRAM +
                "' --gtest_filter='CGoldenRoad.TheStartUpScreensAreCapturedAndReplayToTheGamesFrames' > /dev/null 2>&1";
            if (std::system(command.c_str()) != 0)
                std::printf("The golden road failed: run %s to see why.\n", ZJ_CAPTURE_PROGRAM);
        }
        // If the folder cannot be opened the iterator is already at its end, so the map stays
        // empty and no benchmarks are registered.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            if (entry.path().extension() != ".zjframe")
                continue;
            SFrameCapture capture;
            std::string message;
            // An unreadable capture is reported and left out; the others still run.
            if (d3d9test::ReadFrameCaptureFile(entry.path().string(), &capture, &message))
                read.emplace(entry.path().stem().string(), std::move(capture));
            else
                std::printf("%s: %s\n", entry.path().c_str(), message.c_str());
        }
        return read;
    }();
    return captures;
}

// The device's frames in bands on the engine's pool; 1 draws on this thread alone.
void UseBands(int bands)
{
    zj::mt::CThreadPool* pool = zj::mt::CThreadPool::GetInstance();
    // The pool is made and started the first time more than one band is wanted, before the bands
    // are pointed at it. Later calls find it there and only change the number of bands.
    if (bands > 1 && pool == nullptr) {
        zj::mt::CreateThreadPool();
        zj::mt::CThreadPool::GetInstance()->Start();
    }
    zj::graphics::UseThreadPoolForBands(bands);
}

// keep: triangles drawn again as they were blend the texels kept from the play before,
// as on a still screen; without, every play filters them anew, as if every sprite moved.
void OursFrame(benchmark::State& state, const SFrameCapture* capture, int bands, bool keep)
{
    // Both settings reach beyond this replayer, so each run makes them itself before Prepare and
    // does not depend on which benchmark ran before it.
    UseBands(bands);
    d3d9test::KeepDrawnSpans(keep);
    d3d9test::CFrameReplayer replayer;
    std::string error;
    if (!replayer.Prepare(*capture, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Only Play is timed; the replayer was prepared once, ahead of the loop.
    for (auto _ : state)
        replayer.Play();
    // Back to one band and kept texels for whatever uses the device next.
    UseBands(1);
    d3d9test::KeepDrawnSpans(true);
}

void ReferenceFrame(benchmark::State& state, const SFrameCapture* capture)
{
    CSdlReplayer replayer;
    if (!replayer.Prepare(*capture)) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : state)
        replayer.Play();
}

// The cases depend on the files found, so they are registered while the program's static objects
// are initialised, not with the BENCHMARK macro. The first call of Captures() happens here too,
// and with it the run that makes missing captures. A capture named start_screen gives six cases,
// from GameFrame/start_screen/reference to GameFrameBands/start_screen/ours.
const bool g_registered = [] {
    for (const auto& [name, capture] : Captures()) {
        benchmark::RegisterBenchmark(("GameFrame/" + name + "/reference").c_str(), ReferenceFrame, &capture)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("GameFrame/" + name + "/ours").c_str(), OursFrame, &capture, 1, true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // The same function as in the GameFrame pair, since the SDL replayer has no setting for
        // keeping texels; it is repeated so that each pair has its own reference.
        benchmark::RegisterBenchmark(("GameFrameFresh/" + name + "/reference").c_str(), ReferenceFrame, &capture)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("GameFrameFresh/" + name + "/ours").c_str(), OursFrame, &capture, 1, false)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // One band against four: the ratio is what the bands gain.
        benchmark::RegisterBenchmark(("GameFrameBands/" + name + "/reference").c_str(), OursFrame, &capture, 1, true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // Wall time matters most here: with four bands, part of the drawing happens on pool
        // threads, which this thread's CPU time leaves out.
        benchmark::RegisterBenchmark(("GameFrameBands/" + name + "/ours").c_str(), OursFrame, &capture, 4, true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

} // namespace
