/*
 * Checks the process-wide map from asset keys to functions that create widgets. A test puts a
 * creator under a key, through RegisterWidgetType or straight into the map, then asks CreateWidget
 * for that key and inspects what comes back. The last two tests call RegisterWidgetTypes instead
 * and look at the state in which the engine's own types start out. Because the map is shared by
 * all tests in the process, an entry made by one is still there for the next.
 */
#include "engine/gui/WidgetRegistry.h"

#include "engine/gui/ImageWidget.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/Widget.h"
#include "engine/res/KeyStringValue.h"

#include <gtest/gtest.h>

namespace {

using zj::gui::CWidget;
using zj::res::CAssetKey;

// The tag tells which creator made the widget, as two creators under one key otherwise give
// objects that look the same.
class CCountedWidget : public CWidget {
public:
    explicit CCountedWidget(int tag) : CWidget(zj::res::EmptyKey(), 0, 0), tag(tag) {}
    int tag;
};

// Registrations live until the process exits; each test uses its own names.
TEST(WidgetRegistry, ALaterRegistrationReplacesTheCreator)
{
    zj::gui::RegisterWidgetType(CAssetKey("replaced_widget"), [] { return new CCountedWidget(1); });
    zj::gui::RegisterWidgetType(CAssetKey("replaced_widget"), [] { return new CCountedWidget(2); });
    zj::misc::CRefPtr<CWidget> widget(zj::gui::CreateWidget(CAssetKey("replaced_widget")));
    ASSERT_TRUE(widget);
    EXPECT_EQ(static_cast<CCountedWidget*>(widget.get())->tag, 2);
}

TEST(WidgetRegistry, ACreatedWidgetHasNoHolderUntilTaken)
{
    zj::gui::RegisterWidgetType(CAssetKey("counted_widget"), [] { return new CCountedWidget(0); });
    CWidget* widget = zj::gui::CreateWidget(CAssetKey("counted_widget"));
    ASSERT_NE(widget, nullptr);
    // A creator hands out a bare object with a count of zero. The caller has to put it into a
    // CRefPtr, as the next line does, for anything to own it.
    EXPECT_EQ(widget->GetRefCount(), 0u);
    zj::misc::CRefPtr<CWidget> held(widget);
    EXPECT_EQ(widget->GetRefCount(), 1u);
}

TEST(WidgetRegistry, TheMapIsTheRegistryAndOutlivesTheMarker)
{
    // Writing to the map directly is enough for the lookup functions to find the type, so there is
    // no second table to keep in step. Keys are case-sensitive, and an unknown key creates a null
    // pointer.
    zj::gui::WidgetRegistry()[CAssetKey("map_widget")] = [] { return new CCountedWidget(3); };
    EXPECT_TRUE(zj::gui::IsWidgetTypeRegistered(CAssetKey("map_widget")));
    zj::gui::ReleaseWidgetRegistryMarker();
    EXPECT_TRUE(zj::gui::IsWidgetTypeRegistered(CAssetKey("map_widget")));
    EXPECT_FALSE(zj::gui::IsWidgetTypeRegistered(CAssetKey("Map_widget")));
    EXPECT_EQ(zj::gui::CreateWidget(CAssetKey("unknown_widget")), nullptr);
}

TEST(WidgetRegistry, TheEngineRegistersThePlainContainer)
{
    // Each test that needs the engine's types registers them itself, so it also passes when run
    // alone; a repeated call in the same process does no harm to the checks.
    zj::gui::RegisterWidgetTypes();
    zj::misc::CRefPtr<CWidget> widget(zj::gui::CreateWidget(CAssetKey("box_widget")));
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->GetLayer(), 0);
    EXPECT_FALSE(zj::gui::IsWidgetTypeRegistered(CAssetKey("Box_widget")));
}

TEST(WidgetRegistry, TheEngineRegistersLabelsAndImagesBlank)
{
    zj::gui::RegisterWidgetTypes();
    zj::misc::CRefPtr<CWidget> label(zj::gui::CreateWidget(CAssetKey("label_widget")));
    auto* asLabel = dynamic_cast<zj::gui::CLabelWidget*>(label.get());
    ASSERT_NE(asLabel, nullptr);
    EXPECT_EQ(asLabel->GetFont(), nullptr);
    EXPECT_TRUE(asLabel->GetText().empty());
    EXPECT_EQ(asLabel->GetLayer(), 0);
    EXPECT_EQ(asLabel->GetOwnEventMask(), 0u);
    zj::misc::CRefPtr<CWidget> image(zj::gui::CreateWidget(CAssetKey("image_widget")));
    auto* asImage = dynamic_cast<zj::gui::CImageWidget*>(image.get());
    ASSERT_NE(asImage, nullptr);
    EXPECT_EQ(asImage->GetImage().GetTexture(), nullptr);
    EXPECT_EQ(asImage->GetStretchType(), zj::gui::CImageWidget::kStretchMaximum);
    EXPECT_EQ(asImage->GetFlags(), 0u) << "only an image object disables the widget";
    EXPECT_EQ(asImage->GetName().GetLength(), 0u);
}

} // namespace
