#pragma once

// The hook through which shader code reaches the software device. The shader
// compiler layer registers a loader that turns the code given to CreatePixelShader
// and CreateVertexShader into a program; the device never executes that code itself.
//
// While a pixel program is bound it replaces the texture stages; the sampler states
// still apply. The device runs it once per span of covered pixels and clamps its
// COLOR0 to 0..1 before blending. A bound vertex program with a vertex entry runs
// once per vertex; its output position is the screen position.
#include "platform/os/WinTypes.h"

#include <cstdint>
#include <memory>

namespace platform {

struct SShaderVec4 {
    float x;
    float y;
    float z;
    float w;
};

constexpr UINT kPixelShaderFloatConstants = 224;
constexpr UINT kVertexShaderFloatConstants = 256;
constexpr UINT kShaderIntConstants = 16;
constexpr UINT kShaderBoolConstants = 16;

// Constant registers: floats and ints hold four values per register.
struct SShaderConstants {
    const float* floats;
    UINT floatCount;
    const INT* ints;
    UINT intCount;
    const BOOL* bools;
    UINT boolCount;
};

// Per-pixel inputs of one span; pixel i of every array belongs to the same pixel.
struct SPixelSpanInputs {
    UINT count;
    const SShaderVec4* vpos;      // the pixel's integer x, y (no half-pixel offset), 0, 0
    const SShaderVec4* texcoord0; // u, v, 0, 1
    const SShaderVec4* color0;    // diffuse as r, g, b, a in 0..1
    const SShaderVec4* color1;    // specular as r, g, b, a in 0..1
};

struct SVertexRegisters {
    SShaderVec4 position; // x, y, z, rhw
    SShaderVec4 color0;
    SShaderVec4 color1;
    SShaderVec4 texcoord0;
};

namespace d3d9 {
struct SSamplerBinding;
}

// Samples the textures bound to the device's samplers with their sampler states.
// An unbound sampler reads (0, 0, 0, 1). Results are r, g, b, a in 0..1.
class CShaderSampler {
public:
    CShaderSampler(const d3d9::SSamplerBinding* bindings, UINT count) : m_bindings(bindings), m_count(count) {}

    SShaderVec4 Sample(UINT sampler, float u, float v) const;
    // Samples count lanes at (u[i], v[i]) into r, g, b and a; lanes whose active entry
    // is 0 are left as they are.
    void SampleLanes(UINT sampler, UINT count, const float* u, const float* v, const std::int32_t* active, float* r,
        float* g, float* b, float* a) const;

private:
    const d3d9::SSamplerBinding* m_bindings;
    UINT m_count;
};

class IShaderProgram {
public:
    virtual ~IShaderProgram() = default;

    virtual bool HasVertexEntry() const = 0;
    virtual void RunVertex(const SShaderConstants& constants, const SVertexRegisters& in, SVertexRegisters* out) const = 0;

    virtual bool HasPixelEntry() const = 0;
    // Writes inputs.count colours into color0.
    virtual void RunPixels(const SPixelSpanInputs& inputs, const SShaderConstants& constants,
        const CShaderSampler& sampler, SShaderVec4* color0) const = 0;
};

enum class EShaderStage { Vertex, Pixel };

class IShaderProgramLoader {
public:
    virtual ~IShaderProgramLoader() = default;

    // Validates the code in the loader's own format; null refuses it.
    virtual std::shared_ptr<const IShaderProgram> Load(EShaderStage stage, const DWORD* code) = 0;
};

// Process-wide; the loader must outlive its registration. Null unregisters.
void RegisterShaderProgramLoader(IShaderProgramLoader* loader);
IShaderProgramLoader* GetShaderProgramLoader();

} // namespace platform
