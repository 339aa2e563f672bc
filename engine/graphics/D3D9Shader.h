#pragma once

// The Direct3D 9 shader: compiled code, constant tables and device objects of a vertex
// and a pixel program.
//
// The device's constant registers are shared by every program, and constants are set
// while geometry may still wait in the batch. So each shader keeps the values written
// through it; a process-wide serial records which shader wrote the registers last, a
// write that changes what the device holds first flushes the pending geometry, and a
// shader bound after another one wrote the registers puts its values back.
#include "engine/graphics/Shader.h"
#include "platform/d3dx9/D3DX9Shader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zj::graphics {

class CD3D9Shader : public CShader {
public:
    CD3D9Shader(const zj::core::CKeyString& id, bool reload);
    ~CD3D9Shader() override;

    void ApplyDefaults(bool vertex) override;
    void ReleaseAll() override;
    void RestoreDeviceObjects() override;
    void ReleaseDeviceObjects() override;
    bool HasVariableSampleCount() override { return true; }
    bool Compile(const char* vertexSource, const char* fragmentSource, const char* vertexEntry,
        const char* vertexVersion, const char* fragmentEntry, const char* fragmentVersion) override;

    platform::IDirect3DVertexShader9* GetVertexShaderObject() const override { return m_vertexShader; }
    platform::IDirect3DPixelShader9* GetPixelShaderObject() const override { return m_pixelShader; }
    bool SetPixelConstantFloats(const char* name, const float* values, uint32_t count) override;
    bool HasPixelConstantTable() const override { return m_pixelTable != nullptr; }
    void OnBound() override;

    platform::ID3DXConstantTable* GetPixelConstantTable() const { return m_pixelTable; }
    platform::ID3DXConstantTable* GetVertexConstantTable() const { return m_vertexTable; }
    bool HasVertexCode() const { return m_vertexCode != nullptr; }
    bool HasPixelCode() const { return m_pixelCode != nullptr; }

    // A new or reset device holds nobody's constants.
    static void ForgetConstantOwners();

private:
    struct SStage {
        std::vector<std::pair<std::string, std::vector<float>>> values; // as last written, by name
    };

    bool CompileStage(bool vertex, const char* source, const char* entry, const char* profile);
    bool CreateObject(bool vertex);
    bool WriteConstant(bool vertex, const char* name, const float* values, uint32_t count);
    void Resend(bool vertex);
    void Remember(bool vertex, const char* name, const float* values, uint32_t count);
    static void FlushPendingGeometry();

    platform::IDirect3DVertexShader9* m_vertexShader = nullptr;
    platform::ID3DXBuffer* m_vertexCode = nullptr;
    platform::ID3DXConstantTable* m_vertexTable = nullptr;
    platform::IDirect3DPixelShader9* m_pixelShader = nullptr;
    platform::ID3DXBuffer* m_pixelCode = nullptr;
    platform::ID3DXConstantTable* m_pixelTable = nullptr;
    uint64_t m_serial;
    SStage m_stages[2]; // pixel, vertex
};

} // namespace zj::graphics
