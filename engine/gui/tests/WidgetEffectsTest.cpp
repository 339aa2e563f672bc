// Shader and mask effects around widgets drawn on the software device over a live
// content tree, the copies of effects, and the window effect registry.
#include "engine/gui/tests/WidgetTestSupport.h"

#include "engine/graphics/BuiltinShaders.h"
#include "engine/graphics/D3D9Shader.h"
#include "engine/graphics/RenderEffects.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/graphics/tests/ContentTestSupport.h"
#include "engine/gui/MaskEffect.h"
#include "engine/gui/ShaderEffect.h"
#include "engine/gui/WindowEffectRegistry.h"
#include "platform/d3dx9/ShaderInterpreter.h"
#include "engine/graphics/tests/TestColours.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zj::gui;
using zj::graphics::CColor;
using zj::graphics::CShader;
using zj::graphics::test::CImage;
using zj::res::MakeKey;
using Log = std::vector<std::string>;

using namespace zj::graphics::test::colours;
// The side of both pictures and of the widgets that show them. The mask changes from transparent
// to opaque at half of it, column 8.
constexpr int kSide = 16;
constexpr const char* kColourShader = "plain_colour";

// Draws a picture over (0, 0) to its size and notes the shader in force while it draws.
class CPictureWidget : public CWidget {
public:
    CPictureWidget(const char* name, std::shared_ptr<zj::graphics::CTexture> picture, Log* log)
        : CWidget(MakeKey(name), 0, 0), m_picture(std::move(picture)), m_log(log)
    {
        SetSize(kSide, kSide);
    }
    void Render(zj::graphics::CRenderer& renderer) override
    {
        if (m_log)
            m_log->push_back("draw");
        // Holds a share in the shader, so it can still be compared once the frame is over and the
        // state stack has moved on.
        seenShader = renderer.GetStateStack().PeekShader();
        renderer.DrawImageFrameAt(m_picture.get(), 0, 0, 0, CColor(0xFFFFFFFFu));
        CWidget::Render(renderer);
    }
    // The copy shares the picture and writes to the same log, if there is one.
    CBaseWidget* Clone() override { return new CPictureWidget(*this); }

    std::shared_ptr<CShader> seenShader;

private:
    std::shared_ptr<zj::graphics::CTexture> m_picture;
    Log* m_log;
};

// A real effect that also writes when it begins and when it has ended.
template <typename Effect>
class CLogged : public Effect {
public:
    CLogged(const char* id, std::string name, Log* log) : Effect(MakeKey(id)), m_name(std::move(name)), m_log(log) {}
    // The name is written before the real begin here and after the real end below, so the two
    // entries enclose all that the effect does.
    void BeginRender(CBaseWidget& widget, zj::graphics::CRenderer& renderer) override
    {
        m_log->push_back(m_name + " begin");
        Effect::BeginRender(widget, renderer);
    }
    void EndRender(CBaseWidget& widget, zj::graphics::CRenderer& renderer) override
    {
        Effect::EndRender(widget, renderer);
        m_log->push_back(m_name + " end");
    }

private:
    std::string m_name;
    Log* m_log;
};

// Works on real files: SetUp writes a small project, loads it through the resource manager and
// draws from it. The tests hang their widgets under m_top, which some replace to start a pass with
// an empty tree.
class WidgetEffects : public zj::graphics::test::CContentTest {
protected:
    // The order matters: the shader loader and the renderer are there before any shader is needed,
    // and the files are written before Init reads the project. The photo is fetched at the end, so
    // broken content fails here and not as an odd pixel in a test.
    void SetUp() override
    {
        platform::RegisterShaderProgramLoader(&platform::GetShaderCodeLoader());
        StartWindowed(64, 64, 64, 64);
        WriteContent();
        zj::res::CreateShadersFactory();
        ASSERT_EQ(zj::res::GetResourceManager()->Init(MakeKey("xj"), true), zj::core::kResultOk);
        ASSERT_NE(Photo(), nullptr);
    }

    // The widgets hold textures and shaders, so the tree is released before the factory is
    // destroyed.
    void TearDown() override
    {
        m_top = nullptr;
        zj::res::DestroyShadersFactory();
    }

    // A red picture and a mask whose left half is transparent, both 16 x 16, and a
    // shader that draws the vertex colour only.
    void WriteContent() const
    {
        namespace gt = zj::graphics::test;
        Write("project/assetprofiles.xml", gt::OneProfileDocument());
        Write(std::string(gt::kCollection) + "collection.xml",
            gt::XmlDocument("<collection id=\"main\"><res id=\"photo\"/><res id=\"mask\"/><res id=\"plain_colour\"/>"
                            "</collection>"));
        // Each resource is listed twice, in the collection and in the package that refers to that
        // collection; a new one needs both entries as well as its asset below.
        Write("packages/main.xml", gt::XmlDocument("<package id=\"main\"><res id=\"photo\" collection=\"main\"/>"
                                                   "<res id=\"mask\" collection=\"main\"/>"
                                                   "<res id=\"plain_colour\" collection=\"main\"/></package>"));
        WriteAsset("Image", "photo", "file=\"photo.png\">");
        WriteAsset("Image", "mask", "file=\"mask.png\">");
        WriteAsset("Shader", "plain_colour", "fragment_src=\"plain_colour.ps\">");
        // The shader never samples the picture: a white vertex colour comes out as half grey. A
        // red photo drawn through it therefore turns grey, which is easy to tell from a drawing
        // without the shader.
        Write(std::string(gt::kCollection) + "plain_colour.ps",
            "float4 main(float4 c : COLOR0) : COLOR { return c * float4(0.5, 0.5, 0.5, 1.0); }\n");
        WriteBytes(std::string(gt::kCollection) + "photo.png",
            zj::imagetest::EncodePngFromBgra(kSide, kSide, gt::BgraPixels(kSide, kSide, [](int, int) { return kRed; })));
        WriteBytes(std::string(gt::kCollection) + "mask.png",
            zj::imagetest::EncodePngFromBgra(kSide, kSide, gt::BgraPixels(kSide, kSide, [](int x, int) {
                // Both halves are white and differ in alpha alone, so what disappears does so
                // because of the mask's alpha.
                return x < kSide / 2 ? 0x00FFFFFFu : 0xFFFFFFFFu;
            })));
    }

    std::shared_ptr<zj::graphics::CTexture> Photo() { return m_factory->GetImage(MakeKey("photo")); }

    // A picture widget at (x, y), in front of the ones added before it.
    zj::misc::CRefPtr<CPictureWidget> Picture(const char* name, float x, float y, Log* log = nullptr)
    {
        // Goes under the m_top of this moment, so a test that replaces the tree must do that
        // before it calls this.
        zj::misc::CRefPtr<CPictureWidget> widget(new CPictureWidget(name, Photo(), log));
        widget->SetPositionXY(x, y);
        m_top->AddChild(widget);
        return widget;
    }

    CImage Draw()
    {
        return DrawFrame([&] { m_top->Render(m_renderer); });
    }

    // Opaque, with equal channels, and neither black nor white. The exact shade is left open
    // because half of 255 can round either way.
    static bool IsGrey(uint32_t pixel)
    {
        const uint32_t r = (pixel >> 16) & 0xFF;
        return pixel >> 24 == 0xFF && r == ((pixel >> 8) & 0xFF) && r == (pixel & 0xFF) && r > 0 && r < 0xFF;
    }

    // The masked picture at (8, 8): its left half is undrawn, its right half drawn as
    // the check says; the plain picture at (40, 40) after it is whole and red.
    static void ExpectMaskedAndPlain(const CImage& image, const std::function<bool(uint32_t)>& drawn)
    {
        // The widget starts at column 8 and the mask turns opaque 8 columns in, at screen column
        // 16. So 8 and 15 are the ends of the hidden half, and 23 is the last column of the
        // visible one.
        for (uint32_t y : {8u, 15u, 23u}) {
            for (uint32_t x : {8u, 15u})
                EXPECT_EQ(image.At(x, y), kBlack) << x << "," << y;
            for (uint32_t x : {17u, 23u}) // the mask's filter blends its edge into column 16
                EXPECT_TRUE(drawn(image.At(x, y))) << std::hex << image.At(x, y) << " at " << std::dec << x << "," << y;
        }
        // This pixel and the next are opposite corners of the plain picture; a mask still in force
        // would take its left half away.
        EXPECT_EQ(image.At(40, 40), kRed);
        EXPECT_EQ(image.At(55, 55), kRed);
        EXPECT_EQ(image.At(24, 16), kBlack);
    }

    zj::misc::CRefPtr<CWidget> m_top{new CWidget(MakeKey("top"), 0, 0)};
};

TEST_F(WidgetEffects, AMaskLeavesItsTransparentHalfOfTheWidgetUndrawn)
{
    auto masked = Picture("masked", 8, 8);
    zj::misc::CRefPtr<CMaskEffect> mask(new CMaskEffect(MakeKey("mask")));
    // Checked before drawing, so that a mask that failed to load is not mistaken for one that was
    // not applied.
    ASSERT_NE(mask->GetRenderMask()->GetMaskTexture(), nullptr);
    masked->AddEffect(mask);
    Picture("plain", 40, 40);
    ExpectMaskedAndPlain(Draw(), [](uint32_t pixel) { return pixel == kRed; });
    // After the frame the mask has been ended as well as begun.
    EXPECT_FALSE(mask->GetRenderMask()->IsActive());
}

TEST_F(WidgetEffects, AShaderEffectDrawsThroughItsShaderAlsoWhileEffectsAreFrozen)
{
    for (bool frozen : {false, true}) {
        SCOPED_TRACE(frozen);
        // A new tree for each pass, so the second doesn't draw the first one's widgets too.
        m_top = new CWidget(MakeKey("top"), 0, 0);
        auto shaded = Picture("shaded", 8, 8);
        zj::misc::CRefPtr<CShaderEffect> effect(new CShaderEffect(MakeKey(kColourShader)));
        ASSERT_NE(effect->GetRenderEffect()->GetShader(), nullptr);
        shaded->AddEffect(effect);
        if (frozen)
            shaded->AddFlags(CBaseWidget::kEffectsFrozen);
        // An update runs between freezing and drawing, and the effect must still be in force after
        // it.
        m_top->UpdateTree();
        Picture("plain", 40, 40);
        const CImage image = Draw();
        EXPECT_TRUE(IsGrey(image.At(8, 8))) << std::hex << image.At(8, 8);
        // The same grey at opposite corners: the shader covered the whole picture.
        EXPECT_EQ(image.At(23, 23), image.At(8, 8));
        // Drawn after the shaded picture and still red, so the shader was taken off again.
        EXPECT_EQ(image.At(40, 40), kRed);
        EXPECT_EQ(shaded->seenShader, effect->GetRenderEffect()->GetShader());
    }
}

TEST_F(WidgetEffects, AnUnknownShaderLeavesTheDrawingAsItIs)
{
    auto shaded = Picture("shaded", 8, 8);
    zj::misc::CRefPtr<CShaderEffect> effect(new CShaderEffect(MakeKey("no_such_shader")));
    // The effect and its render effect exist even though no shader was found; they then have
    // nothing to apply, and the picture stays red.
    EXPECT_EQ(effect->GetRenderEffect()->GetShader(), nullptr);
    shaded->AddEffect(effect);
    const CImage image = Draw();
    EXPECT_EQ(image.At(8, 8), kRed);
    EXPECT_EQ(image.At(23, 23), kRed);
}

// Effects nest: the first is the outermost, so the last one's state is in force while
// the widget draws, and their ends put back what the widget drawn before it had.
TEST_F(WidgetEffects, TwoEffectsWrapTheDrawingFirstOutermost)
{
    for (bool maskFirst : {false, true}) {
        SCOPED_TRACE(maskFirst);
        m_top = new CWidget(MakeKey("top"), 0, 0);
        Log log;
        // Children added later are drawn later.
        auto before = Picture("before", 40, 0);
        // Only the middle widget writes to the log. Its neighbours record the shader in force
        // before and after it, which is compared below.
        auto widget = Picture("w", 8, 8, &log);
        auto after = Picture("after", 40, 40);
        zj::misc::CRefPtr<CLogged<CShaderEffect>> shader(new CLogged<CShaderEffect>(kColourShader, "shader", &log));
        zj::misc::CRefPtr<CLogged<CMaskEffect>> mask(new CLogged<CMaskEffect>("mask", "mask", &log));
        std::shared_ptr<CShader> inner;
        if (maskFirst) {
            widget->AddEffect(mask);
            widget->AddEffect(shader);
            // The effect added last is innermost, so its shader is the one the widget should see
            // while drawing.
            inner = shader->GetRenderEffect()->GetShader();
        } else {
            widget->AddEffect(shader);
            widget->AddEffect(mask);
            inner = mask->GetRenderMask()->GetEffectShader().Get();
        }
        const CImage image = Draw();
        const Log expected = maskFirst ? Log{"mask begin", "shader begin", "draw", "shader end", "mask end"}
                                       : Log{"shader begin", "mask begin", "draw", "mask end", "shader end"};
        EXPECT_EQ(log, expected);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(widget->seenShader, inner);
        EXPECT_NE(widget->seenShader, before->seenShader);
        // Compared with the earlier neighbour and not with a null shader, so the test needs no
        // knowledge of what the renderer uses by default.
        EXPECT_EQ(after->seenShader, before->seenShader);
        EXPECT_EQ(image.At(40, 0), kRed);
        EXPECT_EQ(image.At(40, 40), kRed) << "the effects ended before the next widget";
    }
}

TEST_F(WidgetEffects, ACopiedWidgetOwnsCopiesOfItsEffects)
{
    auto source = Picture("source", 8, 8);
    zj::misc::CRefPtr<CShaderEffect> shader(new CShaderEffect(MakeKey(kColourShader)));
    zj::misc::CRefPtr<CMaskEffect> mask(new CMaskEffect(MakeKey("mask")));
    source->AddEffect(shader);
    source->AddEffect(mask);
    source->AddEffect(CEffectPtr(new CEffect)); // the base kind gives no copy
    // Only the mask is marked, so the checks below can tell a copied mark from one that is set or
    // cleared for every copy.
    mask->SetFinished(true);

    zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*source);
    ASSERT_NE(copy, nullptr);
    // Three effects were added and two arrive, in the same order; the copy holds no gap for the
    // plain one.
    ASSERT_EQ(copy->GetEffects().size(), 2u);
    auto* shaderCopy = dynamic_cast<CShaderEffect*>(copy->GetEffects()[0].get());
    auto* maskCopy = dynamic_cast<CMaskEffect*>(copy->GetEffects()[1].get());
    ASSERT_NE(shaderCopy, nullptr);
    ASSERT_NE(maskCopy, nullptr);
    EXPECT_NE(shaderCopy, shader.get());
    EXPECT_NE(maskCopy, mask.get());
    ASSERT_NE(shaderCopy->GetRenderEffect(), nullptr);
    // Each copy has a render effect of its own, since that carries the begin and end state, while
    // the shader behind it, like the mask's texture below, is shared.
    EXPECT_NE(shaderCopy->GetRenderEffect(), shader->GetRenderEffect());
    EXPECT_EQ(shaderCopy->GetRenderEffect()->GetShader(), shader->GetRenderEffect()->GetShader());
    ASSERT_NE(maskCopy->GetRenderMask(), nullptr);
    EXPECT_NE(maskCopy->GetRenderMask(), mask->GetRenderMask());
    EXPECT_EQ(maskCopy->GetRenderMask()->GetMaskTexture(), mask->GetRenderMask()->GetMaskTexture());
    EXPECT_FALSE(shaderCopy->IsFinished());
    EXPECT_TRUE(maskCopy->IsFinished()) << "the finished mark is copied";
    // Taken off again because the drawing below needs the copied mask in force.
    maskCopy->SetFinished(false);

    // The copy draws with its own render effects after the source and its effects are gone.
    m_top->RemoveAllChildren(false);
    // With the tree emptied and these three pointers cleared, the test no longer holds the source
    // or its effects, so the copy cannot lean on them unnoticed.
    source = nullptr;
    shader = nullptr;
    mask = nullptr;
    // The reference count is in the object itself, so a second pointer made from the bare address
    // shares ownership with `copy`.
    m_top->AddChild(CWidgetPtr(static_cast<CWidget*>(copy.get())));
    Picture("plain", 40, 40);
    // Any colour but black will do: with a shader and a mask on one widget, the test is about the
    // shape that is drawn and not its colour.
    ExpectMaskedAndPlain(Draw(), [](uint32_t pixel) { return pixel != kBlack; });
}

// The registry is process-wide: each test puts back what it found.
class WindowEffectRegistry : public ::testing::Test {
protected:
    // Assigns the whole saved map back, which also drops entries a test added. That matters for a
    // creator that refers to a local variable of the test.
    ~WindowEffectRegistry() override { GetWindowEffectRegistry() = m_saved; }

    // A copy by value, made when the fixture is constructed and so before the test can change the
    // registry.
    const CWindowEffectRegistryMap m_saved = GetWindowEffectRegistry();
};

TEST_F(WindowEffectRegistry, NamesCreatorsInTextOrder)
{
    EXPECT_TRUE(GetWindowEffectRegistry().empty()) << "the engine registers no window effect";
    int made = 0;
    // The counter shows that asking whether a name is registered makes nothing: it is still 1
    // after the checks and the one creation.
    GetWindowEffectRegistry()[MakeKey("zoom")] = [&made] {
        ++made;
        return new CEffect;
    };
    GetWindowEffectRegistry()[MakeKey("fade")] = [] { return new CShaderEffect(MakeKey("none")); };
    // The name is present but there is nothing to call, so both the query and the creation have to
    // look at the creator and not just at the key.
    GetWindowEffectRegistry()[MakeKey("blank")] = nullptr;

    EXPECT_TRUE(IsWindowEffectRegistered(MakeKey("zoom")));
    EXPECT_TRUE(IsWindowEffectRegistered(MakeKey("fade")));
    EXPECT_FALSE(IsWindowEffectRegistered(MakeKey("blank"))) << "a name without a creator";
    EXPECT_FALSE(IsWindowEffectRegistered(MakeKey("spin")));
    // Names are matched by exact case.
    EXPECT_FALSE(IsWindowEffectRegistered(MakeKey("Zoom")));

    CEffectPtr zoom(CreateWindowEffect(MakeKey("zoom")));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->GetRefCount(), 1u) << "made with no holder; the pointer is the first";
    EXPECT_EQ(made, 1);
    // The temporary pointer owns the new effect until the whole statement ends, so the cast looks
    // at a live object, which is released afterwards.
    EXPECT_NE(dynamic_cast<CShaderEffect*>(CEffectPtr(CreateWindowEffect(MakeKey("fade"))).get()), nullptr);
    EXPECT_EQ(CreateWindowEffect(MakeKey("blank")), nullptr);
    EXPECT_EQ(CreateWindowEffect(MakeKey("spin")), nullptr);

    std::vector<std::string> names;
    for (const auto& [name, creator] : GetWindowEffectRegistry())
        names.emplace_back(zj::res::KeyText(name));
    // Added as zoom, fade, blank and listed by text. There are just three names, so the lookups of
    // spin and Zoom left no empty entries behind.
    EXPECT_EQ(names, (std::vector<std::string>{"blank", "fade", "zoom"}));
}

} // namespace
