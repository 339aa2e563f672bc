// Shader text comes from packages and downloads: damaged sources compile to code the
// loader accepts and runs, or fail with an error at a place, and never crash.
#include "CompileHelpers.h"
#include "platform/d3dx9/ShaderInterpreter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>

namespace d3dx9tests {
namespace {

// The order matters: the test compiles entry 0 as ps_3_0 and entry 1 as vs_3_0, purely by index.
const char* const kSources[] = {
    R"(sampler2D s0 : register(s0);
sampler2D s1 : register(s1);
float3 weights[8] = {1, 0, 0.5,  0, 1, 0.25,  -1, 0, 0.25,  0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0};
int size = 3;
float2 tex_scale;
float3x3 view;
float4 main(float2 tex : TEXCOORD0, float4 c : COLOR0, float2 p : VPOS) : COLOR
{
    float4 sum = 0;
    for (int i = 0; i < size; i++)
        sum += tex2D(s0, tex + weights[i].xy * tex_scale) * weights[i].z;
    float3 m = mul(float3(p.x, p.y, 1), view);
    if (p.x > 2 && m.x < 4) { sum.a *= tex2D(s1, m.xy).a; } else if (!(p.y > 1)) return c.bgra;
    return dot(sum, c) > 0.5 ? sum * c : float4(sum.rgb, 1 - sum.a) / 2;
})",
    R"(float4 offset = {1, 2, 0, 0};
void main(inout float4 p : POSITION, in float4 c : COLOR0, out float4 t : TEXCOORD0)
{
    p += offset * 2;
    for (int i = 0; i < 4; i += 2) { t.x = i; t.yzw = c.rgb; }
})",
};

// A small fixed sequence, so that every run damages the same way.
class CSequence {
public:
    // Yields 0 to range - 1, so range must not be 0. The state wraps modulo 2^32, where the low
    // bits of such a generator repeat soonest; the shift drops the lowest eight before the
    // remainder is taken.
    std::uint32_t Next(std::uint32_t range)
    {
        m_state = m_state * 1103515245u + 12345u;
        return (m_state >> 8) % range;
    }

private:
    std::uint32_t m_state = 2024;
};

// Any change to the sources, the insert characters or the order of the Next calls shifts every
// later mutation, and with it the two outcome counts checked at the end.
TEST(SourceMutationTest, DamagedSourcesCompileToLoadableCodeOrFailAtAPlace)
{
    static const char kInserts[] = "{}()[];,.:?=+-*/<>!&|#/*\n 0123456789.ef_xyzwrgbaifor";
    const std::regex error("^[0-9]+:[0-9]+: error: .+$");
    CSequence sequence;
    // Four floats per register. The array is sized for the vertex stage and serves both stages.
    std::vector<float> constants(4 * kVertexShaderFloatConstants, 0.5f);
    // Four arrays of 70 elements laid end to end; the span below points at offsets 0, 70, 140 and
    // 210.
    std::vector<SShaderVec4> lanes(4 * 70, SShaderVec4{0.25f, 0.5f, 0, 1});
    std::vector<SShaderVec4> out(70);
    const SPixelSpanInputs span{70, lanes.data(), lanes.data() + 70, lanes.data() + 140, lanes.data() + 210};
    int compiled = 0;
    int refused = 0;
    for (int source = 0; source < 2; ++source) {
        const bool pixel = source == 0;
        for (int round = 0; round < 1500; ++round) {
            // Each round starts from the intact source, so damage never adds up beyond this
            // round's one to three edits.
            std::string text = kSources[source];
            for (int edits = 1 + static_cast<int>(sequence.Next(3)); edits > 0; --edits) {
                // The range stays above 0: three edits erase at most 12 characters, far fewer than
                // either source has.
                const std::size_t at = sequence.Next(static_cast<std::uint32_t>(text.size()));
                switch (sequence.Next(3)) {
                // Removes one to four characters; near the end of the text, erase stops at the
                // end.
                case 0: text.erase(at, 1 + sequence.Next(4)); break;
                // The - 1 keeps the string's terminating null out of the choice.
                case 1: text.insert(at, 1, kInserts[sequence.Next(sizeof(kInserts) - 1)]); break;
                default: text[at] = kInserts[sequence.Next(sizeof(kInserts) - 1)]; break;
                }
            }
            SCompiled result = CompileText(text, pixel ? "ps_3_0" : "vs_3_0");
            if (result.result != S_OK) {
                ++refused;
                ASSERT_EQ(result.result, E_FAIL);
                // The whole error text must match, and the dot takes no line break, so exactly one
                // "line:column: error: message" is accepted.
                ASSERT_TRUE(std::regex_match(result.errors, error)) << result.errors << "\n" << text;
                continue;
            }
            ++compiled;
            const auto program =
                GetShaderCodeLoader().Load(pixel ? EShaderStage::Pixel : EShaderStage::Vertex, result.code.data());
            ASSERT_NE(program, nullptr) << text;
            const SShaderConstants shaderConstants{constants.data(),
                pixel ? kPixelShaderFloatConstants : kVertexShaderFloatConstants, nullptr, 0, nullptr, 0};
            if (pixel) {
                // The output is not compared with anything: damaged code may compute any value,
                // and the check is that the run comes back.
                program->RunPixels(span, shaderConstants, CShaderSampler(nullptr, 0), out.data());
            } else {
                SVertexRegisters registers{};
                program->RunVertex(shaderConstants, registers, &registers);
            }
        }
    }
    // Both outcomes occur, so both paths were exercised.
    EXPECT_GT(compiled, 50);
    // The two counts add up to 3000 when no assertion stops the loop, so these bounds are loose
    // and leave room for changes in the compiler.
    EXPECT_GT(refused, 500);
}

std::string MegabyteOf(const std::string& statement)
{
    std::string body;
    while (body.size() + statement.size() < (1u << 20) - 100)
        body += statement;
    return "float4 main() : COLOR { float s = 0;\n" + body + "return s; }";
}

TEST(SourceMutationTest, AMegabyteOfStatementsCompilesAndCodeBeyondItsLimitIsRefused)
{
    SCompiled plain = CompileText(MegabyteOf("s += 1; s = s * 0.5;\n"));
    ASSERT_EQ(plain.result, S_OK) << plain.errors;
    EXPECT_NE(GetShaderCodeLoader().Load(EShaderStage::Pixel, plain.code.data()), nullptr);
    // Packs 200 multiplications into 407 bytes with the line end. About 2,576 such lines fit, some
    // 515,000 multiplications, against roughly 100,000 operations in the plain text of the same
    // size.
    std::string dense = "s = s";
    for (int i = 0; i < 200; ++i)
        dense += "*s";
    SCompiled refused = CompileText(MegabyteOf(dense + ";\n"));
    EXPECT_EQ(refused.result, E_FAIL);
    // Refused at the statement where the code outgrows its limit.
    EXPECT_TRUE(std::regex_match(refused.errors, std::regex("^[0-9]+:1: error: program too long$"))) << refused.errors;
    EXPECT_NE(refused.errors.substr(0, 2), "1:");
}

} // namespace
} // namespace d3dx9tests
