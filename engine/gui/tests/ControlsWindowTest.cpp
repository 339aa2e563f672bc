// A window loaded from a layout and its templates holding every control kind, driven by
// pointer events through the widget manager: each control changes state and sends its
// event to the window, and the frame read back shows their frames and the selection band.
#include "engine/gui/ButtonWidget.h"
#include "engine/gui/CheckboxWidget.h"
#include "engine/gui/ComboBoxWidget.h"
#include "engine/gui/ListWidget.h"
#include "engine/gui/SliderWidget.h"
#include "engine/gui/Window.h"
#include "engine/gui/tests/ControlsWindowContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zj::gui {
namespace {

using test::CImage;
using zj::graphics::test::NearColor;
using namespace test::controls;

class ControlsWindow : public test::CControlTest {
protected:
    void SetUp() override
    {
        Start(
            [this] {
                for (const CImageAsset& image : Images())
                    AddImage(image.id, image.width, image.height, image.colour);
            },
            300, 200);
        test::CLayout layout(kLayout);
        test::CLayout templates(kTemplates);
        window = new test::CEventWindowOf<CWindow>(&events);
        window->Load(layout.Node(), templates.Node());
        manager.SetRootWindow(CWindowPtr(window.get()));
        manager.Update();
        events.lines.clear();
    }

    void TearDown() override
    {
        window = nullptr;
        test::CControlTest::TearDown();
    }

    template <class T>
    T& Part(const char* name)
    {
        T* widget = dynamic_cast<T*>(window->FindChild(zj::res::MakeKey(name), true).get());
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }

    zj::misc::CRefPtr<test::CEventWindowOf<CWindow>> window;
};

TEST_F(ControlsWindow, EveryControlAnswersTheScriptedPointer)
{
    CButtonWidget& ok = Part<CButtonWidget>("ok");
    CCheckboxWidget& tick = Part<CCheckboxWidget>("tick");
    CSliderWidget& volume = Part<CSliderWidget>("volume");
    CListWidget& names = Part<CListWidget>("names");
    CComboBoxWidget& pick = Part<CComboBoxWidget>("pick");
    EXPECT_EQ(ok.GetPosition(false).x, 10);
    EXPECT_EQ(volume.GetSize().x, 100);
    ASSERT_TRUE(names.GetScroll());
    EXPECT_FALSE(names.GetScroll()->GetFlags() & CBaseWidget::kHidden);

    // The button: hovered, pressed and released inside.
    Move(20, 20);
    Press(20, 20);
    EXPECT_EQ(ok.GetState(), CButtonWidget::kStatePressed);
    Frame(0);
    EXPECT_TRUE(NearColor(DrawTree(*window).At(20, 20), kBlue, 2)) << "the pressed frame";
    Release(20, 20);
    WorkTheOtherControls({[this](int x, int y) { Move(x, y); }, [this](int x, int y) { Click(x, y); }},
        tick, volume, names, pick, events.lines);

    Move(250, 190);
    Frame(0);
    const CImage frame = DrawTree(*window);
    EXPECT_TRUE(NearColor(frame.At(20, 20), kRed, 2)) << "the normal frame again";
    EXPECT_TRUE(NearColor(frame.At(60, 20), kGreen, 2)) << "the mark";
    EXPECT_TRUE(NearColor(frame.At(10 + 50, 60), kCyan, 2)) << "the thumb at the middle";
    // The band under the third line (y 110 to 119), beside the text.
    EXPECT_TRUE(NearColor(frame.At(12, 115), kYellow, 2));
    EXPECT_FALSE(NearColor(frame.At(12, 105), kYellow, 2));
}

} // namespace
} // namespace zj::gui
