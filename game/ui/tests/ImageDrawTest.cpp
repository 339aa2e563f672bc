// The game image's pictures as the host's renderer draws them, read back from the
// device. One design unit is one pixel. Tolerances are stated per test.
#include "UiTestSupport.h"

#include "engine/core/Clock.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/Image.h"

#include <string>

namespace game::ui {
namespace {

using zj::res::MakeKey;

using namespace game::ui::test::rgb;
constexpr uint32_t kMagenta = 0xFF00FFu;
constexpr uint32_t kCyan = 0x00FFFFu;
constexpr uint32_t kBrown = 0x804000u;
constexpr uint32_t kTeal = 0x008040u;

// The nine 10 x 10 blocks of "blocks", by block row and column; the centre block is
// magenta on its left half and cyan on its right.
constexpr uint32_t kBlocks[3][3] = {{kRed, kGreen, kBlue}, {kYellow, kMagenta, kGrey}, {kWhite, kBrown, kTeal}};

uint32_t BlockColour(int x, int y)
{
    if (x / 10 == 1 && y / 10 == 1)
        return 0xFF000000u | (x < 15 ? kMagenta : kCyan);
    return 0xFF000000u | kBlocks[y / 10][x / 10];
}

// The widget is drawn at (20, 30).
constexpr int kImageX = 20;
constexpr int kImageY = 30;

class ImageDrawTest : public test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        AddImage("blocks", 30, 30, BlockColour);
        // Quadrants of 10 x 10: red, green over blue, white.
        AddImage("quadrants", 20, 20, [](int x, int y) {
            static const uint32_t colours[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};
            return 0xFF000000u | colours[y / 10][x / 10];
        });
        AddImage("solid", 100, 40, [](int, int) { return 0xFFFF0000u; });
        // Frame 0 is the red left half; frame 1 the green 5 x 5 corner of the right half,
        // drawn 2 across and 3 down in the frame.
        AddImage("strip", 20, 10, [](int x, int y) {
            if (x < 10)
                return 0xFFFF0000u;
            return x < 15 && y < 5 ? 0xFF00FF00u : 0xFF0000FFu;
        });
        AddAnimatedImage("walk", "strip",
            "<AnimationData><frames width=\"10\" height=\"10\"><frame/>"
            "<frame x=\"10\" width=\"5\" height=\"5\" draw_x=\"2\" draw_y=\"3\"/></frames>"
            "<sequence type=\"loop\"><frame number=\"0\" delay=\"100\"/><frame number=\"1\" delay=\"100\"/>"
            "</sequence></AnimationData>");
        Start();
    }

    static zj::misc::CRefPtr<CImage> Make(const char* picture, float width, float height)
    {
        zj::misc::CRefPtr<CImage> image(new CImage(MakeKey(picture), MakeKey("image"), 1, 0));
        image->SetPositionXY(kImageX, kImageY);
        image->SetSize(width, height);
        return image;
    }

    // Every pixel of the rectangle (relative to the widget) passes the check.
    static void ExpectRegion(const test::CFrame& frame, int x0, int y0, int x1, int y1,
        const std::function<bool(uint32_t)>& check, const char* what)
    {
        int failures = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint32_t pixel = frame.At(kImageX + x, kImageY + y);
                if (!check(pixel) && failures++ < 3)
                    ADD_FAILURE() << what << " at " << x << "," << y << ": " << std::hex << pixel;
            }
        }
    }

    static std::function<bool(uint32_t)> Is(uint32_t colour, int tolerance)
    {
        return [=](uint32_t pixel) { return test::Near(pixel, colour, tolerance); };
    }

    // Magenta, cyan or a blend of the two: full blue, red and green summing to 255.
    static bool CentreColour(uint32_t pixel)
    {
        const int r = static_cast<int>(pixel >> 16 & 0xFF);
        const int g = static_cast<int>(pixel >> 8 & 0xFF);
        const int b = static_cast<int>(pixel & 0xFF);
        return b >= 253 && r + g >= 251 && r + g <= 259;
    }
};

// Each region shows its own block, and no seam brings in a neighbour's colour (2 levels
// per channel for rounding; the centre may blend its own two colours).
TEST_F(ImageDrawTest, ScalingStretchesEdgesAndCentreBetweenFixedCorners)
{
    zj::misc::CRefPtr<CImage> image = Make("blocks", 90, 60);
    image->SetNineSlice(true);
    image->SetScale9Rect(10, 10, 10, 10);
    image->SetCentreMode(kCentreScaling);
    const test::CFrame frame = Draw(zj::gui::CWidgetPtr(image.get()));
    const int xs[4] = {0, 10, 80, 90};
    const int ys[4] = {0, 10, 50, 60};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(::testing::Message() << "block " << row << "," << column);
            if (row == 1 && column == 1)
                ExpectRegion(frame, xs[1], ys[1], xs[2], ys[2], CentreColour, "centre");
            else
                ExpectRegion(frame, xs[column], ys[row], xs[column + 1], ys[row + 1], Is(kBlocks[row][column], 2), "block");
        }
    }
    EXPECT_TRUE(test::Near(frame.At(kImageX + 12, kImageY + 30), kMagenta, 2));
    EXPECT_TRUE(test::Near(frame.At(kImageX + 77, kImageY + 30), kCyan, 2));
    EXPECT_EQ(frame.At(kImageX + 90, kImageY + 30), 0u);
    EXPECT_EQ(frame.At(kImageX - 1, kImageY), 0u);
}

// Tiles of the 10-wide centre: magenta then cyan, 5 pixels each (the middle of each half
// is checked, 8 levels per channel where filtering meets the half's edge).
TEST_F(ImageDrawTest, TilingRepeatsTheCentreAtItsSourceSize)
{
    zj::misc::CRefPtr<CImage> image = Make("blocks", 75, 30);
    image->SetNineSlice(true);
    image->SetScale9Rect(10, 10, 10, 10);
    const test::CFrame frame = Draw(zj::gui::CWidgetPtr(image.get()));
    for (int tile = 0; tile < 5; ++tile) {
        SCOPED_TRACE(tile);
        for (int offset : {1, 2, 3})
            EXPECT_TRUE(test::Near(frame.At(kImageX + 10 + 10 * tile + offset, kImageY + 15), kMagenta, 8));
        for (int offset : {6, 7, 8})
            EXPECT_TRUE(test::Near(frame.At(kImageX + 10 + 10 * tile + offset, kImageY + 15), kCyan, 8));
        EXPECT_TRUE(test::Near(frame.At(kImageX + 10 + 10 * tile + 5, kImageY + 5), kGreen, 2));
    }
    // The partial tile of 5 shows the first half of the centre; the right border follows.
    EXPECT_TRUE(test::Near(frame.At(kImageX + 62, kImageY + 15), kMagenta, 8));
    ExpectRegion(frame, 65, 10, 75, 20, Is(kGrey, 2), "right edge");
    ExpectRegion(frame, 65, 0, 75, 10, Is(kBlue, 2), "top right corner");
    EXPECT_EQ(frame.At(kImageX + 75, kImageY + 15), 0u);
}

TEST_F(ImageDrawTest, AtItsOwnSizeTheNineSlicePictureIsOnePiece)
{
    zj::misc::CRefPtr<CImage> image = Make("blocks", 30, 30);
    image->SetNineSlice(true);
    const test::CFrame frame = Draw(zj::gui::CWidgetPtr(image.get()));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(frame.At(kImageX + x, kImageY + y), BlockColour(x, y) & 0xFFFFFFu) << x << "," << y;
    }
}

// Where the turn and mirror about the centre put each quadrant (exact: no filtering
// reaches a quadrant's middle).
TEST_F(ImageDrawTest, FlipsAndTurnsLandWhereTheCentredTransformPutsThem)
{
    const struct {
        const char* name;
        bool flipH;
        bool flipV;
        float angle;
        uint32_t screen[2][2]; // top left, top right / bottom left, bottom right
    } cases[] = {
        {"none", false, false, 0, {{kRed, kGreen}, {kBlue, kWhite}}},
        {"flip_h", true, false, 0, {{kGreen, kRed}, {kWhite, kBlue}}},
        {"flip_v", false, true, 0, {{kBlue, kWhite}, {kRed, kGreen}}},
        {"both", true, true, 0, {{kWhite, kBlue}, {kGreen, kRed}}},
        {"angle 90", false, false, 90, {{kBlue, kRed}, {kWhite, kGreen}}},
        {"angle 90 flip_h", true, false, 90, {{kRed, kBlue}, {kGreen, kWhite}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zj::misc::CRefPtr<CImage> image = Make("quadrants", 40, 40);
        image->SetFlipH(c.flipH);
        image->SetFlipV(c.flipV);
        image->SetAngle(c.angle);
        const test::CFrame frame = Draw(zj::gui::CWidgetPtr(image.get()));
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column)
                EXPECT_EQ(frame.At(kImageX + 10 + 20 * column, kImageY + 10 + 20 * row), c.screen[row][column]) << row << column;
        }
        EXPECT_EQ(frame.At(kImageX + 40, kImageY + 10), 0u);
    }
}

// maxwidth 50, maxheight 50 on 100 x 40: the picture at half size about the centre, the
// child once and unscaled (exact colours).
TEST_F(ImageDrawTest, AMaximumSizeScalesThePictureButNotTheChildren)
{
    zj::misc::CRefPtr<CImage> image = Make("solid", 100, 40);
    image->SetMaxSize(50, 50);
    zj::gui::test::CTestWidgetPtr child = zj::gui::test::Make("child", 1);
    child->fill = true;
    child->drawn = {10, 10};
    child->SetSize(10, 10);
    image->AddChild(child);
    const test::CFrame frame = Draw(zj::gui::CWidgetPtr(image.get()));
    ExpectRegion(frame, 25, 10, 75, 30, Is(kRed, 0), "picture");
    ExpectRegion(frame, 0, 0, 10, 10, Is(kWhite, 0), "child");
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{24, 15}, {75, 15}, {50, 9}, {50, 30}, {12, 5}})
        EXPECT_EQ(frame.At(kImageX + x, kImageY + y), 0u) << x << "," << y;
}

// The whole-pixel flag cuts the destination: x 10.7 starts at column 10 of the widget.
TEST_F(ImageDrawTest, WholePixelsCutTheDestination)
{
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        zj::misc::CRefPtr<CImage> image = Make("solid", 100, 40);
        zj::graphics::CImage& picture = image->GetImage();
        picture.SetRect({10.7f, 0, 20, 10});
        picture.SetFlags(whole ? zj::graphics::CImage::kFlagWholePixels : 0);
        const test::CFrame frame = Draw(zj::gui::CWidgetPtr(image.get()));
        EXPECT_EQ(frame.At(kImageX + 10, kImageY + 5), whole ? kRed : 0u);
        EXPECT_EQ(frame.At(kImageX + 11, kImageY + 5), kRed);
        EXPECT_EQ(frame.At(kImageX + 29, kImageY + 5), kRed);
        EXPECT_EQ(frame.At(kImageX + 30, kImageY + 5), whole ? 0u : kRed);
    }
}

// An override of the source draws only its part: the centre block over the widget. The
// outer two pixels are left out: the filter there reaches the texels beside the part.
TEST_F(ImageDrawTest, ASourceOverrideDrawsOnlyThatPart)
{
    for (const bool nineSlice : {false, true}) {
        SCOPED_TRACE(nineSlice);
        zj::misc::CRefPtr<CImage> image = Make("blocks", 30, 30);
        image->GetImage().SetSourceRect(10, 10, 10, 10);
        image->SetNineSlice(nineSlice);
        image->SetScale9Rect(3, 3, 4, 4);
        const test::CFrame frame = Draw(zj::gui::CWidgetPtr(image.get()));
        ExpectRegion(frame, 2, 2, 28, 28, CentreColour, "override");
        EXPECT_TRUE(test::Near(frame.At(kImageX + 3, kImageY + 15), kMagenta, 2));
        EXPECT_TRUE(test::Near(frame.At(kImageX + 27, kImageY + 15), kCyan, 2));
    }
}

// Frame 1 shows once the stepped time passes frame 0's delay, moved and scaled by its
// trim once: its 5 x 5 green square at (2, 3) of the 10 x 10 widget.
TEST_F(ImageDrawTest, AnAnimatedPictureDrawsItsCurrentFrameTrimmedOnce)
{
    for (const bool nineSlice : {false, true}) {
        SCOPED_TRACE(nineSlice);
        zj::misc::CRefPtr<CImage> image = Make("walk", 10, 10);
        ASSERT_NE(image->GetImage().GetTimer(), nullptr);
        image->SetNineSlice(nineSlice);
        test::CFrame frame = Draw(zj::gui::CWidgetPtr(image.get()));
        ExpectRegion(frame, 0, 0, 10, 10, Is(kRed, 0), "frame 0");
        time.Step(150);
        frame = Draw(zj::gui::CWidgetPtr(image.get()));
        ExpectRegion(frame, 2, 3, 7, 8, Is(kGreen, 0), "frame 1");
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{1, 5}, {7, 5}, {4, 2}, {4, 8}, {0, 0}})
            EXPECT_EQ(frame.At(kImageX + x, kImageY + y), 0u) << x << "," << y;
        time.Step(100);
    }
}

TEST_F(ImageDrawTest, WithoutTextureOnlyTheChildrenAreDrawn)
{
    zj::misc::CRefPtr<CImage> image = Make("missing", 40, 40);
    ASSERT_EQ(image->GetImage().GetTexture(), nullptr);
    image->SetNineSlice(true);
    zj::gui::test::CTestWidgetPtr child = zj::gui::test::Make("child", 1);
    child->fill = true;
    child->drawn = {10, 10};
    child->SetSize(10, 10);
    child->SetPositionXY(5, 5);
    image->AddChild(child);
    const test::CFrame frame = Draw(zj::gui::CWidgetPtr(image.get()));
    size_t lit = 0;
    for (uint32_t pixel : frame.pixels)
        lit += (pixel & 0xFFFFFFu) != 0;
    EXPECT_EQ(lit, 100u);
    EXPECT_EQ(frame.At(kImageX + 5, kImageY + 5), kWhite);
}

} // namespace
} // namespace game::ui
