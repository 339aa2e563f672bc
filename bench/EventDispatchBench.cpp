// Sending a numbered event to 50 strong subscribers of an in-game dispatcher, against a
// loop over a vector of the same 50 functions.
#include "game/app/EventDispatcher.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

constexpr int kSubscribers = 50;
constexpr int kEventId = 7;

// The same small handlers for both runs: each adds something of the event to a sum.
std::vector<game::EventDispatcher::Function> MakeFunctions(long* sum)
{
    std::vector<game::EventDispatcher::Function> functions;
    for (int i = 0; i < kSubscribers; ++i)
        functions.push_back([sum, i](const game::EventObject& event) { *sum += event.GetId() + i; });
    return functions;
}

void SendEventOurs(benchmark::State& state)
{
    long sum = 0;
    game::EventDispatcher dispatcher;
    // Other events' lists, so the lookup is not into a table of one.
    for (int id = 0; id < 20; ++id)
        dispatcher.Subscribe(id * 3 + 100, [](const game::EventObject&) {}, false);
    for (const game::EventDispatcher::Function& function : MakeFunctions(&sum))
        dispatcher.Subscribe(kEventId, function, false);
    for (auto _ : state) {
        dispatcher.SendEvent(kEventId);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSubscribers);
}

void SendEventReference(benchmark::State& state)
{
    long sum = 0;
    const std::vector<game::EventDispatcher::Function> functions = MakeFunctions(&sum);
    for (auto _ : state) {
        const game::EventObject event(kEventId);
        for (const game::EventDispatcher::Function& function : functions)
            function(event);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSubscribers);
}

} // namespace

BENCHMARK(SendEventOurs)->Name("SendEvent50/ours");
BENCHMARK(SendEventReference)->Name("SendEvent50/reference");
