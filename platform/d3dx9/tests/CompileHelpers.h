/*
 * Compiles shader source through D3DXCompileShader and returns the outcome as one movable value.
 * Code words and error text are copied out and their buffers released at once, while the constant
 * table stays referenced until the result is destroyed.
 */
#pragma once

// Compiling sources in tests, with the outputs held until the test ends.
#include "platform/d3dx9/D3DX9Shader.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace d3dx9tests {

using namespace platform;

struct SCompiled {
    HRESULT result = E_FAIL;
    std::vector<DWORD> code;
    std::string errors;
    ID3DXConstantTable* table = nullptr;
    // Records that a code buffer was returned, even one too short to hold a word.
    bool gotCode = false;

    SCompiled() = default;
    // A copy would release the same table twice.
    SCompiled(const SCompiled&) = delete;
    SCompiled& operator=(const SCompiled&) = delete;
    SCompiled(SCompiled&& o) noexcept
        : result(o.result), code(std::move(o.code)), errors(std::move(o.errors)), table(o.table), gotCode(o.gotCode)
    {
        o.table = nullptr;
    }
    // Swapping hands the old table to o, whose destructor releases it.
    SCompiled& operator=(SCompiled&& o) noexcept
    {
        std::swap(result, o.result);
        std::swap(code, o.code);
        std::swap(errors, o.errors);
        std::swap(table, o.table);
        std::swap(gotCode, o.gotCode);
        return *this;
    }
    ~SCompiled()
    {
        if (table)
            table->Release();
    }
};

inline SCompiled CompileText(const std::string& source, const char* profile = "ps_3_0", const char* entry = "main")
{
    SCompiled out;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    out.result = D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, entry, profile, 0,
        &code, &errors, &out.table);
    if (code) {
        out.gotCode = true;
        // The buffer size is in bytes, the vector counts words.
        out.code.resize(code->GetBufferSize() / sizeof(DWORD));
        std::memcpy(out.code.data(), code->GetBufferPointer(), out.code.size() * sizeof(DWORD));
        code->Release();
    }
    if (errors) {
        out.errors = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    return out;
}

} // namespace d3dx9tests
