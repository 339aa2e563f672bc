#pragma once

// The compiler of the HLSL subset behind D3DXCompileShader: top-level uniforms and
// samplers, one entry function, statements, swizzles, constructors and the intrinsics
// tex2D, dot and mul(vector, float3x3). Everything else is refused with an error that
// names it.
#include "platform/d3dx9/D3DX9Shader.h"

#include <cstddef>
#include <string>
#include <vector>

namespace platform::hlsl {

struct SConstantInfo {
    std::string name;
    D3DXREGISTER_SET set = D3DXRS_FLOAT4;
    UINT registerIndex = 0;
    UINT registerCount = 0;
    D3DXPARAMETER_CLASS parameterClass = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE type = D3DXPT_FLOAT;
    UINT rows = 1;
    UINT columns = 1;
    UINT elements = 1;        // 1 also for a constant that is not an array
    bool hasDefault = false;
    std::vector<float> defaults; // rows x columns x elements floats
};

struct SCompileOutput {
    bool ok = false;
    std::string error; // "<line>:<column>: error: <text>"
    std::vector<DWORD> code;
    std::vector<SConstantInfo> constants;
    bool pixel = true;
    DWORD version = 0; // the D3D version token of the profile
};

constexpr std::size_t kMaxSourceBytes = 1u << 20;

SCompileOutput Compile(const char* source, std::size_t length, const char* entry, const char* profile);

} // namespace platform::hlsl
