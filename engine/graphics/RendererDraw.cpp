/*
 * Turns lines, quadrilaterals and images in drawing coordinates into window-pixel vertices and
 * appends them to the batch. A draw works out its vertex colour, builds its vertices, has them
 * transformed and clipped, sets the shader, blending and textures the batch wants, and only then
 * adds the primitives. Image draws meet in AppendTextured, and a tiled image becomes one such draw
 * for each nine-slice cell that can be seen. Transform, colour, clip and shader are read from the
 * state stack during the call, so they must be set before it.
 */
#include "engine/graphics/Clipping.h"
#include "engine/graphics/FactoryServices.h"
#include "engine/graphics/QuadCoordinates.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zj::graphics {

using zj::misc::CVector2;
using zj::res::CTexRect;

namespace {

CRenderVertex MakeVertex(float x, float y, float u, float v, uint32_t argb) { return {x, y, 0.0f, 1.0f, argb, 0, u, v}; }

bool IsOpaqueWhite(const CColor& c) { return c.r >= 255 && c.g >= 255 && c.b >= 255 && c.a >= 255; }

// The bounds are tested before the cast, because converting a float outside the range of the
// integer type is undefined.
uint32_t ClampByte(float value) { return value <= 0 ? 0u : value >= 255 ? 255u : static_cast<uint32_t>(value); }

// trunc(a x b / 255) in single precision, held to 0..255.
uint32_t Modulate(int16_t a, int16_t b)
{
    // A factor of 255 leaves the other as it is, and 128 by 128 gives 64.25, cut to 64.
    return ClampByte(std::trunc(static_cast<float>(a) * static_cast<float>(b) / 255.0f));
}

// Nothing is masked, so each part must already lie in 0..255 or it would spill into its neighbour;
// Modulate sees to that.
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

bool IsUsableExtent(float extent) { return extent != 0 && std::isfinite(extent); }

// One cell of a nine-slice row or column: where it goes and which part of the source it shows.
struct CSliceSpan {
    float position;
    float size;
    float from;
    float to;
};

// A nine-slice row or column: a corner, repeats of the middle third of the source, a
// part of the middle third for what is left (when at least one unit), the far corner.
class CSliceLayout {
public:
    // cell is the drawn size of a third of the source. With start 0, length 100 and cell 30 there
    // is floor(40 / 30) = 1 whole tile and a rest of 100 - 3 x 30 = 10, so four cells of 30, 30,
    // 10 and 30 fill the length.
    CSliceLayout(float start, float length, float cell, float s0, float s1)
        : m_start(start), m_cell(cell), m_s0(s0), m_s1(s1), m_third((s1 - s0) / 3)
    {
        // Held to a range that converts safely; a source that small has nothing to tile.
        const float tiles = std::floor((length - 2 * cell) / cell);
        m_tiles = tiles > 0 ? static_cast<int32_t>(std::min(tiles, 65535.0f)) : 0;
        m_rest = length - static_cast<float>(m_tiles + 2) * cell;
        // A rest below one unit gets no cell of its own, and the far corner then ends that much
        // short of the full length.
        m_partial = m_rest >= 1;
    }

    int32_t Count() const { return m_tiles + (m_partial ? 3 : 2); }

    // The cells that reach into [low, high], as first and one past the last index; the
    // cells lie in order, so they are found by halving.
    void Overlapping(float low, float high, int32_t* first, int32_t* end) const
    {
        // Both searches keep the answer within [a, b]. With the cells 0-30, 30-60, 60-70 and
        // 70-100, low 35 and high 65 give first 1 and end 3.
        int32_t a = 0;
        int32_t b = Count();
        while (a < b) { // the first cell ending past low
            const int32_t middle = a + (b - a) / 2;
            const CSliceSpan span = At(middle);
            if (span.position + span.size > low)
                b = middle;
            else
                a = middle + 1;
        }
        *first = a;
        b = Count();
        while (a < b) { // the first cell starting past high
            const int32_t middle = a + (b - a) / 2;
            if (At(middle).position > high)
                b = middle;
            else
                a = middle + 1;
        }
        *end = a;
    }

    CSliceSpan At(int32_t i) const
    {
        if (i == 0)
            return {m_start, m_cell, m_s0, m_s0 + m_third};
        const float position = m_start + static_cast<float>(i) * m_cell;
        if (i <= m_tiles)
            return {position, m_cell, m_s0 + m_third, m_s0 + 2 * m_third};
        // The part shown shrinks with the cell, which keeps the scale of the tiles: a rest of 10
        // in cells of 30 shows a third of the middle third.
        if (m_partial && i == m_tiles + 1)
            return {position, m_rest, m_s0 + m_third, m_s0 + m_third + m_rest / m_cell * m_third};
        // With a partial cell the even spacing is too far on, so a cell is taken off and the rest
        // added: 90 - 30 + 10 = 70. Without one the two terms cancel.
        return {position - m_cell + (m_partial ? m_rest : m_cell), m_cell, m_s0 + 2 * m_third, m_s1};
    }

private:
    float m_start;
    float m_cell;
    float m_s0;
    float m_s1;
    float m_third;
    int32_t m_tiles = 0;
    float m_rest = 0;
    bool m_partial = false;
};

// The window pixels a draw can reach: the window, within the clip's bounds while one is
// active. False when nothing can be reached.
bool VisibleWindowRect(float width, float height, const CClipRegion* clip, float* x0, float* y0, float* x1,
    float* y1)
{
    *x0 = 0;
    *y0 = 0;
    *x1 = width;
    *y1 = height;
    // The clip counts only by its bounding box, which may be larger than its shape; the exact cut
    // is made later, on the vertices.
    if (clip != nullptr) {
        // last is the index of the last point, so below 2 there are fewer than three points and no
        // area.
        if (clip->last < 2)
            return false;
        float cx0 = clip->points[0].x, cy0 = clip->points[0].y, cx1 = cx0, cy1 = cy0;
        for (int32_t i = 1; i <= clip->last; ++i) {
            cx0 = std::min(cx0, clip->points[i].x);
            cy0 = std::min(cy0, clip->points[i].y);
            cx1 = std::max(cx1, clip->points[i].x);
            cy1 = std::max(cy1, clip->points[i].y);
        }
        *x0 = std::max(*x0, cx0);
        *y0 = std::max(*y0, cy0);
        *x1 = std::min(*x1, cx1);
        *y1 = std::min(*y1, cy1);
    }
    return *x0 <= *x1 && *y0 <= *y1;
}

} // namespace

// Takes the corners of the reachable window area back through the inverse of transform and view
// and bounds the results. Under a rotation that box is larger than the visible area, so it may
// keep cells that end up unseen.
bool CRenderer::VisibleLocalRect(CRectF* local) const
{
    float x0, y0, x1, y1;
    if (!VisibleWindowRect(static_cast<float>(m_width), static_cast<float>(m_height),
            m_clipSuspended ? nullptr : m_stack.GetClip(), &x0, &y0, &x1, &y1)) {
        *local = {0, 0, -1, -1};
        // True because the answer is known: nothing is visible. The negative size makes the cell
        // search keep one cell at most on each axis.
        return true;
    }
    // A pixel more on every side, for rounding and the half-pixel shift.
    x0 -= 1;
    y0 -= 1;
    x1 += 1;
    y1 += 1;
    zj::misc::CMatrix3 m;
    m_stack.GetTransform().Multiply(m, m_stack.GetViewMatrix());
    // Only the 2 x 2 part decides whether the mapping can be undone; the test below ignores the
    // sign, as a mirrored transform has a negative determinant.
    const float determinant = m.m[0] * m.m[4] - m.m[1] * m.m[3];
    if (!std::isfinite(determinant) || std::fabs(determinant) < 1e-12f)
        return false;
    zj::misc::CMatrix3 inverse;
    zj::misc::CMatrix3::Invert(inverse, m);
    float lx0 = INFINITY, ly0 = INFINITY, lx1 = -INFINITY, ly1 = -INFINITY;
    for (const CVector2& corner : {CVector2{x0, y0}, CVector2{x1, y0}, CVector2{x1, y1}, CVector2{x0, y1}}) {
        const float x = corner.x * inverse.m[0] + corner.y * inverse.m[3] + inverse.m[6];
        const float y = corner.x * inverse.m[1] + corner.y * inverse.m[4] + inverse.m[7];
        lx0 = std::min(lx0, x);
        ly0 = std::min(ly0, y);
        lx1 = std::max(lx1, x);
        ly1 = std::max(ly1, y);
    }
    // Overflow or NaN can leave a bound infinite; the tiled draw then builds all its cells instead
    // of relying on it.
    if (!std::isfinite(lx0) || !std::isfinite(ly0) || !std::isfinite(lx1) || !std::isfinite(ly1))
        return false;
    *local = {lx0, ly0, lx1 - lx0, ly1 - ly0};
    return true;
}

bool CRenderer::VertexColor(const CColor& color, bool image, uint32_t& argb) const
{
    const CColor& current = m_stack.GetColor();
    if (color.a == 0 || current.a == 0)
        return false;
    if (image && IsOpaqueWhite(color)) {
        argb = current.ToArgb();
        return true;
    }
    argb = Pack(Modulate(color.a, current.a), Modulate(color.r, current.r), Modulate(color.g, current.g),
        Modulate(color.b, current.b));
    return true;
}

// count goes in as the number of vertices built and comes out as the number left; the array must
// have room for kMaxClippedVertices, since cutting can add triangles.
void CRenderer::TransformAndClip(CRenderVertex* vertices, int32_t& count)
{
    zj::graphics::TransformAndClip(m_stack.GetTransform(), m_stack.GetViewMatrix(), m_stack.GetClip(), m_clipSuspended,
        vertices, count, kMaxClippedVertices);
}

void CRenderer::SetUntexturedStates()
{
    IShadersFactoryService* shaders = GetShadersFactoryService();
    std::shared_ptr<CShader> shader;
    // The simple shader goes to the batch only; the stack's current shader is untouched and serves
    // the next textured draw.
    if (m_simpleShaderForUntextured) {
        shader = shaders != nullptr ? shaders->GetDefaultSimpleShader() : nullptr;
        if (shader)
            shader->RestoreDeviceObjects();
    } else {
        shader = m_stack.GetShader();
    }
    m_batch.SetWantedShader(std::move(shader));
    m_batch.SetWantedBlendMode(m_stack.GetBlendMode());
    m_batch.SetWantedAlphaBlendMode(m_stack.GetAlphaBlendMode());
    BindNoTexture();
}

void CRenderer::BindNoTexture()
{
    // Slot 1 is bound even without an image, so a surface set there also reaches untextured draws.
    CSurface* mask = m_stack.GetTextureSlots().slot1;
    m_batch.SetWantedTexture(0, nullptr);
    m_batch.SetWantedTexture(1, mask != nullptr ? mask->GetTexture() : nullptr);
}

// Sets what the batch wants for the next append and must therefore come before AddPrimitives. The
// surface is read without a null test, so callers check it first.
bool CRenderer::BindTexture(CSurface* surface)
{
    std::shared_ptr<CShader> shader = m_stack.GetShader();
    // tex_scale is the size of one texel in texture coordinates, 1/256 across for a surface 256
    // wide; a size of 0 would divide by zero.
    if (shader && shader->UsesTexScale() && surface->GetWidth() != 0 && surface->GetHeight() != 0)
        SetShaderFloat2(shader.get(), "tex_scale", 1.0f / surface->GetWidth(), 1.0f / surface->GetHeight());
    m_batch.SetWantedShader(std::move(shader));
    m_batch.SetWantedBlendMode(m_stack.GetBlendMode());
    m_batch.SetWantedAlphaBlendMode(m_stack.GetAlphaBlendMode());
    if (!m_batch.IsDrawingEnabled())
        return true; // the append that follows is dropped anyway
    platform::IDirect3DTexture9* texture = surface->GetTexture();
    if (texture == nullptr)
        return false; // drawn as nothing rather than as a solid rectangle
    CSurface* mask = m_stack.GetTextureSlots().slot1;
    m_batch.SetWantedTexture(0, texture);
    m_batch.SetWantedTexture(1, mask != nullptr ? mask->GetTexture() : nullptr);
    return true;
}

void CRenderer::FillQuad(const CVector2 corners[4], const CColor& color)
{
    uint32_t argb = 0;
    if (!VertexColor(color, false, argb))
        return;
    CRenderVertex vertices[kMaxClippedVertices];
    int32_t count = 0;
    for (int i : {0, 1, 2, 0, 2, 3})
        vertices[count++] = MakeVertex(corners[i].x, corners[i].y, 0, 0, argb);
    TransformAndClip(vertices, count);
    if (count < 3)
        return;
    const auto width = static_cast<float>(m_width);
    const auto height = static_cast<float>(m_height);
    // This holds with clipping suspended too. In a window 800 wide, an upright rectangle from -50
    // to 900 becomes 0 to 800; with one colour throughout, no texture coordinate has to follow.
    for (int32_t i = 0; i < count; ++i) {
        vertices[i].x = std::clamp(vertices[i].x, 0.0f, width);
        vertices[i].y = std::clamp(vertices[i].y, 0.0f, height);
    }
    SetUntexturedStates();
    m_batch.AddPrimitives(PrimitiveTriangleList, vertices, static_cast<uint32_t>(count), kRenderVertexFvf,
        kRenderVertexStride);
}

void CRenderer::DrawLine(const CVector2& from, const CVector2& to, const CColor& color)
{
    uint32_t argb = 0;
    if (!VertexColor(color, false, argb))
        return;
    CRenderVertex vertices[kMaxClippedVertices];
    vertices[0] = MakeVertex(from.x, from.y, 0, 0, argb);
    vertices[1] = MakeVertex(to.x, to.y, 0, 0, argb);
    int32_t count = 2;
    TransformAndClip(vertices, count);
    if (count < 2)
        return;
    SetUntexturedStates();
    m_batch.AddPrimitives(PrimitiveLineList, vertices, static_cast<uint32_t>(count), kRenderVertexFvf, kRenderVertexStride);
}

void CRenderer::DrawRect(const CRectF& rect, const CColor& color)
{
    const CVector2 p[4] = {{rect.x, rect.y}, {rect.x + rect.width, rect.y}, {rect.x + rect.width, rect.y + rect.height},
        {rect.x, rect.y + rect.height}};
    DrawLine(p[0], p[3], color);
    DrawLine(p[1], p[0], color);
    DrawLine(p[2], p[1], color);
    DrawLine(p[3], p[2], color);
}

// The texels {32, 0, 64, 64} of a 256 x 128 surface give left 0.125, top 0, right 0.375 and bottom
// 0.5. Without a surface, or with one of no size, the result is all zeros. The texture itself must
// not be null.
CTexRect CRenderer::TexelsToUV(const CTexture* texture, const CTexelRect& texels)
{
    const CSurface* surface = texture->GetSurface();
    const float w = surface != nullptr ? surface->GetWidth() : 0;
    const float h = surface != nullptr ? surface->GetHeight() : 0;
    if (w == 0 || h == 0)
        return {0, 0, 0, 0};
    return {texels.x / w, texels.y / h, (texels.x + texels.width) / w, (texels.y + texels.height) / h};
}

void CRenderer::DrawImage(const CTexture* texture, const CRectF& rect, const CTexelRect& texels, const CColor& color)
{
    BuildImageQuad(texture, rect, texels, color);
}

void CRenderer::BuildImageQuad(const CTexture* texture, const CRectF& rect, const CTexelRect& texels, const CColor& color)
{
    if (texture == nullptr)
        return;
    const bool whole = texels.width == 0 || texels.height == 0;
    BuildImageQuadUV(texture, rect, whole ? texture->GetFullRect() : TexelsToUV(texture, texels), color);
}

void CRenderer::DrawImageUV(const CTexture* texture, const CRectF& rect, const CTexRect& uv, const CColor& color)
{
    BuildImageQuadUV(texture, rect, uv, color);
}

void CRenderer::BuildImageQuadUV(const CTexture* texture, const CRectF& rect, const CTexRect& uv, const CColor& color)
{
    uint32_t argb = 0;
    if (texture == nullptr || texture->GetSurface() == nullptr || !VertexColor(color, true, argb))
        return;
    const float x0 = rect.x;
    const float y0 = rect.y;
    const float x1 = rect.x + rect.width;
    const float y1 = rect.y + rect.height;
    // Room for what clipping may make of the two triangles; only they are filled.
    CRenderVertex vertices[kMaxClippedVertices];
    vertices[0] = MakeVertex(x0, y0, uv.left, uv.top, argb);
    vertices[1] = MakeVertex(x1, y0, uv.right, uv.top, argb);
    vertices[2] = MakeVertex(x0, y1, uv.left, uv.bottom, argb);
    vertices[3] = vertices[2];
    vertices[4] = vertices[1];
    vertices[5] = MakeVertex(x1, y1, uv.right, uv.bottom, argb);
    AppendTextured(texture, vertices, 6);
}

void CRenderer::AppendTextured(const CTexture* texture, CRenderVertex* vertices, int32_t count)
{
    TransformAndClip(vertices, count);
    if (count <= 2 || !BindTexture(texture->GetSurface()))
        return;
    m_batch.AddPrimitives(PrimitiveTriangleList, vertices, static_cast<uint32_t>(count), kRenderVertexFvf,
        kRenderVertexStride);
}

void CRenderer::DrawImageQuad(const CTexture* texture, const CVector2 corners[4], const CTexRect& uv, const CColor& color)
{
    BuildImageQuadCorners(texture, corners, uv, color);
}

// Builds four triangles around a centre point. On a quadrilateral that is no parallelogram, two
// triangles would bend the picture along one diagonal; here the middle of the image lands on the
// projected centre.
void CRenderer::BuildImageQuadCorners(const CTexture* texture, const CVector2 corners[4], const CTexRect& uv,
    const CColor& color)
{
    uint32_t argb = 0;
    if (texture == nullptr || texture->GetSurface() == nullptr || !VertexColor(color, true, argb))
        return;
    // The crossing of the lines joining opposite edges' midpoints, else the top edge's midpoint.
    const CVector2 centre = ProjectQuadPoint(corners, 0.5f, 0.5f);
    const CRenderVertex c = MakeVertex(centre.x, centre.y, (uv.left + uv.right) / 2, (uv.top + uv.bottom) / 2, argb);
    const CRenderVertex p[4] = {MakeVertex(corners[0].x, corners[0].y, uv.left, uv.top, argb),
        MakeVertex(corners[1].x, corners[1].y, uv.right, uv.top, argb),
        MakeVertex(corners[2].x, corners[2].y, uv.right, uv.bottom, argb),
        MakeVertex(corners[3].x, corners[3].y, uv.left, uv.bottom, argb)};
    CRenderVertex vertices[kMaxClippedVertices];
    int32_t count = 0;
    // (c, p0, p3), (c, p1, p0), (c, p2, p1), (c, p3, p2)
    for (int i = 0; i < 4; ++i) {
        vertices[count++] = c;
        vertices[count++] = p[i];
        vertices[count++] = p[(i + 3) % 4];
    }
    AppendTextured(texture, vertices, count);
}

CRectF CRenderer::TrimmedRect(const CTexture* texture, const CRectF& rect, uint32_t frame)
{
    if (!texture->HasFrameParts())
        return rect;
    const CFrameTrim trim = texture->GetFrameTrim(frame, rect.width, rect.height);
    // A rectangle at 100, 50 of 200 x 100 with a trim of offset 10, 5 and shares 0.5 and 0.8
    // becomes 110, 55 of 100 x 80.
    return {rect.x + trim.x, rect.y + trim.y, rect.width * trim.width, rect.height * trim.height};
}

void CRenderer::DrawImageFrame(const CTexture* texture, const CRectF& rect, uint32_t frame, const CColor& color)
{
    if (texture == nullptr)
        return;
    BuildImageQuadUV(texture, TrimmedRect(texture, rect, frame), texture->GetFrameRect(frame), color);
}

void CRenderer::DrawImageFrameAt(const CTexture* texture, float x, float y, uint32_t frame, const CColor& color)
{
    if (texture == nullptr)
        return;
    DrawImageFrame(texture, {x, y, static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight())}, frame,
        color);
}

void CRenderer::DrawImageFrameQuad(const CTexture* texture, const CVector2 corners[4], uint32_t frame, const CColor& color)
{
    if (texture == nullptr)
        return;
    CVector2 moved[4] = {corners[0], corners[1], corners[2], corners[3]};
    if (texture->HasFrameParts()) {
        const CVector2& p0 = corners[0];
        const CFrameTrim trim =
            texture->GetFrameTrim(frame, std::fabs(corners[2].x - p0.x), std::fabs(corners[2].y - p0.y));
        // The corners are pulled toward p0 along the x and y axes, then shifted: with p0 at 0, 0,
        // shares of 0.5 and an offset of 10, 5, a corner at 100, 50 moves to 60, 30.
        for (int i = 0; i < 4; ++i)
            moved[i] = {p0.x + (corners[i].x - p0.x) * trim.width + trim.x, p0.y + (corners[i].y - p0.y) * trim.height + trim.y};
    }
    BuildImageQuadCorners(texture, moved, texture->GetFrameRect(frame), color);
}

void CRenderer::DrawImageTiled(const CTexture* texture, const CRectF& rect, const CTexelRect& texels, const CColor& color)
{
    if (texture == nullptr)
        return;
    // A texel rectangle of 0 width or height is not the whole image here: its texture extent is 0
    // and DrawImageTiledUV draws nothing.
    DrawImageTiledUV(texture, rect, TexelsToUV(texture, texels), color);
}

void CRenderer::DrawImageFrameTiled(const CTexture* texture, const CRectF& rect, uint32_t frame, const CColor& color)
{
    if (texture == nullptr)
        return;
    DrawImageTiledUV(texture, TrimmedRect(texture, rect, frame), texture->GetFrameRect(frame), color);
}

void CRenderer::DrawImageTiledUV(const CTexture* texture, const CRectF& rect, const CTexRect& uv, const CColor& color)
{
    if (texture == nullptr)
        return;
    // uv is measured against the rectangle of the whole image: with a logical width of 90, half
    // its extent gives sw 45 and corner cells 15 wide.
    const CTexRect full = texture->GetFullRect();
    const float fullWidth = full.right - full.left;
    const float fullHeight = full.bottom - full.top;
    // A degenerate image rectangle would give endless or undefined cell counts.
    if (!IsUsableExtent(fullWidth) || !IsUsableExtent(fullHeight))
        return;
    // The source's size in logical pixels.
    const float sw = texture->GetWidth() * (uv.right - uv.left) / fullWidth;
    const float sh = texture->GetHeight() * (uv.bottom - uv.top) / fullHeight;
    if (!IsUsableExtent(sw) || !IsUsableExtent(sh))
        return;
    // A source larger than the rectangle on either axis, or of exactly its size, is drawn as one
    // quad. Past this test neither side is shorter than its source, so both corners fit.
    if (sw > rect.width || sh > rect.height || (sw == rect.width && sh == rect.height)) {
        DrawImageUV(texture, rect, uv, color);
        return;
    }
    const CSliceLayout columns(rect.x, rect.width, sw / 3, uv.left, uv.right);
    const CSliceLayout rows(rect.y, rect.height, sh / 3, uv.top, uv.bottom);
    // Only the cells that can reach the window and the clip are built: a huge rectangle
    // of tiny cells has billions of them.
    int32_t firstRow = 0, endRow = rows.Count(), firstColumn = 0, endColumn = columns.Count();
    CRectF visible;
    // On false the ranges stay at all cells, which is slower but leaves nothing out.
    if (VisibleLocalRect(&visible)) {
        rows.Overlapping(visible.y, visible.y + visible.height, &firstRow, &endRow);
        columns.Overlapping(visible.x, visible.x + visible.width, &firstColumn, &endColumn);
    }
    // Each cell is an image draw of its own, transformed and clipped separately, so the ranges
    // above may include cells that turn out to be invisible.
    for (int32_t r = firstRow; r < endRow; ++r) {
        const CSliceSpan row = rows.At(r);
        for (int32_t c = firstColumn; c < endColumn; ++c) {
            const CSliceSpan column = columns.At(c);
            BuildImageQuadUV(texture, {column.position, row.position, column.size, row.size},
                {column.from, row.from, column.to, row.to}, color);
        }
    }
}

} // namespace zj::graphics
