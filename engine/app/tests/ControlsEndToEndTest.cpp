// Every control kind under the real application on the scripted window back end: a window
// applied from a "Gui" asset (layout and templates) of the application's live content is
// the root; queued mouse messages make each control change state and send its event to the
// window, and the presented frame shows their frames and the list's selection band.
#include "GuiAppTest.h"

#include "engine/gui/ButtonWidget.h"
#include "engine/gui/CheckboxWidget.h"
#include "engine/gui/ComboBoxWidget.h"
#include "engine/gui/ListWidget.h"
#include "engine/gui/SliderWidget.h"
#include "engine/gui/Window.h"
#include "engine/gui/tests/ControlsWindowContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace apptest;
using namespace platform;
using namespace zj::gui::test::controls;
using zj::graphics::test::NearColor;

constexpr int kWidth = 300;
constexpr int kHeight = 200;

// The design is the client area, so a window pixel is a logical unit.
class ControlsEndToEnd : public CGuiAppTest {
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        std::vector<CGuiImage> images;
        for (const CImageAsset& image : Images())
            images.push_back({image.id, image.width, image.height, image.colour});
        Show(kWidth, kHeight, "controls", kLayout, kTemplates, images);
    }

    void Move(int x, int y) { Post(WM_MOUSEMOVE, 0, x, y); }
    void Press(int x, int y) { Post(WM_LBUTTONDOWN, MK_LBUTTON, x, y); }
    void Release(int x, int y) { Post(WM_LBUTTONUP, 0, x, y); }
    void Click(int x, int y)
    {
        Press(x, y);
        Release(x, y);
    }

    template <class T>
    T& Part(const char* name)
    {
        T* widget = dynamic_cast<T*>(window->FindChild(zj::res::MakeKey(name), true).get());
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }
};

TEST_F(ControlsEndToEnd, QueuedMessagesDriveEveryControlAndTheFrameShowsThem)
{
    zj::gui::CButtonWidget& ok = Part<zj::gui::CButtonWidget>("ok");
    zj::gui::CCheckboxWidget& tick = Part<zj::gui::CCheckboxWidget>("tick");
    zj::gui::CSliderWidget& volume = Part<zj::gui::CSliderWidget>("volume");
    zj::gui::CListWidget& names = Part<zj::gui::CListWidget>("names");
    zj::gui::CComboBoxWidget& pick = Part<zj::gui::CComboBoxWidget>("pick");
    ASSERT_TRUE(names.GetScroll());
    EXPECT_FALSE(names.GetScroll()->GetFlags() & zj::gui::CBaseWidget::kHidden) << "seven lines over five rows";

    // The button: hovered, pressed (its pressed frame presented) and released inside.
    Move(20, 20);
    Press(20, 20);
    EXPECT_EQ(ok.GetState(), zj::gui::CButtonWidget::kStatePressed);
    Frame();
    EXPECT_TRUE(NearColor(Presented(20, 20), kBlue, 2)) << "the pressed frame";
    Release(20, 20);
    EXPECT_FALSE(backend.IsMouseCaptured()) << "the capture taken at the press is released";
    WorkTheOtherControls({[this](int x, int y) { Move(x, y); }, [this](int x, int y) { Click(x, y); }},
        tick, volume, names, pick, events.lines);

    Move(250, 190);
    Frame();
    EXPECT_TRUE(NearColor(Presented(20, 20), kRed, 2)) << "the normal frame again";
    EXPECT_TRUE(NearColor(Presented(60, 20), kGreen, 2)) << "the mark";
    EXPECT_TRUE(NearColor(Presented(10 + 50, 60), kCyan, 2)) << "the thumb at the middle";
    // The band under the third line (y 110 to 119), beside the text.
    EXPECT_TRUE(NearColor(Presented(12, 115), kYellow, 2));
    EXPECT_FALSE(NearColor(Presented(12, 105), kYellow, 2));
}

} // namespace
