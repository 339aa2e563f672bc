#pragma once

// Textures and surfaces from decoded pictures: a still picture fills a surface of its
// size, the frames of an animated one go into the cells of one atlas surface with an
// animated description. Downloaded pictures become textures this way, and surfaces
// named after a picture file are restored from it.
#include "engine/fs/Path.h"
#include "engine/misc/imagelib/DecodedImage.h"

#include <cstdint>
#include <memory>

namespace zj::graphics {
class CSurface;
class CTexture;
} // namespace zj::graphics

namespace zj::misc::imagelib {

// Frames beyond this many are not described (the description's limit).
inline constexpr int kMaxAtlasFrames = 64;

// A texture of a picture file; null when anything fails.
std::shared_ptr<zj::graphics::CTexture> CreateTextureFromFile(const zj::fs::CPath& path);
// Decodes the file named by the surface into it again; false when the picture no
// longer fits the surface's description.
bool RestoreSurfaceFromFile(zj::graphics::CSurface* surface);

// Fills surface (or a new one, null: make it) with a still picture; null when the
// size is refused, the surface's description does not match or there is no CPU copy.
zj::graphics::CSurface* MakeStillSurface(zj::graphics::CSurface* surface, const CDecodedImage& picture);
// The same for the frames of an animated picture in an atlas.
zj::graphics::CSurface* MakeAnimatedSurface(zj::graphics::CSurface* surface, const CDecodedImage& picture);
// The atlas grid of the smallest supported area for the picture's frames, each with a
// one-pixel gap on the right and below; false when no size is supported.
bool ChooseFrameGrid(const CDecodedImage& picture, int* rows, int* columns);
// A new surface with the animated description of an atlas of that grid.
zj::graphics::CSurface* MakeFramesDesc(const CDecodedImage& picture, int columns, int rows);
// Copies a width x height block of packed 32-bit pixels to (x, y) of rows destinationWidth wide.
void CopyPixelRect(uint8_t* destination, const uint8_t* source, int destinationWidth, int x, int y, int width,
                   int height);

} // namespace zj::misc::imagelib
