#pragma once

// The small value types every draw operation and the batch share.
#include <cstddef>
#include <cstdint>

namespace zj::graphics {

// A rectangle of floats: position and size.
struct CRectF {
    float x;
    float y;
    float width;
    float height;
};

// A size in whole pixels.
struct CPixelSize {
    int32_t width;
    int32_t height;
};

// A rectangle in texels of a surface; a width or height of 0 means "the whole image"
// for the operations that say so.
struct CTexelRect {
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
};

// Where an animation frame sits inside the rectangle it is drawn in: an offset in the
// drawn units and the share of the drawn size it covers.
struct CFrameTrim {
    float x;
    float y;
    float width;
    float height;
};

// One pre-transformed vertex as the device takes it (FVF 0x1C4): position in window
// pixels with z 0 and rhw 1, diffuse and specular colours as 0xAARRGGBB, one UV pair.
struct CRenderVertex {
    float x;
    float y;
    float z;
    float rhw;
    uint32_t diffuse;
    uint32_t specular;
    float u;
    float v;
};
static_assert(sizeof(CRenderVertex) == 32);
static_assert(offsetof(CRenderVertex, diffuse) == 16);
static_assert(offsetof(CRenderVertex, u) == 24);

inline constexpr uint32_t kRenderVertexFvf = 0x1C4;
inline constexpr uint32_t kRenderVertexStride = sizeof(CRenderVertex);

// Colour blending of a draw: source and destination factors of the colour channels.
enum EBlendMode : int32_t {
    BlendNone = 1,
    BlendNormal = 2,
    BlendAdditive = 3,
};

// The separate factors of the alpha channel; FollowRGB takes those of the blend mode.
enum EAlphaBlendMode : int32_t {
    AlphaBlendFollowRGB = 1,
    AlphaBlendNone = 2,
    AlphaBlendNormal = 3,
    AlphaBlendAdditive = 4,
};

// The kinds of primitives the batch collects, equal to the device's primitive types.
enum EPrimitiveKind : int32_t {
    PrimitivePointList = 1,
    PrimitiveLineList = 2,
    PrimitiveLineStrip = 3,
    PrimitiveTriangleList = 4,
    PrimitiveTriangleStrip = 5,
    PrimitiveTriangleFan = 6,
};

} // namespace zj::graphics
