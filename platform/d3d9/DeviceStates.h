#pragma once

// Every state a device keeps, with the Direct3D 9 defaults that creation and Reset set.
#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/ShaderProgram.h"

namespace platform::d3d9 {

constexpr UINT kStageCount = 8;
constexpr UINT kMaxRenderState = 209;
constexpr UINT kMaxStageState = 32;
constexpr UINT kMaxSamplerState = 13;

struct SDeviceStates {
    DWORD render[kMaxRenderState + 1];
    DWORD stage[kStageCount][kMaxStageState + 1];
    DWORD sampler[kStageCount][kMaxSamplerState + 1];
    DWORD fvf;
    // Four values per float and int register.
    float pixelFloats[kPixelShaderFloatConstants * 4];
    INT pixelInts[kShaderIntConstants * 4];
    BOOL pixelBools[kShaderBoolConstants];
    float vertexFloats[kVertexShaderFloatConstants * 4];
    INT vertexInts[kShaderIntConstants * 4];
    BOOL vertexBools[kShaderBoolConstants];

    void SetDefaults();
};

} // namespace platform::d3d9
