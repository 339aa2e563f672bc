#include "engine/graphics/Texture.h"

#include "engine/core/GlobalKeys.h"
#include "engine/graphics/Surface.h"
#include "engine/res/AnimImageAssetDesc.h"
#include "engine/res/KeyStringValue.h"

namespace zj::graphics {

using zj::res::CAnimImageAssetDescV3;
using zj::res::CImageAssetDesc;
using zj::res::CTexRect;

namespace {

CImageAssetDesc* MakeOwnDescription(const CSurface* surface)
{
    auto* desc = new CImageAssetDesc(zj::core::kAssetKindImage, zj::res::EmptyKey(), nullptr);
    if (surface != nullptr)
        desc->SetImageSize(zj::res::CXmlSize(surface->GetWidth(), surface->GetHeight()));
    return desc;
}

float Ratio(float numerator, float denominator) { return denominator != 0 ? numerator / denominator : 0; }

} // namespace

CTexture::CTexture(CSurface* surface, CImageAssetDesc* imageDesc, CAnimImageAssetDescV3* animDesc)
    : m_surface(surface), m_imageDesc(animDesc != nullptr ? animDesc : imageDesc), m_animDesc(animDesc)
{
    if (m_surface != nullptr)
        m_surface->AddUse();
    if (m_imageDesc == nullptr)
        m_imageDesc = MakeOwnDescription(surface);
    if (m_animDesc != nullptr && !m_animDesc->IsComplete())
        m_animDesc->Finalize();
    else if (!m_imageDesc->IsFinalized())
        m_imageDesc->Finalize();
    if (imageDesc != nullptr && imageDesc != m_imageDesc)
        zj::res::ReleaseAssetDesc(imageDesc); // an animated texture keeps only its animation description
}

CTexture::~CTexture()
{
    if (m_surface != nullptr)
        m_surface->Release();
    zj::res::ReleaseAssetDesc(m_imageDesc);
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

} // namespace zj::graphics
