// The progress objects over stepped frame time on the game test host: the simulated run
// and its callback, the plug-in's figure, the clamping of start and end and the log lines.
#include "UiTestSupport.h"

#include "game/app/api/testing/FakeProgressPlugin.h"
#include "game/ui/Progress.h"

#include <string>

namespace game {
namespace {

class ProgressTest : public ui::test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        Start();
    }
    void TearDown() override
    {
        if (app)
            app->progress = nullptr;
        CUiTest::TearDown();
    }

    const std::string& LastLine() const { return app->debugLines.back(); }
};

// Frames of 100 ms; the run starts with the first update, whose frame counts.
TEST_F(ProgressTest, AFakeProgressRisesInFrameTimeAndCallsBackOnceWhenItRunsOut)
{
    const struct {
        int delay;
        float end, start;
        int frames;
        float value;
        int calls;
    } cases[] = {
        // Before its first update a stopped timer reads complete.
        {0, 0.6f, 0, 0, 0.6f, 0},
        {0, 0.6f, 0, 1, 0.6f, 1},
        {0, 0.6f, 0, 3, 0.6f, 1},
        {2, 1.0f, 0.1f, 0, 1.0f, 0},
        {2, 1.0f, 0.1f, 10, 0.55f, 0},
        {2, 1.0f, 0.1f, 19, 0.955f, 0},
        {2, 1.0f, 0.1f, 20, 1.0f, 1},
        {2, 1.0f, 0.1f, 25, 1.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delay << " s, " << c.frames << " frames");
        int calls = 0;
        CFakeProgress progress([&] { ++calls; }, c.delay, c.end);
        progress.SetStartValue(c.start);
        for (int frame = 0; frame < c.frames; ++frame) {
            Frame(100);
            progress.Update();
        }
        EXPECT_NEAR(progress.GetValue(), c.value, 1e-5f);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(ProgressTest, ARealProgressReportsThePluginOrIsCompleteWithoutOne)
{
    test::CFakeProgressPlugin plugin;
    plugin.progress = 0.3f;
    const struct {
        test::CFakeProgressPlugin* plugin;
        float value;
        int updates;
    } cases[] = {{&plugin, 0.2f + 0.3f * 0.6f, 1}, {nullptr, 0.8f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plugin ? "plug-in" : "none");
        plugin.updates = 0;
        app->progress = c.plugin;
        CRealProgress progress(0.8f);
        // Taken at construction: a plug-in set later is not asked.
        app->progress = c.plugin ? nullptr : &plugin;
        progress.SetStartValue(0.2f);
        Frame(16);
        progress.Update();
        EXPECT_EQ(plugin.updates, c.updates);
        EXPECT_FLOAT_EQ(progress.GetValue(), c.value);
    }
}

TEST_F(ProgressTest, StartAndEndAreHeldToTheUnitRangeAndTheLinesCarryTheArguments)
{
    const struct {
        float start;
        const char* line;
        float held;
    } starts[] = {{1.5f, "CProgress::SetStartValue 1.500000", 1.0f},
        {-0.25f, "CProgress::SetStartValue -0.250000", 0.0f}, {0.3f, "CProgress::SetStartValue 0.300000", 0.3f}};
    CRealProgress real(-1.0f);
    EXPECT_EQ(LastLine(), "CRealProgress::CRealProgress 1");
    EXPECT_EQ(real.GetEndValue(), 0.0f);
    for (const auto& c : starts) {
        real.SetStartValue(c.start);
        EXPECT_EQ(LastLine(), c.line);
        EXPECT_FLOAT_EQ(real.GetStartValue(), c.held);
    }

    CFakeProgress fake(nullptr, 3, 2.0f);
    EXPECT_EQ(LastLine(), "CFakeProgress::CFakeProgress delay 3000");
    EXPECT_EQ(fake.GetEndValue(), 1.0f);
}

} // namespace
} // namespace game
