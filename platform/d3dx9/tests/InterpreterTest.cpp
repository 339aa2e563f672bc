// Compiled programs drawn by the software device: inputs, samplers, loop limits and
// hostile constants.
#include "CompileHelpers.h"
#include "platform/d3d9/tests/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace d3dx9tests {
namespace {

// Draws quads into a 16 by 16 texture target with programs compiled from source, then reads the
// texels back to check what the interpreter computed. A pixel test calls BindPixel first, then
// SetFloats, which writes through the table of the program bound last, then DrawFull and
// ReadTarget. Programs encode what they measure in colour channels, for instance a pixel position
// or loop count divided by 255, so that it returns as a whole byte.
constexpr UINT kSize = 16;

// Each argument must lie in 0 to 255: nothing is masked, so a larger value would spill into the
// channel above it.
std::uint32_t Argb(int a, int r, int g, int b)
{
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
        static_cast<std::uint32_t>(b);
}

// The shift picks the channel: 24 alpha, 16 red, 8 green, 0 blue.
int Channel(std::uint32_t argb, int shift)
{
    return static_cast<int>((argb >> shift) & 0xFF);
}

class CInterpreterTest : public d3d9tests::CDeviceTest {
protected:
    void SetUp() override
    {
        CDeviceTest::SetUp();
        CreateDevice(kSize, kSize);
        UseTextureTarget(kSize, kSize);
        // Without culling, a quad is drawn whichever way its corners wind.
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        Clear(0);
    }

    void TearDown() override
    {
        // Unbinds the shaders while the device still exists, since a device keeps a reference to a
        // bound shader. The check covers a SetUp that ended before it had a device.
        if (m_device) {
            m_device->SetPixelShader(nullptr);
            m_device->SetVertexShader(nullptr);
        }
        CDeviceTest::TearDown();
    }

    // Compiles and binds a pixel program; its table stays for setting constants.
    void BindPixel(const char* source, const char* profile = "ps_3_0")
    {
        // Replaces the previous program and its table. A failed assertion returns from this helper
        // only, not from the calling test.
        m_pixel = CompileText(source, profile);
        ASSERT_EQ(m_pixel.result, S_OK) << m_pixel.errors;
        IDirect3DPixelShader9* shader = nullptr;
        ASSERT_EQ(m_device->CreatePixelShader(m_pixel.code.data(), &shader), D3D_OK);
        ASSERT_EQ(m_device->SetPixelShader(shader), D3D_OK);
        // Drops the reference from creation; the device's binding keeps the shader alive.
        shader->Release();
    }

    void SetFloats(const char* name, std::initializer_list<float> values)
    {
        // An unknown name ends in a null handle, which the setter refuses, so the assertion
        // catches it.
        const std::vector<float> v(values);
        ASSERT_EQ(m_pixel.table->SetFloatArray(m_device, m_pixel.table->GetConstantByName(nullptr, name), v.data(),
                      static_cast<UINT>(v.size())),
            S_OK);
    }

    void BindTexture(UINT stage, const std::vector<std::uint32_t>& pixels, UINT width = kSize, UINT height = kSize)
    {
        IDirect3DTexture9* texture = CreateTexture(width, height, pixels);
        m_device->SetTexture(stage, texture);
        texture->Release();
    }

    // Covers the target texel for pixel, with texture coordinates on texel centres.
    void DrawFull(std::uint32_t diffuse = 0xFFFFFFFFu) { DrawQuad(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, diffuse); }

    SCompiled m_pixel;
};

std::vector<std::uint32_t> Pattern(int seed)
{
    // Green is i * 5 + 90 modulo 256. As 5 is odd, the 256 texels all get different greens, so a
    // test comparing green notices a fetch from the wrong texel. With seed 7, texel 0 is (7, 21,
    // 90, 7) and texel 1 is (44, 32, 95, 30) in ARGB order.
    std::vector<std::uint32_t> pixels(kSize * kSize);
    for (UINT i = 0; i < pixels.size(); ++i)
        pixels[i] = Argb((i * 37 + seed) & 0xFF, (i * 11 + seed * 3) & 0xFF, (i * 5 + 90) & 0xFF, (i * 23 + seed) & 0xFF);
    return pixels;
}

TEST_F(CInterpreterTest, VposIsThePixelAndS1SamplesStageOneAndUnboundReadsOpaqueBlack)
{
    // Stage 0 is left unbound on purpose, so that tex2D(first, t) shows what a missing texture
    // reads as.
    const std::vector<std::uint32_t> second = Pattern(7);
    BindTexture(1, second);
    BindPixel(R"(
        sampler2D first : register(s0);
        sampler2D second : register(s1);
        float4 main(float2 t : TEXCOORD0, float2 p : VPOS) : COLOR
        {
            float4 a = tex2D(first, t);
            float4 b = tex2D(second, t);
            return float4(p.x / 255, p.y / 255, b.g, a.a - a.r - a.g - a.b);
        })");
    DrawFull();
    const d3d9tests::SImage image = ReadTarget();
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x) {
            const std::uint32_t pixel = image.At(x, y);
            ASSERT_EQ(Channel(pixel, 16), static_cast<int>(x));
            ASSERT_EQ(Channel(pixel, 8), static_cast<int>(y));
            ASSERT_EQ(Channel(pixel, 0), Channel(second[y * kSize + x], 8)) << x << "," << y;
            // Alpha is a.a - a.r - a.g - a.b, which reaches 1 for opaque black; white would give
            // -2 and transparent black 0.
            ASSERT_EQ(Channel(pixel, 24), 255);
        }
}

TEST_F(CInterpreterTest, LoopsStopAfter255Iterations)
{
    BindPixel(R"(
        int size;
        float4 main() : COLOR
        {
            float s = 0;
            for (int i = 0; i < size; i++)
                s += 1.0 / 255;
            return float4(s, 0, 0, 1);
        })");
    // Each pass adds 1/255 to red, so the red byte equals the number of passes: 100 passes read
    // back as 100.
    for (const auto& [size, expected] : {std::pair{0.0f, 0}, {100.0f, 100}, {254.0f, 254}, {1e6f, 255}}) {
        SetFloats("size", {size});
        DrawFull();
        // The program ignores position, so one texel stands for the whole target.
        EXPECT_EQ(Channel(ReadTarget().At(3, 3), 16), expected) << size;
    }
}

TEST_F(CInterpreterTest, HostileConstantsNeverCrash)
{
    BindTexture(0, Pattern(1));
    BindPixel(R"(
        sampler2D s;
        float3 weights[4];
        int size;
        float2 tex_scale;
        float4 main(float2 t : TEXCOORD0, float4 c : COLOR0) : COLOR
        {
            float4 sum = 0;
            for (int i = 0; i < size; i++)
                sum += tex2D(s, t + weights[i].xy * tex_scale) * weights[i].z / tex_scale.x;
            return sum * c + weights[size].x;
        })");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Each value serves as loop limit, array index, texture coordinate and divisor. NaN,
    // infinities and 1e30 have no int equivalent, and converting them with a plain C++ cast is
    // undefined. Pixels are not compared; the test only needs the setters to succeed and the draws
    // to return.
    for (const float value : {nan, 1e30f, -1e30f, infinity, -infinity}) {
        SetFloats("weights", {value, value, value, value, value, value});
        SetFloats("size", {value});
        SetFloats("tex_scale", {value, value});
        DrawFull();
        ReadTarget();
    }
}

TEST_F(CInterpreterTest, LinearFilteringMatchesTheAverageOfTheTexels)
{
    std::vector<std::uint32_t> texture(kSize * kSize);
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x)
            texture[y * kSize + x] = Argb(255, static_cast<int>(x * 16), static_cast<int>(y * 16), 128);
    BindTexture(0, texture);
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    BindPixel(R"(
        sampler2D s;
        float2 tex_scale;
        float4 main(float2 t : TEXCOORD0) : COLOR { return tex2D(s, t + float2(0.5, 0.5) * tex_scale); })");
    // Half of 1/16 moves each sample from a texel centre to the corner shared by four texels.
    SetFloats("tex_scale", {1.0f / kSize, 1.0f / kSize});
    DrawFull();
    const d3d9tests::SImage image = ReadTarget();
    // The last row and column are left out because their samples would blend with texels past the
    // edge. Elsewhere red averages two neighbours: at x = 3, (48 + 64) / 2 = 56, which is 3 * 16 +
    // 8.
    for (UINT y = 0; y + 1 < kSize; ++y)
        for (UINT x = 0; x + 1 < kSize; ++x) {
            EXPECT_NEAR(Channel(image.At(x, y), 16), x * 16 + 8, 2);
            EXPECT_NEAR(Channel(image.At(x, y), 8), y * 16 + 8, 2);
        }
}

TEST_F(CInterpreterTest, VertexProgramMovesTheQuadByItsOffset)
{
    SCompiled vertex = CompileText("float4 offset; float4 main(float4 p : POSITION) : POSITION { return p + offset; }", "vs_3_0");
    ASSERT_EQ(vertex.result, S_OK) << vertex.errors;
    IDirect3DVertexShader9* shader = nullptr;
    ASSERT_EQ(m_device->CreateVertexShader(vertex.code.data(), &shader), D3D_OK);
    const float offset[4] = {5, 3, 0, 0};
    // Constants belong to the device, not the shader, so this can come before SetVertexShader; the
    // first quad is drawn with no vertex program and ignores it.
    ASSERT_EQ(vertex.table->SetFloatArray(m_device, vertex.table->GetConstantByName(nullptr, "offset"), offset, 4), S_OK);
    DrawQuad(1.5f, 1.5f, 4.5f, 3.5f, 0xFF00FF00u);
    const d3d9tests::SImage before = ReadTarget();
    // Without this clear, the unmoved quad would still be in the second image.
    Clear(0);
    ASSERT_EQ(m_device->SetVertexShader(shader), D3D_OK);
    shader->Release();
    DrawQuad(1.5f, 1.5f, 4.5f, 3.5f, 0xFF00FF00u);
    const d3d9tests::SImage after = ReadTarget();
    int covered = 0;
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x) {
            // The bounds are tested first because x and y are unsigned and x - 5 would wrap below
            // 5. Texel (7, 5) is compared with (2, 2) of the first image.
            const std::uint32_t expected = (x >= 5 && y >= 3) ? before.At(x - 5, y - 3) : 0u;
            ASSERT_EQ(after.At(x, y), expected) << x << "," << y;
            covered += expected != 0;
        }
    // Edges at 1.5 to 4.5 and 1.5 to 3.5 cover columns 2 to 4 and rows 2 to 3, six texels. The
    // count keeps two empty images from passing as equal.
    EXPECT_EQ(covered, 6);
}

} // namespace
} // namespace d3dx9tests
