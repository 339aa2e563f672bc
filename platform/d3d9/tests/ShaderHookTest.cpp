// Pixel and vertex programs run through the loader hook.
#include "DeviceFixture.h"
#include "ImageCompare.h"
#include "TestPrograms.h"

#include <cmath>
#include <ostream>

namespace d3d9tests {
namespace {

// Shader code in these tests is a single tag word that the registered loader maps to a C++ program
// object, so pixel and vertex programs run without real bytecode. SetUp registers the fixture's
// loader before a test creates a shader, because creation fails without one. BindPixelProgram adds
// a lambda to the loader, creates and binds the shader, and returns the program so that its calls
// can be counted. Drawing then hands the lambda spans of pixels, and the tests check what it
// received or what its output left in the target.
class CShaderHookTest : public CDeviceTest {
protected:
    void SetUp() override
    {
        CDeviceTest::SetUp();
        CreateDevice(8, 8);
        UseTextureTarget(8, 8);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        RegisterShaderProgramLoader(&m_loader);
        Clear(0);
    }

    // Binds a pixel program made of the body; the binding keeps it.
    std::shared_ptr<CPixelProgram> BindPixelProgram(CPixelProgram::Body body)
    {
        auto program = std::make_shared<CPixelProgram>(std::move(body));
        // The program must be known to the loader before CreatePixelShader looks up the tag.
        m_loader.Add(kPixelTag, program);
        const DWORD code[] = {kPixelTag};
        IDirect3DPixelShader9* shader = nullptr;
        // These are EXPECT checks because an ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_EQ(m_device->CreatePixelShader(code, &shader), D3D_OK);
        EXPECT_EQ(m_device->SetPixelShader(shader), D3D_OK);
        // The count reaches 0 although the shader is bound: the device's hold on it is not part of
        // the count callers see.
        EXPECT_EQ(shader->Release(), 0u);
        return program;
    }

    void BindTexture(UINT stage, UINT width, UINT height, const std::vector<std::uint32_t>& pixels)
    {
        IDirect3DTexture9* texture = CreateTexture(width, height, pixels);
        m_device->SetTexture(stage, texture);
        texture->Release();
    }

    CTestLoader m_loader;
};

struct SSeenPixel {
    SShaderVec4 vpos, texcoord, colour0, colour1;
};

TEST_F(CShaderHookTest, TheProgramGetsThePixelInputsAndConstants)
{
    std::vector<SSeenPixel> seen;
    std::vector<float> constants;
    const auto program = BindPixelProgram([&](const SPixelSpanInputs& in, const SShaderConstants& c, const CShaderSampler&,
                                              SShaderVec4* out) {
        // The span arrays are copied out during the call, so the checks after the draw do not
        // depend on their lifetime.
        for (UINT i = 0; i < in.count; ++i) {
            seen.push_back({in.vpos[i], in.texcoord0[i], in.color0[i], in.color1[i]});
            out[i] = {0, 0, 0, 1};
        }
        // Float registers have four components, so register 3 starts at index 12. Using assign
        // drops the values of the previous span, which keeps the final list at seven entries.
        constants.assign(c.floats + 4 * 3, c.floats + 4 * 4);
        // Index 9 is the second component of integer register 2, set to 6 below. Booleans take one
        // entry for each register.
        constants.push_back(static_cast<float>(c.ints[4 * 2 + 1]));
        constants.push_back(static_cast<float>(c.bools[7]));
        constants.push_back(static_cast<float>(c.floatCount));
    });
    const float floats[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const int ints[4] = {5, 6, 7, 8};
    const BOOL yes = TRUE;
    ASSERT_EQ(m_device->SetPixelShaderConstantF(3, floats, 1), D3D_OK);
    ASSERT_EQ(m_device->SetPixelShaderConstantI(2, ints, 1), D3D_OK);
    ASSERT_EQ(m_device->SetPixelShaderConstantB(7, &yes, 1), D3D_OK);
    std::vector<STestVertex> quad;
    // The six corners form two triangles over x 1.5 to 5.5 and y 1.5 to 3.5, which hold the
    // centres of 4 x 2 pixels.
    for (const auto& [x, y] : {std::pair{1.5f, 1.5f}, {5.5f, 1.5f}, {1.5f, 3.5f}, {1.5f, 3.5f}, {5.5f, 1.5f}, {5.5f, 3.5f}}) {
        STestVertex v = Vertex(x, y, (x - 1.5f) / 4, (y - 1.5f) / 2, 0x80FF4000u);
        v.specular = 0x00102030u;
        quad.push_back(v);
    }
    Draw(D3DPT_TRIANGLELIST, quad, 2);
    // Exactly eight also shows that pixels along the shared diagonal are not shaded twice.
    ASSERT_EQ(seen.size(), 8u);
    for (const SSeenPixel& pixel : seen) {
        const float px = pixel.vpos.x, py = pixel.vpos.y;
        EXPECT_EQ(px, std::floor(px)); // no half-pixel offset
        EXPECT_TRUE(px >= 2 && px <= 5 && (py == 2 || py == 3)) << px << ", " << py;
        EXPECT_NEAR(pixel.texcoord.x, (px - 1.5f) / 4, 1e-5);
        EXPECT_NEAR(pixel.texcoord.y, (py - 1.5f) / 2, 1e-5);
        // The vertices supply only two coordinates; z and w are filled with 0 and 1.
        EXPECT_EQ(pixel.texcoord.z, 0.0f);
        EXPECT_EQ(pixel.texcoord.w, 1.0f);
        // The diffuse 0x80FF4000 arrives as red, green, blue, alpha in x, y, z, w, each byte
        // divided by 255.
        EXPECT_NEAR(pixel.colour0.x, 1.0f, 1e-6);
        EXPECT_NEAR(pixel.colour0.y, 64 / 255.0f, 1e-6);
        EXPECT_NEAR(pixel.colour0.z, 0.0f, 1e-6);
        EXPECT_NEAR(pixel.colour0.w, 128 / 255.0f, 1e-6);
        EXPECT_NEAR(pixel.colour1.x, 16 / 255.0f, 1e-6);
        EXPECT_NEAR(pixel.colour1.z, 48 / 255.0f, 1e-6);
    }
    EXPECT_EQ(constants, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 6, 1, 224}));
    EXPECT_LT(program->GetCalls(), 8); // once per span, not per pixel
}

TEST_F(CShaderHookTest, TheProgramRunsOncePerSpan)
{
    const auto program = BindPixelProgram([](const SPixelSpanInputs& in, auto&, auto&, SShaderVec4* out) {
        for (UINT i = 0; i < in.count; ++i)
            out[i] = {1, 1, 1, 1};
    });
    Draw(D3DPT_TRIANGLELIST, {Vertex(0, 0), Vertex(8, 0), Vertex(0, 6)}, 1);
    // The top edge at y = 0 counts and the tip at y = 6 does not, so rows 0 to 5 give one span
    // each.
    EXPECT_EQ(program->GetCalls(), 6);
}

TEST_F(CShaderHookTest, SamplersKeepTheirStates)
{
    BindTexture(0, 2, 1, {0xFFFF0000u, 0xFF0000FFu});
    BindTexture(1, 2, 1, {0xFFFF0000u, 0xFF0000FFu});
    // Stage 0 keeps the default point filter and wrapping. The textures are identical, so
    // different samples can only come from the sampler states.
    m_device->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    m_device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    std::vector<SShaderVec4> samples;
    BindPixelProgram([&](const SPixelSpanInputs& in, auto&, const CShaderSampler& sampler, SShaderVec4* out) {
        // A single point makes one span of one pixel, so this list is filled once. It pairs the
        // two stages at the same coordinates, then tries an unbound stage and a NaN.
        samples = {sampler.Sample(0, 0.5f, 0.5f), sampler.Sample(1, 0.5f, 0.5f), sampler.Sample(0, 1.25f, 0.5f),
            sampler.Sample(1, 1.25f, 0.5f), sampler.Sample(2, 0.5f, 0.5f), sampler.Sample(0, NAN, 0.5f)};
        for (UINT i = 0; i < in.count; ++i)
            out[i] = {0, 0, 0, 0};
    });
    Draw(D3DPT_POINTLIST, {Vertex(1, 1)}, 1);
    ASSERT_EQ(samples.size(), 6u);
    EXPECT_EQ(samples[0].z, 1.0f);  // point: texel 1, blue
    EXPECT_NEAR(samples[1].x, 0.5f, 1.0f / 255); // linear: halfway between red and blue
    EXPECT_NEAR(samples[1].z, 0.5f, 1.0f / 255);
    EXPECT_EQ(samples[2].x, 1.0f);  // wrapped to 0.25: red
    EXPECT_EQ(samples[3].z, 1.0f);  // clamped: blue
    EXPECT_EQ(samples[4].x, 0.0f);  // unbound
    EXPECT_EQ(samples[4].w, 1.0f);
    EXPECT_GE(samples[5].w, 0.0f);  // a NaN coordinate still reads a texel
}

TEST_F(CShaderHookTest, TheOutputIsClampedAndBlended)
{
    BindPixelProgram([](const SPixelSpanInputs& in, auto&, auto&, SShaderVec4* out) {
        // Red and green lie outside 0 to 1 on purpose. Blending the unclamped red of 2 at half
        // alpha would give full red instead of about 128.
        for (UINT i = 0; i < in.count; ++i)
            out[i] = {2.0f, -1.0f, 0.5f, 0.5f};
    });
    Clear(0xFF0000FFu);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawQuad(-0.5f, -0.5f, 1.5f, 1.5f);
    const double a = 128 / 255.0;
    // Over opaque blue, blue and alpha both become 128 x 0.5 + 255 x 0.5, about 191, and green
    // stays 0.
    EXPECT_TRUE(WithinTolerance(ReadTarget().At(0, 0), ArgbOf(128 * a + 255 * (1 - a), 255 * a, 0, 128 * a + 255 * (1 - a)), 1));
}

TEST_F(CShaderHookTest, UnbindingRestoresTheFixedStages)
{
    BindPixelProgram([](const SPixelSpanInputs& in, auto&, auto&, SShaderVec4* out) {
        for (UINT i = 0; i < in.count; ++i)
            out[i] = {1, 0, 0, 1};
    });
    // The diffuse is green while the program returns red, so the colour tells which path shaded
    // the pixel.
    DrawQuad(-0.5f, -0.5f, 1.5f, 1.5f, 0xFF00FF00u);
    EXPECT_EQ(ReadTarget().At(0, 0), 0xFFFF0000u);
    ASSERT_EQ(m_device->SetPixelShader(nullptr), D3D_OK);
    DrawQuad(-0.5f, -0.5f, 1.5f, 1.5f, 0xFF00FF00u);
    EXPECT_EQ(ReadTarget().At(0, 0), 0xFF00FF00u);
}

TEST_F(CShaderHookTest, ShaderCodeNeedsALoaderThatTakesIt)
{
    const DWORD unknown[] = {0x99};
    const DWORD pixel[] = {kPixelTag};
    const DWORD vertex[] = {kVertexTag};
    m_loader.Add(kPixelTag, std::make_shared<CPixelProgram>([](auto&, auto&, auto&, auto*) {}));
    m_loader.Add(kVertexTag, std::make_shared<CVertexProgram>(true, 0.0f, SShaderVec4{}));
    IDirect3DPixelShader9* pixelShader = nullptr;
    IDirect3DVertexShader9* vertexShader = nullptr;
    EXPECT_EQ(m_device->CreatePixelShader(unknown, &pixelShader), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->CreatePixelShader(nullptr, &pixelShader), D3DERR_INVALIDCALL);
    // The loader knows this tag, but its program can only run on vertices, so a pixel shader must
    // not be made from it.
    EXPECT_EQ(m_device->CreatePixelShader(vertex, &pixelShader), D3DERR_INVALIDCALL); // no pixel entry
    EXPECT_EQ(m_device->CreateVertexShader(unknown, &vertexShader), D3DERR_INVALIDCALL);
    // Even a tag that was added above is refused once no loader is registered.
    RegisterShaderProgramLoader(nullptr);
    EXPECT_EQ(m_device->CreatePixelShader(pixel, &pixelShader), D3DERR_INVALIDCALL);
    // None of the failed calls may leave a pointer behind that a caller could release.
    EXPECT_EQ(pixelShader, nullptr);
    EXPECT_EQ(vertexShader, nullptr);
}

struct SVertexCase {
    bool hasEntry;
    std::uint32_t expected; // at pixel 5, 1
};

class CVertexPrograms : public CShaderHookTest, public ::testing::WithParamInterface<SVertexCase> {};

TEST_P(CVertexPrograms, RunPerVertexOnlyWithAnEntry)
{
    // A program without an entry can still be created and bound; drawing then keeps the vertices
    // as they were supplied.
    m_loader.Add(kVertexTag, std::make_shared<CVertexProgram>(GetParam().hasEntry, 3.0f, SShaderVec4{0, 0, 1, 1}));
    const DWORD code[] = {kVertexTag};
    IDirect3DVertexShader9* shader = nullptr;
    ASSERT_EQ(m_device->CreateVertexShader(code, &shader), D3D_OK);
    m_device->SetVertexShader(shader);
    shader->Release();
    // The quad covers pixels 0 and 1. Pixel (5, 1) is reached only if the constant's 1 is added to
    // the program's 3; a shift of 3 alone would end at pixel 4.
    const float shift[4] = {1, 0, 0, 0};
    m_device->SetVertexShaderConstantF(0, shift, 1);
    DrawQuad(-0.5f, -0.5f, 1.5f, 1.5f, 0xFF00FF00u);
    const SImage image = ReadTarget();
    EXPECT_EQ(image.At(5, 1), GetParam().expected);
    // The original place must be empty after a shift, or green from the diffuse when the program
    // did not run.
    EXPECT_EQ(image.At(0, 0), GetParam().hasEntry ? 0u : 0xFF00FF00u);
}

INSTANTIATE_TEST_SUITE_P(Entries, CVertexPrograms,
    ::testing::Values(SVertexCase{true, 0xFF0000FFu}, SVertexCase{false, 0u}));

struct SConstantCase {
    const char* name;
    std::function<HRESULT(IDirect3DDevice9*, UINT, UINT)> set;
    UINT registers;
};

// GoogleTest finds this overload by argument type and prints the name in its messages instead of
// raw bytes.
void PrintTo(const SConstantCase& c, std::ostream* out)
{
    *out << c.name;
}

class CConstantBounds : public CShaderHookTest, public ::testing::WithParamInterface<SConstantCase> {};

TEST_P(CConstantBounds, AreChecked)
{
    const SConstantCase& c = GetParam();
    // The last register is still valid, which fixes the limit from below while the next call fixes
    // it from above.
    EXPECT_EQ(c.set(m_device, c.registers - 1, 1), D3D_OK);
    EXPECT_EQ(c.set(m_device, c.registers, 1), D3DERR_INVALIDCALL);
    // The start is in range, but the third register would be one past the end.
    EXPECT_EQ(c.set(m_device, c.registers - 2, 3), D3DERR_INVALIDCALL);
    // Start plus count wraps to 1 in 32 bits, so a check on the plain sum would let this through.
    EXPECT_EQ(c.set(m_device, 0xFFFFFFFFu, 2), D3DERR_INVALIDCALL);
}

// Each table holds four registers, more than the three that the largest request in AreChecked
// would read.
const float kFloats[4 * 4] = {1, 2, 3, 4};
const int kInts[4 * 4] = {1, 2, 3, 4};
const BOOL kBools[4] = {TRUE};

INSTANTIATE_TEST_SUITE_P(Tables, CConstantBounds,
    ::testing::Values(
        SConstantCase{"pixel floats", [](auto* d, UINT s, UINT n) { return d->SetPixelShaderConstantF(s, kFloats, n); }, 224},
        SConstantCase{"pixel ints", [](auto* d, UINT s, UINT n) { return d->SetPixelShaderConstantI(s, kInts, n); }, 16},
        SConstantCase{"pixel bools", [](auto* d, UINT s, UINT n) { return d->SetPixelShaderConstantB(s, kBools, n); }, 16},
        SConstantCase{"vertex floats", [](auto* d, UINT s, UINT n) { return d->SetVertexShaderConstantF(s, kFloats, n); }, 256},
        SConstantCase{"vertex ints", [](auto* d, UINT s, UINT n) { return d->SetVertexShaderConstantI(s, kInts, n); }, 16},
        SConstantCase{"vertex bools", [](auto* d, UINT s, UINT n) { return d->SetVertexShaderConstantB(s, kBools, n); }, 16}));

TEST_F(CShaderHookTest, ConstantsReadBackAsSet)
{
    const float floats[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Registers 222 and 223 are the last two of 224. Starting at 223 with the same count crosses
    // the end, so reads are bounded like writes.
    ASSERT_EQ(m_device->SetPixelShaderConstantF(222, floats, 2), D3D_OK);
    float read[8] = {};
    ASSERT_EQ(m_device->GetPixelShaderConstantF(222, read, 2), D3D_OK);
    EXPECT_EQ(std::vector<float>(read, read + 8), std::vector<float>(floats, floats + 8));
    EXPECT_EQ(m_device->GetPixelShaderConstantF(223, read, 2), D3DERR_INVALIDCALL);
    const int ints[4] = {-1, 2, -3, 4};
    int readInts[4] = {};
    m_device->SetVertexShaderConstantI(15, ints, 1);
    m_device->GetVertexShaderConstantI(15, readInts, 1);
    EXPECT_EQ(readInts[2], -3);
}

TEST_F(CShaderHookTest, ABoundShaderOutlivesItsLastCallerReference)
{
    const auto program = BindPixelProgram([](const SPixelSpanInputs& in, auto&, auto&, SShaderVec4* out) {
        for (UINT i = 0; i < in.count; ++i)
            out[i] = {0, 0, 1, 1};
    });
    // BindPixelProgram has already released the caller's only reference, so this draw relies on
    // the binding alone.
    DrawQuad(-0.5f, -0.5f, 0.5f, 0.5f);
    EXPECT_EQ(ReadTarget().At(0, 0), 0xFF0000FFu);
    IDirect3DPixelShader9* bound = nullptr;
    ASSERT_EQ(m_device->GetPixelShader(&bound), D3D_OK);
    ASSERT_NE(bound, nullptr);
    // GetPixelShader added a reference for the caller, and giving it back brings the visible count
    // to 0 again.
    EXPECT_EQ(bound->Release(), 0u);
}

} // namespace
} // namespace d3d9tests
