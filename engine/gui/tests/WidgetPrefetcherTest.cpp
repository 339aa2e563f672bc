// The preparation walk over widget trees: order, skipped subtrees, widgets that need
// several steps, and what it holds.
#include "engine/gui/WidgetPrefetcher.h"
#include "engine/gui/tests/GuiTestWidgets.h"

#include <gtest/gtest.h>

namespace zj::gui {
namespace {

using test::CPrepareLog;
using test::CPreparingWidget;
using test::CPreparingWindow;

// Steps until done (at most limit), giving the number of steps.
int StepsUntilDone(CWidgetPrefetcher& prefetcher, int limit = 20)
{
    // The step that reports done is counted too. No step count can equal -1, so a walk that never
    // finishes fails the comparison instead of hanging the test.
    for (int steps = 1; steps <= limit; ++steps) {
        if (prefetcher.Step())
            return steps;
    }
    return -1;
}

// The log is declared before the window so that it is destroyed after it: the widgets are given a
// pointer to the log and must not outlive it.
struct CTree {
    CPrepareLog log;
    zj::misc::CRefPtr<CPreparingWindow> window{new CPreparingWindow("win", &log)};

    // notReady is how many times the widget answers false before it is ready, so 3 gives four
    // entries in the log. The returned pointer holds no reference; it stays valid through the one
    // the parent keeps after AddChild.
    CPreparingWidget* Add(CBaseWidget& parent, const std::string& name, int notReady = 0, uint32_t flags = 0)
    {
        zj::misc::CRefPtr<CPreparingWidget> child(new CPreparingWidget(name, &log, notReady));
        child->SetFlags(flags);
        parent.AddChild(child);
        return child.get();
    }
};

TEST(WidgetPrefetcherTest, ThreeReadyWidgetsTakeFourStepsWindowFirst)
{
    CTree tree;
    tree.Add(*tree.window, "a");
    tree.Add(*tree.window, "b");
    tree.Add(*tree.window, "c");
    CWidgetPrefetcher prefetcher;
    EXPECT_FALSE(prefetcher.Start(tree.window.get()));
    // The step that prepares the last widget also reports done, so one window and three children
    // take 4 steps, not 5.
    EXPECT_EQ(StepsUntilDone(prefetcher), 4);
    EXPECT_EQ(tree.log, (CPrepareLog{"win", "c", "b", "a"}));
    // Done stays done, and asks nobody again.
    EXPECT_TRUE(prefetcher.Step());
    EXPECT_EQ(tree.log.size(), 4u);
}

TEST(WidgetPrefetcherTest, DepthFirstAndHiddenOrRemovedSubtreesSkipped)
{
    CTree tree;
    CPreparingWidget* a = tree.Add(*tree.window, "a");
    tree.Add(*a, "a1");
    CPreparingWidget* hidden = tree.Add(*tree.window, "hidden", 0, CBaseWidget::kHidden);
    tree.Add(*hidden, "under_hidden");
    CPreparingWidget* removed = tree.Add(*tree.window, "removed", 0, CBaseWidget::kRemoved);
    tree.Add(*removed, "under_removed");
    // Disabled is neither: it is prepared.
    tree.Add(*tree.window, "disabled", 0, CBaseWidget::kDisabled);
    CWidgetPrefetcher prefetcher;
    prefetcher.Start(tree.window.get());
    // Counted are win, disabled, a and a1. The other four are left out, two for their own flag and
    // two because they stand below a skipped widget.
    EXPECT_EQ(prefetcher.GetCount(), 4u);
    EXPECT_EQ(StepsUntilDone(prefetcher), 4);
    // A later child of the same layer stands before the earlier ones.
    EXPECT_EQ(tree.log, (CPrepareLog{"win", "disabled", "a", "a1"}));
}

TEST(WidgetPrefetcherTest, ThreeFalseAnswersDelayDoneByThreeSteps)
{
    CTree tree;
    tree.Add(*tree.window, "a");
    tree.Add(*tree.window, "slow", 3);
    tree.Add(*tree.window, "c");
    CWidgetPrefetcher prefetcher;
    prefetcher.Start(tree.window.get());
    // Four widgets plus three false answers make 7 steps. The walk stays on slow until it is
    // ready, so a has to wait behind it.
    EXPECT_EQ(StepsUntilDone(prefetcher), 7);
    EXPECT_EQ(tree.log, (CPrepareLog{"win", "c", "slow", "slow", "slow", "slow", "a"}));
}

TEST(WidgetPrefetcherTest, WindowAloneIsDoneAfterOneStepAndModalChildIsNotCollected)
{
    CTree tree;
    zj::misc::CRefPtr<CPreparingWindow> modal(new CPreparingWindow("modal", &tree.log));
    tree.window->ShowModal(modal);
    ASSERT_EQ(tree.window->GetModalWindow(), modal);
    CWidgetPrefetcher prefetcher;
    prefetcher.Start(tree.window.get());
    EXPECT_EQ(StepsUntilDone(prefetcher), 1);
    EXPECT_EQ(tree.log, (CPrepareLog{"win"}));
}

TEST(WidgetPrefetcherTest, HoldsItsWidgetsUntilDoneOrCleared)
{
    CTree tree;
    CPreparingWidget* slow = tree.Add(*tree.window, "slow", 100);
    // Taken as a baseline so that the checks measure just what the prefetcher adds. No Step runs
    // in this test, so the extra reference comes from Start alone.
    const uint32_t before = slow->GetRefCount();
    {
        CWidgetPrefetcher prefetcher;
        prefetcher.Start(tree.window.get());
        EXPECT_EQ(slow->GetRefCount(), before + 1);
        prefetcher.Clear();
        EXPECT_EQ(slow->GetRefCount(), before);
        // A new start drops what the previous one held.
        prefetcher.Start(tree.window.get());
        prefetcher.Start(tree.window.get());
        EXPECT_EQ(slow->GetRefCount(), before + 1);
    }
    EXPECT_EQ(slow->GetRefCount(), before);
    CWidgetPrefetcher prefetcher;
    // Without a window there is nothing to prepare, and Start itself reports done.
    EXPECT_TRUE(prefetcher.Start(nullptr));
}

} // namespace
} // namespace zj::gui
