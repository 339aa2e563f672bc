// The game image's layout attributes and picture changes.
#include "UiTestSupport.h"

#include "engine/core/SettingsGroup.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/Image.h"
#include "game/ui/WidgetPath.h"

#include <functional>
#include <string>

namespace game::ui {
namespace {

using zj::res::MakeKey;

// Compared with exact equality below, so it has to be the very float the image holds by default,
// six decimals and not 1.0f / 3.
constexpr float kThird = 0.333333f;

// Pictures "listed" (30 x 30, listed in "scale9.config" as [3, 4, 5, 6]), "plain"
// (30 x 30) and "wide" (60 x 20).
class ImageTest : public test::CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        // One opaque grey everywhere: these tests look at sizes, keys and slices, and no pixel is
        // read back.
        const auto grey = [](int, int) { return 0xFF808080u; };
        AddImage("listed", 30, 30, grey);
        AddImage("plain", 30, 30, grey);
        AddImage("wide", 60, 20, grey);
        // "wide" has three numbers where "listed" has four, which makes it the malformed entry of
        // the table below. "plain" has no entry at all, so it stands for the unlisted picture.
        WriteProjectFile("scale9.config", "{\"images\": {\"listed\": [3, 4, 5, 6], \"wide\": [1, 2, 3]}}");
        Start();
    }

    // Builds the image with the empty key, so its picture comes only from the "image" attribute.
    // The attributes are pasted into the tag as they are and must be well-formed XML. The layout
    // is gone when this returns; only the image lives on.
    static zj::misc::CRefPtr<CImage> Loaded(const std::string& attributes)
    {
        zj::misc::CRefPtr<CImage> image(new CImage(zj::core::CSettingsGroup::GetEmptyKey(), MakeKey("image"), 1, 0));
        const zj::gui::test::CLayout layout("<image " + attributes + "/>");
        image->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        return image;
    }

    // Copies the four numbers out so that EXPECT_EQ compares them by value; comparing the pointers
    // would compare addresses. The argument must point to at least four floats.
    static std::vector<float> Values(const float* values) { return {values[0], values[1], values[2], values[3]}; }
};

// Each row loads a fresh image, so no attribute leaks from one case into the next. The size counts
// as fixed only in the row with both width and height as positive whole numbers: a missing, empty,
// zero or fractional one leaves it free.
TEST_F(ImageTest, LoadReadsTheGameAttributesInOrder)
{
    // What the coefficients hold as long as nothing has replaced them.
    const std::vector<float> thirds{kThird, kThird, kThird, kThird};
    // What the coefficients become once a rectangle or a configuration entry sets pixel slices,
    // and what the pixel slices are before that.
    const std::vector<float> none{0, 0, 0, 0};
    const struct {
        const char* attributes;
        // Some checks capture the two vectors above by reference, so they may run only inside this
        // test.
        std::function<void(const CImage&)> check;
    } cases[] = {
        {"image='plain' width='40' height='20'", [](const CImage& i) { EXPECT_TRUE(i.IsSizeFixed()); }},
        {"image='plain' width='40'", [](const CImage& i) { EXPECT_FALSE(i.IsSizeFixed()); }},
        {"image='plain' width='0' height='20'", [](const CImage& i) { EXPECT_FALSE(i.IsSizeFixed()); }},
        {"image='plain' width='' height='20'", [](const CImage& i) { EXPECT_FALSE(i.IsSizeFixed()); }},
        {"image='plain' width='4.5' height='20'", [](const CImage& i) { EXPECT_FALSE(i.IsSizeFixed()); }},
        {"image='plain'", [](const CImage& i) { EXPECT_FALSE(i.IsSizeFixed()); }},
        {"image='listed' type9='true'",
            [&](const CImage& i) {
                EXPECT_TRUE(i.IsNineSlice());
                // The entry [3, 4, 5, 6] is kept with the horizontal pair first: its first and
                // third numbers, then its second and fourth, giving 3, 5, 4, 6.
                EXPECT_EQ(Values(i.GetPixelSlices()), (std::vector<float>{3, 5, 4, 6}));
                EXPECT_EQ(Values(i.GetCoefficients()), none);
            }},
        {"image='plain' type9='true'",
            [&](const CImage& i) {
                EXPECT_TRUE(i.IsNineSlice());
                EXPECT_EQ(Values(i.GetCoefficients()), thirds);
                EXPECT_EQ(Values(i.GetPixelSlices()), none);
            }},
        // An entry that is not four numbers changes nothing.
        {"image='wide' type9='true'",
            [&](const CImage& i) {
                EXPECT_TRUE(i.IsNineSlice());
                EXPECT_EQ(Values(i.GetCoefficients()), thirds);
            }},
        {"image='listed' type9='True'",
            [&](const CImage& i) {
                EXPECT_FALSE(i.IsNineSlice());
                // "True" is not "true", so the mode stays off, and the entry of "listed" is not
                // taken over either: the default thirds are still there.
                EXPECT_EQ(Values(i.GetCoefficients()), thirds);
            }},
        {"image='plain' scale9_rect='{1;2;3;4}'",
            [&](const CImage& i) {
                // The rectangle alone turns the nine-slice mode on; no type9 is given here.
                EXPECT_TRUE(i.IsNineSlice());
                EXPECT_EQ(Values(i.GetPixelSlices()), (std::vector<float>{1, 3, 2, 4}));
                EXPECT_EQ(Values(i.GetCoefficients()), none);
            }},
        {"image='plain' scale9_rect='1;2;3;4'",
            [&](const CImage& i) { EXPECT_EQ(Values(i.GetPixelSlices()), (std::vector<float>{1, 3, 2, 4})); }},
        // The explicit rectangle wins over the configuration's.
        {"image='listed' type9='true' scale9_rect='{7;8}'",
            [&](const CImage& i) { EXPECT_EQ(Values(i.GetPixelSlices()), (std::vector<float>{7, 0, 8, 0})); }},
        {"image='plain' scale9_rect=''", [&](const CImage& i) { EXPECT_FALSE(i.IsNineSlice()); }},
        // A coefficient read after the rectangle puts the coefficients back in use.
        {"image='plain' scale9_rect='{1;2;3;4}' type9_coef_x1='0.25'",
            [&](const CImage& i) {
                // The rectangle has already cleared all four coefficients, so only the one read
                // afterwards is not zero.
                EXPECT_EQ(Values(i.GetCoefficients()), (std::vector<float>{0.25f, 0, 0, 0}));
                const SNineSlices slices = i.GetSlices(30, 30);
                // The left slice is 0.25 * 30 = 7.5. The centre is expected to be 0 wide, its own
                // coefficient being 0, and not the remaining 22.5.
                EXPECT_FLOAT_EQ(slices.left, 7.5f);
                EXPECT_FLOAT_EQ(slices.centreWidth, 0);
            }},
        {"image='plain' type9_x2='7'",
            [&](const CImage& i) {
                EXPECT_EQ(Values(i.GetPixelSlices()), (std::vector<float>{0, 7, 0, 0}));
                // Unlike the rectangle, a single pixel attribute leaves the coefficients as they
                // were.
                EXPECT_EQ(Values(i.GetCoefficients()), thirds);
            }},
        {"image='plain' scale9_mode='scaling'", [](const CImage& i) { EXPECT_EQ(i.GetCentreMode(), kCentreScaling); }},
        {"image='plain' scale9_mode='tiling'", [](const CImage& i) { EXPECT_EQ(i.GetCentreMode(), kCentreTiling); }},
        {"image='plain' scale9_mode='Scaling'", [](const CImage& i) { EXPECT_EQ(i.GetCentreMode(), kCentreTiling); }},
        {"image='plain' maxwidth='50'",
            [](const CImage& i) {
                // One maximum alone is dropped, so both read 0.
                EXPECT_EQ(i.GetMaxWidth(), 0);
                EXPECT_EQ(i.GetMaxHeight(), 0);
            }},
        {"image='plain' maxwidth='50' maxheight='60.5'",
            [](const CImage& i) {
                EXPECT_EQ(i.GetMaxWidth(), 50);
                EXPECT_EQ(i.GetMaxHeight(), 60.5f);
            }},
        {"image='plain' minwidth='31' minheight='41'",
            [](const CImage& i) {
                // A failed ASSERT leaves only this lambda; the loop goes on with the next row.
                ASSERT_NE(i.GetLayoutBox(), nullptr);
                EXPECT_EQ(i.GetLayoutBox()->GetMinSize().x, 31);
                EXPECT_EQ(i.GetLayoutBox()->GetMinSize().y, 41);
            }},
        {"image='plain' minwidth='31'",
            [](const CImage& i) {
                ASSERT_NE(i.GetLayoutBox(), nullptr);
                EXPECT_EQ(i.GetLayoutBox()->GetMinSize().x, 0);
            }},
        {"image='plain' flip_h='true' flip_v='true'",
            [](const CImage& i) {
                EXPECT_TRUE(i.GetFlipH());
                EXPECT_TRUE(i.GetFlipV());
            }},
        {"image='plain' flip_h='True' flip_v='1'",
            [](const CImage& i) {
                EXPECT_FALSE(i.GetFlipH());
                EXPECT_FALSE(i.GetFlipV());
            }},
        {"image='plain' angle='90'", [](const CImage& i) { EXPECT_EQ(i.GetAngle(), 90); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The temporary pointer keeps the image alive until the check has returned.
        c.check(*Loaded(c.attributes));
    }
}

TEST_F(ImageTest, DefaultsOfAnImageMadeInCode)
{
    const CImage image(MakeKey("plain"), MakeKey("image"), 1, 0);
    // The opposite of an image loaded without a width and height, whose size is free.
    EXPECT_TRUE(image.IsSizeFixed());
    EXPECT_FALSE(image.IsNineSlice());
    EXPECT_EQ(image.GetCentreMode(), kCentreTiling);
    EXPECT_EQ(Values(image.GetCoefficients()), (std::vector<float>{kThird, kThird, kThird, kThird}));
    // The size comes from the 30 x 30 picture, though nothing set it.
    EXPECT_EQ(image.GetSize().x, 30);
}

TEST_F(ImageTest, SetImageFollowsThePictureUnlessTheSizeIsFixed)
{
    const struct {
        const char* attributes; // null: made in code from "plain"
        float width;
        float height;
    } cases[] = {{"image='plain'", 60, 20}, {nullptr, 30, 30}, {"image='plain' width='40' height='25'", 40, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes ? c.attributes : "in code");
        zj::misc::CRefPtr<CImage> image =
            c.attributes ? Loaded(c.attributes) : zj::misc::CRefPtr<CImage>(new CImage(MakeKey("plain"), MakeKey("i"), 1, 0));
        image->SetImage(MakeKey("wide"));
        // Has to stop the test here, because the next line goes through the texture pointer.
        ASSERT_NE(image->GetImage().GetTexture(), nullptr);
        EXPECT_EQ(zj::res::KeyText(image->GetImage().GetTexture()->GetId()), "wide");
        EXPECT_EQ(image->GetSize().x, c.width);
        EXPECT_EQ(image->GetSize().y, c.height);
    }
}

// The nine-slice bit survives a new picture; a listed picture brings its slices and an
// unlisted one keeps those in use.
TEST_F(ImageTest, SetImageKeepsTheNineSliceMode)
{
    CImage image(MakeKey("plain"), MakeKey("image"), 1, 0);
    image.SetNineSlice(true);
    // Differs from the entry of "listed", so the next picture's slices can be told from these.
    image.SetScale9Rect(1, 1, 1, 1);
    image.SetImage(MakeKey("listed"));
    EXPECT_TRUE(image.IsNineSlice());
    EXPECT_EQ(Values(image.GetPixelSlices()), (std::vector<float>{3, 5, 4, 6}));
    image.SetImage(MakeKey("plain"));
    EXPECT_TRUE(image.IsNineSlice());
    // Still the slices of "listed": neither the earlier 1, 1, 1, 1 nor the default thirds come
    // back.
    EXPECT_EQ(Values(image.GetPixelSlices()), (std::vector<float>{3, 5, 4, 6}));

    CImage plain(MakeKey("plain"), MakeKey("image"), 1, 0);
    plain.SetImage(MakeKey("listed"));
    EXPECT_FALSE(plain.IsNineSlice());
    // With the mode off, even a listed picture brings no slices.
    EXPECT_EQ(Values(plain.GetPixelSlices()), (std::vector<float>{0, 0, 0, 0}));
    plain.SetNineSlice(false);
    EXPECT_FALSE(plain.IsNineSlice());
}

TEST_F(ImageTest, SetAlphaGoesThroughTheWidgetColour)
{
    CImage image(MakeKey("plain"), MakeKey("image"), 1, 0);
    image.SetColor(zj::graphics::CColor(0xFF0A141Eu));
    image.SetAlpha(0.5f);
    // 0.5 * 255 = 127.5 is cut to 127, not rounded up to 128. The red channel keeps its 0x0A,
    // which is 10.
    EXPECT_EQ(image.GetColor().a, 127);
    EXPECT_EQ(image.GetColor().r, 10);
}

// A layout of game images and labels, made through the registry guard's creators.
TEST_F(ImageTest, TheRegistryGuardMakesGameWidgetsFromLayouts)
{
    // Noted before the guard exists, so the test holds whether or not the type was registered
    // earlier.
    const bool hadImage = zj::gui::IsWidgetTypeRegistered(MakeKey("image"));
    {
        // Declared first in the block, so it is destroyed last, after the panel and the widgets
        // made from the layout.
        test::CWidgetRegistryGuard guard;
        zj::gui::test::CTestWidgetPtr panel = zj::gui::test::Make("panel", 1);
        const zj::gui::test::CLayout layout(
            "<widget><image id='picture' image='listed' type9='true'/><label id='caption' angle='45'/></widget>");
        panel->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        const std::vector<CImage*> images = FindImages("picture", panel.get());
        // Guards the index below. The pointers found are plain ones, usable only while the panel
        // lives.
        ASSERT_EQ(images.size(), 1u);
        EXPECT_TRUE(images[0]->IsNineSlice());
        EXPECT_EQ(FindLabels("caption", panel.get()).size(), 1u);
    }
    // Checked outside the block, since the guard puts the registry back only when it is destroyed.
    EXPECT_EQ(zj::gui::IsWidgetTypeRegistered(MakeKey("image")), hadImage);
}

} // namespace
} // namespace game::ui
