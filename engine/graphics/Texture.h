#pragma once

// The shared view of a surface that images and everything else draw with: the surface
// and the descriptions that say which part of it is the image and, for animated
// textures, where each frame lies. Held through shared pointers.
#include "engine/graphics/RenderTypes.h"
#include "engine/res/ImageAssetDesc.h"

#include <cstdint>

namespace zj::res {
class CAnimImageAssetDescV3;
}

namespace zj::graphics {

class CSurface;

class CTexture {
public:
    // Raises the surface's use count and takes over the descriptions (an animated
    // texture's image description is its animation description; an image description
    // given beside one is released). Without any
    // description it makes one whose image size is the surface's. Descriptions that
    // are not finalised yet are finalised.
    CTexture(CSurface* surface, zj::res::CImageAssetDesc* imageDesc, zj::res::CAnimImageAssetDescV3* animDesc);
    // Releases the surface and the descriptions it owns.
    ~CTexture();
    CTexture(const CTexture&) = delete;
    // Shares the other's surface and replaces the descriptions by deep copies of the other's.
    CTexture& operator=(const CTexture& other);

    CSurface* GetSurface() const { return m_surface; }
    const zj::res::CImageAssetDesc* GetImageDesc() const { return m_imageDesc; }
    const zj::res::CAnimImageAssetDescV3* GetAnimDesc() const { return m_animDesc; }

    // The logical size: an animated texture's initial frame size, else the initial size.
    uint16_t GetWidth() const;
    uint16_t GetHeight() const;
    // The UV rectangle of frame n: the atlas rectangle of the frame that sequence item
    // n names (item 0 for n past the items, frame 0 for a frame past the frames);
    // the image's UV rectangle for a still texture.
    zj::res::CTexRect GetFrameRect(uint32_t n) const;
    // Where frame part n (part 0 past the parts) sits in a drawn width x height:
    // (0, 0, 1, 1) without animation.
    CFrameTrim GetFrameTrim(uint32_t n, float width, float height) const;
    // The whole image: frame 0's atlas rectangle when animated, else the image's.
    zj::res::CTexRect GetFullRect() const;
    // Frames that state their own size and draw offsets.
    bool HasFrameParts() const;
    bool IsAnimated() const { return m_animDesc != nullptr; }
    const zj::core::CKeyString& GetId() const { return m_imageDesc->GetId(); }

    // The sequence item (for "once" after its end: the frame number of the last item)
    // shown at time ms; 0 without animation or for an unknown type, -1 without items.
    int32_t GetFrameIndex(int32_t time) const;
    // The sum of the delays of the items before item n; 0 without animation or past the items.
    uint32_t GetFrameStartTime(uint32_t n) const;
    // The address of the 32-bit pixel (x, y) of frame n (-1: 0) in the surface's CPU copy:
    // coordinates in the drawn size, mapped to the logical size and moved by the frame's
    // place in the atlas. Null outside the image or the surface, or without a CPU copy.
    uint8_t* GetPixelAddress(int32_t x, int32_t y, int32_t n) const;

    // The surface's CPU copy: made when missing, freed unless kept, read back from the device.
    void EnsurePixelBuffer();
    void FreePixels();
    void ReadBack();

private:
    CSurface* m_surface;
    zj::res::CImageAssetDesc* m_imageDesc;
    zj::res::CAnimImageAssetDescV3* m_animDesc;
};

} // namespace zj::graphics
