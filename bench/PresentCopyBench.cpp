// A 1600 x 900 frame of the software device presented into an SDL window's surface of
// the X server's 24-bit layout: SDL's blit from the frame's own layout, as the window
// back end did ("reference"), against the back end's copy of the same bytes ("ours").
#include "platform/window/FrameCopy.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kFrameWidth = 1600;
constexpr int kFrameHeight = 900;
constexpr int kFramePitch = kFrameWidth * 4;

struct SPresentFixture {
    SPresentFixture() : frame(static_cast<size_t>(kFrameWidth) * kFrameHeight)
    {
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0xFF000000u;
        target = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 32, SDL_PIXELFORMAT_RGB888);
    }
    ~SPresentFixture() { SDL_FreeSurface(target); }
    const platform::BYTE* Bytes() const { return reinterpret_cast<const platform::BYTE*>(frame.data()); }

    std::vector<std::uint32_t> frame;
    SDL_Surface* target = nullptr;
};

void SdlBlit(benchmark::State& state)
{
    SPresentFixture fixture;
    for (auto _ : state) {
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(fixture.frame.data(), kFrameWidth, kFrameHeight, 32,
            kFramePitch, SDL_PIXELFORMAT_ARGB8888);
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(source, nullptr, fixture.target, nullptr);
        SDL_FreeSurface(source);
        benchmark::DoNotOptimize(fixture.target->pixels);
    }
}

void FrameCopy(benchmark::State& state)
{
    SPresentFixture fixture;
    for (auto _ : state) {
        if (!platform::window::CopyFrameToSurface(fixture.Bytes(), kFrameWidth, kFrameHeight, kFramePitch, fixture.target))
            state.SkipWithError("the surface's layout was refused");
        benchmark::DoNotOptimize(fixture.target->pixels);
    }
}

} // namespace

BENCHMARK(FrameCopy)->Name("PresentFrame1600x900/ours");
BENCHMARK(SdlBlit)->Name("PresentFrame1600x900/reference");
