// Sources of the subset compile and run with the values HLSL gives them; everything
// outside it is refused with an error at its line and column.
#include "CompileHelpers.h"
#include "platform/d3d9/tests/DeviceFixture.h"
#include "platform/d3dx9/ShaderInterpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace d3dx9tests {
namespace {

// A program that must compile, with the colour it must give for the one pixel described by the
// inputs below. Since these inputs are shared by the whole table, changing one changes the
// expected values of the entries that read it.
struct SAccepted {
    const char* name;
    const char* profile;
    const char* source;
    SShaderVec4 expected;
};

// GoogleTest finds this by argument lookup and prints the name in its messages instead of the
// bytes of the struct.
void PrintTo(const SAccepted& c, std::ostream* os)
{
    *os << c.name;
}

// Inputs of the one pixel every accepted program is run on.
constexpr SShaderVec4 kVpos{3, 4, 0, 0};
constexpr SShaderVec4 kTexcoord{0.25f, 0.5f, 0, 1};
constexpr SShaderVec4 kColour{0.5f, 0.25f, 1.0f, 0.75f};
// COLOR1 is all zero, so in SecondColourAndParentheses the factor (s + 1) is 1 and the result is
// just (c - 0.25) / 2: red gives (0.5 - 0.25) / 2 = 0.125.
constexpr SShaderVec4 kSpecular{0.0f, 0.0f, 0.0f, 0.0f};

// The expected values are worked out by hand from the inputs above. In SwizzleWrites r starts as
// (0.5, 0.25, 1, 0.75); doubling a gives 1.5, r.xz = r.zx must read both components before writing
// either, giving x = 1 and z = 0.5, and g falls to 0. In DotAndMul the row vector (3, 4, 1) times
// m gives x = 3 + 0 + 5 = 8, y = 6 + 4 + 6 = 16 and z = 1, and the dot product adds 8 and 16 to
// 24.
const SAccepted kAccepted[] = {
    {"Broadcast", "ps_2_0", "float4 main(float4 c : COLOR0) : COLOR { float4 s = 0.5; return s; }", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"ConstructorFromMixedArguments", "ps_2_0",
        "float4 main(float2 t : TEXCOORD0) : COLOR { float3 v = float3(t, 1); return float4(v.zy, t.x, 2); }",
        {1.0f, 0.5f, 0.25f, 2.0f}},
    {"SwizzleWrites", "ps_2_0",
        "float4 main(float4 c : COLOR0) : COLOR { float4 r = c; r.a *= 2; r.xz = r.zx; r.g -= 0.25; return r; }",
        {1.0f, 0.0f, 0.5f, 1.5f}},
    {"RgbaSwizzleAndScalarSwizzle", "ps_2_0",
        "float4 main(float4 c : COLOR) : COLOR { float k = c.b; return float4(c.bgr, 0) + k.xxxx * 0; }",
        {1.0f, 0.25f, 0.5f, 0.0f}},
    {"Ternary", "ps_2_0",
        "float4 main(float2 t : TEXCOORD) : COLOR { return t.x > 0.2 ? float4(1, 0, 0, 1) : float4(0, 1, 0, 1); }",
        {1, 0, 0, 1}},
    {"NestedIfElse", "ps_3_0",
        "float4 main(float2 p : VPOS) : COLOR {\n"
        "  if (p.x > 2) { if (p.y > 5) return 1; else return 0.5; }\n"
        "  else return 0;\n"
        "}",
        {0.5f, 0.5f, 0.5f, 0.5f}},
    {"IfWithoutReturn", "ps_3_0",
        "float4 main(float2 p : VPOS) : COLOR { float4 r = 0; if (p.x == 3 && p.y != 3) r.x = 1; else r.y = 1;\n"
        " if (!(p.x < 3) || false) r.z = 0.25; return r; }",
        {1, 0, 0.25f, 0}},
    {"ForWithIncrement", "ps_3_0",
        "float4 main() : COLOR { float s = 0; for (int i = 0; i < 4; i++) s += 0.125; return s; }", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"ForWithStepTwo", "ps_3_0",
        "float4 main() : COLOR { float s = 0; for (int i = 0; i < 7; i += 2) { s = s + 0.125; } return s; }",
        {0.5f, 0.5f, 0.5f, 0.5f}},
    {"ForWithPrefixDecrement", "ps_3_0",
        "float4 main() : COLOR { float s = 0; int i = 3; for (; i > 0; --i) s += i; return float4(s, i, 0, 1); }",
        {6, 0, 0, 1}},
    {"GlobalInitialisersAreDefaults", "ps_3_0",
        "float4 tint = float4(0.25, 0.5, 0.75, 1);\n"
        "uniform float scale = 2;\n"
        "float2 pair[2] = {1, 2, 3, 4};\n"
        "int count = 3;\n"
        "bool on = true;\n"
        "float4 main() : COLOR { return on ? float4(tint.xy * scale, pair[1].y, count) : 0; }",
        {0.5f, 1.0f, 4.0f, 3.0f}},
    {"Comments", "ps_2_0",
        "// a line comment\n/* a block\n comment */ float4 main(float4 c : COLOR0) : COLOR { /* inside */ return c; // end\n}",
        kColour},
    {"DotAndMul", "ps_3_0",
        "float3x3 m = {1, 2, 0, 0, 1, 0, 5, 6, 1};\n"
        "float4 main(float2 p : VPOS) : COLOR { float3 v = mul(float3(p.x, p.y, 1), m); return float4(v, dot(v.xy, float2(1, 1))); }",
        {8.0f, 16.0f, 1.0f, 24.0f}},
    {"IntArithmetic", "ps_3_0",
        "float4 main() : COLOR { int a = 7; int b = a / 2; int c = 2.7; float d = a / 2.0; return float4(b, c, d, -a); }",
        {3, 2, 3.5f, -7}},
    {"ArrayIndexedByLoopCounter", "ps_3_0",
        "float values[4] = {1, 2, 4, 8};\n"
        "float4 main() : COLOR { float s = 0; for (int i = 1; i < 4; i++) s += values[i]; return float4(s, values[0], 0, 1); }",
        {14, 1, 0, 1}},
    {"LongerVectorToShorter", "ps_2_0",
        "float4 main(float4 c : COLOR0, float2 t : TEXCOORD0) : COLOR { float2 v = c; return float4(v, t * 2); }",
        {0.5f, 0.25f, 0.5f, 1.0f}},
    {"SecondColourAndParentheses", "ps_2_0",
        "float4 main(float4 s : COLOR1, float4 c : COLOR0) : COLOR { return (s + 1) * (c - 0.25) / 2; }",
        {0.125f, 0.0f, 0.375f, 0.25f}},
    {"MultiplyAdd", "ps_2_0",
        "float4 main(float4 c : COLOR0, float2 t : TEXCOORD0) : COLOR {\n"
        "  float4 r = 1; r += c * 2; r.xy += c.zw * t; int n = 1; n += 2 * 3; return float4(r.xy, n, r.w); }",
        {2.25f, 1.875f, 7.0f, 2.5f}},
    {"NamesThatBeginLikeTypes", "ps_2_0",
        "float4 main(float4 c : COLOR0) : COLOR { float interval = 2; float floaty = 1; interval += floaty;\n"
        "  float4 halfway = c * interval; return halfway; }",
        {1.5f, 0.75f, 3.0f, 2.25f}},
    {"UnsampledTexture", "ps_2_0",
        "sampler2D s0; float4 main(float2 t : TEXCOORD0) : COLOR { return tex2D(s0, t); }", {0, 0, 0, 1}},
};

// The device is needed for its constant registers, which receive the defaults of the table; the
// program itself is run directly through the loader.
class CAcceptedTest : public d3d9tests::CDeviceTest, public ::testing::WithParamInterface<SAccepted> {};

// Runs the program on one pixel with the defaults of its table applied on a device.
TEST_P(CAcceptedTest, CompilesAndComputesTheHlslValue)
{
    const SAccepted& c = GetParam();
    SCompiled compiled = CompileText(c.source, c.profile);
    ASSERT_EQ(compiled.result, S_OK) << compiled.errors;
    // These checks stop the test before a missing buffer or table is used further down.
    ASSERT_TRUE(compiled.gotCode);
    ASSERT_NE(compiled.table, nullptr);
    EXPECT_TRUE(compiled.errors.empty());
    CreateDevice(4, 4);
    // The initialisers of globals reach the program only through this call. In
    // GlobalInitialisersAreDefaults, tint.xy * scale becomes (0.25, 0.5) * 2 = (0.5, 1), and
    // pair[1].y is the fourth number of its list, 4.
    ASSERT_EQ(compiled.table->SetDefaults(m_device), S_OK);
    std::vector<float> constants(4 * kPixelShaderFloatConstants);
    // Reads the registers back from the device, four floats each, since the direct run below takes
    // its constants from memory and not from the device.
    ASSERT_EQ(m_device->GetPixelShaderConstantF(0, constants.data(), kPixelShaderFloatConstants), D3D_OK);
    const auto program = GetShaderCodeLoader().Load(EShaderStage::Pixel, compiled.code.data());
    ASSERT_NE(program, nullptr);
    const SPixelSpanInputs inputs{1, &kVpos, &kTexcoord, &kColour, &kSpecular};
    // Only float registers are supplied; the other pointers are null with a count of 0. Int and
    // bool globals such as count and on therefore have to be read from float registers too.
    const SShaderConstants shaderConstants{constants.data(), kPixelShaderFloatConstants, nullptr, 0, nullptr, 0};
    // No entry expects -1, so a component the program fails to write shows up as a mismatch.
    SShaderVec4 out{-1, -1, -1, -1};
    // The sampler has no texture behind it. UnsampledTexture relies on this and expects opaque
    // black, (0, 0, 0, 1).
    program->RunPixels(inputs, shaderConstants, CShaderSampler(nullptr, 0), &out);
    // Compares within a few units in the last place, so rounding in the interpreter's float
    // arithmetic does not fail an entry.
    EXPECT_FLOAT_EQ(out.x, c.expected.x);
    EXPECT_FLOAT_EQ(out.y, c.expected.y);
    EXPECT_FLOAT_EQ(out.z, c.expected.z);
    EXPECT_FLOAT_EQ(out.w, c.expected.w);
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Sources, CAcceptedTest, ::testing::ValuesIn(kAccepted),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the two ways a vertex entry can give its position: as the return value with a semantic on
// the function, or through parameters marked out or inout in a void function.
TEST(CompilerTest, VertexEntryForms)
{
    for (const char* source : {
             "float4 offset; float4 main(float4 p : POSITION) : POSITION { return p + offset; }",
             "void main(inout float4 p : POSITION, in float4 c : COLOR0, out float4 t : TEXCOORD0, inout float4 s : COLOR1)"
             " { p.x += 1; t = c; s = 0; }",
         }) {
        for (const char* profile : {"vs_2_0", "vs_3_0"}) {
            SCompiled compiled = CompileText(source, profile);
            EXPECT_EQ(compiled.result, S_OK) << source << ": " << compiled.errors;
            // The loader is handed the raw words without a size, so the test must stop here if
            // there are none.
            ASSERT_TRUE(compiled.gotCode);
            const auto program = GetShaderCodeLoader().Load(EShaderStage::Vertex, compiled.code.data());
            ASSERT_NE(program, nullptr);
            // The stage decides which entry a program offers, and exactly one of the two must be
            // reported.
            EXPECT_TRUE(program->HasVertexEntry());
            EXPECT_FALSE(program->HasPixelEntry());
            // A vertex program is no pixel program.
            EXPECT_EQ(GetShaderCodeLoader().Load(EShaderStage::Pixel, compiled.code.data()), nullptr);
        }
    }
}

TEST(CompilerTest, VertexProgramRunsOnItsRegisters)
{
    SCompiled compiled = CompileText(
        "void main(inout float4 p : POSITION, in float4 c : COLOR0, out float4 t : TEXCOORD0) { p.x += 1; t = c.bgra; }",
        "vs_3_0");
    ASSERT_EQ(compiled.result, S_OK) << compiled.errors;
    const auto program = GetShaderCodeLoader().Load(EShaderStage::Vertex, compiled.code.data());
    ASSERT_NE(program, nullptr);
    std::vector<float> constants(4 * kVertexShaderFloatConstants);
    const SShaderConstants shaderConstants{constants.data(), kVertexShaderFloatConstants, nullptr, 0, nullptr, 0};
    // The registers are given as position, COLOR0, COLOR1 and TEXCOORD0. The values of the two
    // colours differ in every component, so a mix-up between them would show.
    const SVertexRegisters in{{10, 20, 0.5f, 1}, {0.1f, 0.2f, 0.3f, 0.4f}, {0.9f, 0.8f, 0.7f, 0.6f}, {0.25f, 0.75f, 0, 1}};
    // The output starts as a copy of the input, which gives registers the program does not write a
    // defined value to keep.
    SVertexRegisters out = in;
    program->RunVertex(shaderConstants, in, &out);
    // The inout position keeps its other components: x becomes 10 + 1 = 11 and y stays 20.
    EXPECT_FLOAT_EQ(out.position.x, 11);
    EXPECT_FLOAT_EQ(out.position.y, 20);
    // The swizzle bgra puts blue, 0.3, into x and red, 0.1, into z.
    EXPECT_FLOAT_EQ(out.texcoord0.x, 0.3f);
    EXPECT_FLOAT_EQ(out.texcoord0.z, 0.1f);
    EXPECT_FLOAT_EQ(out.color1.x, 0.9f); // untouched outputs pass through
}

// A source that must be refused, with the complete error text expected for it.
struct SRejected {
    const char* name;
    // Held as a string object because many entries are joined from kMain and generated text at
    // start-up.
    std::string source;
    const char* profile;
    const char* entry;
    // Line and column count from 1, followed by the message. The whole text is compared, so a
    // second error or a trailing line break would fail the entry.
    const char* expected;
};

void PrintTo(const SRejected& c, std::ostream* os)
{
    *os << c.name;
}

// The prefix is 41 characters long, so what follows it starts at column 42, and an expression
// after "return " at column 49. Changing its length shifts the columns of the entries built on it.
// It must also stay above kRejected, because objects in one source file are initialised in order
// of definition.
const std::string kMain = "float4 main(float4 c : COLOR0) : COLOR { ";

std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Depth counts the braces of the function body itself, so a depth of 1 is a plain function. The
// text before the first brace is 39 characters long, which puts brace n at column 39 + n: with 65
// of them, the one that goes too deep is at column 104.
std::string Nested(int depth)
{
    std::string body;
    for (int i = 0; i < depth; ++i)
        body += "{";
    body += "return c;";
    for (int i = 0; i < depth; ++i)
        body += "}";
    return "float4 main(float4 c : COLOR0) : COLOR " + body;
}

// The columns show where the compiler gives up. In LongOperatorChain the nth plus sign is at
// column 47 + 4n, so 1071 is the 256th; in LongSwizzleChain the nth dot is at 48 + 2n, so 560 is
// the 256th as well. WeightsUnderPs20 needs 169 registers for the array and one each for the other
// two globals, 171 in all. In PerPixelLoopBoundThroughLocal n only ever receives constants, but
// one assignment depends on p.x, which is enough to make the loop bound per-pixel.
const SRejected kRejected[] = {
    {"OtherType", kMain + "float4x4 m; return c; }", "ps_3_0", "main", "1:42: error: unsupported type 'float4x4'"},
    {"HalfType", "half4 main(float4 c : COLOR0) : COLOR { return c; }", "ps_3_0", "main", "1:1: error: unsupported type 'half4'"},
    {"OtherTypeCall", kMain + "return float4x4(c, c, c, c); }", "ps_3_0", "main",
        "1:49: error: unsupported type 'float4x4'"},
    {"OtherIntrinsic", kMain + "return lerp(c, c, 0.5); }", "ps_3_0", "main", "1:49: error: unsupported intrinsic 'lerp'"},
    {"Struct", "struct S { float4 a; };", "ps_3_0", "main", "1:1: error: unsupported construct 'struct'"},
    {"While", kMain + "while (true) { } return c; }", "ps_3_0", "main", "1:42: error: unsupported statement 'while'"},
    {"Do", kMain + "do { } while (true); return c; }", "ps_3_0", "main", "1:42: error: unsupported statement 'do'"},
    {"Break", kMain + "for (int i = 0; i < 2; i++) break; return c; }", "ps_3_0", "main",
        "1:70: error: unsupported statement 'break'"},
    {"Continue", kMain + "for (int i = 0; i < 2; i++) continue; return c; }", "ps_3_0", "main",
        "1:70: error: unsupported statement 'continue'"},
    {"Discard", kMain + "discard; }", "ps_3_0", "main", "1:42: error: unsupported statement 'discard'"},
    {"Preprocessor", "float4 x;\n  #define A 1\n", "ps_3_0", "main", "2:3: error: unsupported preprocessor directive '#define'"},
    {"UserFunctionCall", "float4 f() { return 1; }\n" + kMain + "return f(); }", "ps_3_0", "main",
        "2:49: error: unsupported call of user function 'f'"},
    {"WriteToUniform", "float4 k;\n" + kMain + "k = c; return c; }", "ps_3_0", "main",
        "2:42: error: cannot assign to uniform 'k'"},
    {"WriteToUniformSwizzle", "float4 k;\n" + kMain + "k.x += 1; return c; }", "ps_3_0", "main",
        "2:42: error: cannot assign to uniform 'k'"},
    {"PerPixelLoopCondition", "float4 main(float2 p : VPOS) : COLOR {\n float s = 0;\n for (int i = 0; i < p.x; i++) s += 1;\n return s; }",
        "ps_3_0", "main", "3:18: error: loop condition depends on a per-pixel value"},
    {"PerPixelLoopBoundThroughLocal",
        "float4 main(float2 p : VPOS) : COLOR {\n int n = 2;\n if (p.x > 1) n = 3;\n float s = 0;\n for (int i = 0; i < n; i++) s += 1;\n return s; }",
        "ps_3_0", "main", "5:18: error: loop condition depends on a per-pixel value"},
    {"SamplerS2", "sampler2D a : register(s2);", "ps_3_0", "main", "1:24: error: unsupported sampler register 's2'"},
    {"ThirdSampler", "sampler2D a; sampler2D b; sampler2D c;", "ps_3_0", "main",
        "1:37: error: too many samplers: only s0 and s1 are available"},
    {"ConstantRegisterBinding", "float4 k : register(c3);", "ps_3_0", "main",
        "1:10: error: unsupported register binding for constant 'k'"},
    {"UndeclaredName", kMain + "return foo; }", "ps_3_0", "main", "1:49: error: undeclared identifier 'foo'"},
    {"RedeclaredLocal", kMain + "float a = 1;\nfloat a = 2; return c; }", "ps_3_0", "main", "2:7: error: redefinition of 'a'"},
    {"RedeclaredGlobal", "float4 k;\nfloat k;\n" + kMain + "return c; }", "ps_3_0", "main", "2:7: error: redefinition of 'k'"},
    {"Tex2DArgumentCount", "sampler2D s;\n" + kMain + "return tex2D(s); }", "ps_3_0", "main",
        "2:49: error: tex2D takes 2 arguments, 1 given"},
    {"MissingSemantic", "float4 main(float4 c) : COLOR { return c; }", "ps_3_0", "main",
        "1:20: error: missing semantic for parameter 'c'"},
    {"MissingReturnSemantic", "float4 main(float4 c : COLOR0) { return c; }", "ps_3_0", "main",
        "1:8: error: missing semantic for the return value of 'main'"},
    {"UnknownSemantic", "float4 main(float4 c : TEXCOORD5) : COLOR { return c; }", "ps_3_0", "main",
        "1:24: error: unknown semantic 'TEXCOORD5'"},
    {"MissingReturn", kMain + "if (c.x > 0) return c; }", "ps_3_0", "main", "1:8: error: not all paths return a value"},
    {"WeightsUnderPs20", "float3 weights[169];\nint size;\nfloat2 tex_scale;\n" + kMain + "return c; }", "ps_2_0", "main",
        "1:8: error: too many constant registers for ps_2_0 (171 needed, 32 available)"},
    {"UnknownProfile", kMain + "return c; }", "ps_4_0", "main", "1:1: error: unknown profile 'ps_4_0'"},
    {"MissingEntry", kMain + "return c; }", "ps_3_0", "start", "1:1: error: entry point 'start' not found"},
    {"EmptySource", "", "ps_3_0", "main", "1:1: error: empty source"},
    {"SourceOver1MiB", std::string((1u << 20) + 1, ' '), "ps_3_0", "main", "1:1: error: source larger than 1 MiB"},
    {"Nesting65", Nested(65), "ps_3_0", "main", "1:104: error: nesting deeper than 64 levels"},
    {"LongOperatorChain", kMain + "return c" + Repeated(" + c", 300) + "; }", "ps_3_0", "main",
        "1:1071: error: expression too complex"},
    {"LongSwizzleChain", kMain + "return c" + Repeated(".x", 300) + "; }", "ps_3_0", "main",
        "1:560: error: expression too complex"},
    {"SwizzleWriteWithRepeat", kMain + "float4 r = c; r.xx = 1; return r; }", "ps_3_0", "main",
        "1:57: error: swizzle 'xx' cannot be written: a component repeats"},
    {"PercentOperator", kMain + "return c % 2; }", "ps_3_0", "main", "1:51: error: unsupported operator '%'"},
};

// No device is needed, since a refused source never yields code to load.
class CRejectedTest : public ::testing::TestWithParam<SRejected> {};

TEST_P(CRejectedTest, FailsWithTheErrorAtItsPlace)
{
    const SRejected& c = GetParam();
    SCompiled compiled = CompileText(c.source, c.profile, c.entry);
    // A faulty source gives E_FAIL with an error text, whereas missing arguments give
    // D3DERR_INVALIDCALL, as NullArgumentsAreInvalidCalls checks.
    EXPECT_EQ(compiled.result, E_FAIL);
    // A failed compile must leave both outputs null, so a caller cannot pick up half-made code or
    // a table without a program.
    EXPECT_FALSE(compiled.gotCode);
    EXPECT_EQ(compiled.table, nullptr);
    EXPECT_EQ(compiled.errors, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Sources, CRejectedTest, ::testing::ValuesIn(kRejected),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of Nesting65 and LongOperatorChain: the limits must not refuse sources that stay
// below them.
TEST(CompilerTest, DeepestAllowedNestingCompiles)
{
    EXPECT_EQ(CompileText(Nested(63)).result, S_OK);
    // 200 additions stay under the limit that stops the longer chain in kRejected at its 256th
    // operator.
    EXPECT_EQ(CompileText(kMain + "return c" + Repeated(" + c", 200) + "; }").result, S_OK);
}

TEST(CompilerTest, MacrosAndIncludesAreRefused)
{
    const std::string source = kMain + "return c; }";
    // A macro list has no count and ends with a pair of null pointers.
    const D3DXMACRO macros[] = {{"A", "1"}, {nullptr, nullptr}};
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    EXPECT_EQ(D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), macros, nullptr, "main", "ps_3_0", 0, &code,
                  &errors, &table),
        E_FAIL);
    // The outputs started as null and must still be null after the refusal.
    EXPECT_EQ(code, nullptr);
    EXPECT_EQ(table, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_STREQ(static_cast<const char*>(errors->GetBufferPointer()), "1:1: error: macros are not supported");
    // A count of 0 shows that the caller held the only reference to the error buffer.
    EXPECT_EQ(errors->Release(), 0u);
    // The address belongs to no object, so the compiler has to refuse the handler for being
    // non-null without calling it.
    auto* include = reinterpret_cast<ID3DXInclude*>(std::uintptr_t{0x10});
    EXPECT_EQ(D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), nullptr, include, "main", "ps_3_0", 0, &code,
                  &errors, &table),
        E_FAIL);
    ASSERT_NE(errors, nullptr);
    EXPECT_STREQ(static_cast<const char*>(errors->GetBufferPointer()), "1:1: error: include handlers are not supported");
    errors->Release();
}

// Each of the first four calls leaves out one required argument: the source, the entry name, the
// profile and the code output, in that order.
TEST(CompilerTest, NullArgumentsAreInvalidCalls)
{
    const char* source = "float4 main() : COLOR { return 1; }";
    ID3DXBuffer* code = nullptr;
    const UINT length = static_cast<UINT>(std::strlen(source));
    EXPECT_EQ(D3DXCompileShader(nullptr, length, nullptr, nullptr, "main", "ps_3_0", 0, &code, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCompileShader(source, length, nullptr, nullptr, nullptr, "ps_3_0", 0, &code, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCompileShader(source, length, nullptr, nullptr, "main", nullptr, 0, &code, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCompileShader(source, length, nullptr, nullptr, "main", "ps_3_0", 0, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    // Flags are ignored, and the error and table outputs are optional.
    EXPECT_EQ(D3DXCompileShader(source, length, nullptr, nullptr, "main", "ps_3_0", 0x7FFF, &code, nullptr, nullptr), S_OK);
    ASSERT_NE(code, nullptr);
    // The buffer arrives with one reference owned by the caller, so AddRef makes two and the two
    // releases count down to 0, after which it must not be used.
    EXPECT_EQ(code->AddRef(), 2u);
    EXPECT_EQ(code->Release(), 1u);
    EXPECT_EQ(code->Release(), 0u);
}

} // namespace
} // namespace d3dx9tests
