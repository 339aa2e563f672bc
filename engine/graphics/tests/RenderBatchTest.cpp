/*
 * Drives the renderer and its batch on a Direct3D 9 device that records its calls, and checks
 * which calls come out. A test usually opens a frame, runs drawing or state changes inside Record,
 * then counts the recorded names or compares their argument text. Vertices gather in the batch
 * until a state change, a full buffer, Flush or EndFrame sends them as DrawPrimitiveUP. States
 * have a wanted and an applied side: the setters change the wanted one, and ApplyStates brings the
 * device level with it. Two tests cover the throttle, which polls a device query as a frame ends.
 */
#include "engine/graphics/RenderBatch.h"

#include "engine/diag/tests/ProcessLog.h"
#include "engine/graphics/tests/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zj::graphics;
using namespace zj::graphics::test;
using platform::d3d9test::SCallRecord;

class Batch : public CRendererTest {
protected:
    void SetUp() override { StartWindowed(200, 200, 200, 200); }

    CRenderBatch& B() { return m_renderer.GetBatch(); }

    // Keeps the "state, value" text of the SetRenderState calls in sending order. Tests compare
    // whole lists, so order and repeats count.
    static std::vector<std::string> RenderStates(const std::vector<SCallRecord>& calls)
    {
        std::vector<std::string> states;
        for (const SCallRecord& call : calls) {
            if (call.name == "SetRenderState")
                states.push_back(call.arguments);
        }
        return states;
    }

    // Adds up the state setters a batch may send, shaders and render target included. Draw calls
    // and SetFVF are left out.
    static size_t StateCalls(const std::vector<SCallRecord>& calls)
    {
        return CountCalls(calls, "SetRenderState") + CountCalls(calls, "SetTextureStageState") +
            CountCalls(calls, "SetSamplerState") + CountCalls(calls, "SetTexture") + CountCalls(calls, "SetRenderTarget") +
            CountCalls(calls, "SetPixelShader") + CountCalls(calls, "SetVertexShader");
    }

    std::vector<CRenderVertex> Triangles(uint32_t count)
    {
        std::vector<CRenderVertex> vertices(count);
        for (uint32_t i = 0; i < count; ++i)
            vertices[i] = {static_cast<float>(i % 3), static_cast<float>(i % 2), 0, 1, 0xFFFFFFFFu, 0, 0, 0};
        return vertices;
    }
};

TEST_F(Batch, TwoImagesWithEqualStatesMakeOneDraw)
{
    auto texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFF00FF00u));
    ASSERT_TRUE(m_renderer.BeginFrame());
    const auto calls = Record([&] {
        m_renderer.DrawImage(texture->get(), {0, 0, 4, 4}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
        // Differs from the first image in place and tint alone. Both travel in the vertices, so
        // the batch need not break.
        m_renderer.DrawImage(texture->get(), {10, 0, 4, 4}, {0, 0, 0, 0}, Rgba(255, 0, 0, 255));
        m_renderer.Flush();
    });
    EXPECT_EQ(CountCalls(calls, "DrawPrimitiveUP"), 1u);
    m_renderer.EndFrame();
}

TEST_F(Batch, BlendChangeBetweenTwoImagesMakesTwoDraws)
{
    auto texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFF00FF00u));
    ASSERT_TRUE(m_renderer.BeginFrame());
    const auto calls = Record([&] {
        m_renderer.DrawImage(texture->get(), {0, 0, 4, 4}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
        m_renderer.SetBlendMode(BlendAdditive);
        m_renderer.DrawImage(texture->get(), {10, 0, 4, 4}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
        m_renderer.Flush();
    });
    EXPECT_EQ(CountCalls(calls, "DrawPrimitiveUP"), 2u);
    m_renderer.EndFrame();
}

TEST_F(Batch, SevenThousandVerticesFlushAtSixThousandAndKeepOneThousand)
{
    ASSERT_TRUE(m_renderer.BeginFrame());
    const std::vector<CRenderVertex> vertices = Triangles(7000);
    const auto calls = Record([&] {
        // 6000 vertices go out as 2000 triangles, and the other 1000 stay in the batch. The frame
        // ends outside Record, so the draw of the remainder is not counted.
        B().AddPrimitives(PrimitiveTriangleList, vertices.data(), 7000, kRenderVertexFvf, kRenderVertexStride);
    });
    ASSERT_EQ(CountCalls(calls, "DrawPrimitiveUP"), 1u);
    for (const SCallRecord& call : calls) {
        if (call.name == "DrawPrimitiveUP") {
            EXPECT_EQ(call.arguments, "4, 2000, 32");
        }
    }
    EXPECT_EQ(B().GetVertexCount(), 1000u);
    m_renderer.EndFrame();
}

TEST_F(Batch, FollowingAlphaBlendResendsItsFactorsWhenTheBlendModeChanges)
{
    ASSERT_TRUE(m_renderer.BeginFrame());
    B().SetWantedAlphaBlendMode(AlphaBlendFollowRGB);
    B().SetWantedBlendMode(BlendNormal);
    // The colour factors already stand at 5 and 6, so just the alpha pair goes out here. In the
    // later steps the source factors are sent again although they stay at 5.
    const auto normal = Record([&] { B().ApplyStates(false); });
    B().SetWantedBlendMode(BlendAdditive);
    const auto additive = Record([&] { B().ApplyStates(false); });
    B().SetWantedBlendMode(BlendNormal);
    const auto back = Record([&] { B().ApplyStates(false); });
    // 208/207 are the alpha factors (5 SRCALPHA, 6 INVSRCALPHA, 2 ONE); 20/19 the colour ones.
    EXPECT_EQ(RenderStates(normal), (std::vector<std::string>{"208, 6", "207, 5"}));
    EXPECT_EQ(RenderStates(additive), (std::vector<std::string>{"208, 2", "207, 5", "20, 2", "19, 5"}));
    EXPECT_EQ(RenderStates(back), (std::vector<std::string>{"208, 6", "207, 5", "20, 6", "19, 5"}));
    m_renderer.EndFrame();
}

TEST_F(Batch, EqualWantedStatesSendNothing)
{
    ASSERT_TRUE(m_renderer.BeginFrame());
    // Levels wanted and applied states first, so that a call recorded below could come from
    // nothing but the two setters.
    B().ApplyStates(true);
    B().SetWantedBlendMode(B().GetWantedBlendMode());
    B().SetWantedStageSlot(0, 1, B().GetWantedStage(0).slots[1]);
    EXPECT_FALSE(B().AreStatesChanged());
    EXPECT_FALSE(B().NeedsApply());
    const auto calls = Record([&] { B().ApplyStates(false); });
    EXPECT_EQ(StateCalls(calls), 0u);
    m_renderer.EndFrame();
}

TEST_F(Batch, OneChangedSamplerSlotSendsOnlyThatState)
{
    ASSERT_TRUE(m_renderer.BeginFrame());
    B().SetWantedStageSlot(0, 16, 1); // MAGFILTER POINT
    EXPECT_TRUE(B().NeedsApply());
    const auto calls = Record([&] { B().ApplyStates(false); });
    ASSERT_EQ(StateCalls(calls), 1u);
    EXPECT_EQ(calls[0].name, "SetSamplerState");
    EXPECT_EQ(calls[0].arguments, "0, 5, 1");
    m_renderer.EndFrame();
}

TEST_F(Batch, InitRenderStatesSendsTheFixedStatesOnce)
{
    const auto calls = Record([&] { EXPECT_TRUE(B().InitRenderStates()); });
    const std::vector<std::string> fixed = {"27, 1", "19, 5", "20, 6", "206, 1", "207, 5", "208, 2", "137, 0", "29, 0",
        "14, 0", "7, 0", "22, 1", "136, 0", "26, 0"};
    const std::vector<std::string> states = RenderStates(calls);
    ASSERT_GE(states.size(), fixed.size());
    // Compares just the first 13 states, in order; more may follow them.
    EXPECT_EQ(std::vector<std::string>(states.begin(), states.begin() + fixed.size()), fixed);
    EXPECT_EQ(CountCalls(calls, "SetFVF"), 1u);
    // Every tracked slot of both stages goes out once with the stage defaults.
    EXPECT_EQ(CountCalls(calls, "SetTextureStageState"), 14u);
    // With the 14 calls above this makes 24 for two stages, or 7 stage states and 5 sampler states
    // for each.
    EXPECT_EQ(CountCalls(calls, "SetSamplerState"), 10u);
    EXPECT_EQ(B().GetAppliedStage(0).slots[1], 4u);
    EXPECT_EQ(B().GetAppliedStage(1).slots[1], 1u);
    EXPECT_EQ(B().GetAppliedStage(1).slots[13], 3u);
}

TEST_F(Batch, FailingCreateQueryLogsOnceAndTheThrottleStaysOff)
{
    const size_t logged = zj::test::CProcessLog::Get().Count("Create query failed");
    platform::d3d9test::FailNextCalls(platform::d3d9test::ECall::CreateQuery, 1, platform::E_FAIL);
    ASSERT_TRUE(m_renderer.BeginFrame());
    m_renderer.EndFrame();
    EXPECT_FALSE(B().IsThrottleOn());
    ASSERT_TRUE(m_renderer.BeginFrame());
    // The failure was armed for a single call, so a second CreateQuery would succeed. None may
    // come: the batch remembers the refusal, and the frame is still presented.
    const auto calls = Record([&] { m_renderer.EndFrame(); });
    EXPECT_EQ(CountCalls(calls, "CreateQuery"), 0u);
    EXPECT_EQ(CountCalls(calls, "Present"), 1u);
    EXPECT_EQ(zj::test::CProcessLog::Get().Count("Create query failed"), logged + 1);
}

TEST_F(Batch, ThrottlePollsWithSleepZeroUntilTheQueryIsDone)
{
    std::vector<uint32_t> sleeps;
    B().SetThrottleSleep([&](uint32_t ms) { sleeps.push_back(ms); });
    platform::d3d9test::SetQueryPendingPolls(3);
    ASSERT_TRUE(m_renderer.BeginFrame());
    const auto calls = Record([&] { m_renderer.EndFrame(); });
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{0, 0, 0}));
    // Three polls answer "pending" and are each followed by a sleep; the fourth finds the query
    // done.
    EXPECT_EQ(CountCalls(calls, "GetData"), 4u);
    EXPECT_TRUE(B().IsThrottleOn());
}

TEST_F(Batch, DisabledDrawingDropsAppends)
{
    ASSERT_TRUE(m_renderer.BeginFrame());
    B().SetDrawingEnabled(false);
    const zj::misc::CVector2 quad[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const auto calls = Record([&] {
        m_renderer.FillQuad(quad, Rgba(255, 0, 0, 255));
        m_renderer.Flush();
    });
    EXPECT_EQ(B().GetVertexCount(), 0u);
    EXPECT_EQ(CountCalls(calls, "DrawPrimitiveUP"), 0u);
    B().SetDrawingEnabled(true);
    m_renderer.FillQuad(quad, Rgba(255, 0, 0, 255));
    EXPECT_EQ(B().GetVertexCount(), 6u);
    m_renderer.EndFrame();
}

TEST_F(Batch, ListsDropATrailingPartOfAPrimitive)
{
    // Must be on before the draw, because CapturedVertexLines reads what was captured.
    B().SetCaptureStatistics(true);
    ASSERT_TRUE(m_renderer.BeginFrame());
    const std::vector<CRenderVertex> vertices = Triangles(3); // (0, 0), (1, 1), (2, 0)
    B().AddPrimitives(PrimitiveLineList, vertices.data(), 3, kRenderVertexFvf, kRenderVertexStride);
    B().AddPrimitives(PrimitiveLineList, vertices.data(), 3, kRenderVertexFvf, kRenderVertexStride);
    // The third vertex has no partner and is dropped when the second call appends: 3 becomes 2,
    // and 2 + 3 is 5. The flush draws two lines from four vertices and leaves out the fifth.
    EXPECT_EQ(B().GetVertexCount(), 5u);
    const auto calls = Record([&] { m_renderer.Flush(); });
    ASSERT_EQ(CountCalls(calls, "DrawPrimitiveUP"), 1u);
    EXPECT_EQ(calls.back().arguments, "2, 2, 32");
    // The second line starts at the second call's first vertex, not the first call's third.
    const std::vector<std::string> lines = CapturedVertexLines(m_renderer);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].substr(0, 16), "    >x=   0.0 y=");
    m_renderer.EndFrame();
}

TEST_F(Batch, TwoClippedLinesDrawNoStraySegment)
{
    ASSERT_TRUE(m_renderer.BeginFrame());
    // The diamond holds the points with |x - 100| + |y - 100| <= 100. At y 80 and y 120 that
    // leaves x from 20 to 180, which is 80 either side of the centre; the check below allows 81.
    const zj::misc::CVector2 diamond[4] = {{100, 0}, {200, 100}, {100, 200}, {0, 100}};
    m_renderer.ClipToRect(diamond);
    m_renderer.DrawLine({0, 80}, {200, 80}, Rgba(255, 255, 255, 255));
    m_renderer.DrawLine({0, 120}, {200, 120}, Rgba(255, 255, 255, 255));
    // An odd count would pair the end of one line with the start of the next, giving a segment
    // between the two rows.
    EXPECT_EQ(B().GetVertexCount() % 2, 0u);
    m_renderer.EndFrame();
    const auto image = ReadBackBuffer();
    int lit80 = 0;
    int lit120 = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            if (image.At(x, y) == 0xFF000000u)
                continue;
            // A line on a whole coordinate may light the row on either side of it, so two rows are
            // accepted for each line.
            ASSERT_TRUE(y == 79 || y == 80 || y == 119 || y == 120) << x << ", " << y;
            (y < 100 ? lit80 : lit120)++;
            EXPECT_LE(std::abs(static_cast<int>(x) - 100), 81) << x << ", " << y;
        }
    }
    EXPECT_GT(lit80, 100);
    EXPECT_GT(lit120, 100);
}

} // namespace
