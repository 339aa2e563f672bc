// Flash widgets over the recording Flash control and over the default provider, which
// offers none: sizing to the movie, the movie drawn stretched above the children, and
// copies, which leave a Flash widget out.
#include "engine/graphics/tests/GraphicsTestSupport.h"
#include "engine/gui/FlashWidget.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/gui/tests/GuiContentTest.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "platform/com/testing/FakeFlashControl.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace zj::gui {
namespace {

using platform::comtest::CFakeFlashControl;
using platform::comtest::CFakeFlashProvider;
using test::CImage;
using zj::res::MakeKey;

using namespace zj::graphics::test::colours;
constexpr const char16_t* kMovie = u"C:/movies/m.swf";

class FlashWidgetTest : public test::CGuiContentTest {
protected:
    // The provider is placed in the constructor body, so it stands before SetUp runs and before a
    // test makes its first widget. The derived fixture passes false and leaves the optional empty.
    explicit FlashWidgetTest(bool withProvider = true)
    {
        if (withProvider)
            m_provider.emplace();
    }

    void SetUp() override
    {
        StartWindowed(64, 64, 64, 64);
        // At 48 by 24 the child reaches past a movie stretched to 32 by 16, which leaves a strip
        // to sample on the right and one below.
        AddImage("red", 48, 24, [](int, int) { return kRed; });
        StartLive();
        RegisterWidgetTypes();
    }

    zj::misc::CRefPtr<CFlashWidget> Registered()
    {
        // dynamic_cast gives null for a widget of another class, so the expectation checks both
        // that the name is registered and that it makes this type.
        zj::misc::CRefPtr<CFlashWidget> widget(dynamic_cast<CFlashWidget*>(CreateWidget(MakeKey("flash_widget"))));
        EXPECT_TRUE(widget);
        return widget;
    }

    // The widget in a root, over a red child that reaches past it to the right and below.
    CImage DrawWithChild(CFlashWidget& widget)
    {
        zj::misc::CRefPtr<CImageWidget> child(new CImageWidget(MakeKey("red"), MakeKey("child"), 0, 0));
        // The raw pointer can be wrapped a second time because the reference count lives in the
        // widget itself.
        widget.AddChild(CWidgetPtr(child.get()));
        zj::misc::CRefPtr<CWidget> root(new CWidget(MakeKey("root"), 0, 0));
        root->AddChild(CWidgetPtr(&widget));
        return DrawTree(*root);
    }

    std::optional<CFakeFlashProvider> m_provider;
};

class FlashWidgetWithoutControlTest : public FlashWidgetTest {
protected:
    FlashWidgetWithoutControlTest() : FlashWidgetTest(false) {}
};

TEST_F(FlashWidgetTest, ARegisteredWidgetShowsNothingUntilAMovieLoads)
{
    zj::misc::CRefPtr<CFlashWidget> widget = Registered();
    EXPECT_EQ(widget->GetSize().x, 0);
    EXPECT_EQ(widget->GetSize().y, 0);
    EXPECT_EQ(widget->GetHost().GetTexture(false), nullptr);
    zj::misc::CRefPtr<CWidget> root(new CWidget(MakeKey("root"), 0, 0));
    root->AddChild(CWidgetPtr(widget.get()));
    const CImage empty = DrawTree(*root);
    // DrawTree clears to opaque black, so a count equal to the number of pixels means that the
    // empty widget drew nothing.
    EXPECT_EQ(std::count(empty.pixels.begin(), empty.pixels.end(), kBlack), static_cast<std::ptrdiff_t>(empty.pixels.size()));

    widget->LoadMovie(kMovie, 8, 4, zj::res::EmptyKey());
    EXPECT_EQ(widget->GetSize().x, 8);
    EXPECT_EQ(widget->GetSize().y, 4);
    EXPECT_EQ(widget->GetHost().GetState(), zj::graphics::CFlash::StatePlaying);
    widget->Update();
    EXPECT_EQ(widget->GetHost().GetState(), zj::graphics::CFlash::StatePlaying);
}

TEST_F(FlashWidgetTest, TheMovieIsStretchedOverAResizedWidgetAboveItsChildren)
{
    zj::misc::CRefPtr<CFlashWidget> widget(
        new CFlashWidget(kMovie, 8, 4, zj::res::EmptyKey(), MakeKey("movie"), 1, 0));
    // Going from 8 by 4 to 32 by 16 turns each movie pixel into a block of 4 by 4.
    widget->SetSize(32, 16);
    const CImage image = DrawWithChild(*widget);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint32_t expected = CFakeFlashControl::PatternAt(kMovie, 0, x, y);
            // The added 2 keeps the sample inside the block and off its edge: movie pixel 7,3 is
            // read at 30,14.
            const auto px = static_cast<uint32_t>(x * 4 + 2);
            const auto py = static_cast<uint32_t>(y * 4 + 2);
            EXPECT_TRUE(zj::graphics::test::NearColor(image.At(px, py), expected, 4))
                << x << "," << y << ": " << std::hex << image.At(px, py) << " for " << expected;
        }
    }
    // The child shows only where the movie does not cover it.
    EXPECT_EQ(image.At(40, 4), kRed);
    // Row 20 is below the movie's 16 rows but within the child's 24, while column 50 is beyond the
    // child's 48.
    EXPECT_EQ(image.At(4, 20), kRed);
    EXPECT_EQ(image.At(50, 4), kBlack);
}

TEST_F(FlashWidgetWithoutControlTest, WithoutAControlTheWidgetSizesToTheMovieAndDrawsOnlyItsChildren)
{
    zj::misc::CRefPtr<CFlashWidget> widget = Registered();
    EXPECT_FALSE(widget->GetHost().HasControl());
    widget->LoadMovie(kMovie, 8, 4, zj::res::EmptyKey());
    // The size follows the width and height passed to LoadMovie, so it needs no control.
    EXPECT_EQ(widget->GetSize().x, 8);
    EXPECT_EQ(widget->GetSize().y, 4);
    widget->Update();
    const CImage image = DrawWithChild(*widget);
    // With a control the movie would cover this point, so red here shows that nothing was drawn
    // over the child.
    EXPECT_EQ(image.At(2, 2), kRed);
    EXPECT_EQ(image.At(40, 4), kRed);
    EXPECT_EQ(image.At(50, 4), kBlack);
}

TEST_F(FlashWidgetTest, ACopyOfATreeLeavesTheFlashWidgetOut)
{
    zj::misc::CRefPtr<CFlashWidget> widget(
        new CFlashWidget(kMovie, 8, 4, zj::res::EmptyKey(), MakeKey("movie"), 0, 0));
    EXPECT_EQ(widget->Clone(), nullptr);
    zj::misc::CRefPtr<CWidget> root(CreateWidget(MakeKey("box_widget")));
    test::CLayout layout("<box_widget><flash_widget id=\"movie\"/><box_widget id=\"box\"/></box_widget>");
    root->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
    // Asserted on the original first, so that the movie's absence from the copy cannot come from a
    // layout that failed to load it.
    ASSERT_TRUE(root->FindChild(MakeKey("movie"), false));
    zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*root);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->FindChild(MakeKey("movie"), false));
    EXPECT_TRUE(copy->FindChild(MakeKey("box"), false));
}

} // namespace
} // namespace zj::gui
