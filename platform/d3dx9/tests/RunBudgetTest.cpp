// The run budget of shader programs: loop nests that could repeat more than it are
// refused by the compiler and the loader, and a run that meets it ends.
#include "CompileHelpers.h"
#include "platform/d3dx9/ShaderCode.h"
#include "platform/d3dx9/ShaderInterpreter.h"
#include "platform/os/DebugOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace d3dx9tests {
namespace {

using namespace platform::shadercode;

// Code of `depth` nested loops around `body` moves of a literal, then the output move.
std::vector<DWORD> NestedLoops(int depth, int body)
{
    std::vector<DWORD> code(kHeaderWords, 0);
    code[kHeaderMagic] = kMagic;
    code[kHeaderVersion] = kVersion;
    code[kHeaderProfile] = MakeProfile(kPixelStage, 3);
    code[kHeaderTemps] = 1;
    code[kHeaderLiterals] = 1;
    code.insert(code.end(), {0x3F800000u, 0, 0, 0x3F800000u}); // (1, 0, 0, 1)
    std::vector<std::size_t> opens;
    for (int d = 0; d < depth; ++d) {
        opens.push_back(code.size());
        code.insert(code.end(), {kOpLoop, 0});
    }
    for (int i = 0; i < body; ++i)
        code.insert(code.end(), {kOpMov | 0xFu << 8, OperandWord(kFileTemp, kIdentitySwizzle, 0), 0,
                                    OperandWord(kFileLiteral, kIdentitySwizzle, 0), 0});
    for (; !opens.empty(); opens.pop_back()) {
        code.insert(code.end(), {kOpEndLoop, static_cast<DWORD>(opens.back() + 2)});
        code[opens.back() + 1] = static_cast<DWORD>(code.size());
    }
    code.insert(code.end(), {kOpMov | 0xFu << 8, OperandWord(kFileOutput, kIdentitySwizzle, 0), 0,
                                OperandWord(kFileTemp, kIdentitySwizzle, 0), 0, kEndToken});
    code[kHeaderLength] = static_cast<DWORD>(code.size());
    code[kHeaderChecksum] = Checksum(code.data(), code.size());
    return code;
}

// Each pass of a full loop repeats its body and EndLoop 254 times: 254 x 258 is the
// most one loop may repeat within the budget of 65,536.
TEST(RunBudgetTest, TheLoaderRefusesNestsThatCouldRepeatMoreThanTheBudget)
{
    struct SCase {
        int depth;
        int body;
        bool accepted;
    };
    for (const SCase& c : {SCase{1, 1, true}, SCase{1, 257, true}, SCase{1, 258, false}, SCase{2, 1, false},
             SCase{3, 1, false}, SCase{64, 1, false}}) {
        const std::vector<DWORD> code = NestedLoops(c.depth, c.body);
        const auto program = GetShaderCodeLoader().Load(EShaderStage::Pixel, code.data());
        EXPECT_EQ(program != nullptr, c.accepted) << c.depth << " x " << c.body;
    }
}

TEST(RunBudgetTest, TheCompilerRefusesANestOverTheBudgetWhereItStarts)
{
    SCompiled compiled = CompileText("int n;\nfloat4 main() : COLOR\n{\n    float s = 0;\n"
                                     "    for (int i = 0; i < n; i++)\n"
                                     "        for (int j = 0; j < n; j++)\n"
                                     "            for (int k = 0; k < n; k++)\n"
                                     "                s += 1;\n"
                                     "    return float4(s, 0, 0, 1);\n}\n");
    EXPECT_NE(compiled.result, S_OK);
    EXPECT_EQ(compiled.errors.rfind("5:5: error: loop nest may repeat ", 0), 0u) << compiled.errors;
    EXPECT_NE(compiled.errors.find("over the budget of 65536"), std::string::npos) << compiled.errors;
}

// Captures the debug output while a test runs.
class CCapturedOutput : public platform::os::IDebugOutput {
public:
    CCapturedOutput() : m_previous(platform::os::SetDebugOutput(this)) {}
    ~CCapturedOutput() override { platform::os::SetDebugOutput(m_previous); }

    void Write(const char* text, size_t length) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text.append(text, length);
    }

    std::string Text()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

private:
    platform::os::IDebugOutput* m_previous;
    std::mutex m_mutex;
    std::string m_text;
};

// Loops side by side, each within the budget: together they can meet it.
std::string SiblingLoops(int loops)
{
    std::string source = "int n;\nfloat4 main() : COLOR\n{\n    float s = 0;\n";
    for (int i = 0; i < loops; ++i)
        source += "    for (int i" + std::to_string(i) + " = 0; i" + std::to_string(i) + " < n; i" + std::to_string(i) +
            "++)\n        s += 1;\n";
    return source + "    return float4(s / 65536, 0, 0, 1);\n}\n";
}

TEST(RunBudgetTest, ARunThatMeetsTheBudgetEndsWithWhatItWroteAndLogsOncePerProgram)
{
    SCompiled compiled = CompileText(SiblingLoops(120));
    ASSERT_EQ(compiled.result, S_OK) << compiled.errors;
    const auto program = GetShaderCodeLoader().Load(EShaderStage::Pixel, compiled.code.data());
    ASSERT_NE(program, nullptr);
    std::vector<float> constants(4 * kPixelShaderFloatConstants, 0.0f);
    const SShaderConstants shaderConstants{constants.data(), kPixelShaderFloatConstants, nullptr, 0, nullptr, 0};
    std::vector<SShaderVec4> inputs(4 * 70, SShaderVec4{0, 0, 0, 1});
    std::vector<SShaderVec4> out(70);
    const SPixelSpanInputs span{70, inputs.data(), inputs.data() + 70, inputs.data() + 140, inputs.data() + 210};
    CCapturedOutput output;
    // Ten passes of each loop stay far inside the budget: every pixel gets its value.
    constants[0] = 10;
    program->RunPixels(span, shaderConstants, CShaderSampler(nullptr, 0), out.data());
    EXPECT_FLOAT_EQ(out[69].x, 1200.0f / 65536);
    EXPECT_FLOAT_EQ(out[69].w, 1.0f);
    EXPECT_TRUE(output.Text().empty());
    // 120 full loops would repeat some 150,000 instructions: the run ends before its
    // return, so the span keeps the cleared output, and two spans log one line.
    constants[0] = 1000;
    for (int run = 0; run < 2; ++run) {
        program->RunPixels(span, shaderConstants, CShaderSampler(nullptr, 0), out.data());
        for (const SShaderVec4& pixel : {out[0], out[63], out[69]}) {
            EXPECT_EQ(pixel.x, 0.0f);
            EXPECT_EQ(pixel.w, 0.0f);
        }
    }
    const std::string text = output.Text();
    EXPECT_NE(text.find("budget of 65536"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

} // namespace
} // namespace d3dx9tests
