#include "engine/graphics/Shader.h"

#include "engine/graphics/D3D9Device.h"

#include <vector>

namespace zj::graphics {

const CShaderSource& GetEmptyShaderSource()
{
    static const CShaderSource empty;
    return empty;
}

CShader::CShader(const zj::core::CKeyString& id, bool reload) : m_reload(reload)
{
    m_id.AssignN(zj::core::CKeyString::kNarrow, id.GetData(), id.GetLength());
}

CShader::~CShader() = default;

void CShader::ReleaseDeviceObjects()
{
    m_vertexConstantsCurrent = false;
    m_pixelConstantsCurrent = false;
}

const CShaderSource& CShader::GetDefaultTexturedSource() { return GetEmptyShaderSource(); }

const CShaderSource& CShader::GetDefaultSimpleSource() { return GetEmptyShaderSource(); }

bool CShader::HasVariableSampleCount() { return true; }

bool CShader::SetPixelConstantFloat2(const char* name, float x, float y)
{
    const float values[2] = {x, y};
    return SetPixelConstantFloats(name, values, 2);
}

bool CShader::SetPixelConstantFloats(const char*, const float*, uint32_t) { return false; }

bool CShader::Load(const CShaderSource& source)
{
    return LoadSources(source.vertexSource, source.fragmentSource, source.vertexEntry, source.vertexVersion,
        source.fragmentEntry, source.fragmentVersion);
}

bool CShader::LoadSources(const std::string& vertexSource, const std::string& fragmentSource,
    const std::string& vertexEntry, const std::string& vertexVersion, const std::string& fragmentEntry,
    const std::string& fragmentVersion)
{
    if (m_loaded && !m_reload)
        return false;
    m_loaded = true;
    if (vertexSource.empty() && fragmentSource.empty())
        return false;
    const auto text = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    return Compile(text(vertexSource), text(fragmentSource), text(vertexEntry), text(vertexVersion), text(fragmentEntry),
        text(fragmentVersion));
}

namespace {

// The common rule of the setters: a shader with a pixel constant table and a device.
bool CanSetConstants(CShader* shader)
{
    if (shader == nullptr || !shader->HasPixelConstantTable() || GetD3D9Device().GetDevice() == nullptr)
        return false;
    shader->CountConstantUpdate();
    return true;
}

} // namespace

bool SetShaderFloat2(CShader* shader, const char* name, float x, float y)
{
    return CanSetConstants(shader) && shader->SetPixelConstantFloat2(name, x, y);
}

bool SetShaderInt(CShader* shader, const char* name, int value)
{
    const float exact = static_cast<float>(value);
    return CanSetConstants(shader) && shader->SetPixelConstantFloats(name, &exact, 1);
}

bool SetShaderFloat(CShader* shader, const char* name, float value)
{
    return CanSetConstants(shader) && shader->SetPixelConstantFloats(name, &value, 1);
}

bool SetShaderFloat4(CShader* shader, const char* name, float x, float y, float z, float w)
{
    const float values[4] = {x, y, z, w};
    return CanSetConstants(shader) && shader->SetPixelConstantFloats(name, values, 4);
}

bool SetShaderFloat3Array(CShader* shader, const char* name, const float* xyz, uint32_t count)
{
    return CanSetConstants(shader) && shader->SetPixelConstantFloats(name, xyz, count * 3);
}

bool SetShaderMatrix3Array(CShader* shader, const char* name, const zj::misc::CMatrix3* matrices, uint32_t count)
{
    if (!CanSetConstants(shader))
        return false;
    std::vector<float> values;
    values.reserve(static_cast<size_t>(count) * 9);
    for (uint32_t i = 0; i < count; ++i)
        values.insert(values.end(), matrices[i].m, matrices[i].m + 9);
    return shader->SetPixelConstantFloats(name, values.data(), static_cast<uint32_t>(values.size()));
}

} // namespace zj::graphics
