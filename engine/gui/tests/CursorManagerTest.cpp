// The cursor manager over live content on the software device: the cursor ids and
// their fallback during moves, system and software mode through the shell, and the
// cursor and overlay images read back in pixels.
#include "engine/gui/CursorManager.h"
#include "engine/gui/WidgetManager.h"
#include "engine/gui/tests/GuiContentTest.h"
#include "engine/gui/tests/RecordingGuiHost.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace zj::gui;
using zj::graphics::test::CImage;

using namespace zj::graphics::test::colours;
// The side is even, so a square centred on 100 cannot lie evenly around it: it covers 96 to 103,
// four pixels before the pointer and three after.
constexpr int kCursorSide = 8;
constexpr int kOverlaySide = 4;

// A root window whose left part (x below 50) is a button asking for the hand.
class CButtonWindow : public CBaseWindow {
public:
    bool OnMouseMove(const platform::POINT& point, uint32_t, int pass) override
    {
        // The hand is asked for in the first pass alone. At x 50 and beyond this window asks for
        // nothing, so a return to the pointer has to come from the managers.
        if (pass == 0 && point.x < 50)
            CCursorManager::Instance().SetCursor(kCursorHand);
        // The move counts as handled in both passes, also right of the button where no cursor was
        // chosen.
        return true;
    }
};

class CursorManager : public test::CGuiContentTest {
protected:
    void SetUp() override
    {
        // The manager is one instance for the whole process. Destroying it first keeps a cursor id
        // or a record changed by one test, such as an overlay name, out of the next.
        CCursorManager::Destroy();
        WriteContent();
    }

    void TearDown() override
    {
        // The root window a test has set is released while the cursor manager and the host still
        // exist.
        widgets.Clear();
        CCursorManager::Destroy(); // its images go before the graphics factory
    }

    // The pointer and the hand are red squares, the pointer with a twin "_acc"; the
    // overlay is a blue square.
    void WriteContent()
    {
        for (const char* id : {"gui_cursors_pointer", "gui_cursors_pointer_acc", "gui_cursors_hand"})
            AddImage(id, kCursorSide, kCursorSide, [](int, int) { return kRed; });
        // A second colour lets Box find the overlay and the cursor square separately in the same
        // frame.
        AddImage("cursor_overlay", kOverlaySide, kOverlaySide, [](int, int) { return kBlue; });
        // Started last, when the images of every cursor and the overlay have been added.
        StartLive();
    }

    // A 200 x 100 client area showing a 100 x 100 design: picture (50, 0, 100, 100) at scale 1.
    void StartFullscreen()
    {
        m_bridge.SetDisplayModes({{200, 100, 60, platform::D3DFMT_X8R8G8B8}});
        m_renderer.Init();
        // The smaller ratio sets the scale: 200 / 100 = 2 across and 100 / 100 = 1 down give 1,
        // which leaves (200 - 100) / 2 = 50 pixels on either side of the picture.
        m_renderer.SetSourceSize(100, 100);
        // A failed ASSERT returns from this helper alone; the calling test still runs on.
        ASSERT_TRUE(m_renderer.SetScreenMode(true, true, 200, 100));
        ASSERT_TRUE(m_renderer.IsFullscreen());
    }

    // Uses the same client and design sizes as the full-screen variant, so the picture starts at x
    // 50 again and both modes can be checked against the same boxes.
    void StartWindow()
    {
        StartWindowed(200, 100, 100, 100);
        ASSERT_FALSE(m_renderer.IsFullscreen());
    }

    // Draws nothing but the cursor manager into the frame, so a red or blue pixel found there
    // comes from a cursor or an overlay.
    CImage DrawCursor()
    {
        return DrawFrame([&] { CCursorManager::Instance().Render(m_renderer); });
    }

    // The pixels of the colour, as the bounding box "left,top right,bottom", or "none".
    static std::string Box(const CImage& image, uint32_t colour)
    {
        // The limits start inside out, so the first match sets all four, and a right edge still at
        // -1 means no match. Only the extent is kept: a gap inside the square would not show.
        int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = 0; x < image.width; ++x) {
                if (!zj::graphics::test::NearColor(image.At(x, y), colour, 2))
                    continue;
                left = std::min(left, static_cast<int>(x));
                top = std::min(top, static_cast<int>(y));
                right = std::max(right, static_cast<int>(x));
                bottom = std::max(bottom, static_cast<int>(y));
            }
        }
        if (right < 0)
            return "none";
        // Both corners are inclusive: an 8 pixel square starting at 96 ends at 103.
        return std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(right) + "," +
            std::to_string(bottom);
    }

    // The pointer given to the shell in window pixels.
    void PointerAt(int x, int y) { host.cursor = {x + host.origin.x, y + host.origin.y}; }

    test::CRecordingGuiHost host;
    // Declared after host because it is built from it; members are destroyed in reverse order, so
    // the scope ends while the host still exists.
    test::CScopedGuiHost hostScope{host};
    CWidgetManagerBase widgets;
};

TEST_F(CursorManager, StartsWithTheFourBuiltInCursorsAndThePointer)
{
    CCursorManager& cursors = CCursorManager::Instance();
    EXPECT_EQ(cursors.GetCursorId(), kCursorPointer);
    EXPECT_FALSE(cursors.IsSoftwareCursor());
    const std::vector<std::pair<int32_t, uint16_t>> builtIn{{kCursorPointer, platform::IDC_ARROW},
        {kCursorHand, platform::IDC_HAND}, {kCursorText, platform::IDC_IBEAM}, {kCursorHourglass, platform::IDC_WAIT}};
    for (const auto& [id, system] : builtIn) {
        const CCursorRecord* record = cursors.FindRecord(id);
        // Stops the test before a missing record is dereferenced below.
        ASSERT_NE(record, nullptr) << id;
        EXPECT_EQ(record->systemCursor, system);
        // True for the text cursor as well, although it has no image here: the flag says that the
        // look-up was done, not that it found something.
        EXPECT_TRUE(record->imagesLoaded);
        EXPECT_EQ(record->overlayName.GetLength(), 0);
    }
    EXPECT_EQ(cursors.FindRecord(104), nullptr);
    // The images were looked up: the pointer's and its "_acc" twin, the hand without one.
    const CCursorRecord* pointer = cursors.FindRecord(kCursorPointer);
    EXPECT_EQ(pointer->image.GetSize().width, kCursorSide);
    EXPECT_NE(pointer->extraTexture, nullptr);
    EXPECT_NE(cursors.FindRecord(kCursorHand)->image.GetTexture(), nullptr);
    EXPECT_EQ(cursors.FindRecord(kCursorHand)->extraTexture, nullptr);
    EXPECT_EQ(cursors.FindRecord(kCursorText)->image.GetTexture(), nullptr);
}

TEST_F(CursorManager, LeavingAButtonShowsThePointerAgainAndTheHourglassStays)
{
    widgets.SetRootWindow(CWindowPtr(new CButtonWindow));
    widgets.Update();
    // Scale 1 and no offset: window and logical coordinates agree, so x 10 is on the button and x
    // 120 is off it.
    widgets.SetScreenTransform({0, 0, 200, 100}, {1, 1});
    CCursorManager& cursors = CCursorManager::Instance();
    // A move settles the cursor id and ApplyCursor hands the shape to the host. Each call of the
    // helper therefore adds one entry to host.shapes, six in all by the end.
    const auto move = [&](int x) {
        widgets.OnMouseMove({x, 10}, 0);
        cursors.ApplyCursor();
        return cursors.GetCursorId();
    };
    EXPECT_EQ(move(10), kCursorHand);
    EXPECT_EQ(move(120), kCursorPointer);
    cursors.SetCursor(kCursorHourglass);
    EXPECT_EQ(move(120), kCursorHourglass);
    // A second move shows that the hourglass outlives more than one round of move and apply.
    EXPECT_EQ(move(121), kCursorHourglass);
    EXPECT_EQ(move(10), kCursorHand); // a button still changes it
    // The hand has replaced the hourglass for good: leaving the button now gives the pointer, not
    // the hourglass again.
    EXPECT_EQ(move(120), kCursorPointer);
    // IDC_WAIT stands twice because the shape is sent at every apply, even when it has not
    // changed.
    EXPECT_EQ(host.shapes, (std::vector<int>{platform::IDC_HAND, platform::IDC_ARROW, platform::IDC_WAIT,
                                   platform::IDC_WAIT, platform::IDC_HAND, platform::IDC_ARROW}));
}

TEST_F(CursorManager, AnIdWithoutARecordKeepsTheLastCursor)
{
    CCursorManager& cursors = CCursorManager::Instance();
    cursors.SetCursor(kCursorText);
    cursors.ApplyCursor();
    cursors.SetCursor(555);
    cursors.ApplyCursor();
    // The unknown id is stored and reported, yet the second ApplyCursor sends no shape, so the
    // host goes on showing the I-beam.
    EXPECT_EQ(cursors.GetCursorId(), 555);
    EXPECT_EQ(host.shapes, std::vector<int>{platform::IDC_IBEAM});
}

// units is the length stored in the record and reached the length the host must receive; the two
// differ once the name is longer than 28.
struct CNameCase {
    const char* name;
    size_t units;
    size_t reached;
};

class CursorNames : public CursorManager, public testing::WithParamInterface<CNameCase> {};

TEST_P(CursorNames, ReachTheShellUpToTwentyEightUnits)
{
    // The letters repeat after 26, so a name of 29 units ends in a, b, c, and the comparison shows
    // whether exactly the c was lost.
    std::u16string name;
    for (size_t i = 0; i < GetParam().units; ++i)
        name.push_back(static_cast<char16_t>(u'a' + i % 26));
    CCursorRecord* record = CCursorManager::Instance().FindRecord(kCursorPointer);
    // The record is changed in place through the pointer FindRecord returned, and the next
    // ApplyCursor already uses the new name.
    record->systemCursorName.AssignN(zj::core::CKeyString::kWide, name.data(), name.size());
    CCursorManager::Instance().ApplyCursor();
    EXPECT_EQ(host.shapes, std::vector<int>{platform::IDC_ARROW});
    EXPECT_EQ(host.shapeNames, std::vector<std::u16string>{name.substr(0, GetParam().reached)});
}

INSTANTIATE_TEST_SUITE_P(Table, CursorNames,
    testing::Values(CNameCase{"Empty", 0, 0}, CNameCase{"TwentyEight", 28, 28}, CNameCase{"TwentyNineIsCut", 29, 28}),
    [](const testing::TestParamInfo<CNameCase>& info) { return info.param.name; });

// Both ways of switching must behave alike although their flags have opposite senses: software
// mode is SetSoftwareCursor(true) or SetUseSystemCursor(false).
struct CModeCase {
    const char* name;
    void (*software)(CCursorManager&);
    void (*system)(CCursorManager&);
};

class CursorModes : public CursorManager, public testing::WithParamInterface<CModeCase> {};

TEST_P(CursorModes, SoftwareModeHidesTheSystemCursorOnlyWhileTheApplicationIsActive)
{
    StartWindow();
    CCursorManager& cursors = CCursorManager::Instance();
    GetParam().software(cursors);
    EXPECT_TRUE(cursors.IsSoftwareCursor());
    PointerAt(100, 50);
    host.active = false;
    cursors.ApplyCursor();
    // While the application is inactive the apply does nothing at all: the system cursor is
    // neither hidden nor given a shape.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(host.shapes.empty());
    EXPECT_EQ(Box(DrawCursor(), kRed), "none"); // no image chosen yet

    host.active = true;
    cursors.ApplyCursor();
    EXPECT_EQ(host.calls, std::vector<std::string>{"hide cursor"});
    // The pointer (100, 50) lies inside the picture, and the 8 pixel square around it runs from 96
    // to 103 and from 46 to 53.
    EXPECT_EQ(Box(DrawCursor(), kRed), "96,46 103,53");

    GetParam().system(cursors);
    EXPECT_FALSE(cursors.IsSoftwareCursor());
    cursors.ApplyCursor();
    // This is the first shape in the list, so none was sent during software mode.
    EXPECT_EQ(host.shapes, std::vector<int>{platform::IDC_ARROW});
    EXPECT_EQ(Box(DrawCursor(), kRed), "none");
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// CModeCase.
INSTANTIATE_TEST_SUITE_P(Table, CursorModes,
    testing::Values(CModeCase{"SoftwareCursor", [](CCursorManager& c) { c.SetSoftwareCursor(true); },
                        [](CCursorManager& c) { c.SetSoftwareCursor(false); }},
        CModeCase{"UseSystemCursor", [](CCursorManager& c) { c.SetUseSystemCursor(false); },
            [](CCursorManager& c) { c.SetUseSystemCursor(true); }}),
    [](const testing::TestParamInfo<CModeCase>& info) { return info.param.name; });

struct CPlacementCase {
    const char* name;
    bool fullscreen;
    platform::POINT pointer; // window pixels
    std::string drawn;
};

class SoftwareCursor : public CursorManager, public testing::WithParamInterface<CPlacementCase> {};

TEST_P(SoftwareCursor, IsCentredOnThePointerInsideThePicture)
{
    if (GetParam().fullscreen)
        StartFullscreen();
    else
        StartWindow();
    // Must be set before PointerAt, which adds it: pointer (100, 50) becomes (130, 70) at the
    // host. The expected boxes leave the origin out, so the manager has to subtract it again.
    host.origin = {30, 20};
    PointerAt(GetParam().pointer.x, GetParam().pointer.y);
    CCursorManager& cursors = CCursorManager::Instance();
    cursors.SetSoftwareCursor(true);
    cursors.ApplyCursor();
    EXPECT_EQ(Box(DrawCursor(), kRed), GetParam().drawn);
}

// The picture covers x 50 to 150. A window draws no cursor in the margins, while full screen
// clamps to the picture: 20 becomes 50 and gives 46 to 53, 190 becomes 150 and gives 146 to 153.
// At y 99 the square would reach 102 but the frame ends at 99.
INSTANTIATE_TEST_SUITE_P(Table, SoftwareCursor,
    testing::Values(CPlacementCase{"WindowCentre", false, {100, 50}, "96,46 103,53"},
        CPlacementCase{"WindowPictureEdge", false, {50, 50}, "46,46 53,53"},
        CPlacementCase{"WindowMarginIsSkipped", false, {20, 50}, "none"},
        CPlacementCase{"WindowRightMarginIsSkipped", false, {170, 50}, "none"},
        CPlacementCase{"FullscreenCentre", true, {100, 50}, "96,46 103,53"},
        CPlacementCase{"FullscreenMarginIsClamped", true, {20, 50}, "46,46 53,53"},
        CPlacementCase{"FullscreenBeyondTheRightIsClamped", true, {190, 99}, "146,95 153,99"}),
    [](const testing::TestParamInfo<CPlacementCase>& info) { return info.param.name; });

TEST_F(CursorManager, TheOverlayIsDrawnNineLogicalPixelsRightOfAndBelowThePointer)
{
    StartWindow();
    CCursorManager& cursors = CCursorManager::Instance();
    CCursorRecord* record = cursors.FindRecord(kCursorPointer);
    record->overlayName.Assign(zj::core::CKeyString::kNarrow, "cursor_overlay");
    record->overlayName.ComputeHash(zj::core::CKeyString::kNarrow);
    // The records were loaded before the overlay had a name, so they are loaded again, after the
    // name and its hash have been set.
    cursors.EnsureLoaded(true);
    // A move maps through the picture (50, 0) at scale 1 before the cursor manager sees it.
    widgets.SetScreenTransform(m_renderer.GetViewportRect(), m_renderer.GetAspectK());
    widgets.OnMouseMove({70, 30}, 0);
    // 70 in the window less the picture's left edge of 50.
    EXPECT_EQ(cursors.GetCursorPosition().x, 20);
    EXPECT_EQ(Box(DrawCursor(), kBlue), "none"); // not applied yet
    cursors.ApplyCursor();
    const CImage frame = DrawCursor();
    // The move's logical point (20, 30) plus 9 is (29, 39), which is window (79, 39) with the
    // picture's offset of 50. Four pixels from there end at 82 and 42.
    EXPECT_EQ(Box(frame, kBlue), "79,39 82,42");
    // In system mode the shell shows the pointer, so its own image stays out of the frame and the
    // overlay is drawn alone.
    EXPECT_EQ(Box(frame, kRed), "none");
}

} // namespace
