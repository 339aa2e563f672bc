// Direct3D 9 shaders through the renderer: compiling, device objects, failures and the
// constants shared between programs.
#include "engine/diag/tests/ProcessLog.h"
#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/D3D9Shader.h"
#include "engine/graphics/ShadersFactory.h"
#include "engine/graphics/tests/GraphicsTestSupport.h"
#include "engine/res/KeyStringValue.h"
#include "platform/d3dx9/ShaderInterpreter.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>

namespace zj::graphics {
namespace {

using namespace platform;
using namespace zj::graphics::test;
using zj::core::CKeyStringStorage;

// Window and design have the same side, so design coordinates equal back buffer pixels and tests
// can sample them directly.
constexpr uint32_t kTargetSide = 64;

// The vertex fields stay at their defaults, and an empty entry or version leaves the choice to the
// shader.
CShaderSource Fragment(const std::string& text, const std::string& entry = {}, const std::string& version = {})
{
    CShaderSource source;
    source.fragmentSource = text;
    source.fragmentEntry = entry;
    source.fragmentVersion = version;
    return source;
}

// The output depends on neither texture nor vertex colour, so a pixel read back is the value of
// blend_color itself. As the sole constant it sits in register 0.
const char* const kConstantColour = "float4 blend_color; float4 main() : COLOR { return blend_color; }";

// The renderer on a 64 x 64 window showing a 64 x 64 design, with the compiled
// programs' loader.
class CShaderTest : public CRendererTest {
protected:
    // The loader is registered here and not in Start, because some tests compile before there is a
    // device.
    CShaderTest() { RegisterShaderProgramLoader(&GetShaderCodeLoader()); }

    // Kept out of the constructor so that a test decides when the device appears; calling it again
    // with another size resets the device.
    void Start() { StartWindowed(kTargetSide, kTargetSide, kTargetSide, kTargetSide); }

    // A running count, so tests compare the difference around a step rather than the value itself.
    uint32_t Compiles() const { return GetD3D9Device().GetCompileCount(); }

    // Builds the shader directly, without a factory, so the test holds the sole reference and
    // controls the reload flag.
    std::shared_ptr<CD3D9Shader> Make(const char* id, bool reload = false)
    {
        return std::make_shared<CD3D9Shader>(zj::res::MakeKey(id), reload);
    }

    // A white square drawn through shader at x.
    void Square(const std::shared_ptr<CShader>& shader, float x, CTexture* texture)
    {
        // The shader stays bound after the square; callers set a null shader before they end the
        // frame.
        m_renderer.SetShader(shader);
        m_renderer.DrawImage(texture, {x, 0, 8, 8}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
    }

    // Reads one four-float register back from the device, so it shows what was really written
    // there and not a copy held by the shader.
    std::array<float, 4> PixelRegister(UINT index)
    {
        std::array<float, 4> value{};
        Device()->GetPixelShaderConstantF(index, value.data(), 1);
        return value;
    }

    static size_t LogCount(const std::string& line) { return zj::test::CProcessLog::Get().Count(line); }
};

TEST_F(CShaderTest, LoadCompilesOnceWithoutTheReloadFlagAndEachTimeWithIt)
{
    Start();
    // Two shaders are each loaded twice. Without the flag the second load returns false and
    // compiles nothing, giving 2 compiles; with it both loads compile, giving 4.
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload);
        auto byRecord = Make("by_record", reload);
        const uint32_t before = Compiles();
        EXPECT_TRUE(byRecord->Load(Fragment(kConstantColour)));
        EXPECT_EQ(byRecord->Load(Fragment(kConstantColour)), reload);
        auto bySources = Make("by_sources", reload);
        EXPECT_TRUE(bySources->LoadSources("", kConstantColour, "", "", "", ""));
        EXPECT_EQ(bySources->LoadSources("", kConstantColour, "", "", "", ""), reload);
        EXPECT_EQ(Compiles() - before, reload ? 4u : 2u);
        EXPECT_TRUE(byRecord->IsLoaded());
    }
    // Nothing to compile: false, and no compile.
    auto empty = Make("empty");
    const uint32_t before = Compiles();
    EXPECT_FALSE(empty->Load(GetEmptyShaderSource()));
    EXPECT_EQ(Compiles(), before);
    // IsLoaded tells that a load was made, not that there is code: it holds here although Load
    // returned false.
    EXPECT_TRUE(empty->IsLoaded());
}

TEST_F(CShaderTest, AFragmentOnlySourceTakesMainAndPs30AndGetsNoVertexObject)
{
    Start();
    auto shader = Make("fragment_only");
    // Forty float3 constants do not fit the 32 registers of ps_2_0.
    ASSERT_TRUE(shader->LoadSources("", "float3 w[40]; float4 main() : COLOR { return w[39].x; }", "", "", "", ""));
    EXPECT_NE(shader->GetPixelShaderObject(), nullptr);
    EXPECT_EQ(shader->GetVertexShaderObject(), nullptr);
    EXPECT_FALSE(shader->HasVertexCode());
    // The source defines main, so asking for start as the fragment entry makes the load fail; no
    // other function is picked in its place.
    EXPECT_FALSE(Make("other")->LoadSources("", "float4 main() : COLOR { return 1; }", "", "", "start", ""));
}

// One way for a load to fail. Either a source does not compile and failing is Count, or the
// sources are good and the named device call is made to fail. expected omits the log prefix, which
// the test adds.
struct SLogCase {
    const char* name;
    std::string vertex;
    std::string fragment;
    d3d9test::ECall failing; // Count: none
    std::string expected;
};

// GoogleTest finds this overload through the namespace of the type and prints the case name;
// without it a failure would show the raw bytes of the structure.
void PrintTo(const SLogCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kGoodVertex = "float4 main(float4 p : POSITION) : POSITION { return p; }";
const std::string kBadVertex = "float4 main(float4 p : POSITION) : POSITION { return q; }";
const std::string kBadFragment = "float4 main() : COLOR { return foo; }";

// Builds the compiler's message for an undeclared name. Columns start at 1, hence the + 1: foo is
// at index 31 of kBadFragment and is reported as 1:32. The source must be a single line, and the
// name must not occur earlier in it.
std::string At(const std::string& source, const char* name)
{
    return "1:" + std::to_string(source.find(name) + 1) + ": error: undeclared identifier '" + name + "'";
}

// The table reads the strings above while it is being initialised, so it has to stay below them in
// this file.
const SLogCase kLogCases[] = {
    {"VertexCompile", kBadVertex, kConstantColour, d3d9test::ECall::Count, "(vertex) LoadShader failed: " + At(kBadVertex, "q")},
    {"VertexObject", kGoodVertex, kConstantColour, d3d9test::ECall::CreateVertexShader, "CreateVertexShader failed"},
    {"FragmentCompile", "", kBadFragment, d3d9test::ECall::Count, "(fragment) LoadShader failed: " + At(kBadFragment, "foo")},
    {"FragmentObject", "", kConstantColour, d3d9test::ECall::CreatePixelShader, "CreatePixelShader failed"},
};

class CShaderLogTest : public CShaderTest, public ::testing::WithParamInterface<SLogCase> {};

TEST_P(CShaderLogTest, FailuresAreLoggedAndObjectsAreRetriedAtTheNextBind)
{
    const SLogCase& c = GetParam();
    Start();
    const std::string line = "[graphics][3]: " + c.expected;
    const size_t before = LogCount(line);
    // Armed before the load and for a single call, so the load meets the failure and the retry
    // further down succeeds.
    if (c.failing != d3d9test::ECall::Count)
        d3d9test::FailNextCalls(c.failing, 1, E_FAIL);
    auto shader = Make("failing");
    EXPECT_FALSE(shader->LoadSources(c.vertex, c.fragment, "", "", "", ""));
    EXPECT_EQ(LogCount(line), before + 1);
    // A source that did not compile leaves no code to make an object from, so the retry applies to
    // the two device cases.
    if (c.failing == d3d9test::ECall::Count)
        return;
    // The code is kept; the object comes at the next bind.
    shader->RestoreDeviceObjects();
    // The two getters return different pointer types; the casts give the conditional one common
    // type.
    EXPECT_NE(c.failing == d3d9test::ECall::CreateVertexShader ? static_cast<void*>(shader->GetVertexShaderObject())
                                                               : static_cast<void*>(shader->GetPixelShaderObject()),
        nullptr);
}

// The case name becomes the test name's suffix, so names must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, CShaderLogTest, ::testing::ValuesIn(kLogCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CShaderTest, AfterADeviceResetTheObjectsComeBackAtTheNextDrawWithoutACompile)
{
    Start();
    zj::res::CShadersFactory factory;
    // The shader comes from a factory here rather than from Make, and the factory must outlive the
    // device reset below.
    auto shader = factory.LoadCustomShader(CKeyStringStorage<88>("custom"), Fragment(kConstantColour)).lock();
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->GetPixelShaderObject(), nullptr);
    const uint32_t compiles = Compiles();
    StartWindowed(48, 48, 48, 48); // a new mode resets the device
    // The reset took the device object away. The shader itself is still alive, held by the locked
    // pointer and the factory.
    EXPECT_EQ(shader->GetPixelShaderObject(), nullptr);
    auto texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    ASSERT_TRUE(m_renderer.BeginFrame());
    // Setting a constant works while the object is still missing, since names are resolved through
    // the constant table kept with the code.
    ASSERT_TRUE(SetShaderFloat4(shader.get(), "blend_color", 0, 1, 0, 1));
    Square(shader, 0, texture->get());
    m_renderer.SetShader(nullptr);
    m_renderer.EndFrame();
    // Drawing the square made the object again, and the unchanged compile count shows that it came
    // from the kept code.
    EXPECT_NE(shader->GetPixelShaderObject(), nullptr);
    EXPECT_EQ(Compiles(), compiles);
    EXPECT_EQ(ReadBackBuffer().At(2, 2), 0xFF00FF00u);
}

TEST_F(CShaderTest, AShaderCompiledBeforeTheDeviceExistsDrawsOnceItDoes)
{
    auto shader = Make("early");
    // Compiling needs no device, so the load succeeds and leaves code without an object; the draw
    // after Start creates it.
    ASSERT_TRUE(shader->Load(Fragment(kConstantColour)));
    EXPECT_TRUE(shader->HasPixelCode());
    EXPECT_EQ(shader->GetPixelShaderObject(), nullptr);
    Start();
    auto texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    ASSERT_TRUE(m_renderer.BeginFrame());
    ASSERT_TRUE(SetShaderFloat4(shader.get(), "blend_color", 1, 0, 0, 1));
    Square(shader, 0, texture->get());
    m_renderer.SetShader(nullptr);
    m_renderer.EndFrame();
    EXPECT_EQ(ReadBackBuffer().At(2, 2), 0xFFFF0000u);
}

TEST_F(CShaderTest, TheDefaultShadersBindNoProgram)
{
    Start();
    zj::res::CShadersFactory factory;
    auto texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    ASSERT_TRUE(m_renderer.BeginFrame());
    const auto calls = Record([&] {
        m_renderer.DrawImage(texture->get(), {0, 0, 8, 8}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
        const zj::misc::CVector2 quad[4] = {{10, 0}, {14, 0}, {14, 4}, {10, 4}};
        m_renderer.FillQuad(quad, Rgba(255, 0, 0, 255));
        // Drawing is batched, so the flush has to happen inside the recording; otherwise the calls
        // could be issued after it ended.
        m_renderer.Flush();
    });
    m_renderer.EndFrame();
    // Guards the loop below, which would pass without checking anything if no shader call had been
    // recorded.
    EXPECT_GT(CountCalls(calls, "SetPixelShader"), 0u);
    for (const auto& call : calls) {
        if (call.name == "SetPixelShader" || call.name == "SetVertexShader") {
            EXPECT_EQ(call.arguments, "null");
        }
    }
    EXPECT_EQ(factory.GetDefaultTexturedShader()->GetPixelShaderObject(), nullptr);
    EXPECT_EQ(factory.GetDefaultSimpleShader()->GetVertexShaderObject(), nullptr);
}

TEST_F(CShaderTest, AReferenceSceneIsTheSameWithTheRealFactory)
{
    auto texture = MakeTexture(4, 4, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu, 0xFF102030u, 0xFF405060u,
                                         0xFF708090u, 0xFFA0B0C0u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu,
                                         0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u});
    // The scene mixes a scaled texture with half-transparent texels and a half-transparent quad,
    // so a difference in filtering, blending or shader choice would show in the pixels.
    const auto draw = [&] {
        EXPECT_TRUE(m_renderer.BeginFrame());
        m_renderer.DrawImage(texture->get(), {3, 5, 40, 30}, {0, 0, 0, 0}, Rgba(200, 255, 128, 255));
        const zj::misc::CVector2 quad[4] = {{30, 20}, {60, 25}, {50, 60}, {20, 50}};
        m_renderer.FillQuad(quad, Rgba(255, 0, 0, 128));
        m_renderer.EndFrame();
        return ReadBackBuffer().pixels;
    };
    Start();
    // Drawn before the factory exists, this picture is the reference for the one drawn with it.
    const std::vector<uint32_t> fixed = draw();
    zj::res::CShadersFactory factory;
    EXPECT_EQ(draw(), fixed);
}

TEST_F(CShaderTest, SettersNeedAShaderATableAndADevice)
{
    auto shader = Make("setters");
    // An unloaded shader has no constant table to look the name up in.
    EXPECT_FALSE(SetShaderFloat2(shader.get(), "tex_scale", 1, 2)); // no table
    ASSERT_TRUE(shader->Load(Fragment(R"(
        float2 tex_scale; int size; float threshold; float4 colour; float3 taps[3]; float3x3 views[2];
        float4 main() : COLOR { return colour; })")));
    EXPECT_FALSE(SetShaderFloat2(shader.get(), "tex_scale", 1, 2)); // no device
    EXPECT_FALSE(SetShaderFloat2(nullptr, "tex_scale", 1, 2));
    // Calls that fail for want of a shader, table or device are not counted, unlike the unknown
    // name further down, which returns false but raises the count.
    EXPECT_EQ(shader->GetConstantUpdates(), 0u);
    Start();
    EXPECT_TRUE(SetShaderFloat2(shader.get(), "tex_scale", 0.5f, 0.25f));
    EXPECT_EQ(shader->GetConstantUpdates(), 1u);
    EXPECT_FALSE(SetShaderFloat2(shader.get(), "nothing", 1, 2));
    EXPECT_EQ(shader->GetConstantUpdates(), 2u);
    EXPECT_TRUE(SetShaderInt(shader.get(), "size", 9));
    EXPECT_TRUE(SetShaderFloat(shader.get(), "threshold", 0.75f));
    EXPECT_TRUE(SetShaderFloat4(shader.get(), "colour", 1, 2, 3, 4));
    const float taps[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(SetShaderFloat3Array(shader.get(), "taps", taps, 2));
    zj::misc::CMatrix3 views[2];
    views[0].Set(1, 2, 3, 4, 5, 6, 7, 8, 9);
    views[1].Set(9, 8, 7, 6, 5, 4, 3, 2, 1);
    EXPECT_TRUE(SetShaderMatrix3Array(shader.get(), "views", views, 2));
    // Two updates so far, plus the int, float, float4, float3 array and matrix array setters, make
    // seven.
    EXPECT_EQ(shader->GetConstantUpdates(), 7u);
    using R = std::array<float, 4>;
    // Registers follow the order of declaration, even for constants main does not read: tex_scale
    // 0, size 1, threshold 2, colour 3, taps 4 to 6, views 7 to 12. Unused components read as
    // zero.
    EXPECT_EQ(PixelRegister(0), (R{0.5f, 0.25f, 0, 0}));
    EXPECT_EQ(PixelRegister(1), (R{9, 0, 0, 0}));
    EXPECT_EQ(PixelRegister(2), (R{0.75f, 0, 0, 0}));
    EXPECT_EQ(PixelRegister(3), (R{1, 2, 3, 4}));
    // Register 5 is taps[1]. The test passed two of the three elements, tightly packed as six
    // floats, and each was spread to its own register.
    EXPECT_EQ(PixelRegister(5), (R{4, 5, 6, 0}));
    EXPECT_EQ(PixelRegister(7), (R{1, 2, 3, 0}));
    // Each matrix takes three registers, so views[1] starts at 10 and its last three values land
    // in 12.
    EXPECT_EQ(PixelRegister(12), (R{3, 2, 1, 0}));
}

TEST_F(CShaderTest, ApplyDefaultsWritesTheInitialisers)
{
    Start();
    auto shader = Make("defaults");
    ASSERT_TRUE(shader->Load(Fragment("float4 a; float4 tint = {0.25, 0.5, 0.75, 1}; int n = 3;\n"
                                      "float4 main() : COLOR { return tint * n + a; }")));
    // Set by hand so that the check below can see ApplyDefaults clear it: after the defaults
    // overwrite registers, the shader's own constants can no longer count as current.
    shader->SetPixelConstantsCurrent(true);
    shader->ApplyDefaults(false);
    EXPECT_FALSE(shader->IsPixelConstantsCurrent());
    // a has no initialiser but still occupies register 0, so tint is in 1 and n in 2, where the
    // integer is stored as the float 3.
    EXPECT_EQ(PixelRegister(1), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(PixelRegister(2), (std::array<float, 4>{3, 0, 0, 0}));
}

// Two effects' shaders whose constants share registers, each set once and drawn in
// every frame: each draws with its own values in every frame.
TEST_F(CShaderTest, ShadersWithOverlappingRegistersKeepTheirConstantsOverFrames)
{
    Start();
    auto red = Make("red");
    auto green = Make("green");
    ASSERT_TRUE(red->Load(Fragment(kConstantColour)));
    ASSERT_TRUE(green->Load(Fragment("float4 other; float4 main() : COLOR { return other; }")));
    auto texture = MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(m_renderer.BeginFrame());
        // Set in the first frame alone. Both constants live in register 0, so from the second
        // frame on red is right only if binding it writes its value back over green's.
        if (frame == 0) {
            ASSERT_TRUE(SetShaderFloat4(red.get(), "blend_color", 1, 0, 0, 1));
        }
        Square(red, 0, texture->get());
        if (frame == 0) {
            // This write comes after red's square was submitted and must not recolour it, even if
            // that square is still waiting in the batch.
            ASSERT_TRUE(SetShaderFloat4(green.get(), "other", 0, 1, 0, 1));
        }
        Square(green, 20, texture->get());
        m_renderer.SetShader(nullptr);
        m_renderer.EndFrame();
        const auto image = ReadBackBuffer();
        EXPECT_EQ(image.At(4, 4), 0xFFFF0000u);
        EXPECT_EQ(image.At(24, 4), 0xFF00FF00u);
    }
}

// tex_scale is set for each image before the previous image's vertices are drawn.
TEST_F(CShaderTest, OneProgramOverImagesOfTwoSizesInOneBatch)
{
    Start();
    auto shader = Make("scaled");
    // tex_scale holds the reciprocals of the image size; times 16 they become visible colours, a
    // quarter giving 0x40 and a half 0x80. The two images swap width and height, so a stale scale
    // would give both the same colour.
    ASSERT_TRUE(shader->Load(Fragment("float2 tex_scale; float4 main() : COLOR { return float4(tex_scale * 16, 0, 1); }")));
    // Asks the renderer to set tex_scale from each image, which is why the test never sets it.
    shader->SetUsesTexScale(true);
    auto wide = MakeTexture(64, 32, std::vector<uint32_t>(64 * 32, 0xFFFFFFFFu));
    auto tall = MakeTexture(32, 64, std::vector<uint32_t>(32 * 64, 0xFFFFFFFFu));
    ASSERT_TRUE(m_renderer.BeginFrame());
    m_renderer.SetShader(shader);
    m_renderer.DrawImage(wide->get(), {0, 0, 8, 8}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
    m_renderer.DrawImage(tall->get(), {20, 0, 8, 8}, {0, 0, 0, 0}, Rgba(255, 255, 255, 255));
    m_renderer.SetShader(nullptr);
    m_renderer.EndFrame();
    const auto image = ReadBackBuffer();
    EXPECT_EQ(image.At(4, 4), 0xFF408000u);  // 16/64, 16/32
    EXPECT_EQ(image.At(24, 4), 0xFF804000u); // 16/32, 16/64
}

TEST_F(CShaderTest, AnUnchangedWriteOfTheOwnerWritesNothingButCounts)
{
    Start();
    auto shader = Make("repeat");
    ASSERT_TRUE(shader->Load(Fragment(kConstantColour)));
    const auto calls = Record([&] {
        EXPECT_TRUE(SetShaderFloat4(shader.get(), "blend_color", 0.5f, 0.5f, 0.5f, 1));
        EXPECT_TRUE(SetShaderFloat4(shader.get(), "blend_color", 0.5f, 0.5f, 0.5f, 1));
        EXPECT_TRUE(SetShaderFloat4(shader.get(), "blend_color", 0.25f, 0.5f, 0.5f, 1));
    });
    // The second call repeats the values already written and is skipped, while the first and third
    // reach the device. All three count as updates.
    EXPECT_EQ(CountCalls(calls, "SetPixelShaderConstantF"), 2u);
    EXPECT_EQ(shader->GetConstantUpdates(), 3u);
}

TEST_F(CShaderTest, EveryShaderAnswersAVariableSampleCount)
{
    EXPECT_TRUE(Make("any")->HasVariableSampleCount());
    // Checks a shader of another class as well, so the answer does not depend on CD3D9Shader;
    // neither of them needs a device.
    CTestShader base(d3d9tests::kPixelTag, false);
    EXPECT_TRUE(base.HasVariableSampleCount());
}

} // namespace
} // namespace zj::graphics
