/*
 * Drives a render state stack without a device and checks what its getters return after pushes,
 * pops, clips and resets. Clip rectangles pass through the current transform and the view matrix,
 * are intersected with the region in force, and come back as a list of corner points. No clip is a
 * null region, while a clip that leaves nothing is a region with no points. Full and exhausted
 * stacks refuse the call and log it; since the log is shared by the whole process, tests compare
 * counts taken before and after.
 */
#include "engine/graphics/RenderStateStack.h"

#include "engine/diag/tests/ProcessLog.h"
#include "engine/graphics/tests/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zj::graphics::CClipRegion;
using zj::graphics::CRenderStateStack;
using zj::graphics::test::Rgba;
using zj::misc::CMatrix3;
using zj::misc::CVector2;

class StateStack : public ::testing::Test {
protected:
    // Asks for the process log before the test body runs, so it is there when a stack first writes
    // a message. m_stack, being a member, is already built by then.
    StateStack() { zj::test::CProcessLog::Get(); }

    // Corners of the rectangle (x0, y0)-(x1, y1).
    static void ClipTo(CRenderStateStack& stack, float x0, float y0, float x1, float y1)
    {
        // Corners go round the rectangle in order. The inside test for rotated squares further
        // down depends on the same direction.
        const CVector2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        stack.ClipToRect(corners);
    }

    // Tells whether p is one of the region's corner points, to within 0.01. It does not test
    // whether p lies inside the area, and a region without points gives false.
    static bool Contains(const CClipRegion& region, const CVector2& p)
    {
        for (int32_t i = 0; i < region.PointCount(); ++i) {
            if (std::fabs(region.points[i].x - p.x) < 0.01f && std::fabs(region.points[i].y - p.y) < 0.01f)
                return true;
        }
        return false;
    }

    CRenderStateStack m_stack;
};

TEST_F(StateStack, ResetLeavesTheInitialEntries)
{
    CMatrix3 moved;
    moved.MakeTranslation(3, 4);
    // Pushed first, so that Reset has to drop an extra entry as well as restore the values.
    m_stack.PushTransform();
    m_stack.SetTransform(moved);
    m_stack.SetColor(Rgba(1, 2, 3, 4));
    m_stack.SetBlendMode(zj::graphics::BlendAdditive);
    m_stack.SetAlphaBlendMode(zj::graphics::AlphaBlendNone);
    ClipTo(m_stack, 0, 0, 10, 10);
    CMatrix3 view;
    view.MakeScale(2, 3);
    m_stack.SetViewMatrix(view);

    m_stack.Reset();

    CMatrix3 identity;
    CMatrix3::MakeIdentity(identity);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m_stack.GetTransform().m[i], identity.m[i]);
    EXPECT_EQ(m_stack.GetColor().ToArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(m_stack.GetBlendMode(), zj::graphics::BlendNormal);
    EXPECT_EQ(m_stack.GetAlphaBlendMode(), zj::graphics::AlphaBlendAdditive);
    EXPECT_FALSE(m_stack.PeekShader());
    EXPECT_EQ(m_stack.GetTextureSlots().slot0, nullptr);
    EXPECT_EQ(m_stack.GetTextureSlots().slot1, nullptr);
    EXPECT_EQ(m_stack.GetTextureSlots().tag, -1);
    EXPECT_EQ(m_stack.GetClip(), nullptr);
    // Entry 4 is the y scale, 3 from MakeScale(2, 3).
    EXPECT_EQ(m_stack.GetViewMatrix().m[4], 3); // the view matrix stays
    // The initial entry is the only one: a pop is refused.
    m_stack.PopColor();
    EXPECT_EQ(m_stack.GetColor().ToArgb(), 0xFFFFFFFFu);
}

TEST_F(StateStack, BracketWithoutAClipLeavesNoClip)
{
    // The bracket opens with no clip in force, so closing it must give null again, not an empty
    // region.
    m_stack.PushState();
    ClipTo(m_stack, 0, 0, 10, 10);
    ASSERT_NE(m_stack.GetClip(), nullptr);
    m_stack.PopState();
    EXPECT_EQ(m_stack.GetClip(), nullptr);
}

TEST_F(StateStack, BracketWithAClipRestoresIt)
{
    ClipTo(m_stack, 0, 0, 100, 100);
    m_stack.PushState();
    ClipTo(m_stack, 50, 50, 200, 200);
    // The result is the overlap of 0 to 100 and 50 to 200, hence the corners (50, 50) and (100,
    // 100). The region is fetched again after PopState instead of reusing this pointer.
    const CClipRegion* inner = m_stack.GetClip();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->PointCount(), 4);
    EXPECT_TRUE(Contains(*inner, {50, 50}));
    EXPECT_TRUE(Contains(*inner, {100, 100}));
    m_stack.PopState();
    const CClipRegion* outer = m_stack.GetClip();
    ASSERT_NE(outer, nullptr);
    EXPECT_TRUE(Contains(*outer, {0, 0}));
    EXPECT_TRUE(Contains(*outer, {100, 100}));
}

TEST_F(StateStack, ClipIsInWindowPixels)
{
    CMatrix3 view;
    view.MakeScale(2, 2);
    m_stack.SetViewMatrix(view);
    CMatrix3 moved;
    moved.MakeTranslation(5, 0);
    m_stack.SetTransform(moved);
    ClipTo(m_stack, 0, 0, 10, 10);
    ASSERT_NE(m_stack.GetClip(), nullptr);
    // The transform applies first and the view second: (0, 0) moves to (5, 0) and doubles to (10,
    // 0); (10, 10) becomes (15, 10), then (30, 20). In the other order the first corner would be
    // (5, 0).
    EXPECT_TRUE(Contains(*m_stack.GetClip(), {10, 0}));
    EXPECT_TRUE(Contains(*m_stack.GetClip(), {30, 20}));
}

TEST_F(StateStack, SameRectangleTwiceKeepsTheRectangle)
{
    ClipTo(m_stack, 0, 0, 100, 100);
    // Nearly coincident edges must not add sliver corners. The tighter edge still wins: the left
    // side moves to 0.2, while the bottom stays at 100.
    ClipTo(m_stack, 0.2f, 0, 100, 100.3f);
    const CClipRegion* clip = m_stack.GetClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->PointCount(), 4);
    EXPECT_TRUE(Contains(*clip, {0.2f, 0}));
}

TEST_F(StateStack, NoOverlapLeavesAnEmptyRegionUntilPopped)
{
    ClipTo(m_stack, 0, 0, 10, 10);
    m_stack.PushState();
    ClipTo(m_stack, 20, 20, 30, 30);
    ASSERT_NE(m_stack.GetClip(), nullptr);
    // A last index of -1 marks a region with no points. It must stay apart from null, which would
    // mean that nothing is clipped.
    EXPECT_EQ(m_stack.GetClip()->last, -1);
    ClipTo(m_stack, 0, 0, 10, 10); // everything stays clipped away
    EXPECT_EQ(m_stack.GetClip()->last, -1);
    m_stack.PopState();
    EXPECT_EQ(m_stack.GetClip()->PointCount(), 4);
}

TEST_F(StateStack, RotatedRectanglesKeepAtMostTwelvePointsInsideEveryOne)
{
    // Turns a square of side 100 around (100, 100). At 45 degrees the corner (-50, -50) lands at
    // about (100, 29.3).
    const auto rotated = [](float degrees) {
        const float a = degrees * static_cast<float>(M_PI) / 180;
        const CVector2 base[4] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
        std::array<CVector2, 4> corners{};
        for (int i = 0; i < 4; ++i)
            corners[i] = {100 + base[i].x * std::cos(a) - base[i].y * std::sin(a),
                100 + base[i].x * std::sin(a) + base[i].y * std::cos(a)};
        return corners;
    };
    const size_t logged = zj::test::CProcessLog::Get().Count("Clip region of 16 points reduced to 12");
    std::vector<std::array<CVector2, 4>> squares;
    // The same clip three frames running is logged the first time only.
    for (int frame = 0; frame < 3; ++frame) {
        m_stack.Reset();
        squares.clear();
        // Each square cuts the corners left by the earlier ones, so the region grows from 4 points
        // to 8, 12 and then 16, past the limit of 12.
        for (float degrees : {0.0f, 45.0f, 22.5f, 67.5f}) {
            squares.push_back(rotated(degrees));
            m_stack.ClipToRect(squares.back().data());
        }
    }
    const CClipRegion* clip = m_stack.GetClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->PointCount(), CClipRegion::kMaxPoints);
    EXPECT_EQ(zj::test::CProcessLog::Get().Count("Clip region of 16 points reduced to 12"), logged + 1);
    CRenderStateStack another; // another renderer's
    for (const auto& square : squares)
        another.ClipToRect(square.data());
    // The reduction is logged once per stack object: Reset does not bring the message back, but a
    // second stack logs its own.
    EXPECT_EQ(zj::test::CProcessLog::Get().Count("Clip region of 16 points reduced to 12"), logged + 2);
    // Every kept point lies inside every square (on or within its edges).
    for (const auto& square : squares) {
        for (int32_t i = 0; i < clip->PointCount(); ++i) {
            for (int e = 0; e < 4; ++e) {
                const CVector2& a = square[e];
                const CVector2& b = square[(e + 1) % 4];
                const CVector2& p = clip->points[i];
                // The cross product is positive inside for this corner order. It equals the
                // distance from the edge times the edge length of 100, so -0.5 allows a point to
                // lie 0.005 pixels outside.
                EXPECT_GE((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x), -0.5f);
            }
        }
    }
}

TEST_F(StateStack, ThirtyThirdPushIsRefusedAndItsPopIgnored)
{
    // The initial entry takes one place, so 31 pushes fill the 32 and the top colour has red 31.
    for (int i = 1; i < CRenderStateStack::kDepth; ++i) {
        m_stack.PushColor();
        m_stack.SetColor(Rgba(i, 0, 0, 255));
    }
    const size_t logged = zj::test::CProcessLog::Get().Count("'colour' is full");
    const size_t fullBefore = zj::test::CProcessLog::Get().Count(" is full: push refused");
    m_stack.PushColor(); // the 33rd entry
    EXPECT_EQ(m_stack.GetRefusedPushes(), 1u);
    EXPECT_EQ(zj::test::CProcessLog::Get().Count("'colour' is full"), logged + 1);
    EXPECT_EQ(m_stack.GetColor().r, 31);
    // A refused push is remembered so that its pop can be swallowed. Otherwise this pop would
    // remove entry 31, and the enclosing brackets would be off by one.
    m_stack.PopColor(); // matches the refused push
    EXPECT_EQ(m_stack.GetColor().r, 31);
    m_stack.PopColor();
    EXPECT_EQ(m_stack.GetColor().r, 30);

    // Overflowing again, in later frames or on another stack, is counted but logged once.
    for (int frame = 0; frame < 2; ++frame) {
        m_stack.Reset();
        for (int i = 0; i < CRenderStateStack::kDepth; ++i)
            m_stack.PushBlendMode();
    }
    // In each round 31 pushes fit and the last is refused, which adds two to the earlier one. The
    // counter is not cleared by Reset.
    EXPECT_EQ(m_stack.GetRefusedPushes(), 3u);
    EXPECT_EQ(zj::test::CProcessLog::Get().Count(" is full: push refused"), fullBefore + 1);
}

TEST_F(StateStack, PopOfTheInitialEntryIsRefusedOnEveryStack)
{
    const size_t logged = zj::test::CProcessLog::Get().Count("pop refused");
    m_stack.PopTransform();
    m_stack.PopColor();
    m_stack.PopBlendMode();
    m_stack.PopShader();
    m_stack.PopState();
    // Four from the single pops and six from PopState.
    EXPECT_EQ(zj::test::CProcessLog::Get().Count("pop refused"), logged + 10);
    m_stack.SetColor(Rgba(9, 9, 9, 9));
    EXPECT_EQ(m_stack.GetColor().r, 9);
    EXPECT_EQ(m_stack.GetBlendMode(), zj::graphics::BlendNormal);
}

TEST_F(StateStack, FullPushStateKeepsBracketsBalanced)
{
    ClipTo(m_stack, 0, 0, 100, 100);
    for (int i = 0; i < 40; ++i)
        m_stack.PushState();
    // 31 of the 40 pushes fit beside the first entry and 9 are refused, on each of the seven
    // stacks that PushState pushes.
    EXPECT_EQ(m_stack.GetRefusedPushes(), 9u * 7);
    // The first 9 pops cancel the refused pushes and the other 31 unwind the real ones, which
    // brings back the original clip.
    for (int i = 0; i < 40; ++i)
        m_stack.PopState();
    ASSERT_NE(m_stack.GetClip(), nullptr);
    EXPECT_EQ(m_stack.GetClip()->PointCount(), 4);
    m_stack.PopState(); // one too many: the first region goes, the other stacks refuse
    EXPECT_EQ(m_stack.GetClip(), nullptr);
}

} // namespace
