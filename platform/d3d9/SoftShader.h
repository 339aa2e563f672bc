/*
 * Wraps a loaded shader program in a reference-counted Direct3D object, with one template serving
 * both the vertex and the pixel interface.
 */
#pragma once

// Vertex and pixel shader objects: a program from the registered loader.
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/ShaderProgram.h"
#include "platform/d3d9/SoftObject.h"

#include <memory>

namespace platform::d3d9 {

template <class TInterface>
class CSoftShader : public CRefCounted<TInterface> {
public:
    CSoftShader(std::shared_ptr<SDeviceShared> shared, std::shared_ptr<const IShaderProgram> program)
        : m_shared(std::move(shared)), m_program(std::move(program))
    {
    }

    // Dereferences without a check, so a shader must be constructed with a non-null program.
    const IShaderProgram& GetProgram() const { return *m_program; }
    const SDeviceShared* GetShared() const { return m_shared.get(); }

private:
    // Shared ownership keeps the device state alive as long as the shader.
    std::shared_ptr<SDeviceShared> m_shared;
    std::shared_ptr<const IShaderProgram> m_program;
};

using CSoftVertexShader = CSoftShader<IDirect3DVertexShader9>;
using CSoftPixelShader = CSoftShader<IDirect3DPixelShader9>;

} // namespace platform::d3d9
