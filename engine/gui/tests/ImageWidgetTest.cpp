// Image widgets over real image assets: the four stretch types from layouts and calls,
// checked in the image rectangle and in drawn pixels, copies, preparation and
// dependencies.
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/tests/GuiContentTest.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zj::gui {
namespace {

using test::CImage;
using test::CLayout;
using zj::res::MakeKey;

using namespace zj::graphics::test::colours;

// Each test gets two solid images that differ in colour and aspect, so a drawn pixel tells which
// one was used and a wrong scale shows in the rectangle.
class ImageWidgetTest : public test::CGuiContentTest {
protected:
    void SetUp() override
    {
        StartWindowed(400, 300, 400, 300);
        AddImage("square", 50, 50, [](int, int) { return kRed; });
        AddImage("wide", 300, 100, [](int, int) { return kGreen; });
        StartLive();
    }

    // Starts from empty keys and a zero size, so that the image, the size and the stretch type
    // under test come from the layout text. The template group is empty as well.
    static zj::misc::CRefPtr<CImageWidget> Loaded(const std::string& xml)
    {
        zj::misc::CRefPtr<CImageWidget> widget(new CImageWidget(zj::res::EmptyKey(), zj::res::EmptyKey(), 0, 0));
        CLayout layout(xml);
        widget->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
        return widget;
    }

    // The widget drawn at the origin of the frame.
    CImage Draw(CImageWidget& widget)
    {
        // The root lives only for this call. The pointer made for AddChild adds a count to a
        // widget the caller must already hold through a counted pointer; otherwise releasing the
        // root would take the widget with it.
        test::CTestWidgetPtr root = test::Make("root");
        widget.SetLayer(1);
        root->AddChild(CWidgetPtr(&widget));
        return DrawTree(*root);
    }
};

::testing::AssertionResult SameRect(const zj::graphics::CRectF& actual, const zj::graphics::CRectF& expected)
{
    // The tolerance lets thirds be written with four decimals, such as 66.6667 for 200 / 3.
    const auto near = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
    if (near(actual.x, expected.x) && near(actual.y, expected.y) && near(actual.width, expected.width) &&
        near(actual.height, expected.height))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.width << ", "
                                         << actual.height << ")";
}

// The pixels just inside the rectangle's corners have the colour; those just outside
// (within the frame) are the background.
void ExpectDrawnAt(const CImage& image, const zj::graphics::CRectF& rect, uint32_t colour)
{
    // Rounding inwards leaves out pixels that the image covers only in part. For y 66.6667 and
    // height 66.6667, top is 67 and bottom is 133, so rows 68 and 131 must have the colour, and
    // rows 65 and 134 must be background.
    const auto left = static_cast<int>(std::ceil(rect.x));
    const auto top = static_cast<int>(std::ceil(rect.y));
    const auto right = static_cast<int>(std::floor(rect.x + rect.width)); // first column after
    const auto bottom = static_cast<int>(std::floor(rect.y + rect.height));
    // right and bottom are one past the last whole pixel, so subtracting 2 lands one pixel inside
    // the corner, just as adding 1 does at the left and top.
    EXPECT_EQ(image.At(left + 1, top + 1), colour);
    EXPECT_EQ(image.At(right - 2, bottom - 2), colour);
    // An image starting at the frame's edge has no background beside it, and left - 2 would be a
    // negative column.
    if (left >= 2) {
        EXPECT_EQ(image.At(left - 2, top + 1), kBlack);
    }
    if (top >= 2) {
        EXPECT_EQ(image.At(left + 1, top - 2), kBlack);
    }
    // Column right itself is not read, since a fractional edge may cover part of it.
    if (right + 1 < static_cast<int>(image.width)) {
        EXPECT_EQ(image.At(right + 1, bottom - 2), kBlack);
    }
    if (bottom + 1 < static_cast<int>(image.height)) {
        EXPECT_EQ(image.At(right - 2, bottom + 1), kBlack);
    }
}

struct CStretchCase {
    const char* name;
    const char* xml;
    // The expected type as a plain number, so the cases also pin the values: 0 without the
    // attribute, 1 for proportional, 2 for only_decrease and 3 for no.
    int32_t type;
    zj::graphics::CRectF rect;
    uint32_t colour;
};

// The fixture already derives from GoogleTest's Test class, so only the parameter interface is
// mixed in; TestWithParam would bring in a second Test base.
class ImageStretch : public ImageWidgetTest, public ::testing::WithParamInterface<CStretchCase> {};

TEST_P(ImageStretch, PlacesTheImageAndDrawsItThere)
{
    const CStretchCase& c = GetParam();
    zj::misc::CRefPtr<CImageWidget> widget = Loaded(c.xml);
    EXPECT_EQ(widget->GetStretchType(), c.type);
    EXPECT_TRUE(SameRect(widget->GetImage().GetRect(), c.rect));
    // A correct rectangle does not prove that drawing uses it, so the pixels are checked as well.
    ExpectDrawnAt(Draw(*widget), c.rect, c.colour);
}

// Proportional scales the 50 x 50 square by min(200 / 50, 100 / 50) = 2 and centres it at x = (200
// - 100) / 2 = 50. With only_decrease, the 300 x 100 image shrinks by 2 / 3 in a width of 200, but
// keeps its size in 400 x 200 and starts at (50, 50). The value "none" is not a known type and
// leaves 0 in place; the word for unscaled is "no".
INSTANTIATE_TEST_SUITE_P(Cases, ImageStretch,
    ::testing::Values(
        CStretchCase{"MaximumFills", R"(<w image="square" width="200" height="100"/>)", 0, {0, 0, 200, 100}, kRed},
        CStretchCase{"NoneIsNoTypeAndChangesNothing",
            R"(<w image="square" width="200" height="100" stretch_type="none"/>)", 0, {0, 0, 200, 100}, kRed},
        CStretchCase{"NoCentresUnscaled", R"(<w image="square" width="200" height="100" stretch_type="no"/>)", 3,
            {75, 25, 50, 50}, kRed},
        CStretchCase{"ProportionalKeepsTheAspect",
            R"(<w image="square" width="200" height="100" stretch_type="proportional"/>)", 1, {50, 0, 100, 100}, kRed},
        CStretchCase{"OnlyDecreaseShrinksWhatDoesNotFit",
            R"(<w image="wide" width="200" height="200" stretch_type="only_decrease"/>)", 2,
            {0, 66.6667f, 200, 66.6667f}, kGreen},
        CStretchCase{"OnlyDecreaseCentresWhatFits",
            R"(<w image="wide" width="400" height="200" stretch_type="only_decrease"/>)", 2, {50, 50, 300, 100},
            kGreen},
        CStretchCase{"NoSizeTakesTheImages", R"(<w image="wide" stretch_type="proportional"/>)", 1, {0, 0, 300, 100},
            kGreen}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageWidgetTest, RepeatedFittingKeepsTheAspect)
{
    // With no size given, the widget takes the 300 x 100 of its image.
    zj::misc::CRefPtr<CImageWidget> widget(new CImageWidget(MakeKey("wide"), MakeKey("w"), 0, 0));
    EXPECT_EQ(widget->GetSize().x, 300);
    EXPECT_EQ(widget->GetSize().y, 100);
    widget->SetStretchType(CImageWidget::kStretchProportional);
    widget->SetSize(200, 200);
    EXPECT_TRUE(SameRect(widget->GetImage().GetRect(), {0, 66.6667f, 200, 66.6667f}));
    // Fitting starts from a rectangle that an earlier fit may have changed, so running it again
    // with the same widget size must not move or shrink the image.
    widget->ApplyStretch();
    widget->ApplyStretch();
    EXPECT_TRUE(SameRect(widget->GetImage().GetRect(), {0, 66.6667f, 200, 66.6667f}));
    // The height limits this one: min(400 / 300, 50 / 100) = 0.5 gives 150 x 50 at x = (400 - 150)
    // / 2 = 125. The next size lets the image grow back to 300 x 100, so an earlier shrink is not
    // permanent.
    widget->SetSize(400, 50);
    EXPECT_TRUE(SameRect(widget->GetImage().GetRect(), {125, 0, 150, 50}));
    widget->SetSize(300, 300);
    EXPECT_TRUE(SameRect(widget->GetImage().GetRect(), {0, 100, 300, 100}));
    ExpectDrawnAt(Draw(*widget), {0, 100, 300, 100}, kGreen);
    // Unstretched, the image keeps the size it had and asks the layout for it.
    EXPECT_EQ(widget->GetContentSize().x, 0);
    // The fitted image is already 300 x 100 and centred in 300 x 300, so changing the type leaves
    // the rectangle alone and only the content size changes, from 0 to the image's size.
    widget->SetStretchType(CImageWidget::kStretchNone);
    EXPECT_TRUE(SameRect(widget->GetImage().GetRect(), {0, 100, 300, 100}));
    EXPECT_FLOAT_EQ(widget->GetContentSize().x, 300);
    EXPECT_FLOAT_EQ(widget->GetContentSize().y, 100);
}

TEST_F(ImageWidgetTest, SettingAnImageRefitsIt)
{
    zj::misc::CRefPtr<CImageWidget> widget(new CImageWidget(MakeKey("wide"), MakeKey("w"), 0, 0));
    widget->SetStretchType(CImageWidget::kStretchNone);
    widget->SetImage(MakeKey("square"));
    // The widget stays 300 x 100 when its image changes, so the unscaled square lands at ((300 -
    // 50) / 2, (100 - 50) / 2).
    EXPECT_TRUE(SameRect(widget->GetImage().GetRect(), {125, 25, 50, 50}));
    zj::graphics::CImage wide(MakeKey("wide"));
    widget->SetImageObject(wide);
    EXPECT_TRUE(SameRect(widget->GetImage().GetRect(), {0, 0, 300, 100}));
    EXPECT_EQ(widget->GetImage().GetTexture(), wide.GetTexture());
}

TEST_F(ImageWidgetTest, AnImageObjectWidgetIsDisabledAndCopiesKeepTheirOwnImage)
{
    zj::graphics::CImage square(MakeKey("square"));
    zj::misc::CRefPtr<CImageWidget> widget(new CImageWidget(square, MakeKey("w"), 2, 0));
    EXPECT_EQ(widget->GetFlags() & CBaseWidget::kDisabled, CBaseWidget::kDisabled);
    EXPECT_EQ(widget->GetSize().x, 50);
    widget->SetStretchType(CImageWidget::kStretchNone);
    widget->SetSize(100, 100);
    // The counted pointer owns the copy; the cast pointer below is only a view of it and is valid
    // while copy lives.
    zj::misc::CRefPtr<CBaseWidget> copy(widget->Clone());
    auto* image = dynamic_cast<CImageWidget*>(copy.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetStretchType(), CImageWidget::kStretchNone);
    EXPECT_TRUE(SameRect(image->GetImage().GetRect(), {25, 25, 50, 50}));
    // Stretching the original to its full 100 x 100 must not reach the copy, whose rectangle stays
    // at 25, 25. The two still share one texture.
    widget->SetStretchType(CImageWidget::kStretchMaximum);
    EXPECT_TRUE(SameRect(image->GetImage().GetRect(), {25, 25, 50, 50})) << "the copy's image is its own";
    EXPECT_EQ(image->GetImage().GetTexture(), square.GetTexture());
    EXPECT_EQ(image->GetFlags() & CBaseWidget::kDisabled, CBaseWidget::kDisabled);
}

TEST_F(ImageWidgetTest, PreparingMakesTheDeviceTexture)
{
    zj::misc::CRefPtr<CImageWidget> widget(new CImageWidget(MakeKey("square"), MakeKey("w"), 0, 0));
    zj::graphics::CSurface* surface = widget->GetImage().GetTexture()->GetSurface();
    ASSERT_NE(surface, nullptr);
    // Drops any texture that loading has already made. Without this, and the check that it is
    // gone, the last check on the surface could pass although preparing did nothing.
    surface->Unload();
    ASSERT_EQ(surface->PeekTexture(), nullptr);
    EXPECT_TRUE(widget->PrepareResources());
    EXPECT_NE(surface->PeekTexture(), nullptr);
    // A widget without an image has nothing to wait for and reports ready at once.
    zj::misc::CRefPtr<CImageWidget> empty(new CImageWidget(zj::res::EmptyKey(), MakeKey("e"), 0, 0));
    EXPECT_TRUE(empty->PrepareResources());
}

// A chain of extra fonts deeper than a font follows, whose dependencies fail.
std::vector<std::shared_ptr<zj::fonts::CFont>> TooDeepChain()
{
    // The returned vector holds every font, and the label in the test is given only a raw pointer
    // to the first, so the caller has to keep the vector while the label is in use.
    std::vector<std::shared_ptr<zj::fonts::CFont>> chain(zj::fonts::CFont::kMaxChainDepth + 2);
    for (auto& font : chain)
        font = std::make_shared<zj::fonts::CFont>();
    // Links each font to the next; the last one has no successor, which the bound i + 1 guards.
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->AddExtraFont(chain[i + 1]);
    return chain;
}

TEST_F(ImageWidgetTest, DependenciesAreTheImageThenTheChildren)
{
    zj::misc::CRefPtr<CImageWidget> widget(new CImageWidget(MakeKey("square"), MakeKey("w"), 0, 0));
    zj::res::CAssetIdList list;
    EXPECT_EQ(widget->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kResultOk);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(zj::res::KeyText(list[0]), "square");

    const auto chain = TooDeepChain();
    // The image's own dependencies succeed, as shown above, so the error below has to come from
    // the child and be handed up by the widget.
    widget->AddChild(CWidgetPtr(new CLabelWidget(chain[0].get(), u"", MakeKey("l"), 1, 0)));
    list.clear();
    EXPECT_EQ(widget->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kErrorGeneral);
    // chain is declared after widget and so is destroyed first. Removing the label here makes the
    // widget let go of it while its font still exists.
    widget->RemoveAllChildren(false);
}

} // namespace
} // namespace zj::gui
