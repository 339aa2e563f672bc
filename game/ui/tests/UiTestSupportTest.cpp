// A first check of the shared fixture: a picture written before the host starts is drawn
// by the host's renderer, one design unit per pixel, and read back from its device.
#include "UiTestSupport.h"

#include "engine/gui/ImageWidget.h"
#include "engine/res/KeyStringValue.h"

namespace game::ui::test {
namespace {

using UiSupportTest = CUiTest;

TEST_F(UiSupportTest, APictureOfTheContentTreeIsDrawnAndReadBack)
{
    AddImage("red", 4, 4, [](int, int) { return 0xFFFF0000u; });
    Start();
    zj::gui::CWidgetPtr image(new zj::gui::CImageWidget(zj::res::MakeKey("red"), zj::res::MakeKey("image"), 1, 0));
    image->SetPositionXY(10, 20);
    const CFrame frame = Draw(image);
    ASSERT_EQ(frame.width, 200u);
    ASSERT_EQ(frame.height, 150u);
    // Exact: a picture drawn at its size, one texel per pixel.
    for (int y = 18; y < 26; ++y) {
        for (int x = 8; x < 16; ++x) {
            const bool inside = x >= 10 && x < 14 && y >= 20 && y < 24;
            EXPECT_EQ(frame.At(x, y), inside ? 0xFF0000u : 0u) << x << "," << y;
        }
    }
}

} // namespace
} // namespace game::ui::test
