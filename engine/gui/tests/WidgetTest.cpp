/*
 * Exercises the widget tree through small trees built with Make: child order by layer, delayed
 * removal, updates, flags, anchors, events, effects, cloning and loading. Several behaviours take
 * two stages, where a call such as SetLayer or RemoveChild changes a widget at once but the
 * parent's child list follows at the next UpdateTree, so the tests check both before and after
 * that call. What happens inside is made visible by string logs that widgets and effects write to,
 * and by subclasses that record a callback and then pass it on to the base class. Child lists are
 * compared front to back.
 */
#include "engine/gui/tests/WidgetTestSupport.h"

#include "engine/gui/BaseWindow.h"
#include "engine/gui/WidgetRegistry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace zj::gui;
using namespace zj::gui::test;

// A case gives the layers already present, the layer of the new child, and the layer and order
// expected after AddChild. Existing children are named c0, c1 and so on in the order they were
// added, which need not be their order in the list.
struct CChildOrderCase {
    const char* name;
    std::vector<int32_t> existing; // layers of the children added first, in order
    int32_t added;
    int32_t expectedLayer;
    std::vector<std::string> expectedOrder;
};

class ChildOrder : public ::testing::TestWithParam<CChildOrderCase> {};

TEST_P(ChildOrder, AddChildGivesALayerAndInsertsInFrontOfEqualOrLower)
{
    const CChildOrderCase& c = GetParam();
    CTestWidgetPtr parent = Make("parent");
    // These children pass through AddChild as well, so they are already sorted when the new one
    // arrives: layers 3 and 9 stand as c1, c0.
    for (size_t i = 0; i < c.existing.size(); ++i)
        parent->AddChild(Make("c" + std::to_string(i), c.existing[i]));
    CTestWidgetPtr added = Make("new", c.added);
    parent->AddChild(added);
    EXPECT_EQ(added->GetLayer(), c.expectedLayer);
    EXPECT_EQ(ChildNames(*parent), c.expectedOrder);
    EXPECT_EQ(added->GetParent(), parent.get());
}

// A child with layer 0 takes the highest layer among its siblings, but at least 1: beside -1, 7
// and 2 it gets 7, and beside -1 alone it gets 1. Layer -1 is kept as it is and goes in front of
// the positive layers. With equal layers the later child goes in front, so the new child of layer
// 7 stands before c1 but behind the topmost c0.
INSTANTIATE_TEST_SUITE_P(Cases, ChildOrder,
    ::testing::Values(CChildOrderCase{"BesideTopmost", {-1}, 0, 1, {"c0", "new"}},
        CChildOrderCase{"IntoEmpty", {}, 0, 1, {"new"}},
        CChildOrderCase{"BesideLayerSeven", {-1, 7, 2}, 0, 7, {"c0", "new", "c1", "c2"}},
        CChildOrderCase{"TopmostInFront", {3, 9}, -1, -1, {"new", "c1", "c0"}},
        CChildOrderCase{"EqualLayersLaterInFront", {4}, 4, 4, {"new", "c0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Widget, NullAndDuplicateChildrenAreIgnored)
{
    CTestWidgetPtr parent = Make("parent");
    CTestWidgetPtr child = Make("child", 2);
    parent->AddChild(child);
    parent->AddChild(child);
    parent->AddChild(nullptr);
    EXPECT_EQ(ChildNames(*parent), std::vector<std::string>{"child"});
}

TEST(Widget, ALayerChangeIsSortedStablyAtTheNextUpdate)
{
    CTestWidgetPtr parent = Make("parent");
    CTestWidgetPtr a = Make("a", 5);
    CTestWidgetPtr b = Make("b", 3);
    CTestWidgetPtr c = Make("c", 3);
    parent->AddChild(a);
    parent->AddChild(b);
    parent->AddChild(c);
    ASSERT_EQ(ChildNames(*parent), (std::vector<std::string>{"a", "c", "b"}));
    a->SetLayer(3);
    EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"a", "c", "b"})) << "sorted only at the update";
    CTestWidgetPtr d = Make("d", 1);
    // Layer 1 is below the three children at 3, so d goes to the end. Raised to 4, it moves to the
    // front at the update, while a, c and b, now all at 3, keep their order among themselves.
    parent->AddChild(d);
    d->SetLayer(4);
    parent->UpdateTree();
    EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"d", "a", "c", "b"}));
}

// Counts the notices a parent gets about child layers and forwards them, so that the parent
// otherwise behaves like a plain test widget.
class CLayerWatcher : public CTestWidget {
public:
    CLayerWatcher() : CTestWidget("watcher") {}
    void OnChildLayerChanged(CBaseWidget* child) override
    {
        ++changes;
        CTestWidget::OnChildLayerChanged(child);
    }
    int changes = 0;
};

TEST(Widget, TheLayerAttributeWithTheSameValueLeavesTheOrderAlone)
{
    zj::misc::CRefPtr<CLayerWatcher> parent(new CLayerWatcher);
    CTestWidgetPtr a = Make("a", 2);
    CTestWidgetPtr b = Make("b", 2);
    parent->AddChild(a);
    parent->AddChild(b);
    CLayout same(R"(<w layer="2"/>)");
    a->Load(same.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
    // Neither adding the children nor loading the layer a already has notifies the parent. Loading
    // 3 does so once, yet b, added last at the same layer, stays in front until UpdateTree.
    EXPECT_EQ(parent->changes, 0);
    CLayout changed(R"(<w layer="3"/>)");
    a->Load(changed.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
    EXPECT_EQ(parent->changes, 1);
    EXPECT_EQ(a->GetLayer(), 3);
    EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"b", "a"}));
    parent->UpdateTree();
    EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"a", "b"}));
}

// Puts its own name on the list before it returns its result, so the list shows which widgets were
// asked, the failing one included.
class CDependentWidget : public CTestWidget {
public:
    CDependentWidget(const char* name, zj::core::Result result) : CTestWidget(name, 1), m_result(result) {}
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override
    {
        list->push_back(MakeKey(Text()));
        return m_result != 0 ? m_result : CTestWidget::GetDependencies(list, id);
    }

private:
    zj::core::Result m_result;
};

TEST(Widget, DependenciesAreAskedOfTheChildrenUntilOneFails)
{
    CTestWidgetPtr parent = Make("parent");
    // Added in reverse, because equal layers put the later child in front: the order asked is
    // first, failing, last.
    parent->AddChild(zj::misc::CRefPtr<CWidget>(new CDependentWidget("last", 0)));
    parent->AddChild(zj::misc::CRefPtr<CWidget>(new CDependentWidget("failing", 5)));
    parent->AddChild(zj::misc::CRefPtr<CWidget>(new CDependentWidget("first", 0)));
    zj::res::CAssetIdList list;
    // The parent answers with its own failure code, not the child's 5. The walk stops there, so
    // last is missing from the list.
    EXPECT_EQ(static_cast<uint32_t>(parent->GetDependencies(&list, MakeKey(""))), 0x80000000u);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(zj::res::KeyText(list[0]), "first");
    EXPECT_EQ(zj::res::KeyText(list[1]), "failing");
    list.clear();
    CTestWidgetPtr fine = Make("fine");
    fine->AddChild(zj::misc::CRefPtr<CWidget>(new CDependentWidget("only", 0)));
    EXPECT_EQ(fine->GetDependencies(&list, MakeKey("")), 0);
    EXPECT_EQ(list.size(), 1u);
}

TEST(Widget, RemoveThenAddInOneFramePurgesAtTheNextUpdate)
{
    CTestWidgetPtr parent = Make("parent");
    CTestWidgetPtr child = Make("child");
    child->SetSize(30, 40);
    child->SetInsetValues({1, 2, 3, 4});
    parent->AddChild(child);
    // RemoveChild leaves the child in the list until the update. The AddChild that follows does
    // not cancel the removal, so the update still takes the child out, and a second RemoveChild
    // then finds nothing and returns false. The size and insets are already zero before the
    // update.
    EXPECT_TRUE(parent->RemoveChild(child));
    parent->AddChild(child);
    EXPECT_EQ(ChildNames(*parent), std::vector<std::string>{"child"});
    EXPECT_EQ(child->GetSize().x, 0);
    EXPECT_EQ(child->GetSize().y, 0);
    EXPECT_EQ(child->GetInsets().left, 0);
    EXPECT_EQ(child->GetInsets().bottom, 0);
    parent->UpdateTree();
    EXPECT_TRUE(ChildNames(*parent).empty());
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_FALSE(parent->RemoveChild(child));
}

TEST(Widget, PurgingTakesTheChildBoxOutOfTheBoxTree)
{
    CTestWidgetPtr parent = Make("parent");
    auto parentBox = std::make_shared<CBaseWidget::CLayoutBox>(parent.get());
    auto inner = std::make_shared<CBaseWidget::CLayoutBox>(nullptr);
    // The child's box hangs below inner, not directly below the parent's box, so the purge must
    // find it deeper in the box tree. The inner box belongs to no widget and has to stay, even
    // when empty.
    parentBox->AddChildBox(inner);
    parent->SetLayoutBox(parentBox);
    CTestWidgetPtr child = Make("child");
    auto childBox = std::make_shared<CBaseWidget::CLayoutBox>(child.get());
    child->SetLayoutBox(childBox);
    inner->AddChildBox(childBox);
    parent->AddChild(child);
    parent->RemoveChildRaw(child.get());
    parent->UpdateTree();
    EXPECT_TRUE(inner->GetChildBoxes().empty());
    EXPECT_EQ(parentBox->GetChildBoxes().size(), 1u);
}

TEST(Widget, RemoveAllChildrenKeepsOrDropsTheBox)
{
    for (bool keep : {true, false}) {
        CTestWidgetPtr parent = Make("parent");
        auto box = std::make_shared<CBaseWidget::CLayoutBox>(parent.get());
        parent->SetLayoutBox(box);
        CTestWidgetPtr child = Make("child");
        box->AddChildBox(std::make_shared<CBaseWidget::CLayoutBox>(child.get()));
        parent->AddChild(child);
        // The children go at once, without an update. With keep set, the parent keeps its box and
        // the box is emptied; otherwise the parent lets go of the box, which the test still holds
        // with its child box inside.
        parent->RemoveAllChildren(keep);
        EXPECT_TRUE(ChildNames(*parent).empty());
        EXPECT_EQ(child->GetParent(), nullptr);
        EXPECT_EQ(parent->GetLayoutBox() != nullptr, keep);
        EXPECT_EQ(box->GetChildBoxes().empty(), keep);
    }
}

// Children update before their parent. A disabled parent skips its own update but still updates
// its children; kChildrenFrozen does the reverse. SetFlags replaces the whole set, so the last
// part also clears kDisabled, which is why the log has "parent enabled" in it.
TEST(Widget, UpdateTreeOrderAndFreezingFlags)
{
    std::vector<std::string> log;
    CTestWidgetPtr parent = Make("parent", 0, &log);
    CTestWidgetPtr child = Make("child", 0, &log);
    parent->AddChild(child);
    parent->UpdateTree();
    EXPECT_EQ(log, (std::vector<std::string>{"child update", "parent update"}));
    log.clear();
    parent->AddFlags(CBaseWidget::kDisabled);
    parent->UpdateTree();
    EXPECT_EQ(log, (std::vector<std::string>{"parent disabled", "child update"}));
    log.clear();
    parent->SetFlags(CBaseWidget::kChildrenFrozen);
    parent->UpdateTree();
    EXPECT_EQ(log, (std::vector<std::string>{"parent enabled", "parent update"}));
}

TEST(Widget, SetFlagsNotifiesHiddenBeforeDisabledAndBeforeStoring)
{
    std::vector<std::string> log;
    CTestWidgetPtr widget = Make("w", 0, &log);
    widget->SetFlags(CBaseWidget::kHidden | CBaseWidget::kDisabled);
    // Adds kClip alone. Hidden and disabled have not changed, so this call logs nothing.
    widget->SetFlags(CBaseWidget::kHidden | CBaseWidget::kDisabled | CBaseWidget::kClip);
    widget->SetFlags(0);
    EXPECT_EQ(log, (std::vector<std::string>{"w hidden", "w disabled", "w shown", "w enabled"}));
}

struct CAnchorCase {
    const char* name;
    uint32_t anchors;
    CVector2 parentFrom;
    CVector2 parentTo;
    CVector2 position;
    CVector2 size;
    CVector2 expectedPosition;
    CVector2 expectedSize;
};

class Anchors : public ::testing::TestWithParam<CAnchorCase> {};

// The parent gets its first size before the child is attached, so the child goes through exactly
// one resize, from parentFrom to parentTo.
TEST_P(Anchors, AChildFollowsItsParentsResize)
{
    const CAnchorCase& c = GetParam();
    CTestWidgetPtr parent = Make("parent");
    parent->SetSize(c.parentFrom.x, c.parentFrom.y);
    CTestWidgetPtr child = Make("child");
    child->SetAnchorFlags(c.anchors);
    child->SetPosition(c.position);
    child->SetSize(c.size.x, c.size.y);
    parent->AddChild(child);
    parent->SetSize(c.parentTo.x, c.parentTo.y);
    EXPECT_FLOAT_EQ(child->GetPosition(false).x, c.expectedPosition.x);
    EXPECT_FLOAT_EQ(child->GetPosition(false).y, c.expectedPosition.y);
    EXPECT_FLOAT_EQ(child->GetSize().x, c.expectedSize.x);
    EXPECT_FLOAT_EQ(child->GetSize().y, c.expectedSize.y);
}

// In RightAndTop the parent grows by 100 in width, so x moves from 50 to 150 while y stays at 10.
// With all edges anchored, the same growth goes into the width, 100 to 200. With no edge, position
// and size scale with the parent, here by 400 / 200 = 2. A parent that had no size gives no ratio
// to scale by, so the child is left alone.
INSTANTIATE_TEST_SUITE_P(Cases, Anchors,
    ::testing::Values(CAnchorCase{"Defaults", 5, {200, 100}, {300, 150}, {20, 10}, {100, 50}, {20, 10}, {100, 50}},
        CAnchorCase{"AllEdgesStretch", 15, {200, 100}, {300, 100}, {20, 0}, {100, 50}, {20, 0}, {200, 50}},
        CAnchorCase{"NoEdgeScales", 0, {200, 100}, {400, 200}, {50, 10}, {100, 20}, {100, 20}, {200, 40}},
        CAnchorCase{"RightAndTop", 6, {200, 100}, {300, 200}, {50, 10}, {100, 20}, {150, 10}, {100, 20}},
        CAnchorCase{"ParentWithoutSize", 0, {0, 0}, {400, 200}, {50, 10}, {100, 20}, {50, 10}, {100, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

class CResizeCounter : public CTestWidget {
public:
    CResizeCounter() : CTestWidget("counter") {}
    void OnParentResized(float oldWidth, float oldHeight) override
    {
        ++calls;
        CTestWidget::OnParentResized(oldWidth, oldHeight);
    }
    int calls = 0;
};

TEST(Widget, SetSizeWithTheSameSizeNotifiesNoChild)
{
    CTestWidgetPtr parent = Make("parent");
    zj::misc::CRefPtr<CResizeCounter> child(new CResizeCounter);
    parent->AddChild(child);
    parent->SetSize(10, 20);
    parent->SetSize(10, 20);
    // The one call comes from the first SetSize; the second finds the size unchanged and does not
    // reach the child.
    EXPECT_EQ(child->calls, 1);
}

// Records the sender by name to show that it remains the widget that raised the event, not the one
// that passed it on. The call to the base class is what carries the event further up, so without
// it the recorder would stop the bubbling.
class CEventRecorder : public CTestWidget {
public:
    CEventRecorder() : CTestWidget("recorder") {}
    void OnEvent(const char* name, CBaseWidget* sender) override
    {
        events.push_back(std::string(name) + " from " + std::string(zj::res::KeyText(sender->GetName())));
        CTestWidget::OnEvent(name, sender);
    }
    std::vector<std::string> events;
};

TEST(Widget, EventsBubbleToEveryAncestor)
{
    zj::misc::CRefPtr<CEventRecorder> top(new CEventRecorder);
    zj::misc::CRefPtr<CEventRecorder> middle(new CEventRecorder);
    CTestWidgetPtr leaf = Make("leaf");
    top->AddChild(middle);
    middle->AddChild(leaf);
    leaf->OnEvent("pressed", leaf.get());
    EXPECT_EQ(top->events, std::vector<std::string>{"pressed from leaf"});
    EXPECT_EQ(middle->events, std::vector<std::string>{"pressed from leaf"});
}

TEST(Widget, AChildOutlivingItsParentHasNoParent)
{
    CTestWidgetPtr child = Make("child");
    {
        zj::misc::CRefPtr<CEventRecorder> parent(new CEventRecorder);
        parent->AddChild(child);
    }
    // The block held the only reference to the parent. A child has no hold on its parent, so the
    // parent's end must clear the child's pointer to it.
    EXPECT_EQ(child->GetParent(), nullptr);
    child->OnEvent("pressed", child.get()); // dropped; ASan sees no read of the freed parent
    EXPECT_EQ(child->GetScreenPosition(true).x, 0);
}

TEST(Widget, ScreenPositionAndEventMaskFollowTheTree)
{
    zj::misc::CRefPtr<CWidget> parent(new CWidget(MakeKey("p"), 0, 0x8));
    zj::misc::CRefPtr<CWidget> child(new CWidget(MakeKey("c"), 0, 0x20));
    parent->SetPositionXY(10, 20);
    child->SetPositionXY(1, 2);
    parent->AddChild(child);
    // Positions add up along the chain, 10 + 1 and 20 + 2. The parent's event mask takes in the
    // child's bits: 0x8 | 0x20 = 0x28.
    EXPECT_EQ(child->GetScreenPosition(true).x, 11);
    EXPECT_EQ(child->GetScreenPosition(true).y, 22);
    EXPECT_EQ(parent->GetEventMask(), 0x28u);
    EXPECT_EQ(parent->FindChild(MakeKey("c"), false), child);
    EXPECT_EQ(parent->FindChildWidget(MakeKey("x"), true), nullptr);
}

// Widget effects that log their calls.
class CLifecycleEffect : public CEffect {
public:
    CLifecycleEffect(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void Attach(CBaseWidget&) override { m_log->push_back(m_name + " attach"); }
    void Update(CBaseWidget&) override { m_log->push_back(m_name + " update"); }
    void BeginRender(CBaseWidget&, zj::graphics::CRenderer&) override { m_log->push_back(m_name + " begin"); }
    void EndRender(CBaseWidget&, zj::graphics::CRenderer&) override { m_log->push_back(m_name + " end"); }
    // The added mark tells a copy's entries from those of its source, since both write to the same
    // log.
    CEffect* Clone() const override { return new CLifecycleEffect(m_name + "'", m_log); }
    void CopyFrom(const CEffect&) override { m_log->push_back(m_name + " copied"); }

private:
    std::string m_name;
    // Not owned. The tests declare the log before the widgets and effects, so it outlives them.
    std::vector<std::string>* m_log;
};

TEST(Widget, EffectsUpdateUntilFinishedOrFrozen)
{
    std::vector<std::string> log;
    CTestWidgetPtr widget = Make("w");
    zj::misc::CRefPtr<CLifecycleEffect> a(new CLifecycleEffect("A", &log));
    zj::misc::CRefPtr<CLifecycleEffect> b(new CLifecycleEffect("B", &log));
    widget->AddEffect(a);
    widget->AddEffect(b);
    widget->UpdateTree();
    b->SetFinished(true);
    widget->UpdateTree();
    widget->AddFlags(CBaseWidget::kEffectsFrozen);
    widget->UpdateTree();
    // B is finished after the first update, so it gets no second one and is gone from the list at
    // the end. The third UpdateTree adds nothing, because kEffectsFrozen stops A without removing
    // it.
    EXPECT_EQ(log, (std::vector<std::string>{"A attach", "B attach", "A update", "B update", "A update"}));
    EXPECT_EQ(widget->GetEffects().size(), 1u);
}

TEST(Widget, ACopyCopiesEffectsButNotChildren)
{
    std::vector<std::string> log;
    CTestWidgetPtr widget = Make("w");
    widget->AddEffect(zj::misc::CRefPtr<CEffect>(new CLifecycleEffect("A", &log)));
    widget->AddChild(Make("child"));
    widget->SetColor(zj::graphics::CColor(0x80102030u));
    // Drops the attach entry of the original effect, leaving just what Clone causes.
    log.clear();
    CTestWidgetPtr copy(static_cast<CTestWidget*>(widget->Clone()));
    // The effect is cloned, then filled from its source, and attached to the new widget last.
    EXPECT_EQ(log, (std::vector<std::string>{"A' copied", "A' attach"}));
    EXPECT_TRUE(ChildNames(*copy).empty());
    EXPECT_EQ(copy->GetColor().ToArgb(), 0x80102030u);
    EXPECT_EQ(copy->GetClonedFrom(), nullptr);
}

TEST(Widget, TransformedCornersApplyTheTransformThenThePosition)
{
    CTestWidgetPtr widget = Make("w");
    widget->SetSize(10, 20);
    widget->SetPositionXY(100, 50);
    zj::misc::CMatrix3 scale;
    scale.MakeScale(2, 3);
    widget->SetTransform(scale);
    CVector2 corners[4];
    widget->GetTransformedCorners(corners);
    // Corner 2 is the one at the full size (10, 20): 10 * 2 + 100 = 120 and 20 * 3 + 50 = 110.
    // Adding the position before scaling would give 220 and 210. Corner 3 has x = 0, so scaling
    // leaves it at the position's 100.
    EXPECT_FLOAT_EQ(corners[2].x, 120);
    EXPECT_FLOAT_EQ(corners[2].y, 110);
    EXPECT_FLOAT_EQ(corners[3].x, 100);
}

TEST(Widget, AWindowTopsTheScreenPositionChainAndIsNotCloned)
{
    CWindowPtr window(new CBaseWindow(MakeKey("window")));
    window->SetPositionXY(100, 50);
    CTestWidgetPtr child = Make("child");
    child->SetPositionXY(3, 4);
    window->AddChild(child);
    // With true the window's own position is included, 100 + 3; with false the sum leaves the
    // window out.
    EXPECT_EQ(child->GetScreenPosition(true).x, 103);
    EXPECT_EQ(child->GetScreenPosition(false).x, 3);
    // A window gives null when cloned, and DeepClone below passes that on, so callers that copy
    // arbitrary widgets have to expect null.
    EXPECT_EQ(window->Clone(), nullptr);
    EXPECT_EQ(CBaseWindow::kRemoved, 8u);
    window->SetPosition({0, 0});
    zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*window);
    EXPECT_EQ(copy, nullptr);
}

// RecordApply is handed just the id and the widget, so it leaves its finding in a global. It
// returns true even on a mismatch, which is why the test checks g_applied separately from the
// result of LoadFromAsset.
bool g_applied = false;
bool RecordApply(const zj::core::CKeyString& id, CBaseWidget& widget)
{
    g_applied = zj::res::KeyText(id) == "gui_asset" && zj::res::KeyText(widget.GetName()) == "w";
    return true;
}

TEST(Widget, LoadFromAssetGoesThroughTheInstalledFunction)
{
    CTestWidgetPtr widget = Make("w");
    // With no function installed, loading fails cleanly with false.
    EXPECT_FALSE(widget->LoadFromAsset(MakeKey("gui_asset")));
    SetApplyGuiFunction(RecordApply);
    EXPECT_TRUE(widget->LoadFromAsset(MakeKey("gui_asset")));
    // The installed function is shared by the whole process, so it is taken out again before other
    // tests run.
    SetApplyGuiFunction(nullptr);
    EXPECT_TRUE(g_applied);
}

} // namespace
