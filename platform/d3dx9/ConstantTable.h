/*
 * Both classes are reference-counted owners of data moved in at construction, and both delete
 * themselves on the last Release. They hand out pointers into that data instead of copies, so a
 * caller must hold a reference for as long as it uses one.
 */
#pragma once

// The constant table and the byte buffer that D3DXCompileShader hands out.
#include "platform/d3dx9/D3DX9Shader.h"
#include "platform/d3dx9/HlslCompiler.h"

#include <atomic>
#include <vector>

namespace platform {

class CD3DXBuffer : public ID3DXBuffer {
public:
    explicit CD3DXBuffer(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}

    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override;
    void* GetBufferPointer() override { return m_bytes.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(m_bytes.size()); }

private:
    std::vector<unsigned char> m_bytes;
    // Starts at 1: whoever creates the object already owns a reference and must not add one for
    // itself.
    std::atomic<ULONG> m_references{1};
};

class CD3DXConstantTable : public ID3DXConstantTable {
public:
    CD3DXConstantTable(std::vector<hlsl::SConstantInfo> constants, bool pixel, DWORD version)
        : m_constants(std::move(constants)), m_pixel(pixel), m_version(version)
    {
    }

    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override;

    HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) override;
    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) override;
    D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) override;
    HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count) override;
    HRESULT SetDefaults(IDirect3DDevice9* device) override;
    HRESULT SetFloat(IDirect3DDevice9* device, D3DXHANDLE constant, float value) override;
    HRESULT SetFloatArray(IDirect3DDevice9* device, D3DXHANDLE constant, const float* values, UINT count) override;
    HRESULT SetInt(IDirect3DDevice9* device, D3DXHANDLE constant, INT value) override;
    HRESULT SetVector(IDirect3DDevice9* device, D3DXHANDLE constant, const D3DXVECTOR4* vector) override;

private:
    // Returns null for a handle this table did not give out; the setters turn that into
    // D3DERR_INVALIDCALL.
    const hlsl::SConstantInfo* Find(D3DXHANDLE constant) const;
    HRESULT Write(IDirect3DDevice9* device, const hlsl::SConstantInfo& info, const float* values, UINT count);

    // Must not change after construction, since handles are addresses of the names stored here and
    // moving an entry could invalidate them.
    std::vector<hlsl::SConstantInfo> m_constants;
    bool m_pixel;
    DWORD m_version;
    std::atomic<ULONG> m_references{1};
};

} // namespace platform
