/*
 * Turns decoded pictures into device surfaces and refills surfaces whose contents were lost. A
 * still picture is copied whole; frames of an animated one are laid out in a grid that
 * ChooseFrameGrid picks, described by MakeFramesDesc and copied cell by cell. Creation and
 * restoring share MakeStillSurface and MakeAnimatedSurface: a null surface means make one, a given
 * one must match the picture. The two ways meet through the surface's name, which creation sets to
 * the source path and restoring decodes again.
 */
#include "engine/graphics/TextureBuilder.h"

#include "engine/core/GlobalKeys.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/ImageDescTools.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/misc/imagelib/ImageLib.h"

#include <algorithm>
#include <cstring>

namespace zj::misc::imagelib {

using zj::graphics::CSurface;
using zj::graphics::CTexture;
using zj::res::CAnimImageAssetDescV3;
using zj::res::CImageAssetDesc;
using zj::res::CXmlSize;

namespace {

// Kept in 64 bits so that a large grid can be measured and refused before anything is narrowed to
// the 16-bit sizes of a description.
struct CAtlasSize {
    int64_t width;
    int64_t height;
};

CAtlasSize AtlasSize(const CDecodedImage& picture, int columns, int rows)
{
    // Each cell is one pixel larger than the frame, and the gap after the last column and row is
    // taken off again: 3 columns of 10-pixel frames give 3 * 11 - 1 = 32.
    return {static_cast<int64_t>(columns) * (picture.width + 1) - 1, static_cast<int64_t>(rows) * (picture.height + 1) - 1};
}

bool FitsSurface(int64_t width, int64_t height)
{
    // The range test comes first, so the casts to uint32_t below cannot change a value. It also
    // makes the later casts to uint16_t lossless.
    return width > 0 && height > 0 && width <= 0xFFFF && height <= 0xFFFF &&
           zj::res::IsSurfaceSizeSupported(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

// Used for the description, the copying and the match on restoring alike, so that all three agree.
// The grid itself is still sized for the full frame count.
int DescribedFrames(const CDecodedImage& picture) { return std::min(picture.frameCount, kMaxAtlasFrames); }

bool IsUsable(const CDecodedImage& picture)
{
    return picture.width > 0 && picture.height > 0 && picture.pixels != nullptr && picture.frameCount > 0;
}

// Gives a surface's CPU copy to the device and drops it again.
CSurface* Upload(CSurface* surface)
{
    // Refresh has to run while the CPU copy still exists, so the order of these two calls matters.
    surface->Refresh();
    surface->FreePixels();
    return surface;
}

// A new surface failed before anyone used it: it goes back to the factory.
CSurface* Abandon(CSurface* surface, bool made)
{
    // A surface handed in by the caller stays the caller's, even when filling it fails.
    if (made)
        surface->Release();
    return nullptr;
}

CSurface* CreateFromDesc(CImageAssetDesc& desc, const CDecodedImage& picture)
{
    desc.Finalize();
    zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory();
    CSurface* surface = factory != nullptr ? factory->CreateSurfaceFromDesc(desc) : nullptr;
    // RestoreSurfaceFromFile decodes the file of this name, so a surface made here can be refilled
    // later.
    if (surface != nullptr)
        surface->SetName(picture.sourcePath.GetText());
    return surface;
}

} // namespace

void CopyPixelRect(uint8_t* destination, const uint8_t* source, int destinationWidth, int x, int y, int width,
                   int height)
{
    // The source rows are packed without padding, while a destination row is destinationWidth
    // pixels long. With width 32 and a block at (11, 0), its second row starts at pixel 1 * 32 +
    // 11 = 43, byte 172. Nothing is clipped: the block must lie inside the destination.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row)
        std::memcpy(destination + (static_cast<size_t>(y + row) * destinationWidth + x) * 4,
                    source + rowBytes * static_cast<size_t>(row), rowBytes);
}

bool ChooseFrameGrid(const CDecodedImage& picture, int* rows, int* columns)
{
    const int n = picture.frameCount;
    int64_t bestArea = 0;
    // Column counts run up to n - 1, so a single frame yields no grid and the function returns
    // false with the outputs untouched.
    for (int c = 1; c < n; ++c) {
        // Rounds up so that the last, partly filled row is counted: 5 frames in 3 columns need 2
        // rows.
        const int r = (n + c - 1) / c;
        const CAtlasSize size = AtlasSize(picture, c, r);
        if (!FitsSurface(size.width, size.height))
            continue;
        const int64_t area = size.width * size.height;
        // The strict comparison keeps the smaller column count on a tie. For four 100x10 frames,
        // one column gives 100x43 = 4300, two give 201x21 = 4221 and three give 302x21 = 6342, so
        // two win if those sizes are supported.
        if (bestArea == 0 || area < bestArea) {
            bestArea = area;
            *rows = r;
            *columns = c;
        }
    }
    return bestArea != 0;
}

CSurface* MakeFramesDesc(const CDecodedImage& picture, int columns, int rows)
{
    const CAtlasSize atlas = AtlasSize(picture, columns, rows);
    std::unique_ptr<CAnimImageAssetDescV3> desc(zj::res::MakeEmptyAnimImageDesc());
    // The narrowing relies on a grid that ChooseFrameGrid accepted; this function does not test
    // the size again.
    const CXmlSize size(static_cast<uint16_t>(atlas.width), static_cast<uint16_t>(atlas.height));
    desc->SetLogicalSize(size);
    desc->SetInitialSize(size);
    desc->SetImageSize(size);
    zj::graphics::CFrameLayout layout;
    layout.frameWidth = static_cast<uint16_t>(picture.width);
    layout.frameHeight = static_cast<uint16_t>(picture.height);
    const std::vector<int>& delays = picture.frameDelays;
    for (int i = 0; i < DescribedFrames(picture); ++i) {
        // Without delays each frame gets 100. A list that is too short repeats its last entry:
        // {40, 80} for four frames gives 40, 80, 80, 80.
        const int delay = delays.empty() ? 100 : delays[std::min<size_t>(static_cast<size_t>(i), delays.size() - 1)];
        // Frames fill the grid row by row. Frame 5 of 10x10 frames in 3 columns is in column 2,
        // row 1, at (22, 11). MakeAnimatedSurface must copy to the same positions.
        layout.frames.push_back({static_cast<int16_t>((i % columns) * (picture.width + 1)),
                                 static_cast<int16_t>((i / columns) * (picture.height + 1)),
                                 static_cast<uint16_t>(std::clamp(delay, 0, 0xFFFF))});
    }
    if (!zj::graphics::SetFrameLayout(*desc, layout))
        return nullptr;
    return CreateFromDesc(*desc, picture);
}

CSurface* MakeStillSurface(CSurface* surface, const CDecodedImage& picture)
{
    if (!IsUsable(picture) || !FitsSurface(picture.width, picture.height))
        return nullptr;
    const CXmlSize size(static_cast<uint16_t>(picture.width), static_cast<uint16_t>(picture.height));
    const bool made = surface == nullptr;
    if (!made) {
        // A given surface keeps its description, so a picture file that has changed its size is
        // refused rather than stretched or cut.
        if (surface->GetDescription() == nullptr || surface->GetDescription()->GetLogicalSize() != size)
            return nullptr;
    } else {
        std::unique_ptr<CImageAssetDesc> desc(zj::res::MakeEmptyImageDesc());
        desc->SetLogicalSize(size);
        desc->SetInitialSize(size);
        desc->SetImageSize(size);
        surface = CreateFromDesc(*desc, picture);
        if (surface == nullptr)
            return nullptr;
    }
    uint8_t* pixels = surface->AllocatePixels();
    // CopyPixelRect does not check bounds, so the real surface size must equal the picture's
    // before anything is written.
    if (pixels == nullptr || surface->GetWidth() != picture.width || surface->GetHeight() != picture.height)
        return Abandon(surface, made);
    CopyPixelRect(pixels, picture.pixels, picture.width, 0, 0, picture.width, picture.height);
    return Upload(surface);
}

CSurface* MakeAnimatedSurface(CSurface* surface, const CDecodedImage& picture)
{
    int rows = 0;
    int columns = 0;
    if (!IsUsable(picture) || !ChooseFrameGrid(picture, &rows, &columns))
        return nullptr;
    const CAtlasSize atlas = AtlasSize(picture, columns, rows);
    const bool made = surface == nullptr;
    if (!made) {
        // The grid is computed anew from the picture, and the surface's description must have the
        // same atlas size and frame count for it to be refilled.
        const auto* desc = dynamic_cast<const CAnimImageAssetDescV3*>(surface->GetDescription());
        if (desc == nullptr || !desc->GetType().Equals(zj::res::kNarrow, zj::core::kAssetKindAnimatedImage3) ||
            desc->GetLogicalSize().width != atlas.width || desc->GetLogicalSize().height != atlas.height ||
            desc->GetFrameParts().count != static_cast<uint32_t>(DescribedFrames(picture)))
            return nullptr;
    } else {
        surface = MakeFramesDesc(picture, columns, rows);
        if (surface == nullptr)
            return nullptr;
    }
    uint8_t* pixels = surface->AllocatePixels();
    if (pixels == nullptr || surface->GetWidth() != atlas.width || surface->GetHeight() != atlas.height)
        return Abandon(surface, made);
    // Only the frames' own pixels are written; the gaps between cells keep what AllocatePixels
    // left there.
    for (int i = 0; i < DescribedFrames(picture); ++i)
        CopyPixelRect(pixels, picture.GetFrame(i), surface->GetWidth(), (i % columns) * (picture.width + 1),
                      (i / columns) * (picture.height + 1), picture.width, picture.height);
    return Upload(surface);
}

std::shared_ptr<CTexture> CreateTextureFromFile(const zj::fs::CPath& path)
{
    CDecodedImage picture;
    if (!DecodeImage(path, &picture) || !IsUsable(picture))
        return nullptr;
    const bool animated = picture.frameCount > 1;
    CSurface* surface = animated ? MakeAnimatedSurface(nullptr, picture) : MakeStillSurface(nullptr, picture);
    // The pixels are in the surface by now, so the decoded picture's memory need not be held while
    // the texture is built.
    picture.Clear();
    if (surface == nullptr || surface->GetDescription() == nullptr)
        return nullptr;
    // The texture takes over and releases the description it is given, so it gets a clone and the
    // surface keeps its own.
    std::unique_ptr<CImageAssetDesc> desc = zj::graphics::CloneImageDesc(*surface->GetDescription());
    if (!animated)
        return std::make_shared<CTexture>(surface, desc.release(), nullptr);
    // The cast relies on MakeAnimatedSurface having built the surface from an animated
    // description.
    return std::make_shared<CTexture>(surface, nullptr, static_cast<CAnimImageAssetDescV3*>(desc.release()));
}

bool RestoreSurfaceFromFile(CSurface* surface)
{
    if (surface == nullptr)
        return false;
    CDecodedImage picture;
    if (!DecodeImage(zj::fs::CPath(surface->GetName()), &picture) || !IsUsable(picture))
        return false;
    // A file that changed between still and animated takes the other branch here and then has to
    // pass that function's match against the old description.
    if (picture.frameCount == 1)
        return MakeStillSurface(surface, picture) != nullptr;
    return MakeAnimatedSurface(surface, picture) != nullptr;
}

} // namespace zj::misc::imagelib
