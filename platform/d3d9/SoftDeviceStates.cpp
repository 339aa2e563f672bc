// The state, binding and shader calls of the software device.
#include "platform/d3d9/SoftDevice.h"

#include "platform/d3d9/TestSettings.h"

#include <algorithm>
#include <new>

namespace platform::d3d9 {
namespace {

using d3d9test::ECall;

// The sum is taken in 64 bits so that a start near the top of UINT cannot wrap. Start 4294967295
// with count 2 gives 4294967297 and fails, where a 32-bit sum would give 1 and pass. A count of 0
// passes as long as start is not above size.
bool InRange(UINT start, UINT count, UINT size)
{
    return static_cast<std::uint64_t>(start) + count <= size;
}

// Copies count registers of width values each into a constant table, after the bounds check.
template <class T>
HRESULT SetConstants(T* table, UINT registers, UINT width, UINT start, const T* data, UINT count)
{
    // Null data is refused even when count is 0, and a refused range changes nothing: there is no
    // partial copy up to the end of the table.
    if (!data || !InRange(start, count, registers))
        return D3DERR_INVALIDCALL;
    // Registers are turned into entries here. With width 4, start 3 and count 2, 8 values go to
    // entries 12 to 19. The table must hold registers * width entries, which the callers guarantee
    // by passing a matching limit and width.
    std::copy(data, data + static_cast<size_t>(count) * width, table + static_cast<size_t>(start) * width);
    return D3D_OK;
}

// The reverse of SetConstants with the same bounds rule. The caller's buffer must have room for
// count * width values, as its size is not passed in and cannot be checked.
template <class T>
HRESULT GetConstants(const T* table, UINT registers, UINT width, UINT start, T* data, UINT count)
{
    if (!data || !InRange(start, count, registers))
        return D3DERR_INVALIDCALL;
    const T* first = table + static_cast<size_t>(start) * width;
    std::copy(first, first + static_cast<size_t>(count) * width, data);
    return D3D_OK;
}

// Gives null for a null pointer, for an object of another class and for a shader whose shared part
// belongs to another device. Callers therefore have to look at the original pointer too, to tell
// an unbind from a refused shader.
template <class TShader, class TInterface>
TShader* OwnShader(TInterface* shader, const SDeviceShared* shared)
{
    auto* own = dynamic_cast<TShader*>(shader);
    return own && own->GetShared() == shared ? own : nullptr;
}

// Hands out a bound object with a reference for the caller.
template <class TInterface, class TObject>
void HandOut(TObject* object, TInterface** out)
{
    *out = object;
    // An empty binding gives the caller null and no reference to release. Whatever the out pointer
    // held before is overwritten without a release.
    if (object)
        object->AddRef();
}

} // namespace

// The state number indexes the table directly, so the check comes before the write. The limit is
// inclusive: kMaxRenderState itself is a valid index and the table needs one entry more than that.
// The value is stored as given.
HRESULT CSoftDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    HRESULT result = D3DERR_INVALIDCALL;
    if (state <= kMaxRenderState) {
        m_states.render[state] = value;
        result = D3D_OK;
    }
    // Refused calls are recorded too, with their result and arguments. The other calls in this
    // group follow the same pattern: work out the result first, then pass it through the recorder
    // once.
    return m_shared->recorder.Record("SetRenderState", result, state, value);
}

// On failure the caller's value is left as it was. The record holds the state asked for, not the
// value read.
HRESULT CSoftDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    HRESULT result = D3DERR_INVALIDCALL;
    if (state <= kMaxRenderState && value) {
        *value = m_states.render[state];
        result = D3D_OK;
    }
    return m_shared->recorder.Record("GetRenderState", result, state);
}

// The two indices have different kinds of limit: stage is compared with a count and must stay
// below it, while type is compared with the highest valid number and may equal it.
HRESULT CSoftDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    HRESULT result = D3DERR_INVALIDCALL;
    if (stage < kStageCount && type <= kMaxStageState) {
        m_states.stage[stage][type] = value;
        result = D3D_OK;
    }
    return m_shared->recorder.Record("SetTextureStageState", result, stage, type, value);
}

HRESULT CSoftDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    HRESULT result = D3DERR_INVALIDCALL;
    if (stage < kStageCount && type <= kMaxStageState && value) {
        *value = m_states.stage[stage][type];
        result = D3D_OK;
    }
    return m_shared->recorder.Record("GetTextureStageState", result, stage, type);
}

// Samplers are numbered up to the same kStageCount as the texture stages, but their values live in
// a separate table with its own highest type.
HRESULT CSoftDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    HRESULT result = D3DERR_INVALIDCALL;
    if (sampler < kStageCount && type <= kMaxSamplerState) {
        m_states.sampler[sampler][type] = value;
        result = D3D_OK;
    }
    return m_shared->recorder.Record("SetSamplerState", result, sampler, type, value);
}

HRESULT CSoftDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    HRESULT result = D3DERR_INVALIDCALL;
    if (sampler < kStageCount && type <= kMaxSamplerState && value) {
        *value = m_states.sampler[sampler][type];
        result = D3D_OK;
    }
    return m_shared->recorder.Record("GetSamplerState", result, sampler, type);
}

HRESULT CSoftDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    HRESULT result = D3DERR_INVALIDCALL;
    CSoftTexture* own = OwnTexture(texture);
    // Null is a valid argument and clears the stage. If own is null while texture is not,
    // OwnTexture did not accept the object, and the call fails with the earlier binding still in
    // place.
    if (stage < kStageCount && (own || !texture)) {
        // The binding counts as an internal reference, so the caller may release its own and the
        // texture lives on until the stage is changed. CBinding references the new object before
        // it drops the old one, so setting the same texture again cannot free it.
        m_textures[stage].Set(own);
        result = D3D_OK;
    }
    return m_shared->recorder.Record("SetTexture", result, stage, texture);
}

// A stage with nothing bound is a success that yields null. A texture that is returned carries a
// new reference, which the caller has to release.
HRESULT CSoftDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    HRESULT result = D3DERR_INVALIDCALL;
    if (stage < kStageCount && texture) {
        HandOut(m_textures[stage].Get(), texture);
        result = D3D_OK;
    }
    return m_shared->recorder.Record("GetTexture", result, stage);
}

// Any value is accepted, 0 included, so this call always records D3D_OK.
HRESULT CSoftDevice::SetFVF(DWORD fvf)
{
    m_states.fvf = fvf;
    return m_shared->recorder.Record("SetFVF", D3D_OK, fvf);
}

HRESULT CSoftDevice::GetFVF(DWORD* fvf)
{
    HRESULT result = D3DERR_INVALIDCALL;
    if (fvf) {
        *fvf = m_states.fvf;
        result = D3D_OK;
    }
    return m_shared->recorder.Record("GetFVF", result);
}

// Loads the program for the stage and wraps it in a shader object. The out pointer is written only
// on success. The caller must pair TShader with the right stage, since nothing here checks that
// they agree.
template <class TShader, class TInterface>
HRESULT CSoftDevice::DoCreateShader(EShaderStage stage, const DWORD* code, TInterface** shader)
{
    IShaderProgramLoader* loader = GetShaderProgramLoader();
    // Without a registered loader each creation fails with the same code as a null argument.
    if (!code || !shader || !loader)
        return D3DERR_INVALIDCALL;
    std::shared_ptr<const IShaderProgram> program = loader->Load(stage, code);
    // Only the pixel stage is tested for its entry. A vertex program is accepted as soon as the
    // loader returns one.
    if (!program || (stage == EShaderStage::Pixel && !program->HasPixelEntry()))
        return D3DERR_INVALIDCALL;
    TShader* created = new (std::nothrow) TShader(m_shared, std::move(program));
    if (!created)
        return E_OUTOFMEMORY;
    *shader = created;
    return D3D_OK;
}

// When TakeInjectedFailure returns true, the real creation is skipped: the loader is not called,
// the out pointer stays untouched, and the result it left is the one recorded.
HRESULT CSoftDevice::CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** shader)
{
    HRESULT result = D3D_OK;
    if (!TakeInjectedFailure(ECall::CreateVertexShader, &result))
        result = DoCreateShader<CSoftVertexShader>(EShaderStage::Vertex, code, shader);
    return m_shared->recorder.Record("CreateVertexShader", result, code);
}

HRESULT CSoftDevice::CreatePixelShader(const DWORD* code, IDirect3DPixelShader9** shader)
{
    HRESULT result = D3D_OK;
    if (!TakeInjectedFailure(ECall::CreatePixelShader, &result))
        result = DoCreateShader<CSoftPixelShader>(EShaderStage::Pixel, code, shader);
    return m_shared->recorder.Record("CreatePixelShader", result, code);
}

// Works as SetTexture does: null unbinds, a shader of another device is refused, and a refusal
// keeps the current shader bound.
HRESULT CSoftDevice::SetVertexShader(IDirect3DVertexShader9* shader)
{
    HRESULT result = D3DERR_INVALIDCALL;
    CSoftVertexShader* own = OwnShader<CSoftVertexShader>(shader, m_shared.get());
    if (own || !shader) {
        m_vertexShader.Set(own);
        result = D3D_OK;
    }
    return m_shared->recorder.Record("SetVertexShader", result, shader);
}

HRESULT CSoftDevice::GetVertexShader(IDirect3DVertexShader9** shader)
{
    HRESULT result = D3DERR_INVALIDCALL;
    if (shader) {
        HandOut(m_vertexShader.Get(), shader);
        result = D3D_OK;
    }
    return m_shared->recorder.Record("GetVertexShader", result);
}

// The pixel shader has its own binding, so changing it leaves the vertex shader alone. A vertex
// shader object cannot slip in, because OwnShader casts to CSoftPixelShader.
HRESULT CSoftDevice::SetPixelShader(IDirect3DPixelShader9* shader)
{
    HRESULT result = D3DERR_INVALIDCALL;
    CSoftPixelShader* own = OwnShader<CSoftPixelShader>(shader, m_shared.get());
    if (own || !shader) {
        m_pixelShader.Set(own);
        result = D3D_OK;
    }
    return m_shared->recorder.Record("SetPixelShader", result, shader);
}

HRESULT CSoftDevice::GetPixelShader(IDirect3DPixelShader9** shader)
{
    HRESULT result = D3DERR_INVALIDCALL;
    if (shader) {
        HandOut(m_pixelShader.Get(), shader);
        result = D3D_OK;
    }
    return m_shared->recorder.Record("GetPixelShader", result);
}

// Float registers are 4 values wide, so data must hold count * 4 floats. The copy runs while the
// arguments of Record are evaluated, so the table is already updated when the call is recorded.
// Only start and count are recorded, not the values.
HRESULT CSoftDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count)
{
    return m_shared->recorder.Record("SetVertexShaderConstantF",
        SetConstants(m_states.vertexFloats, kVertexShaderFloatConstants, 4, start, data, count), start, count);
}

HRESULT CSoftDevice::GetVertexShaderConstantF(UINT start, float* data, UINT count)
{
    return m_shared->recorder.Record("GetVertexShaderConstantF",
        GetConstants(m_states.vertexFloats, kVertexShaderFloatConstants, 4, start, data, count), start, count);
}

HRESULT CSoftDevice::SetVertexShaderConstantI(UINT start, const int* data, UINT count)
{
    return m_shared->recorder.Record("SetVertexShaderConstantI",
        SetConstants(m_states.vertexInts, kShaderIntConstants, 4, start, data, count), start, count);
}

HRESULT CSoftDevice::GetVertexShaderConstantI(UINT start, int* data, UINT count)
{
    return m_shared->recorder.Record("GetVertexShaderConstantI",
        GetConstants(m_states.vertexInts, kShaderIntConstants, 4, start, data, count), start, count);
}

// Boolean registers are 1 value wide, unlike the float and integer ones: start 3 with count 2
// writes just entries 3 and 4.
HRESULT CSoftDevice::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count)
{
    return m_shared->recorder.Record("SetVertexShaderConstantB",
        SetConstants(m_states.vertexBools, kShaderBoolConstants, 1, start, data, count), start, count);
}

HRESULT CSoftDevice::GetVertexShaderConstantB(UINT start, BOOL* data, UINT count)
{
    return m_shared->recorder.Record("GetVertexShaderConstantB",
        GetConstants(m_states.vertexBools, kShaderBoolConstants, 1, start, data, count), start, count);
}

// Pixel floats have a table and a register limit of their own, so a range valid for the vertex
// stage need not be valid here.
HRESULT CSoftDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count)
{
    return m_shared->recorder.Record("SetPixelShaderConstantF",
        SetConstants(m_states.pixelFloats, kPixelShaderFloatConstants, 4, start, data, count), start, count);
}

HRESULT CSoftDevice::GetPixelShaderConstantF(UINT start, float* data, UINT count)
{
    return m_shared->recorder.Record("GetPixelShaderConstantF",
        GetConstants(m_states.pixelFloats, kPixelShaderFloatConstants, 4, start, data, count), start, count);
}

// Integer and boolean limits are shared by both stages, but the tables are separate: setting a
// pixel constant never changes the vertex one of the same number.
HRESULT CSoftDevice::SetPixelShaderConstantI(UINT start, const int* data, UINT count)
{
    return m_shared->recorder.Record("SetPixelShaderConstantI",
        SetConstants(m_states.pixelInts, kShaderIntConstants, 4, start, data, count), start, count);
}

HRESULT CSoftDevice::GetPixelShaderConstantI(UINT start, int* data, UINT count)
{
    return m_shared->recorder.Record("GetPixelShaderConstantI",
        GetConstants(m_states.pixelInts, kShaderIntConstants, 4, start, data, count), start, count);
}

HRESULT CSoftDevice::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count)
{
    return m_shared->recorder.Record("SetPixelShaderConstantB",
        SetConstants(m_states.pixelBools, kShaderBoolConstants, 1, start, data, count), start, count);
}

HRESULT CSoftDevice::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count)
{
    return m_shared->recorder.Record("GetPixelShaderConstantB",
        GetConstants(m_states.pixelBools, kShaderBoolConstants, 1, start, data, count), start, count);
}

} // namespace platform::d3d9
