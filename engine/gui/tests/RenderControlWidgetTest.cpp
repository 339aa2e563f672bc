// Render control widgets over a live content tree: the shader and mask ids from template
// and node, the one effect each load adds, drawn pixels through the mask and the shader,
// preparation, copies and dependencies.
#include "engine/graphics/RenderEffects.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/graphics/tests/ContentTestSupport.h"
#include "engine/gui/ImageWidget.h"
#include "engine/gui/MaskEffect.h"
#include "engine/gui/RenderControlWidget.h"
#include "engine/gui/ShaderEffect.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "platform/d3dx9/ShaderInterpreter.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <string>

namespace zj::gui {
namespace {

using zj::graphics::test::CImage;
using zj::res::MakeKey;

using namespace zj::graphics::test::colours;
// Side in pixels of both pictures. Loaded() places a widget of the same size at (8, 8), so it
// covers pixels 8 to 23 of the frame. The attribute text there writes 16 out by hand, and the
// sample points in the tests assume it too, so all of them change together.
constexpr int kSide = 16;

// One template names only a shader and the other only a mask, so a test can combine either with
// attributes on the node.
constexpr const char* kRenderControlTemplates = "<templates><render_control_template id=\"shaded\" shader=\"plain_colour\"/>"
                                   "<render_control_template id=\"masked\" mask=\"mask\"/></templates>";

// Each test runs against content files written by SetUp. Loaded() builds a widget from layout text
// and gives it a picture to draw, and Draw() renders it so that effects can be judged by pixels as
// well as by the widget's effect list.
class RenderControlTest : public zj::graphics::test::CContentTest {
protected:
    void SetUp() override
    {
        // The program loader is registered before anything can ask for the shader, whose asset is
        // source text. The content files are likewise written before the resource manager starts.
        platform::RegisterShaderProgramLoader(&platform::GetShaderCodeLoader());
        StartWindowed(64, 64, 64, 64);
        WriteContent();
        zj::res::CreateShadersFactory();
        ASSERT_EQ(zj::res::GetResourceManager()->Init(MakeKey("xj"), true), zj::core::kResultOk);
        RegisterWidgetTypes();
    }

    void TearDown() override { zj::res::DestroyShadersFactory(); }

    // A red picture, a mask whose left half is transparent, both 16 x 16, and a shader
    // that halves the colour.
    void WriteContent() const
    {
        namespace gt = zj::graphics::test;
        Write("project/assetprofiles.xml", gt::OneProfileDocument());
        // Each of the three ids stands in the collection, in the package and in an asset entry of
        // its own below.
        Write(std::string(gt::kCollection) + "collection.xml",
            gt::XmlDocument("<collection id=\"main\"><res id=\"photo\"/><res id=\"mask\"/><res id=\"plain_colour\"/>"
                            "</collection>"));
        Write("packages/main.xml", gt::XmlDocument("<package id=\"main\"><res id=\"photo\" collection=\"main\"/>"
                                                   "<res id=\"mask\" collection=\"main\"/>"
                                                   "<res id=\"plain_colour\" collection=\"main\"/></package>"));
        WriteAsset("Image", "photo", "file=\"photo.png\">");
        WriteAsset("Image", "mask", "file=\"mask.png\">");
        WriteAsset("Shader", "plain_colour", "fragment_src=\"plain_colour.ps\">");
        // The program scales the vertex colour and never samples the picture. A white vertex (1,
        // 1, 1, 1) comes out as (0.5, 0.5, 0.5, 1), so a shaded widget is grey rather than dark
        // red, which is what IsGrey looks for.
        Write(std::string(gt::kCollection) + "plain_colour.ps",
            "float4 main(float4 c : COLOR0) : COLOR { return c * float4(0.5, 0.5, 0.5, 1.0); }\n");
        WriteBytes(std::string(gt::kCollection) + "photo.png",
            zj::imagetest::EncodePngFromBgra(kSide, kSide, gt::BgraPixels(kSide, kSide, [](int, int) { return kRed; })));
        // Both halves are white and differ only in alpha: columns 0 to 7 have alpha 0, columns 8
        // to 15 have alpha 255.
        WriteBytes(std::string(gt::kCollection) + "mask.png",
            zj::imagetest::EncodePngFromBgra(kSide, kSide, gt::BgraPixels(kSide, kSide, [](int x, int) {
                return x < kSide / 2 ? 0x00FFFFFFu : 0xFFFFFFFFu;
            })));
    }

    // A widget of the registry loaded from the node, at (8, 8), holding the red picture.
    zj::misc::CRefPtr<CRenderControlWidget> Loaded(const std::string& attributes)
    {
        // The widget is created by its registered name, which relies on RegisterWidgetTypes in
        // SetUp, and the cast checks that the name yields this class.
        zj::misc::CRefPtr<CRenderControlWidget> widget(
            dynamic_cast<CRenderControlWidget*>(CreateWidget(MakeKey("render_control_widget"))));
        EXPECT_TRUE(widget);
        test::CLayout node("<render_control_widget width=\"16\" height=\"16\" " + attributes + "/>");
        test::CLayout templates(kRenderControlTemplates);
        widget->Load(node.Node(), templates.Node());
        widget->SetPositionXY(8, 8);
        // The picture is a child, added after the load, so the widget's effects act on what its
        // child draws. It also adds "photo" to the dependencies.
        zj::misc::CRefPtr<CImageWidget> picture(new CImageWidget(MakeKey("photo"), MakeKey("picture"), 1, 0));
        widget->AddChild(CWidgetPtr(picture.get()));
        return widget;
    }

    CImage Draw(CWidget& widget)
    {
        // A fresh parent at the origin makes the widget's own position its place in the frame.
        zj::misc::CRefPtr<CWidget> top(new CWidget(MakeKey("top"), 0, 0));
        top->AddChild(CWidgetPtr(&widget));
        return DrawFrame([&] { top->Render(m_renderer); });
    }

    // Accepts an opaque pixel with three equal channels strictly between black and white. The
    // exact level is left open because half of 255 is 127.5 and may round either way: 0xFF7F7F7F
    // and 0xFF808080 both pass, red and black do not.
    static bool IsGrey(uint32_t pixel)
    {
        const uint32_t r = (pixel >> 16) & 0xFF;
        return pixel >> 24 == 0xFF && r == ((pixel >> 8) & 0xFF) && r == (pixel & 0xFF) && r > 0 && r < 0xFF;
    }
};

TEST_F(RenderControlTest, TheTemplatesShaderIsUsedWhenTheNodeHasNone)
{
    zj::misc::CRefPtr<CRenderControlWidget> widget = Loaded("render_control_template=\"shaded\"");
    EXPECT_EQ(zj::res::KeyText(widget->GetShaderId()), "plain_colour");
    ASSERT_EQ(widget->GetEffects().size(), 1u);
    auto* effect = dynamic_cast<CShaderEffect*>(widget->GetEffects()[0].get());
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->GetRenderEffect()->GetShader(), nullptr);
    EXPECT_FALSE(effect->GetRenderEffect()->IsSaveState());
    const CImage image = Draw(*widget);
    // The first and last pixels of the widget are shaded, while (30, 30) lies outside it and keeps
    // the background.
    EXPECT_TRUE(IsGrey(image.At(8, 8))) << std::hex << image.At(8, 8);
    EXPECT_TRUE(IsGrey(image.At(23, 23))) << std::hex << image.At(23, 23);
    EXPECT_EQ(image.At(30, 30), kBlack);
}

TEST_F(RenderControlTest, WithBothIdsOnlyTheMaskIsMadeAndItsMaskedHalfIsUndrawn)
{
    // The shader id comes from the template and the mask id from the node. Both ids are kept, yet
    // a mask id prevents the shader effect from being made.
    zj::misc::CRefPtr<CRenderControlWidget> widget =
        Loaded("render_control_template=\"shaded\" mask=\"mask\"");
    EXPECT_EQ(zj::res::KeyText(widget->GetShaderId()), "plain_colour");
    EXPECT_EQ(zj::res::KeyText(widget->GetMaskId()), "mask");
    ASSERT_EQ(widget->GetEffects().size(), 1u);
    auto* effect = dynamic_cast<CMaskEffect*>(widget->GetEffects()[0].get());
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->GetRenderMask()->IsSaveState());
    const CImage image = Draw(*widget);
    // The mask changes at its column 8, which is frame column 16. Columns 8 and 15 bound the
    // transparent half and 17 and 23 sample the opaque one; column 16 itself is not tested.
    for (uint32_t y : {8u, 15u, 23u}) {
        for (uint32_t x : {8u, 15u})
            EXPECT_EQ(image.At(x, y), kBlack) << x << "," << y;
        for (uint32_t x : {17u, 23u})
            EXPECT_EQ(image.At(x, y), kRed) << x << "," << y;
    }
}

TEST_F(RenderControlTest, ANodeValueReplacesTheTemplatesAndNeitherDrawsPlainly)
{
    // An attribute that is present but empty still overrides the template, so the mask id ends up
    // empty and no effect is made. Leaving the attribute out would give the template's mask
    // instead.
    zj::misc::CRefPtr<CRenderControlWidget> widget = Loaded("render_control_template=\"masked\" mask=\"\"");
    EXPECT_EQ(widget->GetMaskId().GetLength(), 0u);
    EXPECT_TRUE(widget->GetEffects().empty());
    const CImage image = Draw(*widget);
    EXPECT_EQ(image.At(8, 8), kRed);
    EXPECT_EQ(image.At(23, 23), kRed);
    EXPECT_EQ(image.At(30, 30), kBlack);
}

TEST_F(RenderControlTest, EveryLoadAppendsOneEffect)
{
    zj::misc::CRefPtr<CRenderControlWidget> widget = Loaded("shader=\"plain_colour\"");
    test::CLayout node("<render_control_widget mask=\"mask\"/>");
    // The second load adds to the effect list and does not clear it, so the shader effect of the
    // first load stays in front of the new mask effect.
    widget->Load(node.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
    ASSERT_EQ(widget->GetEffects().size(), 2u);
    EXPECT_NE(dynamic_cast<CShaderEffect*>(widget->GetEffects()[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<CMaskEffect*>(widget->GetEffects()[1].get()), nullptr);
}

struct CPrepareCase {
    const char* attributes;
};

class RenderControlPrepareTest : public RenderControlTest, public ::testing::WithParamInterface<CPrepareCase> {};

TEST_P(RenderControlPrepareTest, PreparationIsAlwaysReady)
{
    zj::misc::CRefPtr<CRenderControlWidget> widget = Loaded(GetParam().attributes);
    // Asked twice, so that the answer is also checked once preparation has already run. The cases
    // include ids that name no resource and a widget with no ids at all: none of them may hold
    // preparation back.
    EXPECT_TRUE(widget->PrepareResources());
    EXPECT_TRUE(widget->PrepareResources());
}

INSTANTIATE_TEST_SUITE_P(Ids, RenderControlPrepareTest,
    ::testing::Values(CPrepareCase{"shader=\"plain_colour\""}, CPrepareCase{"mask=\"mask\""},
        CPrepareCase{"shader=\"no_such_shader\""}, CPrepareCase{"mask=\"no_such_image\""},
        CPrepareCase{"shader=\"no_such_shader\" mask=\"no_such_image\""}, CPrepareCase{""}));

TEST_F(RenderControlTest, ACopyKeepsTheIdsAndTheEffectAndDependenciesListBoth)
{
    zj::misc::CRefPtr<CRenderControlWidget> widget = Loaded("shader=\"plain_colour\" mask=\"mask\"");
    zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*widget);
    auto* copied = dynamic_cast<CRenderControlWidget*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(zj::res::KeyText(copied->GetShaderId()), "plain_colour");
    EXPECT_EQ(zj::res::KeyText(copied->GetMaskId()), "mask");
    // The copy has one effect, as the original does, and it is the mask although the shader id was
    // copied too.
    ASSERT_EQ(copied->GetEffects().size(), 1u);
    EXPECT_NE(dynamic_cast<CMaskEffect*>(copied->GetEffects()[0].get()), nullptr);

    zj::res::CAssetIdList list;
    ASSERT_EQ(widget->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kResultOk);
    std::vector<std::string> ids;
    for (const zj::res::CAssetKey& key : list)
        ids.emplace_back(zj::res::KeyText(key));
    // The order is part of the check: the widget's shader, its mask, then what its child needs.
    // The shader is listed even though the mask keeps it from being used.
    EXPECT_EQ(ids, (std::vector<std::string>{"plain_colour", "mask", "photo"}));
}

} // namespace
} // namespace zj::gui
