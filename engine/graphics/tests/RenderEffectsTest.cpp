// Render effects over a live content tree: the effect library and its file, the common
// loader, the modes and the kinds, drawn on the software device and read back.
#include "engine/core/AppSettings.h"
#include "engine/core/SettingsGroup.h"
#include "engine/diag/tests/ProcessLog.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/graphics/RenderEffectLibrary.h"
#include "engine/graphics/RenderEffects.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/graphics/tests/FactoryTestSupport.h"
#include "engine/res/ProjectProfiles.h"
#include "engine/res/ResourceManager.h"
#include "platform/d3dx9/ShaderInterpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numeric>

namespace zj::graphics {
namespace {

using zj::res::MakeKey;
using test::Rgba;

size_t Logged(const std::string& text) { return zj::test::CProcessLog::Get().Count(text); }

struct CResourceManagerFirst {
    CResourceManagerFirst() { zj::res::CreateResourceManager(); }
    ~CResourceManagerFirst() { zj::res::DestroyResourceManager(); }
};

constexpr const char* kCollection = "assets/main.col/";
constexpr int kSide = 64;

class RenderEffectsTest : private CResourceManagerFirst, public test::CFactoryTest {
protected:
    void SetUp() override
    {
        platform::RegisterShaderProgramLoader(&platform::GetShaderCodeLoader());
        m_content = m_folder / "content";
        std::filesystem::create_directories(m_content);
        ASSERT_TRUE(zj::fs::GetFileManager().SetCurrentFolder(zj::fs::CPath(zj::core::Utf8ToWide(m_content))));
        zj::fs::CFileAccessList list;
        list.Add(std::make_shared<zj::fs::CFapWorkingDir>());
        zj::fs::GetDefaultFileAccessList() = list;
        zj::res::DestroyProjectProfiles();
        zj::core::DestroyAppSettings();
        StartWindowed(kSide, kSide, kSide, kSide);
        WriteContent();
        m_shaders = zj::res::CreateShadersFactory();
        ASSERT_EQ(zj::res::GetResourceManager()->Init(MakeKey("xj"), true), zj::core::kResultOk);
    }

    void TearDown() override
    {
        zj::res::DestroyShadersFactory();
        zj::fs::DestroyDefaultFileAccessList();
        zj::res::DestroyProjectProfiles();
        zj::core::DestroyAppSettings();
    }

    void Write(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path path = m_content + "/" + relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // An opaque 16 x 16 picture and a mask whose left half is transparent.
    void WriteContent() const
    {
        Write("project/assetprofiles.xml", test::OneProfileDocument());
        Write(std::string(kCollection) + "collection.xml",
            test::XmlDocument("<collection id=\"main\"><res id=\"photo\"/><res id=\"mask\"/></collection>"));
        Write("packages/main.xml", test::XmlDocument("<package id=\"main\"><res id=\"photo\" collection=\"main\"/>"
                                                     "<res id=\"mask\" collection=\"main\"/></package>"));
        Write(std::string(kCollection) + "photo.xml",
            test::XmlDocument("<Image id=\"photo\"><profile id=\"xj\" file=\"photo.png\"></profile></Image>"));
        Write(std::string(kCollection) + "mask.xml",
            test::XmlDocument("<Image id=\"mask\"><profile id=\"xj\" file=\"mask.png\"></profile></Image>"));
        const auto photo = zj::imagetest::EncodePngFromBgra(16, 16, test::BgraPixels(16, 16, PhotoColour));
        Write(std::string(kCollection) + "photo.png", std::string(photo.begin(), photo.end()));
        const auto mask = zj::imagetest::EncodePngFromBgra(
            16, 16, test::BgraPixels(16, 16, [](int x, int) { return x < 8 ? 0x00FFFFFFu : 0xFFFFFFFFu; }));
        Write(std::string(kCollection) + "mask.png", std::string(mask.begin(), mask.end()));
    }

    static uint32_t PhotoColour(int x, int y) { return 0xFF000000u | (x * 15) << 16 | (y * 15) << 8 | 90; }

    void WriteEffects(const std::string& body) const
    {
        Write("properties/render_effects.xml", test::XmlDocument("<RenderEffects>" + body + "</RenderEffects>"));
    }

    // Two coloured quads and the photo at (32, 32) in its own size.
    void DrawScene()
    {
        const zj::misc::CVector2 red[4] = {{4, 4}, {28, 4}, {28, 28}, {4, 28}};
        const zj::misc::CVector2 green[4] = {{20, 20}, {40, 20}, {40, 30}, {20, 30}};
        m_renderer.FillQuad(red, Rgba(200, 30, 30, 255));
        m_renderer.FillQuad(green, Rgba(30, 180, 60, 160));
        m_renderer.DrawImageFrameAt(Photo().get(), 32, 32, 0, Rgba(255, 255, 255, 255));
    }

    std::shared_ptr<CTexture> Photo() { return m_factory->GetImage(MakeKey("photo")); }

    // The scene drawn between Begin and End of the effect.
    test::CImage DrawThrough(CRenderPipelineControl& effect, const std::function<void()>& content)
    {
        return DrawFrame([&] {
            effect.Begin(m_renderer);
            content();
            effect.End(m_renderer);
        });
    }

    std::unique_ptr<CRenderPipelineControl> Loaded(std::unique_ptr<CRenderPipelineControl> effect, const std::string& attributes)
    {
        zj::core::CSettingsGroup node;
        const std::string document = test::XmlDocument("<effect " + attributes + "/>");
        EXPECT_TRUE(zj::core::CSettingsGroup::LoadXmlFromMemory(node, document.data(), document.size()));
        effect->Load(*node.GetFirstChild());
        return effect;
    }

    std::string m_content;
    platform::os::test::CScopedCurrentFolder m_currentFolder;
    zj::res::CShadersFactory* m_shaders = nullptr;
};

// ---- Library ----

TEST_F(RenderEffectsTest, LibraryRegistersEffectsOfGroupsAndTheLaterIdWins)
{
    WriteEffects("<effect id=\"top\" class=\"colorize\"/>"
                 "<group name=\"g\"><effect id=\"inner\" class=\"shadow\"/>"
                 "<group><effect id=\"deep\" class=\"outline\"/></group></group>"
                 "<effect class=\"basic\"/><other id=\"ignored\" class=\"basic\"/>"
                 "<effect id=\"twice\" class=\"basic\" mode=\"none\"/><effect id=\"twice\" class=\"grayscale\"/>");
    CRenderEffectLibrary library;
    EXPECT_EQ(library.GetEffectCount(), 4u);
    EXPECT_NE(dynamic_cast<CColorizeEffect*>(library.CreateEffect(MakeKey("top")).get()), nullptr);
    EXPECT_NE(dynamic_cast<CShadowEffect*>(library.CreateEffect(MakeKey("inner")).get()), nullptr);
    EXPECT_NE(dynamic_cast<COutlineEffect*>(library.CreateEffect(MakeKey("deep")).get()), nullptr);
    EXPECT_NE(dynamic_cast<CGrayscaleEffect*>(library.CreateEffect(MakeKey("twice")).get()), nullptr);
    const size_t missing = Logged("Can not find effect 'ignored'");
    EXPECT_EQ(library.CreateEffect(MakeKey("ignored")), nullptr);
    EXPECT_EQ(Logged("Can not find effect 'ignored'"), missing + 1);
}

TEST_F(RenderEffectsTest, EachClassNameMakesItsClassInItsStartMode)
{
    const struct {
        const char* name;
        int32_t mode;
    } kClasses[] = {{"basic", 1}, {"colorize", 1}, {"grayscale", 1}, {"saturation", 1}, {"gaussian_blur", 1},
        {"outline", 1}, {"render_mask", 1}, {"shadow", 2}, {"blurred_shadow", 2}, {"composite", 0}};
    WriteEffects("");
    CRenderEffectLibrary library;
    EXPECT_EQ(library.GetClassCount(), 10u);
    for (const auto& c : kClasses) {
        SCOPED_TRACE(c.name);
        auto effect = library.CreateOfClass(c.name);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetMode(), c.mode);
        EXPECT_FALSE(effect->IsActive());
    }
}

TEST_F(RenderEffectsTest, UnreadableFilesLeaveNoEffects)
{
    const std::string line = "Can not load effects from 'properties/render_effects.xml'";
    const char* kFiles[] = {nullptr, "<RenderEffects><effect id=\"a\" class=\"basic\"/><effect id=\"b\" class=\"x", "<Other><effect id=\"a\" class=\"basic\"/></Other>"};
    for (const char* text : kFiles) {
        std::filesystem::remove(m_content + "/properties/render_effects.xml");
        if (text != nullptr)
            Write("properties/render_effects.xml", test::XmlDocument(text));
        const size_t before = Logged(line);
        CRenderEffectLibrary library;
        EXPECT_EQ(Logged(line), before + 1);
        EXPECT_EQ(library.CreateEffect(MakeKey("a")), nullptr);
    }
}

TEST_F(RenderEffectsTest, UnknownClassesAndSelfContainingCompositesAreLoggedAndSkipped)
{
    WriteEffects("<effect id=\"odd\" class=\"sparkle\"/>"
                 "<effect id=\"self\" class=\"composite\"><effect id=\"self\"/><effect id=\"leaf\"/></effect>"
                 "<effect id=\"a\" class=\"composite\"><effect id=\"b\"/></effect>"
                 "<effect id=\"b\" class=\"composite\"><effect id=\"a\"/><effect id=\"nowhere\"/></effect>"
                 "<effect id=\"leaf\" class=\"colorize\"/>");
    CRenderEffectLibrary library;
    const size_t odd = Logged("Can not find class 'sparkle' for effect 'odd'");
    EXPECT_EQ(library.CreateEffect(MakeKey("odd")), nullptr);
    EXPECT_EQ(Logged("Can not find class 'sparkle' for effect 'odd'"), odd + 1);

    const size_t self = Logged("Can not create effect 'self': it contains itself");
    auto composite = library.CreateEffect(MakeKey("self"));
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(static_cast<CCompositeEffect&>(*composite).GetChildren().size(), 1u);
    EXPECT_EQ(Logged("Can not create effect 'self': it contains itself"), self + 1);

    const size_t loop = Logged("Can not create effect 'a': it contains itself");
    const size_t nowhere = Logged("Can not find effect 'nowhere'");
    auto a = library.CreateEffect(MakeKey("a"));
    ASSERT_NE(a, nullptr);
    const auto& b = static_cast<CCompositeEffect&>(*a).GetChildren();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_TRUE(static_cast<CCompositeEffect&>(*b[0]).GetChildren().empty());
    EXPECT_EQ(Logged("Can not create effect 'a': it contains itself"), loop + 1);
    EXPECT_EQ(Logged("Can not find effect 'nowhere'"), nowhere + 1);
}

// ---- Loading ----

TEST_F(RenderEffectsTest, CommonAttributesAreReadInOrder)
{
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(),
        "mode=\"snapshot\" color=\"#128 10 20 30\" clipping=\"1 2 3 4 5\" blendmode=\"additive\" "
        "blendmode_alpha=\"follow-rgb\" rtclear=\"yes\" rtclear_color=\"#255 1 2 3\" rtclear_color_2nd_pass=\"#9 8 7 6\" "
        "savestate=\"TRUE\" relative=\"true\" rtsize=\"100 50\" adjust_rtsize=\"false\" rtformat=\"RGB565\"");
    EXPECT_EQ(effect->GetMode(), 4);
    EXPECT_TRUE(effect->HasColor());
    EXPECT_EQ(effect->GetColor().ToArgb(), 0x800A141Eu);
    EXPECT_TRUE(effect->HasClip());
    const float clip[8] = {1, 2, 3, 4, 5, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(effect->GetClipCorners()[i], clip[i]);
    EXPECT_EQ(effect->GetBlendMode(), BlendAdditive);
    EXPECT_EQ(effect->GetAlphaBlendMode(), AlphaBlendFollowRGB);
    EXPECT_FALSE(effect->IsClearTarget());
    EXPECT_EQ(effect->GetTargetClearColor().ToArgb(), 0xFF010203u);
    EXPECT_EQ(effect->GetSecondPassClearColor().ToArgb(), 0x09080706u);
    EXPECT_FALSE(effect->IsSaveState());
    EXPECT_TRUE(effect->IsRelative());
    EXPECT_TRUE(effect->HasTargetSize());
    EXPECT_EQ(effect->GetTargetWidth(), 100u);
    EXPECT_EQ(effect->GetTargetHeight(), 50u);
    EXPECT_FALSE(effect->IsAdjustTargetSize());
    EXPECT_EQ(effect->GetTargetFormat(), PixelFormatRGB565);

    // Unknown names and absent attributes change nothing.
    Loaded(std::move(effect), "mode=\"sometimes\" blendmode=\"multiply\" blendmode_alpha=\"odd\"");
}

TEST_F(RenderEffectsTest, UnknownNamesAndAbsentAttributesChangeNothing)
{
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), "mode=\"sometimes\" blendmode=\"multiply\" blendmode_alpha=\"odd\"");
    EXPECT_EQ(effect->GetMode(), 1);
    EXPECT_FALSE(effect->HasBlendMode());
    EXPECT_FALSE(effect->HasAlphaBlendMode());
    EXPECT_FALSE(effect->HasColor());
    EXPECT_FALSE(effect->HasClip());
    EXPECT_TRUE(effect->IsClearTarget());
    EXPECT_TRUE(effect->IsSaveState());
    EXPECT_TRUE(effect->IsAdjustTargetSize());
    EXPECT_EQ(effect->GetTargetFormat(), 1);
    EXPECT_EQ(effect->GetColor().ToArgb(), 0xFFFFFFFFu);
}

TEST(PixelFormatNames, ExactNamesGiveTheirCodes)
{
    const char* kNames[] = {"BGRA8", "RGBA8", "BGRA4", "RGBA4", "RGB565", "BGRA5551", "RGBA5551", "PVRTC4", "PVRTC2", "ETC1",
        "DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "A8"};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ParsePixelFormatName(kNames[i]), i + 1) << kNames[i];
    EXPECT_EQ(ParsePixelFormatName("DEFAULT4"), 3);
    for (const char* other : {"DEFAULT", "DEFAULT8", "bgra4", "", "RGB565 "})
        EXPECT_EQ(ParsePixelFormatName(other), 1) << other;
}

TEST_F(RenderEffectsTest, TransformationsActInDocumentOrder)
{
    zj::core::CSettingsGroup node;
    const std::string document = test::XmlDocument("<effect><transformations><offset dx=\"10\"/><skew a=\"3\"/>"
                                                   "<scale kx=\"2\" ky=\"2\"/></transformations></effect>");
    ASSERT_TRUE(zj::core::CSettingsGroup::LoadXmlFromMemory(node, document.data(), document.size()));
    CRenderPipelineControl effect;
    effect.Load(*node.GetFirstChild());
    ASSERT_TRUE(effect.HasTransform());
    const auto& m = effect.GetTransformations().m;
    EXPECT_FLOAT_EQ(0 * m[0] + 0 * m[3] + m[6], 20);
    EXPECT_FLOAT_EQ(0 * m[1] + 0 * m[4] + m[7], 0);

    const std::string rotate = test::XmlDocument("<effect><transformations><rotate angle=\"90\"/></transformations></effect>");
    zj::core::CSettingsGroup other;
    ASSERT_TRUE(zj::core::CSettingsGroup::LoadXmlFromMemory(other, rotate.data(), rotate.size()));
    effect.Load(*other.GetFirstChild());
    const auto& r = effect.GetTransformations().m;
    EXPECT_NEAR(1 * r[0] + r[6], 0, 1e-6);
    EXPECT_NEAR(1 * r[1] + r[7], 1, 1e-6);
}

TEST_F(RenderEffectsTest, CloneCopiesSettingsAndStartsAfresh)
{
    auto outline = Loaded(std::make_unique<COutlineEffect>(),
        "mode=\"on-stop\" color=\"#200 1 2 3\" outline_mode=\"gradient\" radius=\"3\" threshold=\"258\" outline_color=\"#255 9 9 9\"");
    auto clone = outline->Clone();
    auto& copy = static_cast<COutlineEffect&>(*clone);
    EXPECT_EQ(copy.GetMode(), 2);
    EXPECT_EQ(copy.GetColor().ToArgb(), outline->GetColor().ToArgb());
    EXPECT_EQ(copy.GetOutlineMode(), 1);
    EXPECT_EQ(copy.GetRadius(), 3u);
    EXPECT_EQ(copy.GetThreshold(), 2u);
    EXPECT_EQ(copy.GetOutlineColor().ToArgb(), 0xFF090909u);
    EXPECT_TRUE(copy.IsDirty());
    EXPECT_FALSE(copy.IsActive());
    EXPECT_EQ(copy.GetTargetSurface(), nullptr);
    EXPECT_FALSE(copy.HasSnapshot());
    EXPECT_EQ(copy.GetEffectShader().Get(), static_cast<COutlineEffect&>(*outline).GetEffectShader().Get());
    EXPECT_NE(copy.GetEffectShader().Get(), nullptr);

    zj::core::CSettingsGroup node;
    const std::string document = test::XmlDocument("<effect scale=\"2\"><blur k=\"0.25\" size=\"5\"/></effect>");
    ASSERT_TRUE(zj::core::CSettingsGroup::LoadXmlFromMemory(node, document.data(), document.size()));
    CBlurredShadowEffect shadow;
    shadow.Load(*node.GetFirstChild());
    auto shadowClone = shadow.Clone();
    const auto& blurCopy = static_cast<CBlurredShadowEffect&>(*shadowClone).GetBlur();
    EXPECT_NE(&blurCopy, &shadow.GetBlur());
    EXPECT_FLOAT_EQ(blurCopy.GetK(), 0.25f);
    EXPECT_EQ(blurCopy.GetSize(), 5u);
    EXPECT_FLOAT_EQ(static_cast<CBlurredShadowEffect&>(*shadowClone).GetScale()[0], 2);
    EXPECT_FLOAT_EQ(static_cast<CBlurredShadowEffect&>(*shadowClone).GetScale()[1], 0);
}

// ---- Weight tables ----

TEST(EffectWeights, BlurTablesSumToOneAndSmallSpreadsKeepTheCentre)
{
    const struct {
        float k;
        uint32_t n;
    } kCases[] = {{0.5f, 3}, {1.0f, 2}, {2.0f, 13}, {0.05f, 3}, {0.0f, 3}, {0.0f, 4}, {0.01f, 5}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.k << " " << c.n);
        const std::vector<float> taps = MakeBlurWeights(c.k, c.n);
        ASSERT_EQ(taps.size(), c.n * c.n * 3);
        double sum = 0;
        for (size_t e = 0; e < c.n * c.n; ++e) {
            EXPECT_TRUE(std::isfinite(taps[3 * e + 2]));
            sum += taps[3 * e + 2];
        }
        EXPECT_NEAR(sum, 1.0, 1e-5);
        EXPECT_FLOAT_EQ(taps[0], -(c.n / 2.0f));
    }
    // k 0.5, n 3: the formula at each distance, normalised.
    const std::vector<float> taps = MakeBlurWeights(0.5f, 3);
    double expected[9];
    double total = 0;
    for (int i = 0; i < 9; ++i) {
        const double x = i / 3 - 1.5;
        const double y = i % 3 - 1.5;
        expected[i] = std::exp(-std::sqrt(x * x + y * y) / 0.5) / std::sqrt(2 * M_PI * 0.25);
        total += expected[i];
    }
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(taps[3 * i + 2], expected[i] / total, 1e-6);
    // k 0 for size 3 (taps at -1.5, -0.5, 0.5): the four taps at (+-0.5, +-0.5) share the weight.
    const std::vector<float> limit = MakeBlurWeights(0.0f, 3);
    for (int e : {4, 5, 7, 8})
        EXPECT_FLOAT_EQ(limit[3 * e + 2], 0.25f);
    EXPECT_FLOAT_EQ(limit[3 * 0 + 2], 0.0f);
}

TEST(EffectWeights, OutlineTablesOfSolidAndGradientDiscs)
{
    const std::vector<float> solid = MakeOutlineWeights(1, 0);
    ASSERT_EQ(solid.size(), 27u);
    const float kSolid[9] = {0, 1, 0, 1, 1, 1, 0, 1, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(solid[3 * i + 2], kSolid[i]);
    const std::vector<float> gradient = MakeOutlineWeights(1, 1);
    EXPECT_EQ(gradient[3 * 4 + 2], 0.0f);
    float sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += gradient[3 * i + 2];
    EXPECT_FLOAT_EQ(sum, 4);
}

TEST_F(RenderEffectsTest, KindParametersAreHeldInTheirRanges)
{
    const struct {
        const char* attributes;
        uint32_t blurSize;
        uint32_t radius;
    } kCases[] = {{"size=\"1\" radius=\"0\"", 2, 1}, {"size=\"40\" radius=\"9\"", 13, 6}, {"size=\"7\" radius=\"4\"", 7, 4}};
    for (const auto& c : kCases) {
        auto blur = Loaded(std::make_unique<CGaussianBlurEffect>(), c.attributes);
        auto outline = Loaded(std::make_unique<COutlineEffect>(), c.attributes);
        EXPECT_EQ(static_cast<CGaussianBlurEffect&>(*blur).GetSize(), c.blurSize) << c.attributes;
        EXPECT_EQ(static_cast<COutlineEffect&>(*outline).GetRadius(), c.radius) << c.attributes;
    }
    const struct {
        const char* text;
        float value;
    } kSaturations[] = {{"-3", -1}, {"0", 0}, {"1", 1}, {"", 0}, {"0.25", 0.25f}};
    for (const auto& s : kSaturations) {
        auto effect = Loaded(std::make_unique<CSaturationEffect>(), std::string("saturation=\"") + s.text + "\"");
        EXPECT_FLOAT_EQ(static_cast<CSaturationEffect&>(*effect).GetSaturation(), s.value) << s.text;
    }
    EXPECT_FLOAT_EQ(CSaturationEffect().GetSaturation(), -0.5f);
    auto shadow = Loaded(std::make_unique<CShadowEffect>(), "mode=\"on-start\"");
    EXPECT_EQ(shadow->GetMode(), 2);
}

// ---- Modes, drawn ----

TEST_F(RenderEffectsTest, ModeNoneDrawsAsWithoutTheEffect)
{
    const test::CImage plain = DrawFrame([&] { DrawScene(); });
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), "mode=\"none\" color=\"#255 0 0 255\"");
    EXPECT_EQ(DrawThrough(*effect, [&] { DrawScene(); }).pixels, plain.pixels);
}

TEST_F(RenderEffectsTest, BasicStatesEqualTheSameStatesSetByHand)
{
    const test::CImage byHand = DrawFrame([&] {
        m_renderer.PushState();
        m_renderer.SetColor(Rgba(128, 255, 64, 200));
        m_renderer.SetBlendMode(BlendAdditive);
        const zj::misc::CVector2 clip[4] = {{8, 8}, {48, 8}, {48, 40}, {8, 40}};
        m_renderer.ClipToRect(clip);
        DrawScene();
        m_renderer.Flush();
        m_renderer.PopState();
    });
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(),
        "color=\"#200 128 255 64\" blendmode=\"additive\" clipping=\"8 8 48 8 48 40 8 40\"");
    const test::CImage through = DrawThrough(*effect, [&] { DrawScene(); });
    EXPECT_EQ(through.pixels, byHand.pixels);
    EXPECT_NE(through.pixels, DrawFrame([&] { DrawScene(); }).pixels);
    // The state is back after End.
    EXPECT_EQ(m_renderer.GetColor().ToArgb(), 0xFFFFFFFFu);

    effect->SetSaveState(false);
    DrawThrough(*effect, [] {});
    EXPECT_EQ(m_renderer.GetColor().ToArgb(), 0xC880FF40u);
    m_renderer.ResetState();
}

TEST_F(RenderEffectsTest, OnStopRedirectsIntoAClearedWindowSizedTarget)
{
    const test::CImage plain = DrawFrame([&] { DrawScene(); });
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), "mode=\"on-stop\" rtclear_color=\"#255 0 0 0\"");
    const test::CImage through = DrawThrough(*effect, [&] { DrawScene(); });
    ASSERT_NE(effect->GetTargetSurface(), nullptr);
    EXPECT_EQ(effect->GetTargetSurface()->GetWidth(), kSide);
    EXPECT_EQ(effect->GetTargetSurface()->GetHeight(), kSide);
    EXPECT_EQ(through.pixels, plain.pixels);
}

TEST_F(RenderEffectsTest, ColorizeGivesASilhouetteAndGrayscaleTheMean)
{
    auto colorize = Loaded(std::make_unique<CColorizeEffect>(), "blend_color=\"#255 40 80 160\"");
    auto photo = Photo();
    const test::CImage silhouette = DrawThrough(*colorize, [&] { m_renderer.DrawImageFrameAt(photo.get(), 8, 8, 0, Rgba(255, 255, 255, 255)); });
    EXPECT_TRUE(test::NearColor(silhouette.At(10, 10), 0xFF2850A0u, 1));
    EXPECT_TRUE(test::NearColor(silhouette.At(20, 20), 0xFF2850A0u, 1));
    EXPECT_EQ(silhouette.At(30, 30), 0xFF000000u);

    auto gray = Loaded(std::make_unique<CGrayscaleEffect>(), "blend_color=\"#255 255 255 128\"");
    const test::CImage grey = DrawThrough(*gray, [&] { m_renderer.DrawImageFrameAt(photo.get(), 8, 8, 0, Rgba(255, 255, 255, 255)); });
    for (const auto& [x, y] : {std::pair{3, 4}, std::pair{12, 9}}) {
        const uint32_t c = PhotoColour(x, y);
        const float mean = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3.0f;
        const uint32_t g = static_cast<uint32_t>(std::lround(mean));
        const uint32_t b = static_cast<uint32_t>(std::lround(mean * 128 / 255));
        EXPECT_TRUE(test::NearColor(grey.At(8 + x, 8 + y), 0xFF000000u | g << 16 | g << 8 | b, 2)) << x << " " << y;
    }
}

TEST_F(RenderEffectsTest, BlurConstantsFollowTheSampleCountAnswer)
{
    CGaussianBlurEffect blur;
    ASSERT_NE(blur.GetEffectShader().Get(), nullptr);
    EXPECT_TRUE(blur.GetEffectShader().Get()->UsesTexScale());
    auto photo = Photo();
    DrawThrough(blur, [&] { m_renderer.DrawImageFrameAt(photo.get(), 8, 8, 0, Rgba(255, 255, 255, 255)); });
    EXPECT_FALSE(blur.GetEffectShader().IsDirty());
    EXPECT_GT(blur.GetEffectShader().GetSeenUpdates(), 0u);
}

TEST_F(RenderEffectsTest, ConstantsAreUploadedOnlyWhenStale)
{
    CColorizeEffect colorize;
    auto photo = Photo();
    const auto draw = [&] { m_renderer.DrawImageFrameAt(photo.get(), 8, 8, 0, Rgba(255, 255, 255, 255)); };
    const test::CImage first = DrawThrough(colorize, draw);
    const uint32_t seen = colorize.GetEffectShader().Get()->GetConstantUpdates();
    EXPECT_EQ(colorize.GetEffectShader().GetSeenUpdates(), seen);
    EXPECT_EQ(DrawThrough(colorize, draw).pixels, first.pixels);
    EXPECT_EQ(colorize.GetEffectShader().Get()->GetConstantUpdates(), seen);
    // After a device reset the shader's flag is clear: sent again.
    m_shaders->ResetShaders(true);
    EXPECT_EQ(DrawThrough(colorize, draw).pixels, first.pixels);
    EXPECT_GT(colorize.GetEffectShader().Get()->GetConstantUpdates(), seen);
}

TEST_F(RenderEffectsTest, ShadowDrawsATintedCopyUnderTheContent)
{
    auto shadow = Loaded(std::make_unique<CShadowEffect>(), "scale=\"1 1\" offset=\"4 4\" blend_color=\"#255 255 0 0\"");
    const test::CImage picture = DrawThrough(*shadow, [&] {
        const zj::misc::CVector2 quad[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
        m_renderer.FillQuad(quad, Rgba(255, 255, 255, 255));
    });
    EXPECT_EQ(picture.At(15, 15), 0xFFFFFFFFu);
    // The copy in the blend colour at the offset, outside the content.
    EXPECT_EQ(picture.At(22, 22), 0xFFFF0000u);
    EXPECT_EQ(picture.At(5, 5), 0xFF000000u);
}

} // namespace
} // namespace zj::graphics
