#pragma once

// Turns pre-transformed primitives into pixels: primitive assembly, culling, the
// attribute planes of each primitive, span setup, and either the fixed texture stages
// or the bound pixel program, then blending into the target.
#include "platform/d3d9/DeviceStates.h"
#include "platform/d3d9/FusedSpans.h"
#include "platform/d3d9/PixelStore.h"
#include "platform/d3d9/Rasterizer.h"
#include "platform/d3d9/ShaderProgram.h"
#include "platform/d3d9/SpanCache.h"
#include "platform/d3d9/SpanRoutines.h"
#include "platform/d3d9/TestControls.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform::d3d9 {

struct SVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};

struct SDrawSetup {
    CPixelStore* target;
    const SDeviceStates* states;
    const CPixelStore* textures[kStageCount]; // level 0 of the bound textures, or null
    const IShaderProgram* pixelProgram;       // null: the fixed stages
    bool hasTexCoords;
};

// An attribute as an affine function of the screen position.
struct SPlane {
    double value; // at the primitive's reference point
    double dx, dy;
};

class CDrawPipeline {
public:
    void Begin(const SDrawSetup& setup);
    // Later draws write only rows [top, bottom) of the target (a band of it).
    void SetRows(std::int32_t top, std::int32_t bottom)
    {
        m_rowsTop = top;
        m_rowsBottom = bottom;
    }
    void Draw(D3DPRIMITIVETYPE type, const SVertex* vertices, UINT primitiveCount);
    // Starts a batch of draws; spanCacheBytes may be kept of triangles drawn again as
    // they were (0: none).
    void StartBatch(size_t spanCacheBytes) { m_cache.StartBatch(spanCacheBytes); }

private:
    enum class EShadeKind { Diffuse, Modulate, Generic };

    void ChooseBlending();
    void ChooseShading();
    // Whether the triangle lies wholly above or below the rows drawn, as the rasterizer
    // finds: each band sees every triangle, and most of a text's lie in other bands.
    bool BesideRows(const SVertex& a, const SVertex& b, const SVertex& c) const
    {
        const double top = std::min({a.y, b.y, c.y});
        const double bottom = std::max({a.y, b.y, c.y});
        return bottom < m_clip.top - 1.0 || top > m_clip.bottom;
    }
    void Triangle(const SVertex& a, const SVertex& b, const SVertex& c, bool reversed);
    void Line(const SVertex& a, const SVertex& b);
    void Point(const SVertex& a);
    void SetConstantPlanes(const SVertex& source);
    void PrepareSamplers();
    void PrepareSamplerFilters(bool magnifyOnly);
    void PrepareModulateSteps();
    void CoordinatePlanes(UINT stage, SPlane* u, SPlane* v) const;
    double At(const SPlane& plane, double x, double y) const;
    SSpanCacheKey MakeCacheKey(const double* x, const double* y) const;
    void DrawKept(const SCachedTriangle& kept) const;
    void FixedSpan(std::int32_t y, std::int32_t x0, std::int32_t x1);
    void ProgramSpan(std::int32_t y, std::int32_t x0, std::int32_t x1);
    void FillColour(const SPlane* planes, double x0, double x1, double y, std::int32_t count, std::int32_t* c,
        std::int32_t* dc) const;
    static void OnSpan(void* self, std::int32_t y, std::int32_t x0, std::int32_t x1);

    // Per draw.
    SDrawSetup m_setup{};
    std::uint32_t* m_texels = nullptr;
    std::int32_t m_width = 0;
    SClipRect m_clip{};
    std::int32_t m_rowsTop = 0;
    std::int32_t m_rowsBottom = INT32_MAX;
    SBlendFactors m_factors{};
    BlendRoutine m_blend = nullptr;
    EShadeKind m_kind = EShadeKind::Diffuse;
    SSamplerBinding m_samplers[kStageCount];
    SFixedStage m_stages[kStageCount];
    SShadeContext m_context;
    SShaderConstants m_constants{};
    DWORD m_cull = D3DCULL_NONE;
    bool m_flat = false;
    bool m_lastPixel = true;
    d3d9test::ESpanPath m_path = d3d9test::ESpanPath::Auto;
    std::uint32_t m_white = 0; // channels that the modulate routine takes from the texture alone

    // Per primitive.
    double m_refX = 0, m_refY = 0;
    SPlane m_diffuse[4]{}, m_specular[4]{}, m_u{}, m_v{};
    bool m_constantColour = true;
    std::uint32_t m_colour = 0;
    ShadeRoutine m_shade = nullptr;
    FusedRoutine m_fused = nullptr; // when set, instead of m_shade and m_blend
    SFusedParts m_parts;            // the same in two steps, for the cache; null when no fused routine
    bool m_wide = false;
    bool m_recording = false;       // the triangle's spans go into the cache
    SPlane m_stageU{}, m_stageV{};  // stage 0 coordinates, for the modulate routines
    std::int64_t m_stepU = 0, m_stepV = 0;

    // Span buffers.
    std::vector<std::uint32_t> m_colours;
    std::vector<std::uint32_t> m_spanTexels;
    std::vector<std::uint32_t> m_row = std::vector<std::uint32_t>(kRowBufferSize);
    std::vector<SShaderVec4> m_programIo;
    CSpanCache m_cache;
};

} // namespace platform::d3d9
