/*
 * Describes a compiled shader's constants to the caller and writes their values into a device's
 * float registers. GetConstantByName and GetConstant give out handles, which Find turns back into
 * entries of the same table. The setters and SetDefaults all end in Write, which lays the values
 * out in registers of four floats and sends them to the pixel or vertex side. Handles, names and
 * default values point into the table, so they are valid only while it lives.
 */
#include "platform/d3dx9/ConstantTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

ULONG CD3DXBuffer::Release()
{
    // The count is kept in a local because the member is gone after the delete; the atomic
    // decrement lets just one caller see 0.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

ULONG CD3DXConstantTable::Release()
{
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CD3DXConstantTable::GetDesc(D3DXCONSTANTTABLE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Creator = "zj shader compiler";
    desc->Version = m_version;
    desc->Constants = static_cast<UINT>(m_constants.size());
    return S_OK;
}

D3DXHANDLE CD3DXConstantTable::GetConstantByName(D3DXHANDLE parent, const char* name)
{
    // Constants have no members to look up, so any parent gives null.
    if (parent || !name)
        return nullptr;
    for (const hlsl::SConstantInfo& info : m_constants)
        if (info.name == name)
            return info.name.c_str();
    return nullptr;
}

D3DXHANDLE CD3DXConstantTable::GetConstant(D3DXHANDLE parent, UINT index)
{
    if (parent || index >= m_constants.size())
        return nullptr;
    return m_constants[index].name.c_str();
}

// Handles are the addresses of the names this table gave out, nothing else.
const hlsl::SConstantInfo* CD3DXConstantTable::Find(D3DXHANDLE constant) const
{
    if (!constant)
        return nullptr;
    for (const hlsl::SConstantInfo& info : m_constants)
        if (info.name.c_str() == constant)
            return &info;
    return nullptr;
}

HRESULT CD3DXConstantTable::GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count)
{
    const hlsl::SConstantInfo* info = Find(constant);
    if (!info || !count)
        return D3DERR_INVALIDCALL;
    // Without room for a description the call only reports how many there are, which is always 1
    // for a known handle.
    if (!desc || *count == 0) {
        *count = 1;
        return S_OK;
    }
    *count = 1;
    desc->Name = info->name.c_str();
    desc->RegisterSet = info->set;
    desc->RegisterIndex = info->registerIndex;
    desc->RegisterCount = info->registerCount;
    desc->Class = info->parameterClass;
    desc->Type = info->type;
    desc->Rows = info->rows;
    desc->Columns = info->columns;
    desc->Elements = info->elements;
    desc->StructMembers = 0;
    // Four bytes per component: a single 4 by 4 matrix takes 4 * 4 * 1 * 4 = 64.
    desc->Bytes = info->set == D3DXRS_SAMPLER ? 4 : info->rows * info->columns * info->elements * 4;
    desc->DefaultValue = info->hasDefault ? info->defaults.data() : nullptr;
    return S_OK;
}

// Fills whole registers, element by element, while floats last: a register's unused
// components and the rest of a partly given element are 0; floats past the constant
// are ignored and elements not reached are left as they are.
HRESULT CD3DXConstantTable::Write(IDirect3DDevice9* device, const hlsl::SConstantInfo& info, const float* values, UINT count)
{
    if (!device || info.set == D3DXRS_SAMPLER || (!values && count > 0))
        return D3DERR_INVALIDCALL;
    const UINT perElement = info.rows * info.columns;
    // Rounds up, so a partly given element counts, and stops at the declared size. Four floats for
    // a three-component array make (4 + 2) / 3 = 2 elements.
    const UINT elements = std::min(info.elements, (count + perElement - 1) / perElement);
    if (elements == 0)
        return S_OK;
    // Each row takes a full register. Those four floats become v0 v1 v2 0 and v3 0 0 0.
    std::vector<float> registers(static_cast<std::size_t>(elements) * info.rows * 4, 0.0f);
    UINT used = 0;
    for (UINT e = 0; e < elements; ++e)
        for (UINT r = 0; r < info.rows; ++r)
            for (UINT c = 0; c < info.columns && used < count; ++c) {
                float value = values[used++];
                // Integers drop their fraction towards zero, so -1.7 becomes -1, and NaN or
                // infinity becomes 0.
                if (info.type == D3DXPT_INT)
                    value = std::isfinite(value) ? std::trunc(value) : 0.0f;
                else if (info.type == D3DXPT_BOOL)
                    value = value != 0.0f ? 1.0f : 0.0f;
                registers[(static_cast<std::size_t>(e) * info.rows + r) * 4 + c] = value;
            }
    const UINT registerCount = elements * info.rows;
    return m_pixel ? device->SetPixelShaderConstantF(info.registerIndex, registers.data(), registerCount)
                   : device->SetVertexShaderConstantF(info.registerIndex, registers.data(), registerCount);
}

HRESULT CD3DXConstantTable::SetDefaults(IDirect3DDevice9* device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    for (const hlsl::SConstantInfo& info : m_constants) {
        if (!info.hasDefault)
            continue;
        // A failure ends the loop, and defaults written before it stay on the device.
        const HRESULT result = Write(device, info, info.defaults.data(), static_cast<UINT>(info.defaults.size()));
        if (result < 0)
            return result;
    }
    return S_OK;
}

HRESULT CD3DXConstantTable::SetFloatArray(IDirect3DDevice9* device, D3DXHANDLE constant, const float* values, UINT count)
{
    const hlsl::SConstantInfo* info = Find(constant);
    if (!info)
        return D3DERR_INVALIDCALL;
    return Write(device, *info, values, count);
}

HRESULT CD3DXConstantTable::SetFloat(IDirect3DDevice9* device, D3DXHANDLE constant, float value)
{
    return SetFloatArray(device, constant, &value, 1);
}

HRESULT CD3DXConstantTable::SetInt(IDirect3DDevice9* device, D3DXHANDLE constant, INT value)
{
    // Float holds whole numbers exactly only up to 16777216; larger ones may be rounded.
    return SetFloat(device, constant, static_cast<float>(value));
}

HRESULT CD3DXConstantTable::SetVector(IDirect3DDevice9* device, D3DXHANDLE constant, const D3DXVECTOR4* vector)
{
    const hlsl::SConstantInfo* info = Find(constant);
    if (!info || !vector)
        return D3DERR_INVALIDCALL;
    const float values[4] = {vector->x, vector->y, vector->z, vector->w};
    // A two-component constant takes just x and y. A 4 by 4 matrix takes the vector as its first
    // row, and Write sets the other three rows to 0.
    return Write(device, *info, values, std::min<UINT>(4, info->rows * info->columns));
}

} // namespace platform
