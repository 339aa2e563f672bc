// Sprite drawing through the software Direct3D 9 device against SDL2's software
// renderer: the same 2,000 alpha-blended, colour-modulated sprites of a 64 x 64 source,
// scaled to 48..96 pixels, on a 1280 x 720 target. The device runs are "ours", SDL's
// the reference; the shared main prints the ratio.
#include "platform/d3d9/D3D9.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace platform;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSource = 64;
constexpr int kSprites = 2000;
// The modulation for both renderers: red unchanged, green and blue reduced.
constexpr std::uint8_t kModR = 255, kModG = 200, kModB = 150;

struct SSprite {
    int x, y, w, h;
};

// Raw vertex memory for the device: the field order has to agree with the format set by SetFVF,
// and the size is passed as the stride.
struct SVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};

// The fixed workload, from a small linear congruential sequence.
const std::vector<SSprite>& Sprites()
{
    // The list is made on the first call and then shared, so every run draws the same sprites in
    // the same order.
    static const std::vector<SSprite> sprites = [] {
        std::vector<SSprite> list;
        std::uint32_t state = 12345;
        const auto next = [&](int range) {
            state = state * 1103515245u + 12345u;
            return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(range));
        };
        for (int i = 0; i < kSprites; ++i) {
            // 48 plus 0 to 48 gives 48 to 96 pixels, so the 64 texel source is both shrunk and
            // enlarged.
            const int w = 48 + next(49);
            const int h = 48 + next(49);
            // A sprite may hang over by up to 32 pixels at the left and top and 31 at the right
            // and bottom. At width 48, x runs from -32 to 1263. As no side is shorter than 48,
            // part of each sprite stays on the target.
            list.push_back({next(kWidth - w + 64) - 32, next(kHeight - h + 64) - 32, w, h});
        }
        return list;
    }();
    return sprites;
}

// A 64 x 64 source with soft alpha, as 0xAARRGGBB.
std::vector<std::uint32_t> SourcePixels()
{
    std::vector<std::uint32_t> pixels(kSource * kSource);
    for (int y = 0; y < kSource; ++y) {
        for (int x = 0; x < kSource; ++x) {
            // The mask lets alpha wrap: (63, 0) gives 252, but (63, 63) gives 378 - 256 = 122. The
            // source thus holds both smooth slopes and a sharp jump.
            const std::uint32_t a = static_cast<std::uint32_t>((x * 4 + y * 2) & 0xFF);
            pixels[y * kSource + x] = (a << 24) | (static_cast<std::uint32_t>(x * 4) << 16) |
                (static_cast<std::uint32_t>(y * 4) << 8) | 0x80u;
        }
    }
    return pixels;
}

// The shared main compares the frames' times with the reference's.
template <class TFrame>
void RunFrames(benchmark::State& state, TFrame frame)
{
    // Only the callable is timed; whatever the callers prepare beforehand stays outside. The rate
    // counts sprites, 2000 per frame.
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void SdlSprites(benchmark::State& state, SDL_ScaleMode scaleMode)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    // Each step is tried only if the one before worked, so a null texture stands for a failure of
    // any of the three.
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSource, kSource) : nullptr;
    if (!texture) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const std::vector<std::uint32_t> pixels = SourcePixels();
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kSource * 4);
    // All sprites share one texture and one modulation, so these states are set once rather than
    // for each sprite.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(texture, kModR, kModG, kModB);
    SDL_SetTextureScaleMode(texture, scaleMode);
    RunFrames(state, [&] {
        // Every frame starts from opaque black, as the device's does; otherwise the translucent
        // sprites would blend over the previous frame.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const SSprite& s : Sprites()) {
            const SDL_Rect dest{s.x, s.y, s.w, s.h};
            SDL_RenderCopy(renderer, texture, nullptr, &dest);
        }
        // Makes SDL carry out any queued copies before the frame's time ends.
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(surface->pixels);
    });
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

void AddQuad(std::vector<SVertex>& v, const SSprite& s, std::uint32_t colour)
{
    // The half pixel shift puts the edges between pixel centres: x = 10 and w = 48 give 9.5 to
    // 57.5, which covers exactly the pixels 10 to 57.
    const float x0 = s.x - 0.5f, y0 = s.y - 0.5f, x1 = s.x + s.w - 0.5f, y1 = s.y + s.h - 0.5f;
    // Texture coordinates from 0 to 1 take the whole source, as the null source rectangle does in
    // SDL.
    const SVertex a{x0, y0, 0, 1, colour, 0, 0, 0}, b{x1, y0, 0, 1, colour, 0, 1, 0}, c{x0, y1, 0, 1, colour, 0, 0, 1},
        d{x1, y1, 0, 1, colour, 0, 1, 1};
    v.insert(v.end(), {a, b, c, c, b, d});
}

void DeviceSprites(benchmark::State& state, DWORD filter)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    IDirect3DTexture9* texture = nullptr;
    const HWND window = reinterpret_cast<HWND>(std::uintptr_t{1});
    // The conditions run from left to right, so the device is created only with a valid d3d, and
    // the texture only with a valid device.
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device)) ||
        FAILED(device->CreateTexture(kSource, kSource, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) {
        state.SkipWithError("device creation failed");
        return;
    }
    const std::vector<std::uint32_t> pixels = SourcePixels();
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    // The locked rows may be further apart than 256 bytes, so each one is copied to its own offset
    // by the pitch.
    for (int y = 0; y < kSource; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &pixels[y * kSource], kSource * 4);
    texture->UnlockRect(0);
    device->SetFVF(0x1C4);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Makes alpha the product of texture and vertex alpha. The vertices have alpha 255, so the
    // source's own alpha decides the blending.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // The same filter for enlarging and shrinking, because the sprites do both.
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    device->SetTexture(0, texture);
    // 0xFFFFC896, the same three factors that SDL gets through its colour modulation.
    const std::uint32_t colour = 0xFF000000u | (kModR << 16) | (kModG << 8) | kModB;
    std::vector<SVertex> vertices;
    for (const SSprite& s : Sprites())
        AddQuad(vertices, s, colour);
    // The 2000 sprites make 12,000 vertices, so two calls per frame. The size must stay a multiple
    // of 3, or a triangle would be split between calls.
    constexpr UINT kBatch = 6000; // vertices per call, as the engine's batch sends them
    RunFrames(state, [&] {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 0, 0);
        for (size_t first = 0; first < vertices.size(); first += kBatch) {
            // The last batch takes what is left, which keeps the draw inside the vector if the
            // number of sprites changes.
            const UINT count = static_cast<UINT>(std::min<size_t>(kBatch, vertices.size() - first));
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, count / 3, &vertices[first], sizeof(SVertex));
        }
        device->EndScene();
    });
    // Unbinding drops the device's reference, so the release on the next line gives up the last
    // one held here.
    device->SetTexture(0, nullptr);
    texture->Release();
    device->Release();
    d3d->Release();
}

// Each capture passes its filter as the second argument. Both renderers run with nearest and with
// linear sampling, and the names pair each device run with its reference.
BENCHMARK_CAPTURE(SdlSprites, point, SDL_ScaleModeNearest)->Name("Sprites/point/reference")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeviceSprites, point, D3DTEXF_POINT)->Name("Sprites/point/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SdlSprites, linear, SDL_ScaleModeLinear)->Name("Sprites/linear/reference")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeviceSprites, linear, D3DTEXF_LINEAR)->Name("Sprites/linear/ours")->Unit(benchmark::kMillisecond);

} // namespace
