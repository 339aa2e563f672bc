/*
 * Compiles vertex and pixel shader source to bytecode, makes the device objects from it and
 * manages the float constants. Bytecode, constant tables and set values outlive the device
 * objects, so RestoreDeviceObjects can rebuild these without compiling. All shaders share the
 * device's registers, and g_owners records whose values are in them. A shader that isn't the owner
 * must send its stored values again before it relies on the registers. Pending geometry is flushed
 * before a constant changes, so that it is drawn with the values it was batched under.
 */
#include "engine/graphics/D3D9Shader.h"

#include "engine/core/Log.h"
#include "engine/graphics/D3D9Device.h"
#include "engine/graphics/Renderer.h"
#include "platform/d3dx9/ShaderCode.h"

#include <algorithm>

namespace zj::graphics {

using namespace platform;

namespace {

// Starts at 1 because 0 means no owner. Serials aren't reused, unlike addresses, so a new shader
// can't be taken for a destroyed one that owned the registers.
uint64_t g_nextSerial = 1;
// The serial of the shader whose values the device's pixel (0) and vertex (1) float
// registers hold; 0 for none.
uint64_t g_owners[2] = {0, 0};

// Takes the pointer by reference so that the caller's own variable becomes null and a second
// release does nothing.
template <class T>
void ReleaseObject(T*& object)
{
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// The code buffer must hold exactly the words its header declares, since the device
// takes the code without a length.
bool CodeFitsItsHeader(ID3DXBuffer* code)
{
    // The size is tested before the header is read, so a short buffer isn't read past its end. For
    // example, 40 bytes are 10 words, so the length word must say 10; 42 bytes are refused at
    // once.
    const DWORD size = code->GetBufferSize();
    if (size % sizeof(DWORD) != 0 || size / sizeof(DWORD) < shadercode::kHeaderWords)
        return false;
    const DWORD* words = static_cast<const DWORD*>(code->GetBufferPointer());
    return words[shadercode::kHeaderLength] == size / sizeof(DWORD);
}

} // namespace

CD3D9Shader::CD3D9Shader(const zj::core::CKeyString& id, bool reload) : CShader(id, reload), m_serial(g_nextSerial++) {}

CD3D9Shader::~CD3D9Shader()
{
    ReleaseAll();
}

// No shader has serial 0, so each one resends its values at its next bind or write.
void CD3D9Shader::ForgetConstantOwners()
{
    g_owners[0] = 0;
    g_owners[1] = 0;
}

// Leaves the code, tables and values in place for RestoreDeviceObjects.
void CD3D9Shader::ReleaseDeviceObjects()
{
    CShader::ReleaseDeviceObjects();
    ReleaseObject(m_vertexShader);
    ReleaseObject(m_pixelShader);
}

void CD3D9Shader::ReleaseAll()
{
    ReleaseDeviceObjects();
    ReleaseObject(m_vertexTable);
    ReleaseObject(m_pixelTable);
    ReleaseObject(m_vertexCode);
    ReleaseObject(m_pixelCode);
    m_stages[0].values.clear();
    m_stages[1].values.clear();
    // Giving up ownership matters when this object is compiled again: the new program may place
    // its constants in other registers, so the old contents must not count as its own.
    for (uint64_t& owner : g_owners)
        if (owner == m_serial)
            owner = 0;
}

// The caller must make sure that the device and the stage's code exist; neither is checked here.
bool CD3D9Shader::CreateObject(bool vertex)
{
    IDirect3DDevice9* device = GetD3D9Device().GetDevice();
    ID3DXBuffer* code = vertex ? m_vertexCode : m_pixelCode;
    const char* failure = vertex ? "CreateVertexShader failed" : "CreatePixelShader failed";
    // Starts as a failure so that code refused by the header check takes the same path as a
    // refusal by the device.
    HRESULT result = D3DERR_INVALIDCALL;
    if (CodeFitsItsHeader(code)) {
        const DWORD* words = static_cast<const DWORD*>(code->GetBufferPointer());
        result = vertex ? device->CreateVertexShader(words, &m_vertexShader) : device->CreatePixelShader(words, &m_pixelShader);
    }
    if (result < 0) {
        if (vertex)
            m_vertexShader = nullptr;
        else
            m_pixelShader = nullptr;
        zj::core::GetLog().Write("graphics", 3, "%s", failure);
        return false;
    }
    return true;
}

// Makes only what has code but no object, so repeated calls are harmless and an object that failed
// earlier is tried again.
void CD3D9Shader::RestoreDeviceObjects()
{
    if (GetD3D9Device().GetDevice() == nullptr)
        return;
    if (m_vertexCode != nullptr && m_vertexShader == nullptr)
        CreateObject(true);
    if (m_pixelCode != nullptr && m_pixelShader == nullptr)
        CreateObject(false);
}

bool CD3D9Shader::CompileStage(bool vertex, const char* source, const char* entry, const char* profile)
{
    ID3DXBuffer* errors = nullptr;
    ID3DXBuffer*& code = vertex ? m_vertexCode : m_pixelCode;
    ID3DXConstantTable*& table = vertex ? m_vertexTable : m_pixelTable;
    const uint32_t length = static_cast<uint32_t>(std::char_traits<char>::length(source));
    if (!GetD3D9Device().CompileShader(source, length, entry, profile, &code, &errors, &table)) {
        // The compiler may hand out no message buffer, and may hand one out on success too
        // (warnings), hence the null test here and the release on both paths.
        if (errors != nullptr)
            zj::core::GetLog().Write("graphics", 3, vertex ? "(vertex) LoadShader failed: %s" : "(fragment) LoadShader failed: %s",
                static_cast<const char*>(errors->GetBufferPointer()));
        ReleaseObject(errors);
        ReleaseObject(code);
        ReleaseObject(table);
        return false;
    }
    ReleaseObject(errors);
    // Without a device the objects are made at the first bind.
    return GetD3D9Device().GetDevice() == nullptr || CreateObject(vertex);
}

bool CD3D9Shader::Compile(const char* vertexSource, const char* fragmentSource, const char* vertexEntry,
    const char* vertexVersion, const char* fragmentEntry, const char* fragmentVersion)
{
    // The compile calls overwrite the code and table pointers, so the old objects must be released
    // first. This also means that a call with two null sources still empties the shader.
    ReleaseAll();
    if (vertexSource == nullptr && fragmentSource == nullptr)
        return false;
    if (vertexSource != nullptr &&
        !CompileStage(true, vertexSource, vertexEntry ? vertexEntry : "main", vertexVersion ? vertexVersion : "vs_3_0"))
        return false;
    if (fragmentSource == nullptr)
        return true;
    return CompileStage(false, fragmentSource, fragmentEntry ? fragmentEntry : "main",
        fragmentVersion ? fragmentVersion : "ps_3_0");
}

void CD3D9Shader::FlushPendingGeometry()
{
    if (CRenderer* renderer = CRenderer::GetCurrent())
        renderer->Flush();
}

void CD3D9Shader::Remember(bool vertex, const char* name, const float* values, uint32_t count)
{
    // Index 1 is the vertex stage and 0 the pixel stage, as in g_owners. Names keep the order in
    // which they were first set, and a repeated name replaces its values, even with a different
    // count.
    auto& stored = m_stages[vertex ? 1 : 0].values;
    const auto found = std::find_if(stored.begin(), stored.end(), [&](const auto& entry) { return entry.first == name; });
    std::vector<float> copy(values, values + count);
    if (found == stored.end())
        stored.emplace_back(name, std::move(copy));
    else
        found->second = std::move(copy);
}

void CD3D9Shader::Resend(bool vertex)
{
    IDirect3DDevice9* device = GetD3D9Device().GetDevice();
    ID3DXConstantTable* table = vertex ? m_vertexTable : m_pixelTable;
    // Returns without claiming the registers, since nothing was written to them.
    if (device == nullptr || table == nullptr)
        return;
    for (const auto& [name, values] : m_stages[vertex ? 1 : 0].values)
        table->SetFloatArray(device, table->GetConstantByName(nullptr, name.c_str()), values.data(),
            static_cast<UINT>(values.size()));
    g_owners[vertex ? 1 : 0] = m_serial;
}

bool CD3D9Shader::WriteConstant(bool vertex, const char* name, const float* values, uint32_t count)
{
    IDirect3DDevice9* device = GetD3D9Device().GetDevice();
    ID3DXConstantTable* table = vertex ? m_vertexTable : m_pixelTable;
    if (device == nullptr || table == nullptr || name == nullptr)
        return false;
    const D3DXHANDLE handle = table->GetConstantByName(nullptr, name);
    if (handle == nullptr)
        return false;
    const int stage = vertex ? 1 : 0;
    const bool owner = g_owners[stage] == m_serial;
    // Stored values mirror the registers only while this shader is the owner. Setting the same
    // four floats twice then returns early the second time and spares a flush, which keeps the
    // batch together.
    if (owner) {
        const auto& stored = m_stages[stage].values;
        const auto same = std::find_if(stored.begin(), stored.end(), [&](const auto& entry) {
            return entry.first == name && entry.second.size() == count && std::equal(values, values + count, entry.second.begin());
        });
        if (same != stored.end())
            return true; // the device holds these values already
    }
    // The flush may bind another shader that puts its own values back.
    FlushPendingGeometry();
    // Writing just the one constant would leave another shader's values in the rest, so the stored
    // ones go first. Ownership is read again because the earlier answer may no longer hold.
    if (g_owners[stage] != m_serial)
        Resend(vertex);
    const HRESULT result = table->SetFloatArray(device, handle, values, count);
    Remember(vertex, name, values, count);
    return result == S_OK;
}

// The batch was just flushed when it binds a shader, so the values go back at once.
void CD3D9Shader::OnBound()
{
    // A stage with no stored values is skipped and its registers keep their owner, because this
    // shader has written nothing there.
    for (const bool vertex : {false, true})
        if (!m_stages[vertex ? 1 : 0].values.empty() && g_owners[vertex ? 1 : 0] != m_serial)
            Resend(vertex);
}

bool CD3D9Shader::SetPixelConstantFloats(const char* name, const float* values, uint32_t count)
{
    return WriteConstant(false, name, values, count);
}

void CD3D9Shader::ApplyDefaults(bool vertex)
{
    SetVertexConstantsCurrent(false);
    SetPixelConstantsCurrent(false);
    IDirect3DDevice9* device = GetD3D9Device().GetDevice();
    ID3DXConstantTable* table = vertex ? m_vertexTable : m_pixelTable;
    if (device == nullptr || table == nullptr)
        return;
    D3DXCONSTANTTABLE_DESC desc{};
    table->GetDesc(&desc);
    FlushPendingGeometry();
    // SetDefaults writes only constants that have a default, so the others must hold this shader's
    // values beforehand.
    if (g_owners[vertex ? 1 : 0] != m_serial)
        Resend(vertex);
    table->SetDefaults(device);
    // The defaults become the values this shader holds.
    for (UINT i = 0; i < desc.Constants; ++i) {
        D3DXCONSTANT_DESC constant{};
        // On input this is the room for descriptions: one.
        UINT count = 1;
        if (table->GetConstantDesc(table->GetConstant(nullptr, i), &constant, &count) != S_OK || !constant.DefaultValue)
            continue;
        // The count is in floats: a float4x4 gives 4 * 4 * 1 = 16, an array of three float4 gives
        // 1 * 4 * 3 = 12. Without this, a later Resend would put back the values from before the
        // defaults.
        Remember(vertex, constant.Name, static_cast<const float*>(constant.DefaultValue),
            constant.Rows * constant.Columns * constant.Elements);
    }
}

} // namespace zj::graphics
