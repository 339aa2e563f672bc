// The loader refuses damaged code before the device accepts it, and no code it accepts
// reads outside its buffers.
#include "CompileHelpers.h"
#include "platform/d3d9/tests/DeviceFixture.h"
#include "platform/d3dx9/ShaderCode.h"
#include "platform/d3dx9/ShaderInterpreter.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace d3dx9tests {
namespace {

using namespace platform::shadercode;

// The damages below find tex, mul, mov, loop, end-loop and end-if instructions by opcode, so this
// source must keep compiling to at least one of each.
const char* const kProgram = R"(
sampler2D s0 : register(s0);
sampler2D s1 : register(s1);
float3 weights[8];
int size;
float2 tex_scale;
float4 main(float2 tex : TEXCOORD0, float4 c : COLOR0, float2 p : VPOS) : COLOR
{
    float4 sum = 0;
    for (int i = 0; i < size; i++)
        sum += tex2D(s0, tex + weights[i].xy * tex_scale) * weights[i].z;
    if (p.x > 2)
        sum.a *= tex2D(s1, tex).a;
    else
        return c;
    return sum * c;
}
)";

std::vector<DWORD> ValidCode()
{
    SCompiled compiled = CompileText(kProgram, "ps_3_0");
    EXPECT_EQ(compiled.result, S_OK) << compiled.errors;
    return compiled.code;
}

// Word offsets of the instructions, in order.
std::vector<DWORD> InstructionStarts(const std::vector<DWORD>& code)
{
    std::vector<DWORD> starts;
    // The walk starts after the header and the literals, four words each, and stops before the
    // last word, which is the end token.
    DWORD pos = kHeaderWords + 4 * code[kHeaderLiterals];
    while (pos < code.size() - 1) {
        starts.push_back(pos);
        const SOpcodeShape& shape = kShapes[code[pos] & 0xFF];
        // One opcode word, two words for the destination if there is one and for each source, then
        // the raw words: a destination and two sources without raws take 1 + 2 * 3 = 7.
        pos += 1 + 2 * ((shape.destination ? 1 : 0) + shape.sources) + shape.raws;
    }
    return starts;
}

// Returns the first match by the low byte of the opcode word. A missing opcode is recorded as a
// failure, and 0 lets the caller finish.
DWORD FindOp(const std::vector<DWORD>& code, DWORD op)
{
    for (DWORD start : InstructionStarts(code))
        if ((code[start] & 0xFF) == op)
            return start;
    ADD_FAILURE() << "no opcode " << op;
    return 0;
}

// Sums as many words as the header's length field says, so a damage that changes the length must
// store it before sealing.
void Seal(std::vector<DWORD>& code)
{
    code[kHeaderChecksum] = Checksum(code.data(), code[kHeaderLength]);
}

struct SDamage {
    const char* name;
    std::function<void(std::vector<DWORD>&)> damage;
};

void PrintTo(const SDamage& c, std::ostream* os)
{
    *os << c.name;
}

// Entries other than WrongMagic and WrongChecksum are sealed again, so their refusal cannot come
// from the checksum and has to come from a check of the content.
const SDamage kDamages[] = {
    {"TruncatedInsideTheLoop",
        [](std::vector<DWORD>& code) {
            // The end token takes the place of the end-loop, with length and checksum made to
            // agree, so the loop is never closed.
            const DWORD cut = FindOp(code, kOpEndLoop);
            code.resize(cut);
            code.push_back(kEndToken);
            code[kHeaderLength] = static_cast<DWORD>(code.size());
            Seal(code);
        }},
    {"LengthShorterThanTheCode",
        [](std::vector<DWORD>& code) {
            // The words stay and only the stated length shrinks: of 100 words 97 count, so the
            // last one counted is word 96 while the end token is word 99.
            code[kHeaderLength] -= 3;
            Seal(code);
        }},
    {"NoEndToken",
        [](std::vector<DWORD>& code) {
            code.back() = 0;
            Seal(code);
        }},
    {"WrongMagic", [](std::vector<DWORD>& code) { code[kHeaderMagic] ^= 1; }},
    {"WrongVersion",
        [](std::vector<DWORD>& code) {
            code[kHeaderVersion] = 2;
            Seal(code);
        }},
    {"WrongChecksum", [](std::vector<DWORD>& code) { code[FindOp(code, kOpTex) + 1] ^= 0x10000; }},
    {"BadOpcode",
        [](std::vector<DWORD>& code) {
            code[FindOp(code, kOpMul)] = (code[FindOp(code, kOpMul)] & ~0xFFu) | 0xFE;
            Seal(code);
        }},
    {"TempOutOfRange",
        [](std::vector<DWORD>& code) {
            const DWORD at = FindOp(code, kOpMov) + 1;
            // Registers count from 0, so the number of temps is itself the first index out of
            // range: with 5 temps the last is 4.
            code[at] = OperandWord(kFileTemp, kIdentitySwizzle, code[kHeaderTemps]);
            Seal(code);
        }},
    {"ConstantOutOfRange",
        [](std::vector<DWORD>& code) {
            // Three words on, past the opcode and the two destination words, is the first source.
            const DWORD at = FindOp(code, kOpMul) + 3;
            code[at] = OperandWord(kFileConstant, kIdentitySwizzle, code[kHeaderConstants]);
            code[at + 1] = 0;
            Seal(code);
        }},
    {"SamplerOutOfRange",
        [](std::vector<DWORD>& code) {
            // The sampler number is the raw word after the opcode, destination and coordinate, 1 +
            // 2 + 2 = 5 words on; 2 is the first number after s0 and s1.
            code[FindOp(code, kOpTex) + 5] = 2;
            Seal(code);
        }},
    {"JumpOutside",
        [](std::vector<DWORD>& code) {
            code[FindOp(code, kOpLoop) + 1] = code[kHeaderLength] + 10;
            Seal(code);
        }},
    {"BackJumpElsewhere",
        [](std::vector<DWORD>& code) {
            code[FindOp(code, kOpEndLoop) + 1] -= 1;
            Seal(code);
        }},
    {"UnbalancedLoop",
        [](std::vector<DWORD>& code) {
            const DWORD at = FindOp(code, kOpEndLoop);
            code[at] = kOpEndIf;
            // An end-if carries no jump word, so the one left by the end-loop is removed to keep
            // the following instructions aligned.
            code.erase(code.begin() + at + 1);
            code[kHeaderLength] = static_cast<DWORD>(code.size());
            Seal(code);
        }},
    {"UnbalancedBranch",
        [](std::vector<DWORD>& code) {
            code[FindOp(code, kOpEndIf)] = kOpElse;
            Seal(code);
        }},
    {"TooManyConstantsForTheProfile",
        [](std::vector<DWORD>& code) {
            // One more than the 224 float constants of ps_3_0.
            code[kHeaderConstants] = 225;
            Seal(code);
        }},
};

class CDamagedCodeTest : public d3d9tests::CDeviceTest, public ::testing::WithParamInterface<SDamage> {};

TEST_P(CDamagedCodeTest, CreatePixelShaderRefusesIt)
{
    CreateDevice(4, 4);
    std::vector<DWORD> code = ValidCode();
    IDirect3DPixelShader9* shader = nullptr;
    // The undamaged code has to be accepted first, which ties the later refusal to the damage.
    ASSERT_EQ(m_device->CreatePixelShader(code.data(), &shader), D3D_OK);
    shader->Release();
    GetParam().damage(code);
    shader = nullptr;
    EXPECT_EQ(m_device->CreatePixelShader(code.data(), &shader), D3DERR_INVALIDCALL);
    EXPECT_EQ(shader, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Buffers, CDamagedCodeTest, ::testing::ValuesIn(kDamages),
    [](const auto& info) { return std::string(info.param.name); });

// Every single-word change that keeps the checksum right is refused or runs within
// its buffers (the sanitizer build checks the second).
TEST(CodeMutationTest, EveryWordMutatedIsRefusedOrRunsSafely)
{
    const std::vector<DWORD> valid = ValidCode();
    std::vector<float> constants(4 * kPixelShaderFloatConstants, 0.0f);
    // The eight weights fill registers 0 to 7, so size is the x of register 8, float 32. Its huge
    // value drives the loop far past the eight weights.
    constants[4 * 8] = 1e6f; // size
    std::vector<SShaderVec4> inputs(4 * 80, SShaderVec4{0.5f, 0.5f, 0, 1});
    std::vector<SShaderVec4> out(80);
    const SPixelSpanInputs span{80, inputs.data(), inputs.data() + 80, inputs.data() + 160, inputs.data() + 240};
    const SShaderConstants shaderConstants{constants.data(), kPixelShaderFloatConstants, nullptr, 0, nullptr, 0};
    int accepted = 0;
    for (std::size_t pos = 0; pos < valid.size(); ++pos) {
        // Seal overwrites the checksum anyway, and it trusts the length: a mutated one could make
        // it read past the vector.
        if (pos == kHeaderChecksum || pos == kHeaderLength)
            continue;
        for (const DWORD value : {DWORD{0}, DWORD{1}, DWORD{0xFFFFFFFFu}, valid[pos] ^ 0x10000u, valid[pos] + 1, valid[pos] ^ 0x30u}) {
            std::vector<DWORD> code = valid;
            code[pos] = value;
            Seal(code);
            const auto program = GetShaderCodeLoader().Load(EShaderStage::Pixel, code.data());
            if (!program)
                continue;
            ++accepted;
            program->RunPixels(span, shaderConstants, CShaderSampler(nullptr, 0), out.data());
        }
    }
    EXPECT_GT(accepted, 0); // swizzles and literals change without breaking the program
}

} // namespace
} // namespace d3dx9tests
