#pragma once

// Runs a loaded shader program the way the device would, over a few pixels and one
// vertex with small constants, so that the fuzz targets reach the interpreter too.
#include "platform/d3d9/ShaderProgram.h"

#include <vector>

namespace zj::fuzz {

inline void RunProgram(const platform::IShaderProgram& program)
{
    using platform::SShaderVec4;
    std::vector<float> floats(4 * 256);
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = static_cast<float>(i % 9) * 0.25f - 0.5f; // loop bounds of at most 1.5
    const platform::SShaderConstants constants{floats.data(), 256, nullptr, 0, nullptr, 0};
    if (program.HasPixelEntry()) {
        constexpr platform::UINT kPixels = 5;
        SShaderVec4 inputs[4][kPixels];
        for (platform::UINT i = 0; i < kPixels; ++i) {
            inputs[0][i] = {static_cast<float>(i), 2.0f, 0.0f, 0.0f};
            inputs[1][i] = {0.1f * static_cast<float>(i), 0.5f, 0.0f, 1.0f};
            inputs[2][i] = {1.0f, 0.5f, 0.25f, 1.0f};
            inputs[3][i] = {0.0f, 0.0f, 0.0f, 0.0f};
        }
        SShaderVec4 out[kPixels];
        const platform::SPixelSpanInputs span{kPixels, inputs[0], inputs[1], inputs[2], inputs[3]};
        program.RunPixels(span, constants, platform::CShaderSampler(nullptr, 0), out);
    }
    if (program.HasVertexEntry()) {
        const platform::SVertexRegisters in{{1.0f, 2.0f, 0.5f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
                                            {0.5f, 0.5f, 0.0f, 1.0f}};
        platform::SVertexRegisters out{};
        program.RunVertex(constants, in, &out);
    }
}

} // namespace zj::fuzz
