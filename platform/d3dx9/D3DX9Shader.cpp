/*
 * Checks the arguments, runs the HLSL compiler and wraps its results in reference-counted objects
 * that the caller must release. A compile error goes through Refuse, which returns E_FAIL and
 * passes the message on as a text buffer if one was asked for.
 */
#include "platform/d3dx9/D3DX9Shader.h"

#include "platform/d3dx9/ConstantTable.h"
#include "platform/d3dx9/HlslCompiler.h"

#include <cstring>
#include <new>

namespace platform {
namespace {

ID3DXBuffer* MakeText(const std::string& text)
{
    std::vector<unsigned char> bytes(text.begin(), text.end());
    // The closing zero lets callers read the buffer as a C string; it counts in GetBufferSize.
    bytes.push_back(0);
    return new (std::nothrow) CD3DXBuffer(std::move(bytes));
}

HRESULT Refuse(const std::string& text, ID3DXBuffer** errors)
{
    if (errors)
        *errors = MakeText(text);
    return E_FAIL;
}

} // namespace

HRESULT D3DXCompileShader(const char* source, UINT length, const D3DXMACRO* defines, ID3DXInclude* include,
    const char* entry, const char* profile, DWORD /*flags*/, ID3DXBuffer** code, ID3DXBuffer** errors,
    ID3DXConstantTable** table)
{
    // Outputs are cleared before any check, so a failed call does not leave stale pointers in
    // them.
    if (errors)
        *errors = nullptr;
    if (table)
        *table = nullptr;
    if (!source || !entry || !profile || !code)
        return D3DERR_INVALIDCALL;
    *code = nullptr;
    EnsureShaderProgramLoader();
    if (defines)
        return Refuse("1:1: error: macros are not supported", errors);
    if (include)
        return Refuse("1:1: error: include handlers are not supported", errors);
    hlsl::SCompileOutput output = hlsl::Compile(source, length, entry, profile);
    if (!output.ok)
        return Refuse(output.error, errors);
    std::vector<unsigned char> bytes(output.code.size() * sizeof(DWORD));
    std::memcpy(bytes.data(), output.code.data(), bytes.size());
    *code = new (std::nothrow) CD3DXBuffer(std::move(bytes));
    if (!*code)
        return E_OUTOFMEMORY;
    if (table) {
        *table = new (std::nothrow) CD3DXConstantTable(std::move(output.constants), output.pixel, output.version);
        // Code and table succeed together or not at all, so the finished code buffer is released
        // here.
        if (!*table) {
            (*code)->Release();
            *code = nullptr;
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

} // namespace platform
