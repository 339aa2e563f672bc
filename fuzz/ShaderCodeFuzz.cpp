// The shader code loader's validation of a code buffer, and a run of what it accepts.
// The buffer's own header gives its length, so the input's length is written there and
// the checksum made to match: the fuzzer then reaches the checks behind them rather than
// stopping at the checksum.
#include "fuzz/FuzzInput.h"
#include "fuzz/ShaderRun.h"
#include "platform/d3dx9/ShaderCode.h"
#include "platform/d3dx9/ShaderInterpreter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

using platform::DWORD;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace code = platform::shadercode;
    const size_t words = size / sizeof(DWORD);
    if (words < code::kHeaderWords || words > code::kMaxLength)
        return 0;
    std::vector<DWORD> buffer(words);
    std::memcpy(buffer.data(), data, words * sizeof(DWORD));
    buffer[code::kHeaderLength] = static_cast<DWORD>(words);
    buffer[code::kHeaderChecksum] = code::Checksum(buffer.data(), words);
    for (platform::EShaderStage stage : {platform::EShaderStage::Pixel, platform::EShaderStage::Vertex})
        if (const auto program = platform::GetShaderCodeLoader().Load(stage, buffer.data()))
            zj::fuzz::RunProgram(*program);
    return 0;
}
