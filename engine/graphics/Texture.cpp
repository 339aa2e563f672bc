/*
 * Ties a shared, use-counted surface to an image or animation description that belongs to the
 * texture. The description gives sizes, atlas rectangles and frame timing, while the surface holds
 * the pixels. For an animated texture both description pointers refer to one object, so it is
 * released once. Playback turns a time into a position in the sequence, from which the frame's
 * rectangle follows, and pixel access maps image coordinates through that rectangle into the
 * surface. Copies share the surface but get their own description, so pixel changes show in each
 * of them.
 */
#include "engine/graphics/Texture.h"

#include "engine/core/GlobalKeys.h"
#include "engine/graphics/ImageDescTools.h"
#include "engine/graphics/Surface.h"
#include "engine/res/AnimImageAssetDesc.h"
#include "engine/res/KeyStringValue.h"

namespace zj::graphics {

using zj::res::CAnimImageAssetDescV3;
using zj::res::CImageAssetDesc;
using zj::res::CTexRect;

namespace {

// Stands in when the constructor gets no description, so that m_imageDesc is not null and the size
// getters need no check. Without a surface no size is set.
CImageAssetDesc* MakeOwnDescription(const CSurface* surface)
{
    auto* desc = new CImageAssetDesc(zj::core::kAssetKindImage, zj::res::EmptyKey(), nullptr);
    if (surface != nullptr)
        desc->SetImageSize(zj::res::CXmlSize(surface->GetWidth(), surface->GetHeight()));
    return desc;
}

// A zero size in a description gives 0 instead of a division by zero.
float Ratio(float numerator, float denominator) { return denominator != 0 ? numerator / denominator : 0; }

// Descriptions that a package owns are copied: the texture may outlive the package.
CImageAssetDesc* TakeOrCopy(CImageAssetDesc* desc)
{
    // An owned description is taken over as it is and later released by the texture, so the caller
    // must not release it as well.
    return desc->IsOwned() ? desc : CloneImageDesc(*desc).release();
}

CAnimImageAssetDescV3* TakeOrCopy(CAnimImageAssetDescV3* desc)
{
    return desc->IsOwned() ? desc : new CAnimImageAssetDescV3(*desc);
}

// The first item i, walking forward (or from the last item backward), at which the
// delays summed so far pass the time; -1 when the walk does not end.
int32_t WalkSequence(const zj::res::CXmlAnimSequence& sequence, int64_t time, bool backward)
{
    // With delays 100, 50 and 100, time 120 passes the first sum (100) but not the second (150),
    // so the result is item 1. At time 30 the forward walk gives item 0 and the backward walk item
    // 2. For times from 0 up, an item with no delay is passed over.
    int64_t sum = 0;
    for (int32_t step = 0; step < sequence.count; ++step) {
        const int32_t item = backward ? sequence.count - 1 - step : step;
        sum += sequence.items[item].delay;
        if (time - sum < 0)
            return item;
    }
    return -1;
}

} // namespace

CTexture::CTexture(CSurface* surface, CImageAssetDesc* imageDesc, CAnimImageAssetDescV3* animDesc)
    : m_surface(surface), m_animDesc(animDesc != nullptr ? TakeOrCopy(animDesc) : nullptr)
{
    // The animation description wins over the image description and is stored in both pointers;
    // m_imageDesc is the one through which it is released.
    m_imageDesc = m_animDesc != nullptr ? m_animDesc : (imageDesc != nullptr ? TakeOrCopy(imageDesc) : nullptr);
    if (m_surface != nullptr)
        m_surface->AddUse();
    if (m_imageDesc == nullptr)
        m_imageDesc = MakeOwnDescription(surface);
    // Finalizing is skipped for a description that is already done, as one taken over from the
    // caller may be.
    if (m_animDesc != nullptr && !m_animDesc->IsComplete())
        m_animDesc->Finalize();
    else if (!m_imageDesc->IsFinalized())
        m_imageDesc->Finalize();
    // The unused image description is released here, so the caller gives it up too. The comparison
    // with animDesc prevents releasing the description the texture has just kept.
    if (m_animDesc != nullptr && imageDesc != nullptr && imageDesc != animDesc)
        zj::res::ReleaseAssetDesc(imageDesc); // an animated texture keeps only its animation description
}

CTexture::~CTexture()
{
    if (m_surface != nullptr)
        m_surface->Release();
    // This also frees an animation description, since m_animDesc points to the same object;
    // releasing both would free it twice.
    zj::res::ReleaseAssetDesc(m_imageDesc);
}

CTexture& CTexture::operator=(const CTexture& other)
{
    if (this == &other)
        return *this;
    // The new surface gains its use before the old one loses its own. If both textures share one
    // surface, the reverse order could drop its last use in between.
    if (other.m_surface != nullptr)
        other.m_surface->AddUse();
    if (m_surface != nullptr)
        m_surface->Release();
    m_surface = other.m_surface;
    std::unique_ptr<CImageAssetDesc> copy = CloneImageDesc(*other.m_imageDesc);
    zj::res::ReleaseAssetDesc(m_imageDesc);
    m_imageDesc = copy.release();
    // The cast finds the animation side of the copy again and gives null for a plain image, which
    // keeps the two pointers on one object.
    m_animDesc = dynamic_cast<CAnimImageAssetDescV3*>(m_imageDesc);
    return *this;
}

uint16_t CTexture::GetWidth() const
{
    return m_animDesc != nullptr ? m_animDesc->GetFrameParts().initialFrameSize.width : m_imageDesc->GetInitialSize().width;
}

uint16_t CTexture::GetHeight() const
{
    return m_animDesc != nullptr ? m_animDesc->GetFrameParts().initialFrameSize.height
                                 : m_imageDesc->GetInitialSize().height;
}

// Takes a position in the sequence, not a frame number. If the items hold frames 0, 2, 1, then n =
// 1 gives the rectangle of frame 2. A position past the end falls back to item 0, and a frame
// without a rectangle to the first rectangle.
CTexRect CTexture::GetFrameRect(uint32_t n) const
{
    if (m_animDesc == nullptr)
        return m_imageDesc->GetTexRect();
    const auto& sequence = m_animDesc->GetSequence();
    const auto& parts = m_animDesc->GetFrameParts();
    const uint32_t item = n < sequence.count ? n : 0;
    const uint32_t frame = sequence.items[item].number;
    return frame < parts.count ? parts.rects[frame] : parts.rects[0];
}

// Here n indexes the frame parts directly, without going through the sequence. The first two
// results are offsets scaled to the drawn size, the last two are fractions of the frame: drawn 200
// wide from an initial 100, a drawX of 10 becomes 20, and a part 50 wide in a frame of 100 gives
// 0.5.
CFrameTrim CTexture::GetFrameTrim(uint32_t n, float width, float height) const
{
    if (m_animDesc == nullptr)
        return {0, 0, 1, 1};
    const auto& parts = m_animDesc->GetFrameParts();
    const auto& part = parts.parts[n < parts.count ? n : 0];
    return {Ratio(width, parts.initialFrameSize.width) * part.drawX, Ratio(height, parts.initialFrameSize.height) * part.drawY,
        Ratio(part.width, parts.frameSize.width), Ratio(part.height, parts.frameSize.height)};
}

CTexRect CTexture::GetFullRect() const
{
    return m_animDesc != nullptr ? m_animDesc->GetFrameParts().rects[0] : m_imageDesc->GetTexRect();
}

bool CTexture::HasFrameParts() const { return m_animDesc != nullptr && m_animDesc->HasFrameParts(); }


int32_t CTexture::GetFrameIndex(int32_t time) const
{
    if (m_animDesc == nullptr)
        return 0;
    const zj::res::CXmlAnimSequence& sequence = m_animDesc->GetSequence();
    // The range test relies on the play types being consecutive values; it also means the default
    // case below can only be the backward ping-pong.
    if (sequence.type < zj::res::kPlayOnce || sequence.type > zj::res::kPlayBackwardPingPong)
        return 0;
    if (sequence.count == 0)
        return -1;
    const int64_t total = sequence.totalTime;
    if (sequence.type == zj::res::kPlayOnce) {
        if (time >= total)
            return sequence.items[sequence.count - 1].number;
        return WalkSequence(sequence, time, false);
    }
    // Guards the division and remainder below.
    if (total <= 0)
        return -1;
    // With a total of 300, time 400 is 100 into cycle 1, which is odd, so ping-pong runs backward
    // there; time 700 is 100 into cycle 2 and runs forward.
    const int64_t within = time % total;
    const bool oddCycle = (time / total) % 2 != 0;
    switch (sequence.type) {
    case zj::res::kPlayLoop:
        return WalkSequence(sequence, within, false);
    case zj::res::kPlayPingPong:
        return WalkSequence(sequence, within, oddCycle);
    case zj::res::kPlayBackwardLoop:
        return WalkSequence(sequence, within, true);
    default:
        return WalkSequence(sequence, within, !oddCycle);
    }
}

// Adds the delays of the items before n in stored order, whatever the play type: with delays 100,
// 50 and 100, item 2 starts at 150. Without an animation or such an item the result is 0.
uint32_t CTexture::GetFrameStartTime(uint32_t n) const
{
    if (m_animDesc == nullptr || n >= m_animDesc->GetSequence().count)
        return 0;
    uint32_t start = 0;
    for (uint32_t i = 0; i < n; ++i)
        start += m_animDesc->GetSequence().items[i].delay;
    return start;
}

// Maps a point in the image's initial size to the address of its four-byte pixel, or null when
// there is none. An n of -1 means the first sequence item.
uint8_t* CTexture::GetPixelAddress(int32_t x, int32_t y, int32_t n) const
{
    if (m_surface == nullptr || m_surface->GetPixels() == nullptr || x < 0 || y < 0)
        return nullptr;
    const CTexRect rect = GetFrameRect(n == -1 ? 0 : static_cast<uint32_t>(n));
    if (x >= GetWidth() || y >= GetHeight())
        return nullptr;
    const zj::res::CXmlSize& logical = m_imageDesc->GetLogicalSize();
    const zj::res::CXmlSize& initial = m_imageDesc->GetInitialSize();
    if (initial.width == 0 || initial.height == 0)
        return nullptr;
    // With an initial width of 200 and a logical width of 100, x = 150 becomes 75. If the
    // rectangle starts at 0.25 of a surface 512 wide, 128 is added and the column is 203.
    const int64_t lx = static_cast<int64_t>(x) * logical.width / initial.width;
    const int64_t ly = static_cast<int64_t>(y) * logical.height / initial.height;
    // Compared before the atlas offset, so an image away from the atlas origin keeps its
    // right and bottom part.
    if (lx >= logical.width || ly >= logical.height)
        return nullptr;
    const int64_t sw = m_surface->GetWidth();
    const int64_t sh = m_surface->GetHeight();
    const int64_t px = lx + static_cast<int64_t>(sw * rect.left);
    const int64_t py = ly + static_cast<int64_t>(sh * rect.top);
    // Rows follow each other without padding, so column 203 of row 10 lies at 4 * (203 + 512 * 10)
    // = 21292. The check below also covers a buffer shorter than the surface's size implies.
    const int64_t offset = 4 * (px + sw * py);
    if (px < 0 || py < 0 || px >= sw || py >= sh || offset + 4 > m_surface->GetByteSize())
        return nullptr;
    return m_surface->GetPixels() + offset;
}

// An existing buffer is kept, so calling this again does not allocate anew.
void CTexture::EnsurePixelBuffer()
{
    if (m_surface != nullptr && m_surface->GetPixels() == nullptr)
        m_surface->AllocatePixels();
}

// The surface may be shared with copies of this texture, which lose their pixels too. Addresses
// obtained from GetPixelAddress must not be used afterwards.
void CTexture::FreePixels()
{
    if (m_surface != nullptr)
        m_surface->FreePixels();
}

void CTexture::ReadBack()
{
    if (m_surface != nullptr)
        m_surface->ReadBack(false);
}

} // namespace zj::graphics
