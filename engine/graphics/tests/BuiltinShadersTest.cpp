// The six built-in programs compile for their profiles and draw their formulas.
#include "engine/graphics/BuiltinShaders.h"
#include "platform/d3d9/tests/DeviceFixture.h"
#include "platform/d3dx9/D3DX9Shader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <ostream>

namespace zj::graphics {
namespace {

using namespace platform;

// Side in pixels of the target, the texture and the mask. SetUp writes x * 17 into the alpha byte,
// so 16 columns run exactly from 0 to 255; a larger side would overflow that byte.
constexpr UINT kSize = 16;

// What reflection has to report for one constant. index and count are registers of the given set,
// so a sampler and a float constant can both sit at 0 without clashing.
struct SConstantRow {
    const char* name;
    D3DXREGISTER_SET set;
    UINT index;
    UINT count;
    D3DXPARAMETER_CLASS parameterClass;
    D3DXPARAMETER_TYPE type;
};

// One program with its constants in the order the compiled table enumerates them: the test
// compares row i with constant i, so moving a row breaks it.
struct SBuiltinTable {
    const char* id;
    const char* profile;
    std::vector<SConstantRow> constants;
};

// gtest finds this by argument-dependent lookup and prints the id on a failure instead of the raw
// bytes of the struct.
void PrintTo(const SBuiltinTable& c, std::ostream* os)
{
    *os << c.id;
}

// The float registers follow on without gaps: weights take 0 to 168, size 169, tex_scale 170. The
// 169 registers hold one tap each, enough for a 13 x 13 kernel. size is declared as an int but
// lives in a float register, which is why the draw tests can write it through the same float
// setter as the rest.
const SBuiltinTable kTables[] = {
    {kBlurShaderId, "ps_3_0",
        {{"tex_sampler", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D},
            {"weights", D3DXRS_FLOAT4, 0, 169, D3DXPC_VECTOR, D3DXPT_FLOAT},
            {"size", D3DXRS_FLOAT4, 169, 1, D3DXPC_SCALAR, D3DXPT_INT},
            {"tex_scale", D3DXRS_FLOAT4, 170, 1, D3DXPC_VECTOR, D3DXPT_FLOAT}}},
    {kColorizeShaderId, "ps_2_0",
        {{"tex_sampler", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D},
            {"blend_color", D3DXRS_FLOAT4, 0, 1, D3DXPC_VECTOR, D3DXPT_FLOAT}}},
    {kGrayscaleShaderId, "ps_2_0",
        {{"tex_sampler", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D},
            {"blend_color", D3DXRS_FLOAT4, 0, 1, D3DXPC_VECTOR, D3DXPT_FLOAT}}},
    {kOutlineShaderId, "ps_3_0",
        {{"tex_sampler", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D},
            {"weights", D3DXRS_FLOAT4, 0, 169, D3DXPC_VECTOR, D3DXPT_FLOAT},
            {"size", D3DXRS_FLOAT4, 169, 1, D3DXPC_SCALAR, D3DXPT_INT},
            {"tex_scale", D3DXRS_FLOAT4, 170, 1, D3DXPC_VECTOR, D3DXPT_FLOAT},
            {"outline_color", D3DXRS_FLOAT4, 171, 1, D3DXPC_VECTOR, D3DXPT_FLOAT},
            {"threshold", D3DXRS_FLOAT4, 172, 1, D3DXPC_SCALAR, D3DXPT_FLOAT}}},
    {kMaskShaderId, "ps_3_0",
        {{"tex_sampler", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D},
            {"mask_sampler", D3DXRS_SAMPLER, 1, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D},
            {"mask_view", D3DXRS_FLOAT4, 0, 3, D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT}}},
    {kSaturationShaderId, "ps_2_0",
        {{"tex_sampler", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D},
            {"blend_color", D3DXRS_FLOAT4, 0, 1, D3DXPC_VECTOR, D3DXPT_FLOAT},
            {"saturation", D3DXRS_FLOAT4, 1, 1, D3DXPC_VECTOR, D3DXPT_FLOAT}}},
};

// Owns one reference to each interface and drops it on destruction. Hand it on by reference: a
// copy would release the same two references again.
struct SCompiledBuiltin {
    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* table = nullptr;
    std::string errors;

    ~SCompiledBuiltin()
    {
        if (code)
            code->Release();
        if (table)
            table->Release();
    }
};

// Compiles the pixel program of a built-in into out. A failed ASSERT returns from this function
// alone, not from the test, so callers that need the result check out themselves.
void CompileBuiltin(const char* id, SCompiledBuiltin& out)
{
    const CShaderSource* source = FindBuiltinShaderSource(id);
    ASSERT_NE(source, nullptr);
    // A built-in replaces the pixel stage and nothing else, so its record must leave the three
    // vertex fields empty.
    EXPECT_TRUE(source->vertexSource.empty());
    EXPECT_TRUE(source->vertexEntry.empty());
    EXPECT_TRUE(source->vertexVersion.empty());
    EXPECT_EQ(source->fragmentEntry, "main");
    ID3DXBuffer* errors = nullptr;
    const HRESULT result = D3DXCompileShader(source->fragmentSource.data(), static_cast<UINT>(source->fragmentSource.size()),
        nullptr, nullptr, "main", source->fragmentVersion.c_str(), 0, &out.code, &errors, &out.table);
    // The compiler can hand back messages on success too, so the buffer is released whatever the
    // result. The text is copied first because it dies with the buffer.
    if (errors) {
        out.errors = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    ASSERT_EQ(result, S_OK) << out.errors;
}

class CBuiltinTableTest : public ::testing::TestWithParam<SBuiltinTable> {};

TEST_P(CBuiltinTableTest, CompilesForItsProfileWithEveryConstantInOrder)
{
    const SBuiltinTable& c = GetParam();
    EXPECT_EQ(FindBuiltinShaderSource(c.id)->fragmentVersion, c.profile);
    SCompiledBuiltin compiled;
    CompileBuiltin(c.id, compiled);
    // Stops here if the compilation failed, since the assert inside CompileBuiltin ended only that
    // call and the table is used next.
    ASSERT_NE(compiled.table, nullptr);
    D3DXCONSTANTTABLE_DESC desc{};
    ASSERT_EQ(compiled.table->GetDesc(&desc), S_OK);
    // The counts must agree before the loop, which indexes the expected rows by the number of
    // constants found.
    ASSERT_EQ(desc.Constants, c.constants.size());
    for (UINT i = 0; i < desc.Constants; ++i) {
        const SConstantRow& row = c.constants[i];
        SCOPED_TRACE(row.name);
        D3DXCONSTANT_DESC constant{};
        // Goes in as the capacity of the descriptor array and comes out as the number filled; one
        // descriptor is passed, so it starts at 1.
        UINT count = 1;
        ASSERT_EQ(compiled.table->GetConstantDesc(compiled.table->GetConstant(nullptr, i), &constant, &count), S_OK);
        EXPECT_STREQ(constant.Name, row.name);
        // Lookup by name and by position must reach the same handle; the draw tests set their
        // constants by name.
        EXPECT_EQ(compiled.table->GetConstantByName(nullptr, row.name), compiled.table->GetConstant(nullptr, i));
        EXPECT_EQ(constant.RegisterSet, row.set);
        EXPECT_EQ(constant.RegisterIndex, row.index);
        EXPECT_EQ(constant.RegisterCount, row.count);
        EXPECT_EQ(constant.Class, row.parameterClass);
        EXPECT_EQ(constant.Type, row.type);
    }
}

// Cuts ten characters off each end of the id to name the case. gtest takes only letters, digits
// and underscores here and needs distinct names. An id shorter than 20 characters would wrap the
// unsigned length.
INSTANTIATE_TEST_SUITE_P(Programs, CBuiltinTableTest, ::testing::ValuesIn(kTables),
    [](const auto& info) { return std::string(info.param.id).substr(10, std::string(info.param.id).size() - 20); });

TEST(BuiltinShaders, OtherIdsHaveNoRecord)
{
    EXPECT_EQ(FindBuiltinShaderSource("__default_textured_shader__"), nullptr);
    EXPECT_EQ(FindBuiltinShaderSource(nullptr), nullptr);
    // Two lookups give the same address, so the record is one lasting object and not built anew
    // for each call.
    EXPECT_EQ(FindBuiltinShaderSource(kBlurShaderId), FindBuiltinShaderSource(kBlurShaderId));
}

// --- formulas ------------------------------------------------------------------------

using Colour = std::array<float, 4>; // r, g, b, a in 0..1

// Splits an ARGB word into r, g, b, a. The vertex colour 0xC0F0A060 becomes 240/255 = 0.941,
// 160/255 = 0.627, 96/255 = 0.376 and alpha 192/255 = 0.753.
Colour Unit(std::uint32_t argb)
{
    return {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f, (argb >> 24) / 255.0f};
}

Colour Mul(const Colour& a, const Colour& b)
{
    return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]};
}

// Draws one textured quad through a built-in and compares the result with the same formula
// computed on the CPU. SetUp prepares the device and the texture on stage 0, Bind compiles and
// sets the program, Set writes its constants, and Expect draws and compares. Bind has to come
// before Set, which looks the names up in the table Bind filled.
class CBuiltinDrawTest : public d3d9tests::CDeviceTest {
protected:
    // Vertex colour of the quad. Its four channels differ and lie below 1, so a swapped channel or
    // a forgotten multiplication changes the picture.
    static constexpr std::uint32_t kDiffuse = 0xC0F0A060u;

    void SetUp() override
    {
        CDeviceTest::SetUp();
        CreateDevice(kSize, kSize);
        UseTextureTarget(kSize, kSize);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Stage 0 holds the texture and stage 1 the mask. Clamping makes taps past the border
        // repeat the edge texel, as Texel does; with the default wrapping they would read the
        // opposite side.
        for (DWORD stage = 0; stage < 2; ++stage) {
            m_device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
            m_device->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        }
        Clear(0);
        for (UINT y = 0; y < kSize; ++y)
            for (UINT x = 0; x < kSize; ++x) {
                // i covers 0 to 255, and the factors 37, 13 and 29 are odd, so red, green and blue
                // each take every byte value exactly once. A tap that lands on a wrong texel
                // therefore shows in each colour channel.
                const UINT i = y * kSize + x;
                // Alpha rises along each row, so a threshold splits every span.
                m_texels[i] = (x * 17) << 24 | ((i * 37 + 11) & 0xFF) << 16 | ((i * 13 + 70) & 0xFF) << 8 | ((i * 29) & 0xFF);
                // White with a varying alpha. One step in x adds 7 and one in y adds 23, so a mask
                // read with its axes swapped gives other values.
                m_mask[i] = ((x * 7 + y * 23) & 0xFF) << 24 | 0x00FFFFFFu;
            }
        IDirect3DTexture9* texture = CreateTexture(kSize, kSize, m_texels);
        m_device->SetTexture(0, texture);
        // The device keeps its own reference while the texture is set, so the local one can go.
        texture->Release();
    }

    void TearDown() override
    {
        // No device exists if its creation failed. Otherwise the shader is unset so that the
        // device lets go of it before the base class tears things down.
        if (m_device)
            m_device->SetPixelShader(nullptr);
        CDeviceTest::TearDown();
    }

    // Call it once per test: the compiler writes its new pointers straight over those in
    // m_compiled, and the earlier ones would not be released.
    void Bind(const char* id)
    {
        CompileBuiltin(id, m_compiled);
        IDirect3DPixelShader9* shader = nullptr;
        ASSERT_EQ(m_device->CreatePixelShader(static_cast<const DWORD*>(m_compiled.code->GetBufferPointer()), &shader), D3D_OK);
        m_device->SetPixelShader(shader);
        shader->Release();
    }

    // values counts floats, not registers. The kernel arrives as packed triples, 169 * 3 = 507
    // floats for the full table, and SetFloatArray spreads them over the registers by the declared
    // shape of the constant.
    void Set(const char* name, const std::vector<float>& values)
    {
        ASSERT_EQ(m_compiled.table->SetFloatArray(m_device, m_compiled.table->GetConstantByName(nullptr, name), values.data(),
                      static_cast<UINT>(values.size())),
            S_OK)
            << name;
    }

    // CPU counterpart of the clamped sampler: Texel(-6, 3) gives texel (0, 3).
    Colour Texel(int x, int y) const
    {
        x = std::clamp(x, 0, static_cast<int>(kSize) - 1);
        y = std::clamp(y, 0, static_cast<int>(kSize) - 1);
        return Unit(m_texels[y * kSize + x]);
    }

    // Draws the quad 1:1 and compares each pixel with the formula, within 1/255.
    void Expect(const std::function<Colour(int x, int y)>& formula)
    {
        // Direct3D 9 has its pixel centres at whole coordinates. Shifting the quad by half a pixel
        // puts texel centres on them, so pixel 0 samples at 0.5/16 and no filtering blends
        // neighbours.
        DrawQuad(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, kDiffuse);
        const d3d9tests::SImage image = ReadTarget();
        for (int y = 0; y < static_cast<int>(kSize); ++y)
            for (int x = 0; x < static_cast<int>(kSize); ++x) {
                const Colour want = formula(x, y);
                const std::uint32_t got = image.At(x, y);
                // Unpacked in the r, g, b, a order of Colour, so index c means the same channel on
                // both sides.
                const int channels[4] = {static_cast<int>((got >> 16) & 0xFF), static_cast<int>((got >> 8) & 0xFF),
                    static_cast<int>(got & 0xFF), static_cast<int>(got >> 24)};
                // The formula may leave 0..1, while the 8-bit target cannot, so the wanted value
                // is clamped before it is scaled.
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(channels[c], std::clamp(want[c], 0.0f, 1.0f) * 255.0f, 1.0f)
                        << "pixel " << x << "," << y << " channel " << c;
            }
    }

    // Taps of an n x n kernel around the pixel with weights summing to 1.
    static std::vector<float> Taps(int n)
    {
        std::vector<float> taps;
        // n / 2 rounds down, which centres odd sizes: 3 gives offsets -1 to 1 with weight 1/9, 13
        // gives -6 to 6 and fills the table with 169 taps. For 0 the list stays empty.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                taps.push_back(static_cast<float>(i - n / 2));
                taps.push_back(static_cast<float>(j - n / 2));
                taps.push_back(1.0f / static_cast<float>(n * n));
            }
        return taps;
    }

    // Row-major pixels, kept after the upload because the formulas read their expected values from
    // them.
    std::vector<std::uint32_t> m_texels = std::vector<std::uint32_t>(kSize * kSize);
    std::vector<std::uint32_t> m_mask = std::vector<std::uint32_t>(kSize * kSize);
    SCompiledBuiltin m_compiled;
    const Colour m_c = Unit(kDiffuse);
};

TEST_F(CBuiltinDrawTest, BlurSumsTheWeightedTapsTimesTheColour)
{
    Bind(kBlurShaderId);
    // Tap offsets are in texels; this factor turns them into texture coordinates, 1/16 for each
    // texel.
    Set("tex_scale", {1.0f / kSize, 1.0f / kSize});
    // 0 must give an empty sum and so transparent black, 3 is a small kernel, and 13 uses the last
    // entry of the table.
    for (const int n : {0, 3, 13}) {
        SCOPED_TRACE(n);
        const std::vector<float> taps = Taps(n);
        if (n > 0)
            Set("weights", taps);
        // size is the number of taps and not the side of the kernel: 9 for n = 3, 169 for n = 13.
        Set("size", {static_cast<float>(n * n)});
        Expect([&](int x, int y) {
            Colour sum{0, 0, 0, 0};
            for (size_t t = 0; t < taps.size(); t += 3) {
                const Colour s = Texel(x + static_cast<int>(taps[t]), y + static_cast<int>(taps[t + 1]));
                for (int c = 0; c < 4; ++c)
                    sum[c] += s[c] * taps[t + 2];
            }
            return Mul(sum, m_c);
        });
    }
}

TEST_F(CBuiltinDrawTest, BlurSizeAboveTheTableStopsAtTheLoopLimit)
{
    Bind(kBlurShaderId);
    Set("tex_scale", {0, 0});
    // Every tap samples the pixel itself with weight 1/255: 255 taps give the texel.
    std::vector<float> taps;
    for (int i = 0; i < 169; ++i)
        taps.insert(taps.end(), {0.0f, 0.0f, 1.0f / 255});
    Set("weights", taps);
    // Far above both the 169 entries and the 255 iterations, so the limit of the loop decides
    // where the sum stops.
    Set("size", {1000000.0f});
    // Taps past the 169 of the table read 0, so 169 of the 255 iterations count.
    Expect([&](int x, int y) {
        // 169/255 is 0.663: where the texel's alpha is 1, the alpha drawn is 0.663 * 192 = 127.
        Colour s = Texel(x, y);
        for (float& v : s)
            v *= 169.0f / 255;
        return Mul(s, m_c);
    });
}

TEST_F(CBuiltinDrawTest, ColorizeIsTheBlendColourTimesTheAlpha)
{
    Bind(kColorizeShaderId);
    const Colour blend{0.2f, 0.9f, 0.5f, 0.8f};
    Set("blend_color", {blend[0], blend[1], blend[2], blend[3]});
    Expect([&](int x, int y) {
        // Only the alpha of texel times vertex colour enters; the texel's own colours must have no
        // effect. In the last column a is 0.753, so red comes out as 0.753 * 0.2 * 255 = 38.
        const float a = Mul(Texel(x, y), m_c)[3];
        return Colour{a * blend[0], a * blend[1], a * blend[2], a * blend[3]};
    });
}

TEST_F(CBuiltinDrawTest, GrayscaleAveragesTheColourChannels)
{
    Bind(kGrayscaleShaderId);
    const Colour blend{1.0f, 0.5f, 0.25f, 1.0f};
    Set("blend_color", {blend[0], blend[1], blend[2], blend[3]});
    Expect([&](int x, int y) {
        const Colour s = Mul(Texel(x, y), m_c);
        // A plain mean taken after the vertex colour was applied, without luminance weights. Alpha
        // is passed through.
        const float g = (s[0] + s[1] + s[2]) / 3;
        return Mul(Colour{g, g, g, s[3]}, blend);
    });
}

TEST_F(CBuiltinDrawTest, OutlineKeepsPixelsAboveTheThresholdAndOutlinesTheOthers)
{
    Bind(kOutlineShaderId);
    const std::vector<float> taps = Taps(3);
    Set("weights", taps);
    Set("size", {9});
    Set("tex_scale", {1.0f / kSize, 1.0f / kSize});
    const Colour outline{0.1f, 0.6f, 0.9f, 0.7f};
    Set("outline_color", {outline[0], outline[1], outline[2], outline[3]});
    // Texel alpha is x / 15, so x = 7 (0.467) falls below and x = 8 (0.533) above. No column lies
    // exactly on the threshold.
    Set("threshold", {0.5f});
    int above = 0;
    Expect([&](int x, int y) {
        const Colour p = Texel(x, y);
        // The texel's own alpha is tested, before the vertex colour: at x = 8 it is 0.533 and
        // passes, though times 0.753 it would be 0.40 and fail.
        if (p[3] > 0.5f) {
            ++above;
            return Mul(p, m_c);
        }
        float a = 0;
        for (size_t t = 0; t < taps.size(); t += 3)
            a += Texel(x + static_cast<int>(taps[t]), y + static_cast<int>(taps[t + 1]))[3] * taps[t + 2];
        // The vertex colour plays no part here. At x = 7 the mean alpha of the 3 x 3 taps is 7/15
        // = 0.467, and times the outline's 0.7 it gives 0.327, or 83 of 255.
        return Mul(outline, Colour{1, 1, 1, a});
    });
    EXPECT_EQ(above, static_cast<int>(kSize * kSize / 2)); // half of every row
}

TEST_F(CBuiltinDrawTest, MaskMultipliesTheAlphaByTheMaskAtTheMappedPixel)
{
    IDirect3DTexture9* mask = CreateTexture(kSize, kSize, m_mask);
    m_device->SetTexture(1, mask);
    mask->Release();
    Bind(kMaskShaderId);
    // Window pixel (x, y) maps to the centre of mask texel (x, y).
    const float s = 1.0f / kSize;
    // Three rows for a row vector (x, y, 1), with the translation in the last one. Pixel 3 maps to
    // 3/16 + 1/32 = 3.5/16, the centre of mask texel 3.
    Set("mask_view", {s, 0, 0, 0, s, 0, 0.5f * s, 0.5f * s, 1});
    Expect([&](int x, int y) {
        Colour r = Mul(Texel(x, y), m_c);
        r[3] *= Unit(m_mask[y * kSize + x])[3];
        return r;
    });
}

TEST_F(CBuiltinDrawTest, SaturationPushesChannelsAwayFromTheGrey)
{
    Bind(kSaturationShaderId);
    const Colour blend{1.0f, 0.9f, 0.8f, 1.0f};
    // 0 would leave a channel as it is and 1 doubles its distance from the grey. The last
    // component is 0 so that alpha stays unchanged.
    const Colour saturation{0.5f, 1.5f, 2.0f, 0.0f};
    Set("blend_color", {blend[0], blend[1], blend[2], blend[3]});
    Set("saturation", {saturation[0], saturation[1], saturation[2], saturation[3]});
    Expect([&](int x, int y) {
        const Colour s = Mul(Texel(x, y), m_c);
        // The grey is the same plain mean as in the grayscale program. With s = 0.3, g = 0.5 and a
        // factor of 2 the channel becomes 0.3 - 0.4 = -0.1, which Expect clamps to 0 after the
        // blend colour was applied.
        const float g = (s[0] + s[1] + s[2]) / 3;
        Colour d;
        for (int c = 0; c < 4; ++c)
            d[c] = s[c] + (s[c] - g) * saturation[c];
        return Mul(d, blend);
    });
}

} // namespace
} // namespace zj::graphics
