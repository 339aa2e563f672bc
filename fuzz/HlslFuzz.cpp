// The HLSL-subset compiler: a source compiled for the pixel and the vertex stage; what it
// compiles must load through the shader code loader and runs, and its constant table
// must read.
#include "fuzz/ShaderRun.h"
#include "platform/d3dx9/D3DX9Shader.h"
#include "platform/d3dx9/ShaderInterpreter.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace {

using platform::DWORD;
using platform::HRESULT;
using platform::S_OK;
using platform::UINT;

void Compile(const char* source, UINT length, const char* profile, platform::EShaderStage stage)
{
    platform::ID3DXBuffer* code = nullptr;
    platform::ID3DXBuffer* errors = nullptr;
    platform::ID3DXConstantTable* table = nullptr;
    const HRESULT result = platform::D3DXCompileShader(source, length, nullptr, nullptr, "main", profile, 0, &code,
                                                       &errors, &table);
    if (result == S_OK) {
        const auto program = code != nullptr
            ? platform::GetShaderCodeLoader().Load(stage, static_cast<const DWORD*>(code->GetBufferPointer()))
            : nullptr;
        if (program == nullptr)
            __builtin_trap(); // compiled code the loader refuses
        zj::fuzz::RunProgram(*program);
        platform::D3DXCONSTANTTABLE_DESC desc{};
        if (table != nullptr && table->GetDesc(&desc) == S_OK) {
            for (UINT i = 0; i < desc.Constants; ++i) {
                platform::D3DXCONSTANT_DESC constant{};
                UINT count = 1;
                table->GetConstantDesc(table->GetConstant(nullptr, i), &constant, &count);
            }
        }
    } else if (errors == nullptr) {
        __builtin_trap(); // a failed compile always says why
    }
    for (platform::IUnknown* object : {static_cast<platform::IUnknown*>(code), static_cast<platform::IUnknown*>(errors),
                                       static_cast<platform::IUnknown*>(table)})
        if (object != nullptr)
            object->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (64u << 10))
        return 0;
    const char* source = reinterpret_cast<const char*>(data);
    Compile(source, static_cast<UINT>(size), "ps_3_0", platform::EShaderStage::Pixel);
    Compile(source, static_cast<UINT>(size), "vs_2_0", platform::EShaderStage::Vertex);
    return 0;
}
