#pragma once

// Coverage of triangles, lines and points in screen pixels, reported as runs of
// pixels per row. Pixel (x, y) has its centre at integer coordinates. Positions are
// snapped to 1/256 pixel; triangles reaching far outside the screen are first cut to
// a guard band in floating point, so that no coordinate overflows the fixed point.
#include <cstdint>

namespace platform::d3d9 {

// Pixels [left, right) x [top, bottom) that may be written.
struct SClipRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// One run of covered pixels [x0, x1) of row y.
using SpanSink = void (*)(void* context, std::int32_t y, std::int32_t x0, std::int32_t x1);

// Whether a triangle at these finite positions surely covers no pixel of the clip, as
// RasterizeTriangle finds before it does any work.
bool TriangleMissesClip(const double x[3], const double y[3], const SClipRect& clip);

// Positions must be finite. Centres on an edge are covered for top and left edges.
void RasterizeTriangle(const double x[3], const double y[3], const SClipRect& clip, SpanSink sink, void* context);
void RasterizeLine(double x0, double y0, double x1, double y1, bool lastPixel, const SClipRect& clip, SpanSink sink,
    void* context);
void RasterizePoint(double x, double y, const SClipRect& clip, SpanSink sink, void* context);

} // namespace platform::d3d9
