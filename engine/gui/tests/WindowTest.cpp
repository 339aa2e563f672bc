// Windows without assets: modal children and their routing, showing and closing, screen
// positions through owners, focus, and dragging on the design screen.
#include "engine/graphics/tests/GraphicsTestSupport.h"
#include "engine/gui/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace zj::gui {
namespace {

using test::CLog;
using test::CLoggingWidget;
using test::CLoggingWidgetPtr;
using test::CLoggingWindow;
using test::CLoggingWindowPtr;

constexpr uint32_t kKeyA = 65;

// An owner of 100 x 100 with one child covering it that takes keys and presses.
class Windows : public ::testing::Test {
protected:
    Windows()
    {
        m_owner->SetSize(100, 100);
        m_child->SetSize(100, 100);
        m_owner->AddChild(m_child);
    }

    // Declared before the windows and widgets so that it is destroyed after them: they hold a raw
    // pointer to it, and a widget with logDeletion set writes to it from its destructor.
    CLog m_log;
    CLoggingWindowPtr m_owner{new CLoggingWindow("owner", &m_log)};
    CLoggingWidgetPtr m_child{new CLoggingWidget("child", &m_log)};
};

struct CKeyCase {
    const char* name;
    bool modal;
    uint32_t modalFlags;
    bool consumed;
    CLog expected; // after the owner's own entry
};

class WindowKeys : public Windows, public ::testing::WithParamInterface<CKeyCase> {};

TEST_P(WindowKeys, GoToTheModalChildAloneOrToFocusAndChildren)
{
    const CKeyCase& c = GetParam();
    CLoggingWindowPtr modal(new CLoggingWindow("modal", &m_log));
    if (c.modal) {
        m_owner->ShowModal(modal);
        // The flags are added after ShowModal, so the cases describe a child that was already
        // showing when it became disabled or removed.
        modal->AddFlags(c.modalFlags);
    }
    m_log.clear();
    // Nobody takes the key, so a window with a modal child answers true by its rule alone.
    m_child->consume = false;
    EXPECT_EQ(m_owner->OnKeyDown(kKeyA, 0, 0, 0), c.consumed);
    CLog expected{"owner key 65 0"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(m_log, expected);
}

// The pass number tells the route: the modal child gets the caller's pass 0, while an unfocused
// child is reached by the walk over the children, which uses pass 1. A disabled or removed modal
// child gets no call, yet the answer stays true and the walk does not start.
INSTANTIATE_TEST_SUITE_P(Cases, WindowKeys,
    ::testing::Values(CKeyCase{"NoModalChild", false, 0, false, {"child key 65 1"}},
        CKeyCase{"EnabledModalChild", true, 0, true, {"modal key 65 0"}},
        CKeyCase{"DisabledModalChildSwallowsIt", true, CBaseWidget::kDisabled, true, {}},
        CKeyCase{"RemovedModalChildSwallowsIt", true, CBaseWidget::kRemoved, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Windows, AKeyReachesAFocusedChildTwiceWithTheCallersPassFirst)
{
    m_child->consume = false;
    m_child->SetFocusedWidget(m_child.get());
    m_log.clear();
    // The focused child is asked first with pass 0. It refuses, so the walk over the children
    // follows and asks the same widget again with pass 1.
    EXPECT_FALSE(m_owner->OnKeyDown(kKeyA, 0, 0, 0));
    EXPECT_EQ(m_log, (CLog{"owner key 65 0", "child key 65 0", "child key 65 1"}));
    m_child->consume = true;
    EXPECT_TRUE(m_owner->OnKeyDown(kKeyA, 0, 0, 0));
}

TEST_F(Windows, APressOutsideTheOwnerReachesTheModalChildInItsSpace)
{
    CLoggingWindowPtr modal(new CLoggingWindow("modal", &m_log));
    modal->SetPositionXY(120, 10);
    modal->SetSize(50, 50);
    CLoggingWidgetPtr inner(new CLoggingWidget(
        "inner", &m_log, CBaseWidget::kEventMouseDown | CBaseWidget::kEventMouseUp | CBaseWidget::kEventMouseMove));
    inner->SetSize(50, 50);
    modal->AddChild(inner);
    m_owner->ShowModal(modal);
    m_log.clear();
    // The point lies outside the 100 x 100 owner, and the modal child is asked all the same. Its
    // position is taken off: 150 - 120 = 30 and 20 - 10 = 10. Inner sits at the modal's origin, so
    // it sees the same numbers.
    EXPECT_TRUE(m_owner->OnMouseDown({150, 20}, 0, 0, 0));
    EXPECT_EQ(m_log, (CLog{"owner down 150,20 0", "modal down 30,10 0", "inner down 30,10 0"}));

    // Every pointer kind goes the same way, and counts as consumed though nobody took it.
    m_log.clear();
    inner->consume = false;
    EXPECT_TRUE(m_owner->OnMouseUp({130, 15}, 0, 0, 1));
    EXPECT_TRUE(m_owner->OnMouseMove({5, 5}, 0, 1));
    // The move gives 5 - 120 = -115 and 5 - 10 = -5, so inner gets it although the point is
    // outside inner. The windows leave no entries here because the logging window does not
    // override the release and move handlers.
    EXPECT_EQ(m_log, (CLog{"inner up 10,5 1", "inner move -115,-5 1"}));
}

TEST_F(Windows, WithoutAModalChildPointersWalkTheChildren)
{
    m_child->SetPositionXY(10, 20);
    m_log.clear();
    // The child now starts at 10,20, so 15,25 becomes 5,5 in its space. The second press misses
    // it, and with nobody to take it the owner answers false.
    EXPECT_TRUE(m_owner->OnMouseDown({15, 25}, 0, 0, 0));
    EXPECT_FALSE(m_owner->OnMouseDown({5, 5}, 0, 0, 0));
    EXPECT_EQ(m_log, (CLog{"owner down 15,25 0", "child down 5,5 0", "owner down 5,5 0"}));
}

TEST_F(Windows, ShowModalReplacesAChildThatRefusesToHide)
{
    CLoggingWindowPtr first(new CLoggingWindow("first", &m_log));
    CLoggingWindowPtr second(new CLoggingWindow("second", &m_log));
    first->hideAnswer = false;
    m_owner->ShowModal(first);
    m_owner->ShowModal(nullptr);
    m_owner->ShowModal(second);
    // The first child is asked to hide just once over the two later calls. Its false answer is
    // ignored and the owner lets go of it anyway, unlike CloseModal, which keeps a child that
    // refuses.
    EXPECT_EQ(m_log, (CLog{"first show", "first hide", "second show"}));
    EXPECT_EQ(m_owner->GetModalWindow(), second);
    EXPECT_EQ(first->GetRefCount(), 1u) << "released by the owner";
    EXPECT_EQ(second->GetOwner(), m_owner.get());
    EXPECT_EQ(first->GetOwner(), m_owner.get()) << "the old owner link stays";

    // Showing the current modal child again keeps it.
    m_log.clear();
    m_owner->ShowModal(second);
    EXPECT_EQ(m_log, (CLog{"second hide", "second show"}));
    EXPECT_EQ(m_owner->GetModalWindow(), second);
    EXPECT_EQ(second->GetRefCount(), 2u);
}

TEST_F(Windows, ARefusedCloseIsRetriedEveryFrameOnceTheChildIsMarkedRemoved)
{
    CLoggingWindowPtr modal(new CLoggingWindow("modal", &m_log));
    modal->hideAnswer = false;
    m_owner->ShowModal(modal);
    m_owner->CloseModal();
    EXPECT_EQ(m_owner->GetModalWindow(), modal);

    m_log.clear();
    m_owner->UpdateTree();
    EXPECT_EQ(m_log, (CLog{"owner update", "modal update"})) << "a modal child is updated after its owner";

    modal->AddFlags(CBaseWidget::kRemoved);
    m_log.clear();
    // A removed child is asked to hide once per frame, after the owner's update and before its
    // own. While it refuses, it is still updated.
    m_owner->UpdateTree();
    m_owner->UpdateTree();
    EXPECT_EQ(m_log, (CLog{"owner update", "modal hide", "modal update", "owner update", "modal hide",
                         "modal update"}));
    modal->hideAnswer = true;
    m_log.clear();
    m_owner->UpdateTree();
    // Once the child agrees, it is dropped before its own update, so this frame logs no "modal
    // update".
    EXPECT_EQ(m_log, (CLog{"owner update", "modal hide"}));
    EXPECT_EQ(m_owner->GetModalWindow(), nullptr);
    m_owner->CloseModal();
    EXPECT_EQ(m_log.size(), 2u) << "nothing to close";
}

TEST_F(Windows, ScreenPositionsChainThroughOwnersNotParents)
{
    CLoggingWindowPtr modal(new CLoggingWindow("modal", &m_log));
    CLoggingWindowPtr inner(new CLoggingWindow("inner", &m_log));
    m_owner->SetPositionXY(10, 20);
    modal->SetPositionXY(5, 5);
    inner->SetPositionXY(1, 2);
    m_owner->ShowModal(modal);
    modal->ShowModal(inner);
    // A window adds its own position to that of its owner: 10 + 5 + 1 = 16 and 20 + 5 + 2 = 27.
    // With false the owners are left out, and the window's own position as well, which gives 0,0.
    EXPECT_EQ(inner->GetScreenPosition(true).x, 16);
    EXPECT_EQ(inner->GetScreenPosition(true).y, 27);
    EXPECT_EQ(inner->GetScreenPosition(false).x, 0);
    EXPECT_EQ(inner->GetScreenPosition(false).y, 0);

    CLoggingWidgetPtr widget(new CLoggingWidget("widget", &m_log));
    widget->SetPositionXY(3, 4);
    inner->AddChild(widget);
    // The widget adds its 3,4 to what its window answers: 16 + 3 = 19 and 27 + 4 = 31, or 0 + 3 =
    // 3 with false.
    EXPECT_EQ(widget->GetScreenPosition(true).x, 19);
    EXPECT_EQ(widget->GetScreenPosition(true).y, 31);
    EXPECT_EQ(widget->GetScreenPosition(false).x, 3);
}

TEST_F(Windows, WindowsAreCopiedOnlyThroughCloneWindow)
{
    CLoggingWindowPtr modal(new CLoggingWindow("modal", &m_log));
    m_owner->ShowModal(modal);
    m_owner->SetPositionXY(7, 8);
    EXPECT_EQ(m_owner->Clone(), nullptr);
    EXPECT_EQ(CBaseWidget::DeepClone(*m_owner), nullptr);
    const CWindowPtr copy = m_owner->CloneWindow();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPosition(false).x, 7);
    EXPECT_EQ(copy->GetModalWindow(), nullptr);
    EXPECT_EQ(copy->GetOwner(), nullptr);
    EXPECT_TRUE(copy->GetChildIterator().empty());
    EXPECT_TRUE(copy->Hide()) << "the base answers yes";
}

TEST_F(Windows, AModalChildOutlivingItsOwnerKeepsNoLinkToIt)
{
    CLoggingWindowPtr modal(new CLoggingWindow("modal", &m_log));
    modal->SetPositionXY(4, 6);
    m_owner->ShowModal(modal);
    // Both m_child and modal are still held by pointers of the test, so they outlive the owner
    // released on the next line.
    m_owner->RemoveAllChildren(false);
    m_owner = nullptr;
    EXPECT_EQ(modal->GetOwner(), nullptr);
    EXPECT_EQ(modal->GetScreenPosition(true).x, 4);
}

struct CFocusCase {
    const char* name;
    uint32_t oldFlags;
    uint32_t newFlags;
    CLog expected;
};

class WindowFocus : public Windows, public ::testing::WithParamInterface<CFocusCase> {};

TEST_P(WindowFocus, DisabledOrRemovedWidgetsAreStoredButNotTold)
{
    const CFocusCase& c = GetParam();
    CLoggingWidgetPtr other(new CLoggingWidget("other", &m_log));
    m_owner->AddChild(other);
    m_child->SetFocusedWidget(m_child.get());
    m_child->AddFlags(c.oldFlags);
    other->AddFlags(c.newFlags);
    m_log.clear();
    other->SetFocusedWidget(other.get());
    // Focusing the holder again changes nothing, so expected lists one change and not two.
    other->SetFocusedWidget(other.get());
    EXPECT_EQ(m_log, c.expected);
    EXPECT_EQ(m_owner->GetFocusedWidget(), other.get());
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowFocus,
    ::testing::Values(CFocusCase{"BothTold", 0, 0, {"child unfocused", "other focused"}},
        CFocusCase{"OldDisabled", CBaseWidget::kDisabled, 0, {"other focused"}},
        CFocusCase{"OldRemoved", CBaseWidget::kRemoved, 0, {"other focused"}},
        CFocusCase{"NewDisabled", 0, CBaseWidget::kDisabled, {"child unfocused"}},
        CFocusCase{"NewRemoved", 0, CBaseWidget::kRemoved, {"child unfocused"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Windows, AFocusedWidgetPurgedFromTheTreeIsNeverCalledAgain)
{
    // The tree takes its own reference in AddChild, so this raw pointer is good only as long as
    // the tree or the window's focus keeps the widget alive.
    CLoggingWidget* field = new CLoggingWidget("field", &m_log);
    field->logDeletion = true;
    m_owner->AddChild(CLoggingWidgetPtr(field));
    field->SetFocusedWidget(field);
    m_owner->RemoveChildRaw(field);
    // The update takes the removed child out of the list. The focus still holds a reference, so
    // the widget is not deleted yet.
    m_owner->UpdateTree();
    ASSERT_TRUE(m_owner->GetChildIterator().size() == 1) << "purged";
    m_log.clear();
    m_owner->OnKeyDown(kKeyA, 0, 0, 0);
    EXPECT_EQ(m_log, (CLog{"owner key 65 0", "child key 65 1"}));

    // The next focus lets it go, without telling it.
    m_child->SetFocusedWidget(m_child.get());
    EXPECT_EQ(m_log, (CLog{"owner key 65 0", "child key 65 1", "child focused", "field deleted"}));
}

// Dragging on a 1024 x 768 design screen.
class WindowDragging : public zj::graphics::test::CRendererTest {
protected:
    void SetUp() override
    {
        StartWindowed(256, 192, 1024, 768);
        m_window->SetSize(200, 100);
        m_window->SetPositionXY(100, 50);
    }

    CVector2 Position() const { return m_window->GetPosition(false); }

    CLog m_log;
    zj::misc::CRefPtr<CWindow> m_window{new CWindow};
};

TEST_F(WindowDragging, TheWindowFollowsThePointerInsideTheScreen)
{
    EXPECT_TRUE(m_window->OnMouseDown({10, 10}, 0, 0, 0));
    EXPECT_TRUE(m_window->IsDragging());
    // The window moves by the pointer's distance from the grab point 10,10: 100 + 30 - 10 = 120,
    // and 50 - 500 - 10 = -460, which is held at the top edge 0.
    EXPECT_TRUE(m_window->OnMouseMove({30, -500}, 0, 0));
    EXPECT_EQ(Position().x, 120);
    EXPECT_EQ(Position().y, 0);
    // Pass 1 brings the same point again: consumed, and no second move.
    EXPECT_TRUE(m_window->OnMouseMove({30, -500}, 0, 1));
    EXPECT_EQ(Position().x, 120);
    // The grab point is in the window's own space, which moved with it.
    EXPECT_TRUE(m_window->OnMouseMove({10, 20}, 0, 0));
    EXPECT_EQ(Position().x, 120);
    EXPECT_EQ(Position().y, 10);
    EXPECT_TRUE(m_window->OnMouseMove({5000, 5000}, 0, 0));
    EXPECT_EQ(Position().x, 1024 - 200);
    EXPECT_EQ(Position().y, 768 - 100);
    EXPECT_FALSE(m_window->OnMouseUp({0, 0}, 0, 0, 0));
    EXPECT_FALSE(m_window->IsDragging());
    EXPECT_FALSE(m_window->OnMouseMove({40, 40}, 0, 0));
    EXPECT_EQ(Position().x, 1024 - 200);
}

TEST_F(WindowDragging, AWindowWiderThanTheScreenMovesBetweenTheEdges)
{
    m_window->SetSize(1200, 100);
    m_window->SetPositionXY(-100, 0);
    ASSERT_TRUE(m_window->OnMouseDown({500, 50}, 1, 0, 0)) << "any button drags";
    // The allowed range turns round for a window wider than the screen, running from 1024 - 1200 =
    // -176 up to 0. This move asks for -100 + 1000 - 500 = 400 and gets 0; the next asks for 0 + 0
    // - 500 = -500 and gets -176.
    m_window->OnMouseMove({1000, 50}, 0, 0);
    EXPECT_EQ(Position().x, 0);
    m_window->OnMouseMove({0, 50}, 0, 0);
    EXPECT_EQ(Position().x, 1024 - 1200);
}

TEST_F(WindowDragging, AModalChildsDragIsHeldToTheScreenThroughItsOwner)
{
    zj::misc::CRefPtr<CWindow> modal(new CWindow);
    modal->SetSize(100, 100);
    modal->SetPositionXY(10, 10);
    m_window->ShowModal(modal);
    // The owner routes the press to the modal child, converted, which then drags.
    ASSERT_TRUE(m_window->OnMouseDown({50, 50}, 0, 0, 0));
    EXPECT_FALSE(m_window->IsDragging());
    EXPECT_TRUE(modal->IsDragging());
    // The limit is applied on the screen and turned back into the owner's space. The modal child
    // stops at screen 0,0, and with the owner at 100,50 its own position becomes -100,-50.
    m_window->OnMouseMove({-1000, -1000}, 0, 0);
    EXPECT_EQ(modal->GetScreenPosition(true).x, 0);
    EXPECT_EQ(modal->GetPosition(false).x, -100);
    EXPECT_EQ(modal->GetPosition(false).y, -50);
}

struct CPressCase {
    const char* name;
    platform::POINT point;
    int pass;
    bool moveable;
    bool childTakesIt;
    bool drags;
};

class WindowDragStart : public WindowDragging, public ::testing::WithParamInterface<CPressCase> {};

TEST_P(WindowDragStart, OnlyAPassZeroPressInsideAMoveableWindowThatNoChildTookDrags)
{
    const CPressCase& c = GetParam();
    CLoggingWidgetPtr child(new CLoggingWidget("child", &m_log));
    child->SetSize(20, 20);
    child->consume = c.childTakesIt;
    m_window->AddChild(child);
    m_window->SetMoveable(c.moveable);
    // A press is consumed when it starts a drag or when the child takes it. The cases never expect
    // both, since a press the child took does not drag.
    EXPECT_EQ(m_window->OnMouseDown(c.point, 0, 0, c.pass), c.drags || c.childTakesIt);
    EXPECT_EQ(m_window->IsDragging(), c.drags);
}

// The window's own space runs from 0 up to but not including its size: with a width of 200, x =
// 200 is already outside, as is y = -1. The child covers 20 x 20 at the origin, so 5,5 hits it and
// 50,50 does not.
INSTANTIATE_TEST_SUITE_P(Cases, WindowDragStart,
    ::testing::Values(CPressCase{"Inside", {50, 50}, 0, true, false, true},
        CPressCase{"OnAChildThatIgnoresIt", {5, 5}, 0, true, false, true},
        CPressCase{"OnAChildThatTakesIt", {5, 5}, 0, true, true, false},
        CPressCase{"PassOne", {50, 50}, 1, true, false, false},
        CPressCase{"NotMoveable", {50, 50}, 0, false, false, false},
        CPressCase{"RightOfTheWindow", {200, 50}, 0, true, false, false},
        CPressCase{"AboveTheWindow", {50, -1}, 0, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zj::gui
