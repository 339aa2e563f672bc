#include "engine/graphics/Shader.h"

#include "engine/graphics/D3D9Device.h"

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

void CShader::OnUnused() {}

bool SetShaderFloat2(CShader* shader, const char* name, float x, float y)
{
    if (shader == nullptr || GetD3D9Device().GetDevice() == nullptr)
        return false;
    shader->CountConstantUpdate();
    return shader->SetPixelConstantFloat2(name, x, y);
}

} // namespace zj::graphics
