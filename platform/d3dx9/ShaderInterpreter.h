#pragma once

// The loader of compiled shader code and the programs it makes. A program is checked
// as a whole when it is loaded and copied into the program object, so a program never
// reads outside its own registers, the constants and samplers s0 and s1.
#include "platform/d3d9/ShaderProgram.h"

#include <memory>

namespace platform {

class CShaderCodeLoader : public IShaderProgramLoader {
public:
    std::shared_ptr<const IShaderProgram> Load(EShaderStage stage, const DWORD* code) override;
};

// The process's loader, registered with the device on first use.
CShaderCodeLoader& GetShaderCodeLoader();

} // namespace platform
