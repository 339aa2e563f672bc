// The game label as the host's renderer draws it, read back from the device.
#include "UiTestSupport.h"

#include "engine/graphics/RenderPipelineControl.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace game::ui {
namespace {

using zj::res::MakeKey;

class LabelDrawTest : public test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        AddTestFont();
        Start();
    }

    // "AB" in the test font's white boxes, in a 40 x 20 label at (50, 50).
    zj::misc::CRefPtr<CLabel> MakeLabel(float angle) const
    {
        zj::misc::CRefPtr<CLabel> label(new CLabel(TestFont(), u"AB", MakeKey("label"), 1, 0));
        label->SetPositionXY(50, 50);
        label->SetSize(40, 20);
        label->SetAngle(angle);
        return label;
    }

    static bool Lit(const test::CFrame& frame, int x, int y) { return frame.At(x, y) != 0; }

    // Lit with all eight neighbours lit (inside), or dark with all of them dark (outside).
    static int Kind(const test::CFrame& frame, int x, int y)
    {
        const bool lit = Lit(frame, x, y);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (Lit(frame, x + dx, y + dy) != lit)
                    return 0;
            }
        }
        return lit ? 1 : -1;
    }
};

// The turned frame is the upright one turned a quarter clockwise about the text area's
// centre (70, 60). Pixels on an edge of the text, whose coverage the turn may move by
// one, are left out.
TEST_F(LabelDrawTest, AnAngleTurnsTheTextAboutTheCentreOfItsArea)
{
    const test::CFrame upright = Draw(zj::gui::CWidgetPtr(MakeLabel(0).get()));
    const test::CFrame turned = Draw(zj::gui::CWidgetPtr(MakeLabel(90).get()));
    const float cx = 70;
    const float cy = 60;
    int inside = 0;
    int compared = 0;
    for (int y = 35; y < 85; ++y) {
        for (int x = 45; x < 95; ++x) {
            const int kind = Kind(upright, x, y);
            if (kind == 0)
                continue;
            const float dx = x + 0.5f - cx;
            const float dy = y + 0.5f - cy;
            const int tx = static_cast<int>(std::floor(cx - dy));
            const int ty = static_cast<int>(std::floor(cy + dx));
            EXPECT_EQ(Lit(turned, tx, ty), kind == 1) << x << "," << y << " -> " << tx << "," << ty;
            inside += kind == 1;
            ++compared;
        }
    }
    EXPECT_GT(inside, 40) << "the upright text has whole glyph boxes";
    EXPECT_GT(compared, 1000);
}

// Once its render effect has taken a snapshot the label draws nothing itself: a new
// text does not show, the snapshot does.
TEST_F(LabelDrawTest, ASnapshotOfTheLabelStandsInForIt)
{
    zj::misc::CRefPtr<CLabel> label = MakeLabel(0);
    auto effect = std::make_unique<zj::graphics::CRenderPipelineControl>(zj::graphics::CRenderPipelineControl::ModeSnapshot);
    label->SwapRenderPipelineControl(effect);
    const test::CFrame first = Draw(zj::gui::CWidgetPtr(label.get()));
    ASSERT_TRUE(label->GetRenderPipelineControl()->HasSnapshot());
    label->SetText(u"A");
    const test::CFrame second = Draw(zj::gui::CWidgetPtr(label.get()));
    EXPECT_EQ(second.pixels, first.pixels);

    const test::CFrame plain = Draw(zj::gui::CWidgetPtr(MakeLabel(0).get()));
    EXPECT_GT(std::count_if(plain.pixels.begin(), plain.pixels.end(), [](uint32_t p) { return (p & 0xFFFFFFu) != 0; }), 100);
    EXPECT_EQ(first.pixels, plain.pixels) << "the snapshot shows the label as it was";
}

} // namespace
} // namespace game::ui
