// A layout pass and a tree update over 5,000 widgets in nested boxes against a plain
// recursive walk that visits the same tree and sums the sizes.
#include "engine/gui/LayoutBox.h"
#include "engine/gui/Widget.h"
#include "engine/res/KeyStringValue.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace zj::gui;
using CLayoutBox = CBaseWidget::CLayoutBox;

// BuildTree makes a root, vertical groups, horizontal rows and leaves, giving every widget a
// layout box and linking the boxes in the same shape as the widgets. The engine benchmark repeats
// the layout and tree update on one such tree, so building it is not timed. The reference lays out
// an identical tree once, then times only the recursive sum over its sizes.
constexpr int kGroups = 50;
constexpr int kRowsPerGroup = 10;
constexpr int kLeavesPerRow = 9; // 50 x (1 + 10 x (1 + 9)) = 5,050 widgets with the rows

class CLeaf final : public CWidget {
public:
    explicit CLeaf(int index) : CWidget(zj::res::MakeKey("w" + std::to_string(index)), 0, 0), m_index(index) {}
    // Widths run from 10 to 16 with the index, so neighbours differ: index 9 gives 10 + 9 % 7 =
    // 12. The height is the same for all.
    CVector2 GetContentSize() override { return {static_cast<float>(10 + m_index % 7), 12}; }
    // The copy constructor carries m_index over, so a clone reports the same content size.
    CBaseWidget* Clone() override { return new CLeaf(*this); }

private:
    int m_index;
};

// A widget with its own box, holding children given their own boxes, flex every third.
zj::misc::CRefPtr<CWidget> AddWidget(CBaseWidget& parent, CLayoutBox& parentBox, int index, bool horizontal)
{
    zj::misc::CRefPtr<CWidget> widget(new CLeaf(index));
    auto box = std::make_shared<CLayoutBox>(widget.get());
    box->SetHorizontal(horizontal);
    // Any three consecutive indexes include one multiple of 3, so each row of nine leaves has
    // exactly three flexible ones.
    box->SetFlex(index % 3 == 0 ? 1 : 0);
    box->SetInsets(1, 1, 1, 1);
    // The same box goes to the widget and to the parent's box. Leaving out either this call or
    // AddChildBox would let the two trees drift apart.
    widget->SetLayoutBox(box);
    parentBox.AddChildBox(box);
    parent.AddChild(widget);
    return widget;
}

zj::misc::CRefPtr<CWidget> BuildTree()
{
    zj::misc::CRefPtr<CWidget> root(new CLeaf(0));
    auto rootBox = std::make_shared<CLayoutBox>(root.get());
    rootBox->SetHorizontal(false);
    root->SetLayoutBox(rootBox);
    // The root took index 0, so the widgets below it are numbered 1 to 5,050 in the order they are
    // created.
    int index = 1;
    for (int g = 0; g < kGroups; ++g) {
        zj::misc::CRefPtr<CWidget> group = AddWidget(*root, *rootBox, index++, false);
        for (int r = 0; r < kRowsPerGroup; ++r) {
            // The group's box can be used as a parent here because AddWidget has already set it.
            zj::misc::CRefPtr<CWidget> row = AddWidget(*group, *group->GetLayoutBox(), index++, true);
            for (int l = 0; l < kLeavesPerRow; ++l)
                AddWidget(*row, *row->GetLayoutBox(), index++, false);
        }
    }
    return root;
}

float SumSizes(const CBaseWidget& widget)
{
    // Counts the widget's own width and height before its children's, so a childless 12 x 12
    // widget gives 24.
    float sum = widget.GetSize().x + widget.GetSize().y;
    for (const CWidgetPtr& child : widget.GetChildIterator())
        sum += SumSizes(*child);
    return sum;
}

void WidgetLayoutOurs(benchmark::State& state)
{
    zj::misc::CRefPtr<CWidget> root = BuildTree();
    for (auto _ : state) {
        root->UpdateLayout(true);
        root->UpdateTree();
        benchmark::DoNotOptimize(root->GetSize());
    }
}

void WidgetLayoutReference(benchmark::State& state)
{
    zj::misc::CRefPtr<CWidget> root = BuildTree();
    // Run once before timing, so the walk reads sizes from a tree that has been through layout.
    root->UpdateLayout(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(SumSizes(*root));
}

} // namespace

BENCHMARK(WidgetLayoutOurs)->Name("WidgetLayout/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(WidgetLayoutReference)->Name("WidgetLayout/reference")->Unit(benchmark::kMillisecond);
