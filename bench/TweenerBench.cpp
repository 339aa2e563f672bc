// One update of 1,000 running cubic tweens, against a plain loop writing the same eased
// values into the same targets.
#include "game/app/Tweener.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Both benchmarks build 1,000 tweens that ease a float from i to i + 100, then time one pass over
// them per iteration. A made-up clock moves on by a fixed step each time, so the eased values
// depend on the iteration count and not on real time. Setup stays outside the timed loops, and
// both sides report items as iterations times tweens, so their rates compare directly.
constexpr int kTweens = 1000;
// Clock step per iteration, in the unit of kDuration: a tween would need 1e8 / 16 = 6,250,000
// updates to reach its end.
constexpr int kFrame = 16;
// Long enough that no tween ends while the benchmark runs.
constexpr float kDuration = 1e8f;

void TweenerUpdateOurs(benchmark::State& state)
{
    // Sized once and never resized, because the tweens keep pointers to its elements and a
    // reallocation would leave them dangling.
    std::vector<float> targets(kTweens, 0.0f);
    auto tweener = std::make_shared<game::fx::tween::Tweener>();
    for (int i = 0; i < kTweens; ++i) {
        game::fx::tween::TweenerParam param(kDuration, game::fx::tween::kEasingCubic, game::fx::tween::kEaseIn, 0);
        // Set before AddTween, so the target already holds i when its tween is added; the
        // reference loop starts from the same value.
        targets[i] = static_cast<float>(i);
        param.properties.push_back({&targets[i], static_cast<float>(i + 100), 0});
        param.propertyCount = 1;
        tweener->AddTween(param);
    }
    int now = 1000;
    for (auto _ : state) {
        tweener->Update(now);
        now += kFrame;
        benchmark::DoNotOptimize(targets.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
}

void TweenerUpdateReference(benchmark::State& state)
{
    struct CPlainTween {
        float* target;
        float start;
        float end;
        float elapsed;
    };
    std::vector<float> targets(kTweens, 0.0f);
    std::vector<CPlainTween> tweens;
    for (int i = 0; i < kTweens; ++i) {
        targets[i] = static_cast<float>(i);
        tweens.push_back({&targets[i], static_cast<float>(i), static_cast<float>(i + 100), 0});
    }
    int last = 0;
    int now = 1000;
    for (auto _ : state) {
        // A last of 0 marks the first pass, which gives a delta of 0; this works because now
        // starts at 1000. The second pass gives 1016 - 1000 = 16.
        const int delta = last == 0 ? 0 : now - last;
        last = now;
        for (CPlainTween& tween : tweens) {
            tween.elapsed += static_cast<float>(delta);
            // Elapsed time is cut to a whole number before the division, and the cube of u then
            // gives the ease-in curve.
            const float u = static_cast<float>(static_cast<int>(tween.elapsed)) / kDuration;
            *tween.target = (tween.end - tween.start) * (u * u * u) + tween.start;
        }
        now += kFrame;
        // Exposing the buffer and then clobbering memory makes the compiler treat the written
        // floats as read, so it cannot drop the stores.
        benchmark::DoNotOptimize(targets.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
}

} // namespace

BENCHMARK(TweenerUpdateOurs)->Name("TweenerUpdate1000/ours");
BENCHMARK(TweenerUpdateReference)->Name("TweenerUpdate1000/reference");
