// A game-like 1024 x 768 frame through the software Direct3D 9 device against SDL2's
// software renderer, both drawing one description: a full-screen background picture,
// 300 alpha-blended sprites of 32..256 pixels (a tenth scaled or rotated), 400
// text-sized glyph quads and 200 additive particles. The device runs are "ours", SDL's
// the reference; the time per iteration is the time of one frame.
#include "platform/d3d9/D3D9.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace platform;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The values index kTextures and both texture arrays, so the order must match the table. The frame
// also relies on the three sprite textures being neighbours.
enum ETexture { kBackground, kSpriteA, kSpriteB, kSpriteC, kFont, kParticle, kTextureCount };
enum class EBlend { Opaque, Normal, Additive };

struct STextureDesc {
    int width, height;
    bool point; // sampled by nearest texel (text), else linearly
};

const STextureDesc kTextures[kTextureCount] = {
    {1024, 768, false}, {256, 256, false}, {128, 128, false}, {64, 64, false}, {256, 256, true}, {32, 32, false}};

// Source rectangles are in texels; x and y are the top left corner of the unrotated target in
// pixels.
struct SItem {
    int texture;
    int srcX, srcY, srcW, srcH;
    float x, y, w, h;
    float degrees; // clockwise about the centre
    std::uint32_t colour; // 0xAARRGGBB modulation
    EBlend blend;
};

// The device reads this layout as raw memory through the vertex format and a stride of
// sizeof(SVertex), so fields must not be moved or added without changing the format.
struct SVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};

class CSequence {
public:
    // Gives 0 to range - 1; range must be positive. The state wraps as unsigned arithmetic, which
    // is well defined.
    int Next(int range)
    {
        m_state = m_state * 1103515245u + 12345u;
        return static_cast<int>((m_state >> 8) % static_cast<std::uint32_t>(range));
    }

private:
    std::uint32_t m_state = 2024;
};

// The frame, back to front.
const std::vector<SItem>& Frame()
{
    // Built once and used by both renderers. All values come from one sequence, so an added or
    // removed draw changes every item after it.
    static const std::vector<SItem> items = [] {
        std::vector<SItem> list;
        CSequence random;
        list.push_back({kBackground, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0xFFFFFFFFu, EBlend::Opaque});
        for (int i = 0; i < 300; ++i) {
            // Consecutive sprites have different textures, so each becomes a batch of its own.
            // With one batch each for background, text and particles, the device gets 303 draw
            // calls per frame.
            const int texture = kSpriteA + i % 3;
            const int size = kTextures[texture].width;
            float w = static_cast<float>(size), h = static_cast<float>(size);
            float degrees = 0;
            // Of the 30 sprites picked here, 15 are scaled and 15 rotated. Only these take an
            // extra number from the sequence.
            if (i % 10 == 0) { // a tenth scaled or rotated
                if (i % 20 == 0) {
                    // The factor runs from 0.5 to 1.49, so a 64 pixel sprite becomes 32 to about
                    // 95 pixels wide.
                    const float scale = 0.5f + random.Next(100) / 100.0f;
                    w *= scale;
                    h *= scale;
                } else {
                    degrees = static_cast<float>(random.Next(360));
                }
            }
            // Alpha is 160 to 255; the colour stays white, so the texture's own colours are kept.
            const std::uint32_t alpha = 160u + static_cast<std::uint32_t>(random.Next(96));
            // Braces evaluate from left to right, so x is drawn before y. Half the texture size is
            // subtracted, which puts an unscaled sprite's centre on the screen and lets up to half
            // of it hang over an edge.
            list.push_back({texture, 0, 0, size, size, static_cast<float>(random.Next(kWidth) - size / 2),
                static_cast<float>(random.Next(kHeight) - size / 2), w, h, degrees, (alpha << 24) | 0xFFFFFFu,
                EBlend::Normal});
        }
        for (int i = 0; i < 400; ++i) {
            // The font picture is 16 x 16 cells of 16 texels. Glyph 37 is column 5, row 2, so its
            // source starts at (80, 32).
            const int glyph = random.Next(256);
            // Five lines of 80 glyphs: x runs from 40 to 909, y from 600 to 664. Source and target
            // are both 10 x 14, so texels map one to one.
            const int x = 40 + (i % 80) * 11, y = 600 + (i / 80) * 16;
            list.push_back({kFont, (glyph % 16) * 16, (glyph / 16) * 16, 10, 14, static_cast<float>(x),
                static_cast<float>(y), 10, 14, 0, 0xFFFFE0A0u, EBlend::Normal});
        }
        for (int i = 0; i < 200; ++i) {
            // 16 to 32 pixels from a 32 texel picture, so particles are shrunk or drawn at native
            // size.
            const float size = 16.0f + static_cast<float>(random.Next(17));
            list.push_back({kParticle, 0, 0, 32, 32, static_cast<float>(random.Next(kWidth)),
                static_cast<float>(random.Next(kHeight)), size, size, 0, 0xC0FF8040u, EBlend::Additive});
        }
        return list;
    }();
    return items;
}

// Texels as 0xAARRGGBB: a colourful opaque background, soft-edged sprites, glyph-like
// blocks of alpha 0 and 255, and a radial particle.
std::vector<std::uint32_t> TexturePixels(int texture)
{
    const STextureDesc& d = kTextures[texture];
    std::vector<std::uint32_t> pixels(static_cast<size_t>(d.width) * d.height);
    for (int y = 0; y < d.height; ++y) {
        for (int x = 0; x < d.width; ++x) {
            // Clamps before the conversion, since turning a negative double into an unsigned
            // integer is undefined; the corners of the round pictures do give negative values.
            const auto byte = [](double v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
            const double cx = (x + 0.5) / d.width - 0.5, cy = (y + 0.5) / d.height - 0.5;
            // Near 1 in the middle, 0 on the circle that touches the sides and negative in the
            // corners. Multiplied by 4 below, alpha is full up to three quarters of the radius and
            // fades to 0 over the last quarter.
            const double edge = 1.0 - std::sqrt(cx * cx + cy * cy) * 2.0;
            std::uint32_t a = 255;
            if (texture == kFont)
                a = (((x % 16) * 7 + (y % 16) * 3 + (x / 16) * (y / 16)) % 5) < 2 ? 255 : 0;
            else if (texture != kBackground)
                a = byte(edge * 4.0 * 255.0);
            // Red grows to the right and green downwards. The xor pattern is masked to a byte
            // because the background's coordinates go beyond 255.
            const std::uint32_t r = byte(x * 255.0 / d.width), g = byte(y * 255.0 / d.height),
                                b = static_cast<std::uint32_t>((x ^ y) & 0xFF);
            pixels[static_cast<size_t>(y) * d.width + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return pixels;
}

void SdlScene(benchmark::State& state)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    // The renderer draws straight into the surface. A failed surface leaves it null as well, so
    // one check covers both.
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Texture* textures[kTextureCount] = {};
    for (int i = 0; i < kTextureCount; ++i) {
        const STextureDesc& d = kTextures[i];
        textures[i] = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, d.width, d.height);
        const std::vector<std::uint32_t> pixels = TexturePixels(i);
        // The pitch is in bytes: four per texel, rows without padding.
        SDL_UpdateTexture(textures[i], nullptr, pixels.data(), d.width * 4);
        SDL_SetTextureScaleMode(textures[i], d.point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    for (auto _ : state) {
        for (const SItem& item : Frame()) {
            SDL_Texture* texture = textures[item.texture];
            // Blending and modulation belong to the texture in SDL, not to the draw call, so they
            // are set again for each item.
            SDL_SetTextureBlendMode(texture, item.blend == EBlend::Opaque ? SDL_BLENDMODE_NONE
                    : item.blend == EBlend::Normal                       ? SDL_BLENDMODE_BLEND
                                                                         : SDL_BLENDMODE_ADD);
            // 0xFFFFE0A0, the text colour, gives 255, 224 and 160 here and alpha 255 on the next
            // line.
            SDL_SetTextureColorMod(texture, (item.colour >> 16) & 0xFF, (item.colour >> 8) & 0xFF, item.colour & 0xFF);
            SDL_SetTextureAlphaMod(texture, item.colour >> 24);
            const SDL_Rect source{item.srcX, item.srcY, item.srcW, item.srcH};
            const SDL_FRect dest{item.x, item.y, item.w, item.h};
            // The null centre means the middle of the target, and positive angles turn clockwise,
            // as AddQuad does for the device.
            if (item.degrees != 0)
                SDL_RenderCopyExF(renderer, texture, &source, &dest, item.degrees, nullptr, SDL_FLIP_NONE);
            else
                SDL_RenderCopyF(renderer, texture, &source, &dest);
        }
        // SDL may queue the copies; the flush makes it draw them within the timed frame.
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(surface->pixels);
    }
    // Textures go before the renderer, which would otherwise destroy them itself, and the surface
    // goes last because the renderer draws into it.
    for (SDL_Texture* texture : textures)
        SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

void AddQuad(std::vector<SVertex>& v, const SItem& item)
{
    const STextureDesc& d = kTextures[item.texture];
    // Texels become fractions of the texture: a glyph at source x 80, 10 wide, spans u from 80 /
    // 256 = 0.3125 to 90 / 256, about 0.352.
    const float u0 = static_cast<float>(item.srcX) / d.width, v0 = static_cast<float>(item.srcY) / d.height;
    const float u1 = static_cast<float>(item.srcX + item.srcW) / d.width;
    const float v1 = static_cast<float>(item.srcY + item.srcH) / d.height;
    const float cx = item.x + item.w / 2, cy = item.y + item.h / 2;
    const float radians = item.degrees * 3.14159265f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    // Turns an offset from the centre and adds the centre back. With y pointing down this is
    // clockwise: at 90 degrees (1, 0) becomes (0, 1). Direct3D 9 has pixel centres on whole
    // coordinates, so the half pixel shift lines texels up with pixels.
    const auto corner = [&](float dx, float dy, float u, float tv) {
        return SVertex{cx + dx * c - dy * s - 0.5f, cy + dx * s + dy * c - 0.5f, 0, 1, item.colour, 0, u, tv};
    };
    const float hw = item.w / 2, hh = item.h / 2;
    const SVertex a = corner(-hw, -hh, u0, v0), b = corner(hw, -hh, u1, v0), e = corner(-hw, hh, u0, v1),
                  f = corner(hw, hh, u1, v1);
    // Two triangles that share the diagonal from b to e, six vertices because the list is drawn
    // without indices.
    v.insert(v.end(), {a, b, e, e, b, f});
}

// One draw call per run of items with the same texture and blending, as the engine batches.
struct SBatch {
    int texture;
    EBlend blend;
    std::vector<SVertex> vertices;
};

std::vector<SBatch> Batches()
{
    std::vector<SBatch> batches;
    for (const SItem& item : Frame()) {
        // Only neighbours are joined, which keeps the back to front order that blending depends
        // on. The test for empty comes first because back() needs an element.
        if (batches.empty() || batches.back().texture != item.texture || batches.back().blend != item.blend)
            batches.push_back({item.texture, item.blend, {}});
        AddQuad(batches.back().vertices, item);
    }
    return batches;
}

void DeviceScene(benchmark::State& state)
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
    // No window is created; the handle is merely a non-null value, and the frames end at EndScene
    // without being presented.
    const HWND window = reinterpret_cast<HWND>(std::uintptr_t{1});
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device))) {
        state.SkipWithError("device creation failed");
        return;
    }
    IDirect3DTexture9* textures[kTextureCount] = {};
    for (int i = 0; i < kTextureCount; ++i) {
        const STextureDesc& d = kTextures[i];
        if (FAILED(device->CreateTexture(d.width, d.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[i], nullptr))) {
            state.SkipWithError("texture creation failed");
            return;
        }
        const std::vector<std::uint32_t> pixels = TexturePixels(i);
        D3DLOCKED_RECT locked{};
        textures[i]->LockRect(0, &locked, nullptr, 0);
        // Copied row by row, because the locked pitch may be larger than the width times four.
        for (int y = 0; y < d.height; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &pixels[static_cast<size_t>(y) * d.width], d.width * 4);
        textures[i]->UnlockRect(0);
    }
    // The engine's states: texture times diffuse, colour and alpha.
    device->SetFVF(0x1C4);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Clamping keeps linear filtering from blending in texels of the opposite edge.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // By default the first stage takes alpha from the texture alone; without this the alpha in the
    // vertices would have no effect. Colour is already modulated by default.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // Built before the loop, so making the vertices is not part of the frame time.
    const std::vector<SBatch> batches = Batches();
    for (auto _ : state) {
        device->BeginScene();
        for (const SBatch& batch : batches) {
            const DWORD filter = kTextures[batch.texture].point ? D3DTEXF_POINT : D3DTEXF_LINEAR;
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
            device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
            device->SetTexture(0, textures[batch.texture]);
            // Blending is off for the background, which covers the whole target and so replaces
            // the previous frame; no clear is needed.
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, batch.blend != EBlend::Opaque);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            // Normal items weaken what lies below by one minus their alpha. Additive ones leave it
            // whole and add their colour times alpha: modulation alpha 0xC0 adds about three
            // quarters.
            device->SetRenderState(D3DRS_DESTBLEND, batch.blend == EBlend::Additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(batch.vertices.size() / 3), batch.vertices.data(),
                sizeof(SVertex));
        }
        device->EndScene();
    }
    // A bound texture is referenced by the device, so it is unbound before the textures are
    // released, and the device before the object that made it.
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture9* texture : textures)
        texture->Release();
    device->Release();
    d3d->Release();
}

BENCHMARK(SdlScene)->Name("Scene/frame/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(DeviceScene)->Name("Scene/frame/ours")->Unit(benchmark::kMillisecond);

} // namespace
