// Clearing and drawing of the software device.
#include "platform/d3d9/SoftDevice.h"

#include "platform/d3d9/ColourMath.h"
#include "platform/d3d9/DeviceCaps.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform::d3d9 {
namespace {

// A bit outside this set makes the format undrawable. D3DFVF_TEX2 is 0x200 and D3DFVF_TEX1 is
// 0x100, so two or three coordinate sets both leave 0x200 over and are refused.
constexpr DWORD kDrawableFvfBits = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

struct SVertexLayout {
    UINT size;
    int diffuse, specular, texcoords; // byte offsets, -1 when absent
};

// Only pre-transformed vertices with at most one 2D texture coordinate set are drawn.
bool GetVertexLayout(DWORD fvf, SVertexLayout* layout)
{
    if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW || (fvf & ~kDrawableFvfBits) != 0)
        return false;
    // The position takes 16 bytes: x, y, z and rhw as floats.
    int offset = 16;
    const auto take = [&](DWORD bit, int bytes) {
        if (!(fvf & bit))
            return -1;
        const int at = offset;
        offset += bytes;
        return at;
    };
    // The calls must stay in this order, the one in which Direct3D lays out these fields.
    // Position, diffuse and one texture set give diffuse 16, specular -1, texcoords 20 and a size
    // of 28.
    layout->diffuse = take(D3DFVF_DIFFUSE, 4);
    layout->specular = take(D3DFVF_SPECULAR, 4);
    layout->texcoords = take(D3DFVF_TEX1, 8);
    layout->size = static_cast<UINT>(offset);
    return true;
}

// Copies bytes instead of casting the pointer, because the caller's stride may leave the value
// unaligned. A negative offset gives the default.
template <class T>
T ReadAt(const BYTE* vertex, int offset, T absent)
{
    if (offset < 0)
        return absent;
    T value;
    std::memcpy(&value, vertex + offset, sizeof(T));
    return value;
}

// The colour is packed as ARGB with blue in the low byte, so 0x80FF0000 becomes r 1, g 0, b 0 and
// a about 0.502.
SShaderVec4 ToUnitColour(std::uint32_t c)
{
    const auto unit = [&](int shift) { return static_cast<float>((c >> shift) & 0xFFu) / 255.0f; };
    return {unit(16), unit(8), unit(0), unit(24)};
}

// The reverse of ToUnitColour: x is red in bits 16 to 23, z is blue in the low byte.
std::uint32_t FromUnitColour(const SShaderVec4& c)
{
    return UnitToByte(c.z) | (UnitToByte(c.y) << 8) | (UnitToByte(c.x) << 16) | (UnitToByte(c.w) << 24);
}

} // namespace

HRESULT CSoftDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    // Depth and stencil values are only recorded; DoClear never receives them.
    return m_shared->recorder.Record("Clear", DoClear(count, rects, flags, color), count, flags, color, z, stencil);
}

// Fills the whole target, or the given rectangles clipped to it.
HRESULT CSoftDevice::DoClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color)
{
    if (flags != D3DCLEAR_TARGET || (count > 0 && !rects))
        return D3DERR_INVALIDCALL; // there is no depth or stencil buffer
    // Comes after the argument check, so a bad call is an error even on a lost device while a
    // valid one quietly does nothing.
    if (m_state != EState::Operational)
        return D3D_OK;
    CPixelStore& target = m_renderTarget.Get()->GetStore();
    const auto width = static_cast<LONG>(target.GetWidth());
    const auto height = static_cast<LONG>(target.GetHeight());
    const std::uint32_t value = QuantizeToFormat(target.GetFormat(), color);
    const D3DRECT whole{0, 0, width, height};
    m_clearRects.clear();
    // A count of 0 still runs once, with the whole target as its rectangle.
    for (DWORD i = 0; i < std::max<DWORD>(count, 1); ++i) {
        const D3DRECT& r = count ? rects[i] : whole;
        const auto x1 = static_cast<std::int32_t>(std::clamp<LONG>(r.x1, 0, width));
        const auto x2 = static_cast<std::int32_t>(std::clamp<LONG>(r.x2, 0, width));
        const auto y1 = static_cast<std::int32_t>(std::clamp<LONG>(r.y1, 0, height));
        const auto y2 = static_cast<std::int32_t>(std::clamp<LONG>(r.y2, 0, height));
        // On a target 640 wide, x from 600 to 700 is clamped to 600 to 640, while 700 to 800
        // becomes 640 to 640 and is dropped. Reversed rectangles are dropped too.
        if (x1 < x2 && y1 < y2)
            m_clearRects.push_back({x1, y1, x2, y2});
    }
    // Commands waiting for another target, or filling the queue, are drawn first so that the order
    // of calls is kept.
    if (!m_queue.IsEmpty() && (m_queue.GetTarget() != &target || m_queue.IsFull()))
        FlushDraws();
    m_queue.AddClear(target, m_clearRects, value);
    // The capture gets the caller's own rectangles, not the clipped ones.
    m_capture.OnClear(target, count, rects, flags, color);
    return D3D_OK;
}

HRESULT CSoftDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    HRESULT result;
    // Growing the vertex list can throw; catching it here keeps the exception inside the device
    // and still records the call.
    try {
        result = DoDraw(type, primitiveCount, vertices, stride);
    } catch (const std::bad_alloc&) {
        result = E_OUTOFMEMORY;
    }
    return m_shared->recorder.Record("DrawPrimitiveUP", result, type, primitiveCount, stride);
}

HRESULT CSoftDevice::DoDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    SVertexLayout layout{};
    // The stride may be larger than the layout, which skips extra bytes per vertex, but not
    // smaller.
    if (!m_inScene || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || primitiveCount == 0 ||
        primitiveCount > kMaxPrimitiveCount || !vertices || !GetVertexLayout(m_states.fvf, &layout) || stride < layout.size)
        return D3DERR_INVALIDCALL;
    const std::uint64_t total = VertexTotal(type, primitiveCount);
    // With total limited to 32 bits first, the product with the 32-bit stride cannot overflow 64
    // bits. The second limit keeps the byte offsets below within size_t.
    if (total > 0xFFFFFFFFu || total * stride > SIZE_MAX / 2)
        return D3DERR_INVALIDCALL;
    if (m_state != EState::Operational)
        return D3D_OK;
    const auto* data = static_cast<const BYTE*>(vertices);
    m_vertices.resize(static_cast<size_t>(total));
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        const BYTE* vertex = data + i * stride;
        SVertex& v = m_vertices[i];
        // Fills x, y, z and rhw in one copy, so these must stay four consecutive floats in
        // SVertex.
        std::memcpy(&v.x, vertex, 16);
        // Vertices without colours count as opaque white diffuse and zero specular.
        v.diffuse = ReadAt<std::uint32_t>(vertex, layout.diffuse, 0xFFFFFFFFu);
        v.specular = ReadAt<std::uint32_t>(vertex, layout.specular, 0);
        v.u = ReadAt<float>(vertex, layout.texcoords, 0.0f);
        // Needs its own test: an absent offset of -1 plus 4 is 3, which ReadAt would take for a
        // real position.
        v.v = layout.texcoords < 0 ? 0.0f : ReadAt<float>(vertex, layout.texcoords + 4, 0.0f);
    }
    // Has to precede the capture and the queue, so that both get the positions and colours the
    // program wrote.
    RunVertexProgram();
    SDrawSetup setup{};
    setup.target = &m_renderTarget.Get()->GetStore();
    setup.states = &m_states;
    for (UINT i = 0; i < kStageCount; ++i)
        setup.textures[i] = m_textures[i].Get() ? &m_textures[i].Get()->GetSampledStore() : nullptr;
    setup.pixelProgram = m_pixelShader.Get() ? &m_pixelShader.Get()->GetProgram() : nullptr;
    setup.hasTexCoords = layout.texcoords >= 0;
    m_capture.OnDraw(setup, setup.pixelProgram != nullptr, type, primitiveCount, m_vertices);
    // As in DoClear, the queue must be empty or hold commands for this same target, with room
    // left, before the draw is added.
    if (!m_queue.IsEmpty() && (m_queue.GetTarget() != setup.target || m_queue.IsFull()))
        FlushDraws();
    CSoftTexture* textures[kStageCount];
    for (UINT i = 0; i < kStageCount; ++i)
        textures[i] = m_textures[i].Get();
    m_queue.AddDraw(setup, textures, m_pixelShader.Get(), type, primitiveCount, m_vertices);
    // A pixel program runs as the call draws: it may call back into its caller's code.
    if (setup.pixelProgram)
        FlushDraws();
    return D3D_OK;
}

// The bound vertex program maps each vertex; its position is taken as the screen position.
void CSoftDevice::RunVertexProgram()
{
    const CSoftVertexShader* shader = m_vertexShader.Get();
    // Without a program that has a vertex entry, the vertices go on exactly as the caller gave
    // them.
    if (!shader || !shader->GetProgram().HasVertexEntry())
        return;
    const IShaderProgram& program = shader->GetProgram();
    // The counts are in registers, not values: 256 float registers are 1024 floats.
    const SShaderConstants constants{m_states.vertexFloats, kVertexShaderFloatConstants, m_states.vertexInts,
        kShaderIntConstants, m_states.vertexBools, kShaderBoolConstants};
    for (SVertex& v : m_vertices) {
        const SVertexRegisters in{{v.x, v.y, v.z, v.rhw}, ToUnitColour(v.diffuse), ToUnitColour(v.specular), {v.u, v.v, 0.0f, 1.0f}};
        // Starting from the inputs means a register the program leaves unwritten keeps the
        // vertex's own value.
        SVertexRegisters out = in;
        program.RunVertex(constants, in, &out);
        // Colours return to 8 bits per channel here, and just the first two texture coordinate
        // components are kept.
        v = {out.position.x, out.position.y, out.position.z, out.position.w, FromUnitColour(out.color0),
            FromUnitColour(out.color1), out.texcoord0.x, out.texcoord0.y};
    }
}

} // namespace platform::d3d9
