// "/timer" over a generated tree of 2,000 widgets (every tenth named timer) against a
// hand-written recursive walk collecting the same widgets in the same order.
#include "engine/gui/Widget.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/WidgetPath.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using zj::gui::CBaseWidget;
using zj::gui::CWidget;

constexpr int kGroups = 40;
constexpr int kRowsPerGroup = 7;
constexpr int kLeavesPerRow = 6; // 1 + 40 x (1 + 7 x (1 + 6)) = 2,001 widgets

zj::misc::CRefPtr<CWidget> AddWidget(CBaseWidget& parent, int index)
{
    const std::string name = index % 10 == 0 ? "timer" : "w" + std::to_string(index);
    zj::misc::CRefPtr<CWidget> widget(new CWidget(zj::res::MakeKey(name), 1 + index % 3, 0));
    parent.AddChild(widget);
    return widget;
}

zj::misc::CRefPtr<CWidget> BuildTree()
{
    zj::misc::CRefPtr<CWidget> root(new CWidget(zj::res::MakeKey("root"), 1, 0));
    int index = 1;
    for (int g = 0; g < kGroups; ++g) {
        zj::misc::CRefPtr<CWidget> group = AddWidget(*root, index++);
        for (int r = 0; r < kRowsPerGroup; ++r) {
            zj::misc::CRefPtr<CWidget> row = AddWidget(*group, index++);
            for (int l = 0; l < kLeavesPerRow; ++l)
                AddWidget(*row, index++);
        }
    }
    return root;
}

bool IsTimer(const CBaseWidget& widget)
{
    return widget.GetName().CompareText(zj::core::CKeyString::kNarrow, "timer") == 0;
}

// The walk order of "/timer": the matching children of a widget, then below each child
// in drawing order (the engine's list reversed).
void CollectTimers(CBaseWidget& widget, std::vector<CBaseWidget*>& out)
{
    const CBaseWidget::CChildList& children = widget.GetChildIterator();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (IsTimer(**child))
            out.push_back(child->get());
    }
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        CollectTimers(**child, out);
}

void WidgetPathOurs(benchmark::State& state)
{
    zj::misc::CRefPtr<CWidget> root = BuildTree();
    for (auto _ : state) {
        std::vector<CBaseWidget*> found = game::FindWidgetsByPath("/timer", root.get());
        benchmark::DoNotOptimize(found.data());
    }
}

void WidgetPathReference(benchmark::State& state)
{
    zj::misc::CRefPtr<CWidget> root = BuildTree();
    std::vector<CBaseWidget*> check;
    CollectTimers(*root, check);
    // Both sides collect the same widgets, or the ratio means nothing.
    if (check != game::FindWidgetsByPath("/timer", root.get()) || check.size() != 200)
        std::abort();
    for (auto _ : state) {
        std::vector<CBaseWidget*> found;
        CollectTimers(*root, found);
        benchmark::DoNotOptimize(found.data());
    }
}

} // namespace

BENCHMARK(WidgetPathOurs)->Name("WidgetPath/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(WidgetPathReference)->Name("WidgetPath/reference")->Unit(benchmark::kMicrosecond);
