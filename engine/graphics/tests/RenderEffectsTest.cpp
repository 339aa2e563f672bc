// Render effects over a live content tree: the effect library and its file, the common
// loader, the modes and the kinds, drawn on the software device and read back.
#include "engine/core/AppSettings.h"
#include "engine/core/SettingsGroup.h"
#include "engine/diag/tests/ProcessLog.h"
#include "engine/fs/FileAccessList.h"
#include "engine/fs/FileManager.h"
#include "engine/graphics/BuiltinShaders.h"
#include "engine/graphics/D3D9Shader.h"
#include "engine/graphics/RenderEffectLibrary.h"
#include "engine/graphics/RenderEffects.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/graphics/tests/ContentTestSupport.h"
#include "engine/graphics/tests/FactoryTestSupport.h"
#include "engine/res/ProjectProfiles.h"
#include "engine/res/ResourceManager.h"
#include "platform/d3dx9/ShaderInterpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

namespace zj::graphics {
namespace {

using zj::res::MakeKey;
using test::Rgba;

using zj::test::Logged;

// Listed as the first base of the fixture, so the resource manager is created before CFactoryTest
// is constructed and destroyed after it is gone.
struct CResourceManagerFirst {
    CResourceManagerFirst() { zj::res::CreateResourceManager(); }
    ~CResourceManagerFirst() { zj::res::DestroyResourceManager(); }
};

using test::kCollection;
// Side of the square window in pixels. The shapes the tests draw and the pixels they read have to
// lie inside it.
constexpr int kSide = 64;

class RenderEffectsTest : private CResourceManagerFirst, public test::CFactoryTest {
protected:
    // Builds a small content tree and starts the engine on it. The order matters: the current
    // folder and the file access list decide where files are found, and the content has to be on
    // disk before the resource manager's Init reads the profile "xj".
    void SetUp() override
    {
        platform::RegisterShaderProgramLoader(&platform::GetShaderCodeLoader());
        m_content = m_folder / "content";
        std::filesystem::create_directories(m_content);
        ASSERT_TRUE(zj::fs::GetFileManager().SetCurrentFolder(zj::fs::CPath(zj::core::Utf8ToWide(m_content))));
        zj::fs::CFileAccessList list;
        list.Add(std::make_shared<zj::fs::CFapWorkingDir>());
        zj::fs::GetDefaultFileAccessList() = list;
        // Drops global profiles and settings that an earlier test may have left, so that nothing
        // read from another content folder carries over.
        zj::res::DestroyProjectProfiles();
        zj::core::DestroyAppSettings();
        StartWindowed(kSide, kSide, kSide, kSide);
        WriteContent();
        m_shaders = zj::res::CreateShadersFactory();
        ASSERT_EQ(zj::res::GetResourceManager()->Init(MakeKey("xj"), true), zj::core::kResultOk);
    }

    // Ends the globals that SetUp made. The resource manager goes later, with the fixture's first
    // base.
    void TearDown() override
    {
        zj::res::DestroyShadersFactory();
        zj::fs::DestroyDefaultFileAccessList();
        zj::res::DestroyProjectProfiles();
        zj::core::DestroyAppSettings();
    }

    // Writes one file below the content folder, making the parent folders as needed and replacing
    // a file of the same name. Binary mode keeps PNG bytes as they are, since text mode may change
    // line ends.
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

    // Red grows with x and green with y in steps of 15, while blue stays at 90, so each texel has
    // its own colour. Texel (3, 4) is 45, 60, 90. Coordinates have to stay in 0 to 15: 15 * 15 is
    // 225, which still fits a byte.
    static uint32_t PhotoColour(int x, int y) { return 0xFF000000u | (x * 15) << 16 | (y * 15) << 8 | 90; }

    // Wraps the body in the root element the library expects. CRenderEffectLibrary reads the file
    // in its constructor, so call this before making one.
    void WriteEffects(const std::string& body) const
    {
        Write("properties/render_effects.xml", test::XmlDocument("<RenderEffects>" + body + "</RenderEffects>"));
    }

    // Two coloured quads and the photo at (32, 32) in its own size.
    void DrawScene()
    {
        // The green quad is half transparent and overlaps the red one from (20, 20) to (28, 28),
        // so a wrong blend mode or drawing order shows in the picture.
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
        // Begin and End do their work only inside a scene, which DrawFrame opens around them.
        return DrawFrame([&] {
            effect.Begin(m_renderer);
            content();
            effect.End(m_renderer);
        });
    }

    // Takes the effect over, loads it from a one-element document and hands the same object back.
    // The attributes go into the XML as they are, so they need their own quotes.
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
    // Not owned by the fixture: SetUp gets it from CreateShadersFactory, and DestroyShadersFactory
    // ends it.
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
    // The four are top, inner, deep and twice. The effect without an id and the element named
    // "other" do not count, and the repeated id counts once.
    EXPECT_EQ(library.GetEffectCount(), 4u);
    EXPECT_NE(dynamic_cast<CColorizeEffect*>(library.CreateEffect(MakeKey("top")).get()), nullptr);
    EXPECT_NE(dynamic_cast<CShadowEffect*>(library.CreateEffect(MakeKey("inner")).get()), nullptr);
    EXPECT_NE(dynamic_cast<COutlineEffect*>(library.CreateEffect(MakeKey("deep")).get()), nullptr);
    EXPECT_NE(dynamic_cast<CGrayscaleEffect*>(library.CreateEffect(MakeKey("twice")).get()), nullptr);
    // The log outlives a single test, so messages are checked as a difference from a count taken
    // beforehand.
    const size_t missing = Logged("Can not find effect 'ignored'");
    EXPECT_EQ(library.CreateEffect(MakeKey("ignored")), nullptr);
    EXPECT_EQ(Logged("Can not find effect 'ignored'"), missing + 1);
}

TEST_F(RenderEffectsTest, EachClassNameMakesItsClassInItsStartMode)
{
    // Start modes by class. Both shadows begin in 2, the code of "on-stop", because they need the
    // finished content as a picture to draw a copy of it. The composite begins in 0.
    const struct {
        const char* name;
        int32_t mode;
    } kClasses[] = {{"basic", 1}, {"colorize", 1}, {"grayscale", 1}, {"saturation", 1}, {"gaussian_blur", 1},
        {"outline", 1}, {"render_mask", 1}, {"shadow", 2}, {"blurred_shadow", 2}, {"composite", 0}};
    WriteEffects("");
    CRenderEffectLibrary library;
    // Equal to the rows of the table above, so a newly registered class needs a row there too.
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
    // No file at all, a file cut off inside an attribute, and a document with the wrong root. The
    // second has a complete effect "a" ahead of the cut, yet nothing of it may be kept.
    const char* kFiles[] = {nullptr, "<RenderEffects><effect id=\"a\" class=\"basic\"/><effect id=\"b\" class=\"x", "<Other><effect id=\"a\" class=\"basic\"/></Other>"};
    for (const char* text : kFiles) {
        // Clears the file of the round before; otherwise a round without text would still find
        // one.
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
    // The child "self" is refused because its parent is still being created. The composite itself
    // survives with the one child that is left, "leaf".
    auto composite = library.CreateEffect(MakeKey("self"));
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(static_cast<CCompositeEffect&>(*composite).GetChildren().size(), 1u);
    EXPECT_EQ(Logged("Can not create effect 'self': it contains itself"), self + 1);

    const size_t loop = Logged("Can not create effect 'a': it contains itself");
    const size_t nowhere = Logged("Can not find effect 'nowhere'");
    // Creating a leads to b, and b names a again, which is refused since a is still under way. Its
    // other child does not exist, so b ends up empty while a keeps b.
    auto a = library.CreateEffect(MakeKey("a"));
    ASSERT_NE(a, nullptr);
    const auto& b = static_cast<CCompositeEffect&>(*a).GetChildren();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_TRUE(static_cast<CCompositeEffect&>(*b[0]).GetChildren().empty());
    EXPECT_EQ(Logged("Can not create effect 'a': it contains itself"), loop + 1);
    EXPECT_EQ(Logged("Can not find effect 'nowhere'"), nowhere + 1);
}

// Counts an effect together with everything below it. Effects that are not composites end the
// recursion with 1.
size_t CountEffects(const CRenderPipelineControl& effect)
{
    size_t count = 1;
    if (const auto* composite = dynamic_cast<const CCompositeEffect*>(&effect))
        for (const auto& child : composite->GetChildren())
            count += CountEffects(*child);
    return count;
}

// Nine levels of composites naming the next level eight times over would make 8^9
// effects: one creation stops at 256, the next one starts afresh.
TEST_F(RenderEffectsTest, CompositesThatMultiplyTheirChildrenStopAtTheCreationLimit)
{
    const std::string ids = "abcdefghij";
    std::string effects;
    // Makes composites of a to i, each naming the next letter eight times. The last letter, j, is
    // the plain effect at the bottom.
    for (size_t i = 0; i + 1 < ids.size(); ++i) {
        effects += "<effect id=\"" + ids.substr(i, 1) + "\" class=\"composite\">";
        for (int n = 0; n < 8; ++n)
            effects += "<effect id=\"" + ids.substr(i + 1, 1) + "\"/>";
        effects += "</effect>";
    }
    WriteEffects(effects + "<effect id=\"j\" class=\"basic\"/>");
    CRenderEffectLibrary library;
    const std::string line = "Can not create effect 'j': more than 256 effects in 'a'";
    const size_t before = Logged(line);
    for (size_t pass = 1; pass <= 2; ++pass) {
        auto a = library.CreateEffect(MakeKey("a"));
        ASSERT_NE(a, nullptr);
        // Children are made depth first and a itself counts. The first h with its path is complete
        // at 80 effects, the next two at 153 and 226. The fourth h is number 227, three full
        // groups of nine follow up to 254, then an i and a j make 256. The refused effect is
        // therefore a j.
        EXPECT_EQ(CountEffects(*a), 256u);
        EXPECT_EQ(Logged(line), before + pass) << "once per creation";
    }
    // The limit belongs to one creation: j alone can still be made after two creations that ran
    // into it.
    auto j = library.CreateEffect(MakeKey("j"));
    EXPECT_NE(j, nullptr);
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
    // Colours are written alpha first in decimal: 128, 10, 20, 30 become 80, 0A, 14, 1E.
    EXPECT_EQ(effect->GetColor().ToArgb(), 0x800A141Eu);
    EXPECT_TRUE(effect->HasClip());
    // The attribute holds five numbers, and the corner values without one read as 0.
    const float clip[8] = {1, 2, 3, 4, 5, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(effect->GetClipCorners()[i], clip[i]);
    EXPECT_EQ(effect->GetBlendMode(), BlendAdditive);
    EXPECT_EQ(effect->GetAlphaBlendMode(), AlphaBlendFollowRGB);
    // Only the exact word "true" switches a flag on. "yes" here and "TRUE" for savestate read as
    // false, and both flags start as true.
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
    // Three attributes with names the loader does not know. The effect keeps its start values:
    // mode 1, no blend modes of its own, white, and flags that are on.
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

TEST_F(RenderEffectsTest, ShaderAttributeTakesTheFactorysShader)
{
    CColorizeEffect colorize; // compiles the program under its id
    ASSERT_NE(colorize.GetEffectShader().Get(), nullptr);
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), "shader=\"__default_colorize_shader__\"");
    EXPECT_EQ(effect->GetShader(), colorize.GetEffectShader().Get());
    // Marks the constants as stale by hand. If the flag is set again after the draw, the effect
    // sent constants for a shader that came from the attribute.
    effect->GetShader()->SetPixelConstantsCurrent(false);
    DrawThrough(*effect, [&] { DrawScene(); });
    EXPECT_TRUE(effect->GetShader()->IsPixelConstantsCurrent());
    // Loaded takes the effect away, and the swap puts the returned one back into the variable. A
    // shader name that is not found clears the shader; the former one does not stay.
    Loaded(std::move(effect), "shader=\"no-such-shader\"").swap(effect);
    EXPECT_EQ(effect->GetShader(), nullptr);
}

// Codes run from 1 in the order of the table. Names have to match exactly, so lower case or a
// trailing space falls back to 1, the code of BGRA8. "DEFAULT4" is the one alias here and gives 3,
// the code of BGRA4.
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
    // Points are rows multiplied from the left, so x' = x * m[0] + y * m[3] + m[6]. The origin
    // goes to 10 by the offset and then to 20 by the scale; in the other order it would stop at
    // 10. The unknown element between them is skipped.
    EXPECT_FLOAT_EQ(0 * m[0] + 0 * m[3] + m[6], 20);
    EXPECT_FLOAT_EQ(0 * m[1] + 0 * m[4] + m[7], 0);

    const std::string rotate = test::XmlDocument("<effect><transformations><rotate angle=\"90\"/></transformations></effect>");
    zj::core::CSettingsGroup other;
    ASSERT_TRUE(zj::core::CSettingsGroup::LoadXmlFromMemory(other, rotate.data(), rotate.size()));
    // Loading again replaces the transform. Added to the old one, the rotation would send (1, 0)
    // to (0, 22); alone it gives (0, 1).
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
    // The threshold is kept in eight bits, so 258 wraps to 2.
    EXPECT_EQ(copy.GetThreshold(), 2u);
    EXPECT_EQ(copy.GetOutlineColor().ToArgb(), 0xFF090909u);
    // Settings are copied but the running state is not: the clone has no target and no snapshot,
    // is not active and still has to send its constants. The shader is shared by both.
    EXPECT_TRUE(copy.IsDirty());
    EXPECT_FALSE(copy.IsActive());
    EXPECT_EQ(copy.GetTargetSurface(), nullptr);
    EXPECT_FALSE(copy.HasSnapshot());
    EXPECT_EQ(copy.GetEffectShader().Get(), static_cast<COutlineEffect&>(*outline).GetEffectShader().Get());
    EXPECT_NE(copy.GetEffectShader().Get(), nullptr);

    zj::core::CSettingsGroup node;
    // The child element sets up the blur that belongs to the shadow. The clone needs a blur object
    // of its own, or changing one shadow would change the other.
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
    // A single number fills the first scale factor and leaves the second at 0.
    EXPECT_FLOAT_EQ(static_cast<CBlurredShadowEffect&>(*shadowClone).GetScale()[1], 0);
}

// ---- Weight tables ----

TEST(EffectWeights, BlurTablesSumToOneAndSmallSpreadsKeepTheCentre)
{
    // Spread k and side n of the table. Zero and very small spreads are included because a plain
    // exp(-distance / k) divides by zero or fades to nothing there, and the later division by the
    // sum would fail.
    const struct {
        float k;
        uint32_t n;
    } kCases[] = {{0.5f, 3}, {1.0f, 2}, {2.0f, 13}, {0.05f, 3}, {0.0f, 3}, {0.0f, 4}, {0.01f, 5}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.k << " " << c.n);
        const std::vector<float> taps = MakeBlurWeights(c.k, c.n);
        // Three floats per tap: x offset, y offset and weight.
        ASSERT_EQ(taps.size(), c.n * c.n * 3);
        double sum = 0;
        for (size_t e = 0; e < c.n * c.n; ++e) {
            EXPECT_TRUE(std::isfinite(taps[3 * e + 2]));
            sum += taps[3 * e + 2];
        }
        EXPECT_NEAR(sum, 1.0, 1e-5);
        // The grid starts half a side before the centre, at -1.5 for n 3 and at -2 for n 4.
        EXPECT_FLOAT_EQ(taps[0], -(c.n / 2.0f));
    }
    // k 0.5, n 3: the formula at each distance, normalised.
    const std::vector<float> taps = MakeBlurWeights(0.5f, 3);
    double expected[9];
    double total = 0;
    for (int i = 0; i < 9; ++i) {
        // Integer division makes x the slow coordinate. Tap 7 has x = 7 / 3 - 1.5 = 0.5 and y = 7
        // % 3 - 1.5 = -0.5.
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

// Radius 1 gives a table of 3 x 3 taps. The solid disc weighs 1 at the centre and its four direct
// neighbours, while the corners at distance 1.41 lie outside. These weights are not normalised as
// the blur's are. In the gradient table the centre weighs 0 and the rest add up to 4.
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
        // Blur sizes are held in 2 to 13 and outline radii in 1 to 6. A radius of 6 makes a table
        // 13 taps wide, so both kinds reach 13 * 13 = 169 taps at most.
        uint32_t radius;
    } kCases[] = {{"size=\"1\" radius=\"0\"", 2, 1}, {"size=\"40\" radius=\"9\"", 13, 6}, {"size=\"7\" radius=\"4\"", 7, 4}};
    for (const auto& c : kCases) {
        auto blur = Loaded(std::make_unique<CGaussianBlurEffect>(), c.attributes);
        auto outline = Loaded(std::make_unique<COutlineEffect>(), c.attributes);
        EXPECT_EQ(static_cast<CGaussianBlurEffect&>(*blur).GetSize(), c.blurSize) << c.attributes;
        EXPECT_EQ(static_cast<COutlineEffect&>(*outline).GetRadius(), c.radius) << c.attributes;
    }
    const struct {
        // Values below -1 are raised to -1, and an empty text reads as 0, which is not the default
        // of -0.5.
        const char* text;
        float value;
    } kSaturations[] = {{"-3", -1}, {"0", 0}, {"1", 1}, {"", 0}, {"0.25", 0.25f}};
    for (const auto& s : kSaturations) {
        auto effect = Loaded(std::make_unique<CSaturationEffect>(), std::string("saturation=\"") + s.text + "\"");
        EXPECT_FLOAT_EQ(static_cast<CSaturationEffect&>(*effect).GetSaturation(), s.value) << s.text;
    }
    EXPECT_FLOAT_EQ(CSaturationEffect().GetSaturation(), -0.5f);
    // A shadow stays in on-stop mode whatever its mode attribute says.
    auto shadow = Loaded(std::make_unique<CShadowEffect>(), "mode=\"on-start\"");
    EXPECT_EQ(shadow->GetMode(), 2);
}

// ---- Modes, drawn ----

TEST_F(RenderEffectsTest, ModeNoneDrawsAsWithoutTheEffect)
{
    // With mode "none" the colour is not applied either, so the frame has to equal the plain one
    // in every pixel.
    const test::CImage plain = DrawFrame([&] { DrawScene(); });
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), "mode=\"none\" color=\"#255 0 0 255\"");
    EXPECT_EQ(DrawThrough(*effect, [&] { DrawScene(); }).pixels, plain.pixels);
}

TEST_F(RenderEffectsTest, BasicStatesEqualTheSameStatesSetByHand)
{
    const test::CImage byHand = DrawFrame([&] {
        m_renderer.PushState();
        // The same colour as "#200 128 255 64" in the attribute, which puts alpha first.
        m_renderer.SetColor(Rgba(128, 255, 64, 200));
        m_renderer.SetBlendMode(BlendAdditive);
        const zj::misc::CVector2 clip[4] = {{8, 8}, {48, 8}, {48, 40}, {8, 40}};
        m_renderer.ClipToRect(clip);
        DrawScene();
        // Sends the batch while the states are still in force, before PopState takes them back.
        m_renderer.Flush();
        m_renderer.PopState();
    });
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(),
        "color=\"#200 128 255 64\" blendmode=\"additive\" clipping=\"8 8 48 8 48 40 8 40\"");
    const test::CImage through = DrawThrough(*effect, [&] { DrawScene(); });
    EXPECT_EQ(through.pixels, byHand.pixels);
    // Shows that the states have a visible effect at all; without this, two plain pictures would
    // pass the comparison above.
    EXPECT_NE(through.pixels, DrawFrame([&] { DrawScene(); }).pixels);
    // The state is back after End.
    EXPECT_EQ(m_renderer.GetColor().ToArgb(), 0xFFFFFFFFu);

    // Without saving, the effect's colour stays in the renderer after End: 200, 128, 255, 64 is
    // C880FF40. ResetState then cleans up.
    effect->SetSaveState(false);
    DrawThrough(*effect, [] {});
    EXPECT_EQ(m_renderer.GetColor().ToArgb(), 0xC880FF40u);
    m_renderer.ResetState();
}

TEST_F(RenderEffectsTest, OnStopRedirectsIntoAClearedWindowSizedTarget)
{
    const test::CImage plain = DrawFrame([&] { DrawScene(); });
    // Opaque black is also the background of the frame. The target therefore starts out like the
    // back buffer, and drawing it there gives the plain picture, half-transparent quad included.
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
    // Two texels of different colour come out alike: colorize replaces the photo's colour by 40,
    // 80, 160 and keeps its shape.
    EXPECT_TRUE(test::NearColor(silhouette.At(10, 10), 0xFF2850A0u, 1));
    EXPECT_TRUE(test::NearColor(silhouette.At(20, 20), 0xFF2850A0u, 1));
    EXPECT_EQ(silhouette.At(30, 30), 0xFF000000u);

    auto gray = Loaded(std::make_unique<CGrayscaleEffect>(), "blend_color=\"#255 255 255 128\"");
    const test::CImage grey = DrawThrough(*gray, [&] { m_renderer.DrawImageFrameAt(photo.get(), 8, 8, 0, Rgba(255, 255, 255, 255)); });
    for (const auto& [x, y] : {std::pair{3, 4}, std::pair{12, 9}}) {
        const uint32_t c = PhotoColour(x, y);
        // The mean of the channels is multiplied by the blend colour. Texel (3, 4) with 45, 60, 90
        // has the mean 65; red and green stay at 65, and blue becomes 65 * 128 / 255, about 33.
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
    // After a draw the effect's shader holder is no longer dirty and has noted an update count,
    // which shows that the constants went out.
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
    // The holder notes the shader's update count after its own upload. As long as the two agree
    // and nothing is dirty, the constants on the device are still its own.
    EXPECT_EQ(colorize.GetEffectShader().GetSeenUpdates(), seen);
    test::CImage again;
    // Same effect, same settings, same picture: the second frame may not send a single pixel
    // constant.
    const auto quiet = Record([&] { again = DrawThrough(colorize, draw); });
    EXPECT_EQ(again.pixels, first.pixels);
    EXPECT_EQ(colorize.GetEffectShader().Get()->GetConstantUpdates(), seen);
    EXPECT_EQ(CountCalls(quiet, "SetPixelShaderConstantF"), 0u);
    // A device reset clears the shader's flag: the constants are sent again.
    platform::d3d9test::LoseDevice(Device());
    platform::d3d9test::MakeDeviceResettable(Device());
    // The device comes back during this frame without further help from the test.
    const auto reset = Record([&] { again = DrawThrough(colorize, draw); });
    EXPECT_EQ(again.pixels, first.pixels);
    EXPECT_GT(colorize.GetEffectShader().Get()->GetConstantUpdates(), seen);
    EXPECT_GT(CountCalls(reset, "SetPixelShaderConstantF"), 0u);
}

TEST_F(RenderEffectsTest, ShadowDrawsATintedCopyUnderTheContent)
{
    // The copy of the quad from (10, 10) to (20, 20) moves by 4 and ends at (24, 24), so the pixel
    // (22, 22) shows the copy alone.
    auto shadow = Loaded(std::make_unique<CShadowEffect>(), "scale=\"1 1\" offset=\"4 4\" blend_color=\"#255 255 0 0\"");
    const test::CImage picture = DrawThrough(*shadow, [&] {
        const zj::misc::CVector2 quad[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
        m_renderer.FillQuad(quad, Rgba(255, 255, 255, 255));
    });
    EXPECT_EQ(picture.At(15, 15), 0xFFFFFFFFu);
    // The copy in the blend colour at the offset, outside the content.
    EXPECT_EQ(picture.At(22, 22), 0xFFFF0000u);
    EXPECT_EQ(picture.At(5, 5), 0xFF000000u);

    // Scaled by 2 about (10, 10): the copy covers (10, 10) to (30, 30).
    auto scaled = Loaded(std::make_unique<CShadowEffect>(), "scale=\"2 2\" refpoint=\"10 10\" blend_color=\"#255 0 0 255\"");
    const test::CImage big = DrawThrough(*scaled, [&] {
        const zj::misc::CVector2 quad[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
        m_renderer.FillQuad(quad, Rgba(255, 255, 255, 255));
    });
    EXPECT_EQ(big.At(15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(big.At(28, 28), 0xFF0000FFu);
    EXPECT_EQ(big.At(31, 31), 0xFF000000u);
    EXPECT_EQ(big.At(8, 8), 0xFF000000u);
    // The default tint.
    const CColor tint = CShadowEffect().GetBlendColor();
    // Black with alpha 150.
    EXPECT_EQ(tint.ToArgb(), 0x96000000u);
}

// ---- Snapshots, targets and failures ----

TEST_F(RenderEffectsTest, SnapshotDrawsItsContentOnceUntilResetOrDeviceLoss)
{
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), "mode=\"snapshot\" color=\"#255 128 128 128\"");
    int drawn = 0;
    const auto content = [&] {
        // The content runs in every frame, but once a snapshot is taken the batch is switched off
        // and drops what it is given. Counting the runs with drawing enabled therefore counts real
        // drawings.
        if (m_renderer.GetBatch().IsDrawingEnabled())
            ++drawn;
        DrawScene();
    };
    const test::CImage first = DrawThrough(*effect, content);
    EXPECT_EQ(drawn, 1);
    EXPECT_TRUE(effect->HasSnapshot());
    for (int frame = 2; frame <= 3; ++frame)
        EXPECT_EQ(DrawThrough(*effect, content).pixels, first.pixels);
    EXPECT_EQ(drawn, 1);
    // Still through the states: the colour halves the red quad.
    EXPECT_TRUE(test::NearColor(first.At(8, 8), 0xFF640F0Fu, 1));

    effect->ResetSnapshot();
    EXPECT_EQ(DrawThrough(*effect, content).pixels, first.pixels);
    EXPECT_EQ(drawn, 2);

    // A lost device takes the contents of the target with it, so the snapshot is drawn once more
    // and then kept again.
    platform::d3d9test::LoseDevice(Device());
    platform::d3d9test::MakeDeviceResettable(Device());
    EXPECT_EQ(DrawThrough(*effect, content).pixels, first.pixels);
    EXPECT_EQ(drawn, 3);
    DrawThrough(*effect, content);
    EXPECT_EQ(drawn, 3);
}

TEST_F(RenderEffectsTest, OnceAppliesItsStatesOnceAndKeepsThePicture)
{
    const test::CImage plain = DrawFrame([&] { DrawScene(); });
    // In this mode the colour goes into the stored picture. Applied again in later frames it would
    // halve the red once more, from 100 to 50, so the frames have to stay equal.
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), "mode=\"once\" color=\"#255 128 128 128\"");
    int drawn = 0;
    const auto content = [&] {
        drawn += m_renderer.GetBatch().IsDrawingEnabled() ? 1 : 0;
        DrawScene();
    };
    const test::CImage first = DrawThrough(*effect, content);
    EXPECT_TRUE(test::NearColor(first.At(8, 8), 0xFF640F0Fu, 1));
    EXPECT_TRUE(test::NearColor(plain.At(8, 8), 0xFFC81E1Eu, 0));
    EXPECT_EQ(DrawThrough(*effect, content).pixels, first.pixels);
    EXPECT_EQ(DrawThrough(*effect, content).pixels, first.pixels);
    EXPECT_EQ(drawn, 1);
}

TEST_F(RenderEffectsTest, EffectsInsideATakenSnapshotDoNothing)
{
    auto outer = Loaded(std::make_unique<CRenderPipelineControl>(), "mode=\"snapshot\"");
    CColorizeEffect inner;
    const auto content = [&] {
        inner.Begin(m_renderer);
        // In the first frame the outer effect has no snapshot yet and the inner one works as
        // usual. In the second the snapshot exists and drawing is off, so Begin leaves the inner
        // effect inactive.
        EXPECT_EQ(inner.IsActive(), !outer->HasSnapshot());
        DrawScene();
        inner.End(m_renderer);
    };
    const test::CImage first = DrawThrough(*outer, content);
    EXPECT_EQ(DrawThrough(*outer, content).pixels, first.pixels);
    EXPECT_FALSE(inner.IsActive());
}

TEST_F(RenderEffectsTest, TargetSizeFollowsTheViewUnlessNotAdjusted)
{
    zj::misc::CMatrix3 view;
    view.MakeScale(1.5f, 1.5f);
    // The view is kept and put back at the end, so that the scale ends with this test.
    const zj::misc::CMatrix3 saved = m_renderer.GetViewMatrix();
    m_renderer.SetViewMatrix(view);
    const struct {
        const char* attributes;
        int64_t width;
        // A scale of 1.5 makes 150 x 75 of 100 x 50. For 3 x 1 the result is 4.5 x 1.5, which goes
        // up to 5 x 2. With adjusting off the size is taken as written.
        int64_t height;
    } kCases[] = {{"rtsize=\"100 50\"", 150, 75}, {"rtsize=\"100 50\" adjust_rtsize=\"false\"", 100, 50}, {"rtsize=\"3 1\"", 5, 2}};
    for (const auto& c : kCases) {
        auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), c.attributes);
        int64_t width = 0;
        int64_t height = 0;
        effect->GetRenderTargetSize(m_renderer, width, height);
        EXPECT_EQ(width, c.width) << c.attributes;
        EXPECT_EQ(height, c.height) << c.attributes;
    }
    m_renderer.SetViewMatrix(saved);
}

TEST_F(RenderEffectsTest, TargetIsRemadeOnlyAfterAChange)
{
    DrawFrame([&] { DrawScene(); }); // the photo's own texture
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), "mode=\"on-stop\"");
    const auto frame = [&] {
        // Counts the textures made during one frame. The photo's texture already exists by then,
        // so the count is that of the effect's target.
        return CountCalls(Record([&] { DrawThrough(*effect, [&] { DrawScene(); }); }), "CreateTexture");
    };
    EXPECT_EQ(frame(), 1u);
    EXPECT_EQ(frame(), 0u);
    EXPECT_EQ(frame(), 0u);
    // Setting the mode counts as a change even when it is the same mode, and so does loading the
    // same attributes below. Either one has the target made anew once.
    effect->SetMode(CRenderPipelineControl::ModeOnStop);
    EXPECT_EQ(frame(), 1u);
    Loaded(std::move(effect), "mode=\"on-stop\"").swap(effect);
    EXPECT_EQ(frame(), 1u);
    platform::d3d9test::LoseDevice(Device());
    platform::d3d9test::MakeDeviceResettable(Device());
    // At least one, because other textures may have to be made again after the loss as well.
    EXPECT_GE(frame(), 1u);
    EXPECT_EQ(frame(), 0u);
}

TEST_F(RenderEffectsTest, PendingDrawingIsFlushedBeforeEveryTargetChange)
{
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), "mode=\"on-stop\"");
    // One frame beforehand, so that the target already exists when recording starts.
    DrawThrough(*effect, [&] { DrawScene(); });
    const auto calls = Record([&] {
        ASSERT_TRUE(m_renderer.BeginFrame());
        DrawScene();
        effect->Begin(m_renderer);
        DrawScene();
        effect->End(m_renderer);
        m_renderer.EndFrame();
    });
    int targets = 0;
    // Each target change after the first needs a draw since the one before it. Vertices still
    // waiting in the batch at a change would land in the wrong target.
    bool drawnSince = true;
    for (const auto& call : calls) {
        if (call.name == "DrawPrimitiveUP")
            drawnSince = true;
        if (call.name == "SetRenderTarget") {
            EXPECT_TRUE(drawnSince) << "target change " << targets;
            drawnSince = false;
            ++targets;
        }
    }
    EXPECT_GE(targets, 2);
}

TEST_F(RenderEffectsTest, RefusedTargetsDrawAsWithoutTheEffectAndAreLoggedOnce)
{
    const test::CImage plain = DrawFrame([&] { DrawScene(); });
    const std::string line = "Can not create render target";
    // Requests that get no target: a compressed format, an empty width, a side of 70000 and an
    // area of 8000 x 8000.
    const char* kCases[] = {"mode=\"on-stop\" rtformat=\"DXT1\"", "mode=\"snapshot\" rtsize=\"0 10\"",
        "mode=\"once\" rtsize=\"70000 10\" adjust_rtsize=\"false\"", "mode=\"on-stop\" rtsize=\"8000 8000\""};
    for (const char* attributes : kCases) {
        SCOPED_TRACE(attributes);
        auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), std::string(attributes) + " color=\"#255 0 0 255\"");
        const size_t before = Logged(line);
        // The refusal is remembered: three frames give a single message. The content is drawn
        // straight to the window, without the effect's colour.
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(DrawThrough(*effect, [&] { DrawScene(); }).pixels, plain.pixels);
        EXPECT_EQ(Logged(line), before + 1);
        EXPECT_EQ(effect->GetTargetSurface(), nullptr);
        // Setting the same mode again clears the remembered refusal, so the next frame tries and
        // logs once more.
        effect->SetMode(effect->GetMode());
        DrawThrough(*effect, [&] { DrawScene(); });
        EXPECT_EQ(Logged(line), before + 2);
    }
}

TEST_F(RenderEffectsTest, BeginOutsideASceneDoesNothing)
{
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), "mode=\"on-stop\"");
    // No frame is open here. Begin makes no target and does not activate the effect, and the End
    // after it has nothing to undo.
    effect->Begin(m_renderer);
    EXPECT_FALSE(effect->IsActive());
    effect->End(m_renderer);
    EXPECT_EQ(effect->GetTargetSurface(), nullptr);
    EXPECT_EQ(m_renderer.GetRenderTarget(), nullptr);
}

TEST_F(RenderEffectsTest, ActiveEffectsRefuseChanges)
{
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), "color=\"#255 1 2 3\"");
    ASSERT_TRUE(m_renderer.BeginFrame());
    effect->Begin(m_renderer);
    ASSERT_TRUE(effect->IsActive());
    // Between Begin and End the settings are locked, for Load as well as for the setters. End has
    // to undo what Begin did by the same settings, so a change in between would upset the pair.
    Loaded(std::move(effect), "color=\"#255 9 9 9\" mode=\"none\"").swap(effect);
    effect->SetMode(3);
    effect->SetSaveState(false);
    zj::misc::CMatrix3 m;
    m.MakeScale(2, 2);
    effect->SetTransformations(m);
    EXPECT_EQ(effect->GetColor().ToArgb(), 0xFF010203u);
    EXPECT_EQ(effect->GetMode(), 1);
    EXPECT_TRUE(effect->IsSaveState());
    EXPECT_FALSE(effect->HasTransform());
    effect->End(m_renderer);
    m_renderer.EndFrame();
}

// ---- Kinds, drawn ----

TEST_F(RenderEffectsTest, SaturationMovesColoursFromTheirMean)
{
    auto photo = Photo();
    const struct {
        const char* text;
        // A channel moves away from the mean of its texel by s times its distance. -1 lands on the
        // mean and gives grey, 0 changes nothing and 1 doubles the distance: 45, 60, 90 with the
        // mean 65 becomes 25, 55, 115. The text "-3" has to act as -1.
        float s;
    } kCases[] = {{"-3", -1}, {"0", 0}, {"1", 1}, {"0.5", 0.5f}};
    for (const auto& c : kCases) {
        auto effect = Loaded(std::make_unique<CSaturationEffect>(), std::string("saturation=\"") + c.text + "\"");
        const test::CImage image =
            DrawThrough(*effect, [&] { m_renderer.DrawImageFrameAt(photo.get(), 8, 8, 0, Rgba(255, 255, 255, 255)); });
        for (const auto& [x, y] : {std::pair{3, 4}, std::pair{12, 9}, std::pair{15, 1}}) {
            const uint32_t colour = PhotoColour(x, y);
            const float rgb[3] = {((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f};
            const float mean = (rgb[0] + rgb[1] + rgb[2]) / 3;
            uint32_t expected = 0xFF000000u;
            for (int i = 0; i < 3; ++i) {
                // Doubled distances can leave the range 0 to 1, so the result is clamped before it
                // becomes a byte.
                const float d = std::clamp(rgb[i] + (rgb[i] - mean) * c.s, 0.0f, 1.0f);
                expected |= static_cast<uint32_t>(std::lround(d * 255)) << (16 - 8 * i);
            }
            EXPECT_TRUE(test::NearColor(image.At(8 + x, 8 + y), expected, 2)) << c.text << " at " << x << " " << y;
        }
    }
}

TEST_F(RenderEffectsTest, OutlineRingsOpaquePartsInItsColour)
{
    auto mask = m_factory->GetImage(MakeKey("mask")); // left half transparent, right half opaque white
    const auto content = [&] { m_renderer.DrawImageFrameAt(mask.get(), 8, 8, 0, Rgba(255, 255, 255, 255)); };
    auto outline = Loaded(std::make_unique<COutlineEffect>(), "outline_color=\"#255 255 0 0\"");
    // The mask lies at x 8 and its opaque half starts at x 16. Pixel 15 touches it and is painted;
    // pixel 14 is two away and out of reach of radius 1.
    const test::CImage ring = DrawThrough(*outline, content);
    EXPECT_EQ(ring.At(8 + 8, 12), 0xFFFFFFFFu); // above the threshold: its own colour
    EXPECT_EQ(ring.At(8 + 7, 12), 0xFFFF0000u); // one neighbour of weight 1
    EXPECT_EQ(ring.At(8 + 6, 12), 0xFF000000u);

    auto line = Loaded(std::make_unique<COutlineEffect>(), "outline_color=\"#255 255 0 0\" outline_mode=\"solid-line\" savestate=\"false\"");
    const test::CImage only = DrawThrough(*line, content);
    EXPECT_EQ(only.At(8 + 7, 12), 0xFFFF0000u);
    // "solid-line" draws the ring alone, so the opaque inside stays as dark as the background.
    EXPECT_TRUE(test::NearColor(only.At(8 + 10, 12), 0xFF000000u, 1));
    EXPECT_EQ(m_renderer.GetColor().ToArgb(), 0xFFFFFFFFu);
    m_renderer.ResetState();
}

TEST_F(RenderEffectsTest, RenderMaskCutsTheContentInItsLocalRectangle)
{
    auto photo = Photo();
    // The object's place: scaled by 2, then moved to (10, 10).
    zj::misc::CMatrix3 place;
    zj::misc::CMatrix3 scale;
    scale.MakeScale(2, 2);
    place.MakeTranslation(10, 10);
    // After this call the variable holds the whole placement: a point (x, y) goes to (2x + 10, 2y
    // + 10). Screen x 14 is thus mask x 2, and screen x 34 is mask x 12.
    scale.MultiplyInPlace(place);
    const auto content = [&] { m_renderer.DrawImageFrameAt(photo.get(), 0, 0, 0, Rgba(255, 255, 255, 255)); };
    const auto placed = [&](CRenderPipelineControl* effect) {
        return DrawFrame([&] {
            m_renderer.PushTransform();
            m_renderer.SetTransform(scale);
            if (effect != nullptr)
                effect->Begin(m_renderer);
            content();
            if (effect != nullptr)
                effect->End(m_renderer);
            m_renderer.PopTransform();
        });
    };
    const test::CImage plain = placed(nullptr);
    auto masked = Loaded(std::make_unique<CRenderMaskEffect>(), "mask=\"mask\"");
    ASSERT_NE(static_cast<CRenderMaskEffect&>(*masked).GetMaskTexture(), nullptr);
    const test::CImage cut = placed(masked.get());
    EXPECT_EQ(cut.At(14, 20), 0xFF000000u);       // mask x 2: transparent
    EXPECT_EQ(cut.At(34, 20), plain.At(34, 20));  // mask x 12: opaque
    EXPECT_NE(plain.At(14, 20), 0xFF000000u);

    // A mask effect without a mask lets the content through unchanged.
    auto none = Loaded(std::make_unique<CRenderMaskEffect>(), "");
    EXPECT_EQ(placed(none.get()).pixels, plain.pixels);

    // Switching the mask to the photo (opaque everywhere) keeps everything.
    auto& switched = static_cast<CRenderMaskEffect&>(*masked);
    switched.SetMaskTexture(photo);
    switched.Refresh();
    EXPECT_EQ(placed(&switched).pixels, plain.pixels);
    switched.SetMaskTexture(nullptr);
    // The effect's shader goes away together with the mask.
    EXPECT_EQ(switched.GetEffectShader().Get(), nullptr);
}

TEST_F(RenderEffectsTest, CompositeChildrenNestInTheirOrder)
{
    // In both serial composites the child named first decides the picture: tint in "ab", grey in
    // "ba". The unknown child of "ab" is logged nowhere in this test but is missing from the
    // children, which leaves two.
    WriteEffects("<effect id=\"tint\" class=\"colorize\" blend_color=\"#255 255 0 0\"/>"
                 "<effect id=\"grey\" class=\"grayscale\"/>"
                 "<effect id=\"add\" class=\"basic\" blendmode=\"additive\"/>"
                 "<effect id=\"ab\" class=\"composite\"><effect id=\"tint\"/><effect id=\"grey\"/><effect id=\"unknown\"/></effect>"
                 "<effect id=\"ba\" class=\"composite\" comp_mode=\"serial-last\"><effect id=\"grey\"/><effect id=\"tint\"/></effect>"
                 "<effect id=\"both\" class=\"composite\" mode=\"on-stop\" comp_mode=\"parallel\"><effect id=\"add\"/><effect id=\"add\"/></effect>");
    CRenderEffectLibrary library;
    auto photo = Photo();
    const auto content = [&] { m_renderer.DrawImageFrameAt(photo.get(), 8, 8, 0, Rgba(255, 255, 255, 255)); };
    auto ab = library.CreateEffect(MakeKey("ab"));
    auto ba = library.CreateEffect(MakeKey("ba"));
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(ba, nullptr);
    EXPECT_EQ(static_cast<CCompositeEffect&>(*ab).GetChildren().size(), 2u);
    const test::CImage first = DrawThrough(*ab, content);
    const test::CImage second = DrawThrough(*ba, content);
    EXPECT_EQ(first.At(12, 12), 0xFFFF0000u); // the first child is innermost: a red silhouette
    EXPECT_NE(second.At(12, 12), 0xFFFF0000u);
    // Equal blue and green mean grey here: this texel of the photo has 60 for green and 90 for
    // blue.
    EXPECT_EQ(second.At(12, 12) & 0xFF, (second.At(12, 12) >> 8) & 0xFF); // grey

    auto both = library.CreateEffect(MakeKey("both"));
    const auto dark = [&] {
        const zj::misc::CVector2 quad[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
        m_renderer.FillQuad(quad, Rgba(40, 40, 40, 255));
    };
    // 0x78 is 120, three times the quad's 40 on black. Drawn a single time the quad would stay at
    // 40.
    EXPECT_TRUE(test::NearColor(DrawThrough(*both, dark).At(15, 15), 0xFF787878u, 1));

    both->ResetSnapshot();
    EXPECT_FALSE(both->HasSnapshot());
    // With no children there is nothing that could hold a snapshot, so the answer has to be false;
    // a bare "true for all children" would say yes.
    EXPECT_FALSE(CCompositeEffect().HasSnapshot());
}

TEST_F(RenderEffectsTest, BlurredShadowBlursOnlyTheCopy)
{
    CBlurredShadowEffect shadow;
    EXPECT_FLOAT_EQ(shadow.GetBlur().GetK(), 0.5f);
    EXPECT_EQ(shadow.GetBlur().GetSize(), 3u);
    EXPECT_EQ(shadow.GetBlur().GetMode(), 1);
    EXPECT_FALSE(shadow.GetBlur().IsSaveState());
    const auto content = [&] {
        const zj::misc::CVector2 quad[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
        m_renderer.FillQuad(quad, Rgba(255, 255, 255, 255));
    };
    auto plainShadow = Loaded(std::make_unique<CShadowEffect>(), "scale=\"1 1\" offset=\"6 6\" blend_color=\"#255 255 0 0\"");
    auto blurred = Loaded(std::make_unique<CBlurredShadowEffect>(), "scale=\"1 1\" offset=\"6 6\" blend_color=\"#255 255 0 0\"");
    const test::CImage sharp = DrawThrough(*plainShadow, content);
    const test::CImage soft = DrawThrough(*blurred, content);
    EXPECT_EQ(soft.At(15, 15), 0xFFFFFFFFu);
    // The copy covers x 16 to 26, so 25 is its last column and 26 the first one outside. Blurring
    // changes the former and reaches into the latter, while the content at (15, 15) stays sharp.
    EXPECT_EQ(sharp.At(25, 22), 0xFFFF0000u);
    EXPECT_NE(soft.At(25, 22), sharp.At(25, 22)); // the copy's edge is softened
    EXPECT_NE(soft.At(26, 22), 0xFF000000u);
}

TEST_F(RenderEffectsTest, SharedShadersGiveTheSameFramesWhenEffectsAlternate)
{
    auto photo = Photo();
    auto colorize = Loaded(std::make_unique<CColorizeEffect>(), "blend_color=\"#255 255 0 0\"");
    auto gray = Loaded(std::make_unique<CGrayscaleEffect>(), "");
    // Two blurs of different size and spread, so the constants that one leaves behind are wrong
    // for the other.
    auto small = Loaded(std::make_unique<CGaussianBlurEffect>(), "size=\"2\"");
    auto large = Loaded(std::make_unique<CGaussianBlurEffect>(), "size=\"5\" k=\"2\"");
    const auto frame = [&] {
        return DrawFrame([&] {
            for (CRenderPipelineControl* effect : {colorize.get(), gray.get(), small.get(), large.get()}) {
                effect->Begin(m_renderer);
                m_renderer.DrawImageFrameAt(photo.get(), 4, 4, 0, Rgba(255, 255, 255, 255));
                effect->End(m_renderer);
            }
        });
    };
    const test::CImage first = frame();
    // The second frame starts with the constants the first one left. An effect that did not notice
    // the change would draw with another's values, and the frames would differ.
    EXPECT_EQ(frame().pixels, first.pixels);
    EXPECT_EQ(frame().pixels, first.pixels);
}

TEST_F(RenderEffectsTest, TapsGoAsSizeAndWeightsOrAsAFullTable)
{
    // Answers that the sample count is fixed, which makes UploadTaps take its other path with the
    // same blur program.
    class CFixedCountShader : public CD3D9Shader {
    public:
        CFixedCountShader() : CD3D9Shader(MakeKey("fixed"), false) {}
        bool HasVariableSampleCount() override { return false; }
    };
    const std::vector<float> taps = MakeBlurWeights(0.5f, 3);
    for (bool variable : {true, false}) {
        SCOPED_TRACE(variable);
        std::shared_ptr<CD3D9Shader> shader =
            variable ? std::make_shared<CD3D9Shader>(MakeKey("variable"), false) : std::make_shared<CFixedCountShader>();
        ASSERT_TRUE(shader->Load(*FindBuiltinShaderSource(kBlurShaderId)));
        // Fills the registers with 7 first, so that those the upload leaves alone can be told from
        // those it sets to 0.
        std::vector<float> poison(171 * 4, 7.0f);
        ASSERT_EQ(Device()->SetPixelShaderConstantF(0, poison.data(), 171), platform::D3D_OK);
        ASSERT_TRUE(UploadTaps(shader.get(), taps, 9));
        std::vector<float> registers(171 * 4);
        ASSERT_EQ(Device()->GetPixelShaderConstantF(0, registers.data(), 171), platform::D3D_OK);
        for (int e = 0; e < 9; ++e)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(registers[4 * e + i], taps[3 * e + i]);
        // With a variable count just the nine taps go to registers 0 to 8 and the count 9 to
        // register 169; the rest keep their 7. With a fixed count the table is filled with zeros
        // up to register 168, so unused taps weigh nothing, and register 169 is not touched.
        EXPECT_EQ(registers[4 * 9], variable ? 7.0f : 0.0f);
        EXPECT_EQ(registers[4 * 168], variable ? 7.0f : 0.0f);
        EXPECT_EQ(registers[4 * 169], variable ? 9.0f : 7.0f);
    }
}

TEST_F(RenderEffectsTest, ProcessLibraryHandsOutEffects)
{
    WriteEffects("");
    std::unique_ptr<CRenderPipelineControl> effect = std::make_unique<CRenderPipelineControl>();
    // The pointer passed in already holds an effect. An unknown id has to clear it, so that the
    // caller does not go on with the old effect.
    CRenderEffectLibrary::NewEffect(effect, MakeKey("nothing-here"));
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(&CRenderEffectLibrary::Instance(), &CRenderEffectLibrary::Instance());
}

// ---- More modes and kinds ----

// A texture of its own surface, opaque white at the given texel and transparent elsewhere.
std::shared_ptr<CTexture> SingleTexel(zj::res::CGraphicsFactory& factory, uint16_t side, int x, int y)
{
    CSurface* surface = factory.CreateSurface(side, side, false, PixelFormatBGRA8);
    if (surface == nullptr)
        return nullptr;
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4, 0);
    // Sets the four bytes of one texel to 0xFF. With side 9 the texel (4, 4) starts at byte (4 * 9
    // + 4) * 4 = 160.
    std::fill_n(pixels.begin() + (static_cast<size_t>(y) * side + x) * 4, 4, 0xFF);
    surface->SetPixels(pixels.data());
    return std::make_shared<CTexture>(surface, nullptr, nullptr);
}

TEST_F(RenderEffectsTest, BlurSpreadsATexelOverItsTapsAtHalfTexels)
{
    // Without blending the weighted values reach the window as they are, not multiplied by the
    // alpha again.
    auto blur = Loaded(std::make_unique<CGaussianBlurEffect>(), "k=\"0.8\" size=\"3\" blendmode=\"none\"");
    auto small = SingleTexel(*m_factory, 9, 4, 4);
    auto large = SingleTexel(*m_factory, 18, 9, 9);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    const std::vector<float> taps = MakeBlurWeights(0.8f, 3);
    // The bilinear share of the lit texel at a sample point, in texel units.
    const auto expected = [&](int px, int py, int tx, int ty) {
        double sum = 0;
        for (size_t e = 0; e < 9; ++e) {
            const double sx = px + taps[3 * e];
            const double sy = py + taps[3 * e + 1];
            // Filtering gives the lit texel a share of 1 - distance on each axis, and none from a
            // distance of 1 on. At the lit texel itself the taps at +-0.5 on both axes each see a
            // quarter of it.
            sum += taps[3 * e + 2] * std::max(0.0, 1 - std::fabs(sx - tx)) * std::max(0.0, 1 - std::fabs(sy - ty));
        }
        return static_cast<uint32_t>(std::lround(sum * 255));
    };
    const auto draw = [&](CTexture* texture, float x) { m_renderer.DrawImageFrameAt(texture, x, 2, 0, Rgba(255, 255, 255, 255)); };
    // One effect draws textures of side 9 and 18. Taps are counted in texels, so the step in
    // texture coordinates has to change with the texture between the two draws.
    const test::CImage both = DrawThrough(*blur, [&] {
        draw(small.get(), 2);
        draw(large.get(), 20);
    });
    for (int py = 2; py <= 6; ++py) {
        for (int px = 2; px <= 6; ++px) {
            const uint32_t v = expected(px, py, 4, 4);
            // The lit texel of the large picture is 5 further on both axes, so the same window of
            // pixels is shifted by 5.
            const uint32_t w = expected(px + 5, py + 5, 9, 9);
            EXPECT_TRUE(test::NearColor(both.At(2 + px, 2 + py), 0xFF000000u | v << 16 | v << 8 | v, 2)) << px << " " << py;
            EXPECT_TRUE(test::NearColor(both.At(20 + px + 5, 2 + py + 5), 0xFF000000u | w << 16 | w << 8 | w, 2)) << px << " " << py;
        }
    }
    // Taps at -1.5, -0.5 and 0.5 texels: the spread leans towards larger coordinates.
    EXPECT_GT(expected(3, 3, 4, 4), 0u);
    // On one axis, pixel 3 comes within a texel of 4 just by the tap at 0.5. Pixel 5 does so by
    // the taps at -1.5 and -0.5, so it gathers more.
    EXPECT_GT(expected(5, 5, 4, 4), expected(3, 3, 4, 4));

    // The two pictures through one effect equal each through an effect of its own.
    auto other = blur->Clone();
    const test::CImage separate = DrawFrame([&] {
        blur->Begin(m_renderer);
        draw(small.get(), 2);
        blur->End(m_renderer);
        other->Begin(m_renderer);
        draw(large.get(), 20);
        other->End(m_renderer);
    });
    EXPECT_EQ(separate.pixels, both.pixels);
}

TEST_F(RenderEffectsTest, FailedUploadsStayStaleUntilADeviceIsBack)
{
    auto photo = Photo();
    auto colorize = Loaded(std::make_unique<CColorizeEffect>(), "blend_color=\"#255 40 80 160\"");
    auto& kind = static_cast<CColorizeEffect&>(*colorize);
    // Leaves the renderer without a device, as the next check confirms.
    m_renderer.ResetDeviceResources(false);
    ASSERT_EQ(Device(), nullptr);
    // The upload cannot succeed now. The holder has to stay dirty, or the first frame with a new
    // device would draw without the blend colour.
    kind.ApplyParameters(m_renderer);
    EXPECT_TRUE(kind.GetEffectShader().IsDirty());
    EXPECT_FALSE(kind.GetEffectShader().Get()->IsPixelConstantsCurrent());
    // Clears what ApplyParameters may have left in the renderer before the drawing starts.
    m_renderer.ResetState();
    const test::CImage image =
        DrawThrough(kind, [&] { m_renderer.DrawImageFrameAt(photo.get(), 8, 8, 0, Rgba(255, 255, 255, 255)); });
    EXPECT_TRUE(test::NearColor(image.At(10, 10), 0xFF2850A0u, 1));
    EXPECT_FALSE(kind.GetEffectShader().IsDirty());
}

TEST_F(RenderEffectsTest, WithoutClearingTheTargetKeepsEarlierFrames)
{
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), "mode=\"on-stop\" rtclear=\"false\"");
    const zj::misc::CVector2 left[4] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}};
    const zj::misc::CVector2 right[4] = {{30, 2}, {40, 2}, {40, 10}, {30, 10}};
    DrawThrough(*effect, [&] { m_renderer.FillQuad(left, Rgba(255, 0, 0, 255)); });
    // The window is cleared between the frames, so a left quad in this picture can come from
    // nowhere but the effect's own target.
    const test::CImage second = DrawThrough(*effect, [&] { m_renderer.FillQuad(right, Rgba(0, 0, 255, 255)); });
    EXPECT_EQ(second.At(5, 5), 0xFFFF0000u);
    EXPECT_EQ(second.At(35, 5), 0xFF0000FFu);

    auto cleared = Loaded(std::make_unique<CRenderPipelineControl>(), "mode=\"on-stop\"");
    DrawThrough(*cleared, [&] { m_renderer.FillQuad(left, Rgba(255, 0, 0, 255)); });
    // The same two frames with the default setting: the target is cleared and the left quad is
    // gone.
    EXPECT_EQ(DrawThrough(*cleared, [&] { m_renderer.FillQuad(right, Rgba(0, 0, 255, 255)); }).At(5, 5), 0xFF000000u);
}

TEST_F(RenderEffectsTest, FollowRgbEqualsTheSameModesSetByHand)
{
    const auto byHand = DrawFrame([&] {
        m_renderer.PushState();
        m_renderer.SetBlendMode(BlendAdditive);
        m_renderer.SetAlphaBlendMode(AlphaBlendFollowRGB);
        DrawScene();
        m_renderer.Flush();
        m_renderer.PopState();
    });
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), "blendmode=\"additive\" blendmode_alpha=\"follow-rgb\"");
    EXPECT_EQ(DrawThrough(*effect, [&] { DrawScene(); }).pixels, byHand.pixels);
}

TEST_F(RenderEffectsTest, RelativeEffectsDrawAtTheObjectsPlaceWithTheClipSuspended)
{
    zj::misc::CMatrix3 place;
    place.MakeTranslation(20, 10);
    const zj::misc::CVector2 quad[4] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    // Draws the quad under the object's transform, with or without an effect. The flag, when asked
    // for, is read between Begin and End, the span in which the clip is suspended.
    const auto placed = [&](CRenderPipelineControl* effect, bool* suspended) {
        return DrawFrame([&] {
            m_renderer.PushTransform();
            m_renderer.SetTransform(place);
            if (effect != nullptr)
                effect->Begin(m_renderer);
            if (suspended != nullptr)
                *suspended = m_renderer.IsClipSuspended();
            m_renderer.FillQuad(quad, Rgba(255, 255, 0, 255));
            if (effect != nullptr)
                effect->End(m_renderer);
            m_renderer.PopTransform();
        });
    };
    const test::CImage plain = placed(nullptr, nullptr);
    EXPECT_EQ(plain.At(24, 14), 0xFFFFFF00u);
    auto effect = Loaded(std::make_unique<CRenderPipelineControl>(), "mode=\"on-stop\" relative=\"true\"");
    bool suspended = false;
    // The object's transform has to act once: the quad may not stay at the origin or be moved by
    // (20, 10) twice.
    EXPECT_EQ(placed(effect.get(), &suspended).pixels, plain.pixels);
    EXPECT_TRUE(suspended);
    EXPECT_FALSE(m_renderer.IsClipSuspended());
}

TEST_F(RenderEffectsTest, MaskViewIsSentAgainOnlyWhenTheTransformChanges)
{
    auto photo = Photo();
    CRenderMaskEffect mask(MakeKey("mask"));
    ASSERT_NE(mask.GetEffectShader().Get(), nullptr);
    // Draws one frame with the object at x and returns the shader's running count of constant
    // uploads, so equal results mean that nothing was sent.
    const auto frame = [&](float x) {
        zj::misc::CMatrix3 place;
        place.MakeTranslation(x, 0);
        DrawFrame([&] {
            m_renderer.PushTransform();
            m_renderer.SetTransform(place);
            mask.Begin(m_renderer);
            m_renderer.DrawImageFrameAt(photo.get(), 0, 0, 0, Rgba(255, 255, 255, 255));
            mask.End(m_renderer);
            m_renderer.PopTransform();
        });
        return mask.GetEffectShader().Get()->GetConstantUpdates();
    };
    const uint32_t first = frame(4);
    EXPECT_EQ(frame(4), first);
    // The mask follows the object's place, so a move makes the constants stale. Refresh below does
    // the same without a move.
    EXPECT_GT(frame(6), first);
    const uint32_t moved = frame(6);
    mask.Refresh();
    EXPECT_GT(frame(6), moved);
}

TEST_F(RenderEffectsTest, MasksWithoutAreaCountAsNone)
{
    // A surface of width 0. The effect treats its texture as no mask and therefore has no shader
    // either.
    auto* flat = new CSurface(0, 16, 0, PixelFormatBGRA8);
    auto texture = std::make_shared<CTexture>(flat, nullptr, nullptr);
    CRenderMaskEffect mask(texture);
    EXPECT_EQ(mask.GetMaskTexture(), nullptr);
    EXPECT_EQ(mask.GetEffectShader().Get(), nullptr);
    texture.reset();
    // The last reference went in the line above, and this lets the factory finish releases that
    // are still waiting.
    m_factory->ProcessPendingReleases();
}

TEST_F(RenderEffectsTest, CompositeClonesItsChildrenAndResetsThem)
{
    WriteEffects("<effect id=\"shot\" class=\"basic\" mode=\"snapshot\"/>"
                 "<effect id=\"pair\" class=\"composite\" comp_mode=\"serial-last\"><effect id=\"shot\"/><effect id=\"shot\"/></effect>");
    CRenderEffectLibrary library;
    auto pair = library.CreateEffect(MakeKey("pair"));
    ASSERT_NE(pair, nullptr);
    DrawThrough(*pair, [&] { DrawScene(); });
    EXPECT_TRUE(pair->HasSnapshot());
    auto clone = pair->Clone();
    const auto& children = static_cast<CCompositeEffect&>(*clone).GetChildren();
    ASSERT_EQ(children.size(), 2u);
    // The children are cloned too. Sharing them would let two composites write to the same
    // snapshots.
    EXPECT_NE(children[0].get(), static_cast<CCompositeEffect&>(*pair).GetChildren()[0].get());
    EXPECT_EQ(children[0]->GetMode(), 4);
    EXPECT_EQ(static_cast<CCompositeEffect&>(*clone).GetCompositionMode(), 1);
    EXPECT_FALSE(clone->HasSnapshot());
    // The reset reaches down to the children, since it is they that hold the snapshots.
    pair->ResetSnapshot();
    for (const auto& child : static_cast<CCompositeEffect&>(*pair).GetChildren())
        EXPECT_FALSE(child->HasSnapshot());
}

TEST_F(RenderEffectsTest, RedirectedPicturesAreMovedByTheEffectsTransformOnce)
{
    const zj::misc::CVector2 quad[4] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}};
    for (const char* mode : {"on-stop", "snapshot", "once"}) {
        SCOPED_TRACE(mode);
        zj::core::CSettingsGroup node;
        const std::string document = test::XmlDocument(std::string("<effect mode=\"") + mode +
            "\"><transformations><offset dx=\"10\" dy=\"0\"/></transformations></effect>");
        ASSERT_TRUE(zj::core::CSettingsGroup::LoadXmlFromMemory(node, document.data(), document.size()));
        CRenderPipelineControl effect;
        effect.Load(*node.GetFirstChild());
        for (int frame = 0; frame < 2; ++frame) {
            // The quad covers x 2 to 10 and has to appear at 12 to 20. Pixel 5 would be lit if it
            // were not moved and pixel 25 if it were moved twice, to 22 to 30. The second frame
            // checks this for a stored picture as well.
            const test::CImage picture = DrawThrough(effect, [&] { m_renderer.FillQuad(quad, Rgba(0, 255, 0, 255)); });
            EXPECT_EQ(picture.At(5, 5), 0xFF000000u);
            EXPECT_EQ(picture.At(15, 5), 0xFF00FF00u);
            EXPECT_EQ(picture.At(25, 5), 0xFF000000u);
        }
    }
}

TEST_F(RenderEffectsTest, OutlinePaintsPixelsUpToItsThreshold)
{
    auto mask = m_factory->GetImage(MakeKey("mask"));
    const auto content = [&] { m_renderer.DrawImageFrameAt(mask.get(), 8, 8, 0, Rgba(255, 255, 255, 255)); };
    auto all = Loaded(std::make_unique<COutlineEffect>(), "outline_color=\"#255 0 0 255\" threshold=\"255\"");
    const test::CImage painted = DrawThrough(*all, content);
    // Pixels are painted up to and including the threshold, so at 255 even the opaque inside takes
    // the outline colour. The pixel at 8 + 5 is three away from the opaque half and stays black.
    EXPECT_EQ(painted.At(8 + 12, 12), 0xFF0000FFu);
    EXPECT_EQ(painted.At(8 + 7, 12), 0xFF0000FFu);
    EXPECT_EQ(painted.At(8 + 5, 12), 0xFF000000u);

    // Gradient radius 1: the neighbour at distance 1 weighs 1 of the table's 4.
    auto gradient = Loaded(std::make_unique<COutlineEffect>(), "outline_color=\"#255 0 0 255\" outline_mode=\"gradient\"");
    const test::CImage soft = DrawThrough(*gradient, content);
    const std::vector<float> taps = MakeOutlineWeights(1, 1);
    // Tap 7 has x = 7 / 3 - 1 = 1 and y = 7 % 3 - 1 = 0, the right-hand neighbour. For the pixel
    // just left of the opaque half, the taps that hit are those with x = 1.
    const uint32_t a = static_cast<uint32_t>(std::lround(taps[3 * 7 + 2] * 255)); // the tap at (1, 0)
    EXPECT_TRUE(test::NearColor(soft.At(8 + 7, 12), 0xFF000000u | a, 2));
    EXPECT_EQ(soft.At(8 + 9, 12), 0xFFFFFFFFu);
}

} // namespace
} // namespace zj::graphics
