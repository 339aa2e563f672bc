#pragma once

// The engine's shader interface. The renderer binds the current shader's device objects
// with every batch; a shader without them leaves the fixed pipeline drawing.
#include "engine/core/KeyString.h"
#include "engine/core/Matrix3.h"
#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <string>

namespace zj::graphics {

// The six texts of a shader's sources; an empty text means the value is absent.
struct CShaderSource {
    std::string vertexSource;
    std::string fragmentSource;
    std::string vertexEntry;
    std::string vertexVersion;
    std::string fragmentEntry;
    std::string fragmentVersion;
};

// The shared record with every text empty, for the life of the process.
const CShaderSource& GetEmptyShaderSource();

class CShader {
public:
    CShader(const zj::core::CKeyString& id, bool reload);
    virtual ~CShader();
    CShader(const CShader&) = delete;
    CShader& operator=(const CShader&) = delete;

    // Applies the default values of the vertex (true) or pixel (false) constant table.
    virtual void ApplyDefaults(bool vertex) = 0;
    // Releases device objects, constant tables and compiled code.
    virtual void ReleaseAll() = 0;
    // Creates the device objects again from the kept code where they are missing.
    virtual void RestoreDeviceObjects() = 0;
    // Releases the device objects and keeps the code; the base clears the two
    // constants-current flags.
    virtual void ReleaseDeviceObjects();
    virtual const CShaderSource& GetDefaultTexturedSource();
    virtual const CShaderSource& GetDefaultSimpleSource();
    // Whether the shader's programs take a sample count (the blur's "size"); the blur
    // effect sends a full 169-tap table to shaders that answer false.
    virtual bool HasVariableSampleCount();
    // Texts that are null are absent.
    virtual bool Compile(const char* vertexSource, const char* fragmentSource, const char* vertexEntry,
        const char* vertexVersion, const char* fragmentEntry, const char* fragmentVersion) = 0;

    // The device objects the batch binds; null when there is none.
    virtual platform::IDirect3DVertexShader9* GetVertexShaderObject() const = 0;
    virtual platform::IDirect3DPixelShader9* GetPixelShaderObject() const = 0;
    // Sets a float2 constant of the pixel program by name; false without a pixel
    // constant table or when the constant is not there.
    virtual bool SetPixelConstantFloat2(const char* name, float x, float y);
    // Sets count floats of a pixel constant by name, element by element.
    virtual bool SetPixelConstantFloats(const char* name, const float* values, uint32_t count);
    virtual bool HasPixelConstantTable() const { return false; }
    // Called by the batch right after it bound this shader's objects: the shader puts
    // its constants back when another shader wrote the device's registers since.
    virtual void OnBound() {}

    // Compiles from the record when no load was attempted yet or the reload flag is
    // set; false when nothing was compiled.
    bool Load(const CShaderSource& source);
    bool LoadSources(const std::string& vertexSource, const std::string& fragmentSource, const std::string& vertexEntry,
        const std::string& vertexVersion, const std::string& fragmentEntry, const std::string& fragmentVersion);

    const zj::core::CKeyString& GetId() const { return m_id; }
    bool IsReload() const { return m_reload; }
    bool IsLoaded() const { return m_loaded; }
    void SetLoaded(bool loaded) { m_loaded = loaded; }
    bool UsesTexScale() const { return m_usesTexScale; }
    void SetUsesTexScale(bool uses) { m_usesTexScale = uses; }
    bool IsVertexConstantsCurrent() const { return m_vertexConstantsCurrent; }
    void SetVertexConstantsCurrent(bool current) { m_vertexConstantsCurrent = current; }
    bool IsPixelConstantsCurrent() const { return m_pixelConstantsCurrent; }
    void SetPixelConstantsCurrent(bool current) { m_pixelConstantsCurrent = current; }
    uint32_t GetConstantUpdates() const { return m_constantUpdates; }
    void CountConstantUpdate() { ++m_constantUpdates; }

private:
    zj::core::CKeyStringStorage<88> m_id;
    bool m_reload;
    bool m_loaded = false;
    bool m_usesTexScale = false;
    bool m_vertexConstantsCurrent = false;
    bool m_pixelConstantsCurrent = false;
    uint32_t m_constantUpdates = 0;
};

// Pixel constant setters by name. Each answers false without a shader, a pixel
// constant table or a device; otherwise it counts a constant update and answers
// whether the constant was set.
bool SetShaderFloat2(CShader* shader, const char* name, float x, float y);
bool SetShaderInt(CShader* shader, const char* name, int value);
bool SetShaderFloat(CShader* shader, const char* name, float value);
bool SetShaderFloat4(CShader* shader, const char* name, float x, float y, float z, float w);
// count float3 elements, three floats each.
bool SetShaderFloat3Array(CShader* shader, const char* name, const float* xyz, uint32_t count);
// count matrices, nine floats each in row order.
bool SetShaderMatrix3Array(CShader* shader, const char* name, const zj::misc::CMatrix3* matrices, uint32_t count);

} // namespace zj::graphics
