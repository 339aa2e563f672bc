#pragma once

// Shader programs written in C++ for the tests, and a loader that hands them out by
// the first code word.
#include "platform/d3d9/ShaderProgram.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace d3d9tests {

using namespace platform;

class CTestLoader : public IShaderProgramLoader {
public:
    void Add(DWORD tag, std::shared_ptr<const IShaderProgram> program) { m_programs[tag] = std::move(program); }

    std::shared_ptr<const IShaderProgram> Load(EShaderStage, const DWORD* code) override
    {
        const auto found = m_programs.find(code[0]);
        return found == m_programs.end() ? nullptr : found->second;
    }

private:
    std::map<DWORD, std::shared_ptr<const IShaderProgram>> m_programs;
};

// A pixel program made of a function of the span, recording every call.
class CPixelProgram : public IShaderProgram {
public:
    using Body = std::function<void(const SPixelSpanInputs&, const SShaderConstants&, const CShaderSampler&, SShaderVec4*)>;

    explicit CPixelProgram(Body body) : m_body(std::move(body)) {}

    bool HasVertexEntry() const override { return false; }
    void RunVertex(const SShaderConstants&, const SVertexRegisters&, SVertexRegisters*) const override {}
    bool HasPixelEntry() const override { return true; }

    void RunPixels(const SPixelSpanInputs& inputs, const SShaderConstants& constants, const CShaderSampler& sampler,
        SShaderVec4* color0) const override
    {
        ++m_calls;
        m_body(inputs, constants, sampler, color0);
    }

    int GetCalls() const { return m_calls; }

private:
    Body m_body;
    mutable int m_calls = 0;
};

// A vertex program that moves every vertex and replaces its colour.
class CVertexProgram : public IShaderProgram {
public:
    CVertexProgram(bool hasEntry, float dx, SShaderVec4 colour) : m_hasEntry(hasEntry), m_dx(dx), m_colour(colour) {}

    bool HasVertexEntry() const override { return m_hasEntry; }
    void RunVertex(const SShaderConstants& constants, const SVertexRegisters& in, SVertexRegisters* out) const override
    {
        *out = in;
        out->position.x += m_dx + constants.floats[0];
        out->color0 = m_colour;
    }
    bool HasPixelEntry() const override { return false; }
    void RunPixels(const SPixelSpanInputs&, const SShaderConstants&, const CShaderSampler&, SShaderVec4*) const override {}

private:
    bool m_hasEntry;
    float m_dx;
    SShaderVec4 m_colour;
};

constexpr DWORD kPixelTag = 0x50;
constexpr DWORD kVertexTag = 0x56;

} // namespace d3d9tests
