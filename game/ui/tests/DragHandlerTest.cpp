/*
 * Checks how a drag moves its target, how the target glides on after the release and when a drag
 * or glide ends by itself. Time advances only when a test steps it, so speeds and durations come
 * out the same on each run. A test begins a drag, alternates frames with moves, releases, and then
 * runs frames until the handler is idle. The target clamps what it is asked for to bounds set by
 * the test, and the handler's state and the target's positions are the evidence.
 */
#include "engine/core/tests/SteppedTime.h"
#include "game/ui/DragHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace game {
namespace {

using CPoint = CDragHandler::CPoint;

// A target inside bounds the test sets; every position it was asked for is kept.
class CTestDraggable final : public CDragHandler::CDraggable {
public:
    void MoveTo(const CPoint& point) override
    {
        // Recorded before clamping, so a test can see what the handler asked for even where the
        // bounds held the target back.
        requested.push_back(point);
        position = {std::clamp(point.x, minX, maxX), std::clamp(point.y, minY, maxY)};
    }
    CPoint GetPosition() override { return position; }

    CPoint position;
    std::vector<CPoint> requested;
    int32_t minX = INT_MIN / 2, maxX = INT_MAX / 2, minY = INT_MIN / 2, maxY = INT_MAX / 2;
};

constexpr float kFriction = 0.004f;
constexpr uint32_t kFrameMs = 20;

class DragHandlerTest : public testing::Test {
protected:
    // One frame: the time manager steps, then the handler updates.
    void Frame()
    {
        // The clock steps first, so the update sees these 20 ms as elapsed.
        time.Step(kFrameMs);
        handler.Update();
    }
    // A drag from `from` to `to` over ms in 20 ms frames, then the release.
    void DragAndRelease(CPoint from, CPoint to, int ms)
    {
        handler.BeginDrag(from);
        for (int t = kFrameMs; t <= ms; t += kFrameMs) {
            Frame();
            // A point on the straight line between the ends: from x 100 to 300 over 200 ms, the
            // frame at t = 20 gives 100 + 200 * 20 / 200 = 120.
            const CPoint at{from.x + (to.x - from.x) * t / ms, from.y + (to.y - from.y) * t / ms};
            EXPECT_TRUE(handler.Drag(at));
        }
        EXPECT_TRUE(handler.EndDrag(to));
    }
    // Frames until the glide ends (at most limit); the milliseconds it took.
    int GlideToEnd(int limit = 5000)
    {
        // Counts simulated time. The limit keeps a glide that never stops from hanging the test.
        int ms = 0;
        while (handler.GetState() == CDragHandler::kGliding && ms < limit) {
            Frame();
            ms += kFrameMs;
        }
        return ms;
    }

    zj::test::CScopedTimeManager time;
    CTestDraggable target;
    // Declared after time and target, so both exist before the handler is built with the target's
    // address and outlive it.
    CDragHandler handler{&target, kFriction};
};

TEST_F(DragHandlerTest, HorizontalGlideDeceleratesAndStops)
{
    DragAndRelease({100, 50}, {300, 50}, 200);
    ASSERT_EQ(handler.GetState(), CDragHandler::kGliding);
    EXPECT_EQ(target.position.x, 200);
    const int released = target.position.x;
    Frame();
    // 1 px/ms less 0.004/2 px/ms^2: 20 - 0.8 px in the first frame.
    EXPECT_EQ(target.position.x, released + 19);
    const int ms = GlideToEnd() + kFrameMs;
    // The release speed is 200 px / 200 ms = 1 px/ms. Friction of 0.004 uses that up in 1 / 0.004
    // = 250 ms, which takes 13 frames of 20 ms. The distance is 1 / (2 * 0.004) = 125 px.
    EXPECT_EQ(ms, 260);
    EXPECT_NEAR(target.position.x - released, 125, 2);
    EXPECT_EQ(target.position.y, 0);
    EXPECT_EQ(handler.GetState(), CDragHandler::kIdle);
}

TEST_F(DragHandlerTest, VerticalGlideMovesOnlyVertically)
{
    DragAndRelease({40, 300}, {40, 100}, 200);
    ASSERT_EQ(handler.GetState(), CDragHandler::kGliding);
    const CPoint released = target.position;
    GlideToEnd();
    EXPECT_EQ(target.position.x, released.x);
    EXPECT_NEAR(target.position.y - released.y, -125, 2);
    for (const CPoint& point : target.requested)
        EXPECT_EQ(point.x, released.x);
}

TEST_F(DragHandlerTest, NoGlide)
{
    struct Case {
        const char* what;
        float friction;
        bool moveTime;
        CPoint end;
    };
    // Each row takes away one thing a glide needs: distance, elapsed time or friction.
    const Case cases[] = {
        {"ends where it began", kFriction, true, {100, 100}},
        {"released in the frame of the press", kFriction, false, {300, 100}},
        {"no friction", 0.0f, true, {300, 100}},
    };
    for (const Case& c : cases) {
        CDragHandler own(&target, c.friction);
        own.BeginDrag({100, 100});
        if (c.moveTime) {
            time.Step(100);
            own.Update();
        }
        EXPECT_TRUE(own.EndDrag(c.end)) << c.what;
        EXPECT_EQ(own.GetState(), CDragHandler::kIdle) << c.what;
    }
}

TEST_F(DragHandlerTest, DiagonalGlideAgainstBothBoundsStopsOnItsFirstFrame)
{
    target.position = {100, 100};
    // Equal bounds pin the target in place, so neither axis of the diagonal glide can move.
    target.minX = target.maxX = 100;
    target.minY = target.maxY = 100;
    DragAndRelease({0, 0}, {200, 100}, 200);
    ASSERT_EQ(handler.GetState(), CDragHandler::kGliding);
    Frame();
    EXPECT_EQ(handler.GetState(), CDragHandler::kIdle);
}

TEST_F(DragHandlerTest, HorizontalGlideAgainstAHorizontalBoundRunsOut)
{
    // The drag takes the target from 0 to 200, which leaves the glide 10 px before the bound.
    // Unlike the diagonal case, it still runs its full 260 ms.
    target.maxX = 210;
    DragAndRelease({100, 0}, {300, 0}, 200);
    ASSERT_EQ(handler.GetState(), CDragHandler::kGliding);
    EXPECT_EQ(GlideToEnd(), 260);
    EXPECT_EQ(target.position.x, 210);
}

TEST_F(DragHandlerTest, AGlidePastTheCoordinateRangeIsHeldToIt)
{
    target.position = {-2000000000, 0};
    target.minX = INT32_MIN;
    target.maxX = INT32_MAX;
    handler.BeginDrag({-2000000000, 0});
    Frame();
    // The drag covers 4,000,000,000 px, more than int32_t can hold, in one 20 ms frame. That is
    // 200,000,000 px/ms, so the glide's next position has to be limited.
    EXPECT_TRUE(handler.EndDrag({2000000000, 0}));
    ASSERT_EQ(handler.GetState(), CDragHandler::kGliding);
    target.requested.clear();
    Frame();
    ASSERT_EQ(target.requested.size(), 1u);
    EXPECT_EQ(target.requested[0].x, INT32_MAX);
}

TEST_F(DragHandlerTest, ADragHeldStillEndsAfterThreeSeconds)
{
    handler.BeginDrag({0, 0});
    // Runs 148 frames, or 2960 ms, and the single frame after it makes 2980.
    for (int t = kFrameMs; t < 2980; t += kFrameMs)
        Frame();
    EXPECT_EQ(handler.GetState(), CDragHandler::kDragging);
    Frame();
    EXPECT_EQ(handler.GetState(), CDragHandler::kDragging);
    // A move restarts the three seconds. The next loop adds 2980 ms without ending the drag, and
    // one more frame reaches 3000.
    EXPECT_TRUE(handler.Drag({5, 0}));
    for (int t = kFrameMs; t < 3000; t += kFrameMs)
        Frame();
    EXPECT_EQ(handler.GetState(), CDragHandler::kDragging);
    Frame();
    EXPECT_EQ(handler.GetState(), CDragHandler::kIdle);
    EXPECT_FALSE(handler.Drag({10, 0}));
    EXPECT_FALSE(handler.EndDrag({10, 0}));
    // The refused calls at x 10 left the target where the last accepted move put it.
    EXPECT_EQ(target.position.x, 5);
}

TEST_F(DragHandlerTest, BeginDragStopsAGlideAndOnlyADragMoves)
{
    // Drag and EndDrag are refused both while idle and, below, during a glide.
    EXPECT_FALSE(handler.Drag({1, 1}));
    EXPECT_FALSE(handler.EndDrag({1, 1}));
    DragAndRelease({100, 0}, {300, 0}, 200);
    ASSERT_EQ(handler.GetState(), CDragHandler::kGliding);
    EXPECT_FALSE(handler.Drag({1, 1}));
    EXPECT_FALSE(handler.EndDrag({1, 1}));
    handler.BeginDrag({0, 0});
    EXPECT_EQ(handler.GetState(), CDragHandler::kDragging);
    const CPoint held = target.position;
    // A frame that would have carried the glide on, had BeginDrag not stopped it.
    Frame();
    EXPECT_EQ(target.position.x, held.x);
}

} // namespace
} // namespace game
