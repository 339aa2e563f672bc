/*
 * Draws a texture through a renderer, with placement, colour and frame choice kept per image. Ids
 * are resolved through the graphics factory, and ResetAnimation then brings the timer and drawing
 * state in line with the new texture. Draw and DrawInRect both end in DrawWith, which picks
 * between the source rectangle and the timer's frame. The texture is shared between copies of an
 * image, while the timer belongs to one image and is cloned on copy.
 */
#include "engine/graphics/Image.h"

#include "engine/core/TimeManager.h"
#include "engine/graphics/GraphicsFactory.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"

#include <cmath>

namespace zj::graphics {

namespace {

// Without a factory the answer is null, which leaves an image that has no texture and draws
// nothing.
std::shared_ptr<CTexture> TextureOf(const zj::core::CKeyString& id)
{
    zj::res::CGraphicsFactory* factory = zj::res::GetGraphicsFactory();
    return factory != nullptr ? factory->GetImage(id) : nullptr;
}

zj::misc::CMatrix3 Identity()
{
    zj::misc::CMatrix3 matrix;
    zj::misc::CMatrix3::MakeIdentity(matrix);
    return matrix;
}

} // namespace

CImage::CImage(const zj::core::CKeyString& id) : CImage(TextureOf(id)) {}

// The transform is initialised here because ResetAnimation returns before setting it when there is
// no texture.
CImage::CImage(std::shared_ptr<CTexture> texture) : m_texture(std::move(texture)), m_transform(Identity())
{
    ResetAnimation();
}

// The timer is cloned rather than shared, since both images destroy their own in the destructor.
CImage::CImage(const CImage& other)
    : m_timer(other.m_timer != nullptr ? other.m_timer->Clone() : nullptr)
    , m_texture(other.m_texture)
    , m_rect(other.m_rect)
    , m_sourceRect(other.m_sourceRect)
    , m_transform(other.m_transform)
    , m_scale(other.m_scale)
    , m_color(other.m_color)
    , m_flags(other.m_flags)
{
}

CImage& CImage::operator=(const CImage& other)
{
    // On self-assignment DestroyTimer would null other.m_timer as well, and the animation would
    // lose its timer.
    if (this == &other)
        return *this;
    DestroyTimer();
    m_timer = other.m_timer != nullptr ? other.m_timer->Clone() : nullptr;
    m_texture = other.m_texture;
    m_rect = other.m_rect;
    m_sourceRect = other.m_sourceRect;
    m_transform = other.m_transform;
    m_scale = other.m_scale;
    m_color = other.m_color;
    m_flags = other.m_flags;
    return *this;
}

CImage::~CImage() { DestroyTimer(); }

// Clearing the pointer makes repeated calls harmless and lets ResetAnimation tell that a new timer
// has to be made.
void CImage::DestroyTimer()
{
    if (m_timer != nullptr)
        zj::core::CTimer::Destroy(m_timer);
    m_timer = nullptr;
}

// An existing timer is rewound rather than replaced, so pointers from GetTimer stay valid while
// the texture is animated. Without a texture only the timer goes; rectangle, colour, scale and
// flags keep their values.
void CImage::ResetAnimation()
{
    if (m_texture != nullptr && m_texture->IsAnimated()) {
        if (m_timer == nullptr)
            m_timer = zj::core::GetTimeManager().CreateTimer(nullptr);
        m_timer->total = 0;
        m_timer->speed = 1.0f;
    } else {
        DestroyTimer();
    }
    if (m_texture == nullptr)
        return;
    m_transform = Identity();
    m_color = CColor(0xFFFFFFFFu);
    m_scale = 1;
    // The zero size makes SetRect fill in the texture's own width and height, so the texture must
    // already be set.
    SetRect({0, 0, 0, 0});
    m_flags = 0;
}

void CImage::SetTexture(const zj::core::CKeyString& id, bool reset) { SetTexture(TextureOf(id), reset); }

// Without reset, placement and colour stay, and a running timer goes on from its current time with
// the new texture's frames. A timer is added only where an animated texture has none.
void CImage::SetTexture(std::shared_ptr<CTexture> texture, bool reset)
{
    m_texture = std::move(texture);
    if (reset)
        ResetAnimation();
    else if (m_texture != nullptr && m_texture->IsAnimated() && m_timer == nullptr)
        m_timer = zj::core::GetTimeManager().CreateTimer(nullptr);
}

void CImage::SetRect(const CRectF& rect)
{
    m_rect = rect;
    if (m_texture == nullptr)
        return;
    if (m_rect.width == 0)
        m_rect.width = m_texture->GetWidth();
    if (m_rect.height == 0)
        m_rect.height = m_texture->GetHeight();
}

void CImage::SetSourceRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (m_texture != nullptr && m_texture->IsAnimated())
        return;
    if (width == -1 || height == -1) {
        m_sourceRect.reset();
        return;
    }
    // Texel coordinates are kept in 16 bits, so values must lie within -32768 to 32767.
    m_sourceRect = CTexelRect{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(width),
                              static_cast<int16_t>(height)};
}

CPixelSize CImage::GetSize() const
{
    if (m_texture == nullptr)
        return {0, 0};
    return {m_texture->GetWidth(), m_texture->GetHeight()};
}

CTexelRect CImage::GetSourceRect() const
{
    if (m_sourceRect.has_value())
        return *m_sourceRect;
    if (m_texture == nullptr || m_texture->GetSurface() == nullptr)
        return {0, 0, 0, 0};
    // The texture's rectangle is in fractions of the surface. On a surface 256 wide, left 0.25 and
    // right 0.75 give x 64 and width 128; fractions of a texel are cut off.
    const float sw = m_texture->GetSurface()->GetWidth();
    const float sh = m_texture->GetSurface()->GetHeight();
    const zj::res::CTexRect uv = m_texture->GetFullRect();
    return {static_cast<int16_t>(sw * uv.left), static_cast<int16_t>(sh * uv.top),
            static_cast<int16_t>((uv.right - uv.left) * sw), static_cast<int16_t>((uv.bottom - uv.top) * sh)};
}

void CImage::Draw(CRenderer& renderer) const { DrawWith(renderer, m_rect, m_transform); }

void CImage::DrawInRect(CRenderer& renderer, const CRectF& rect) const { DrawWith(renderer, rect, m_transform); }

void CImage::DrawWith(CRenderer& renderer, const CRectF& rect, const zj::misc::CMatrix3& transform) const
{
    if (m_texture == nullptr)
        return;
    // The scale changes the size only, so the image grows from its x, y corner. These exits come
    // before PushTransform, which keeps pushes and pops paired.
    CRectF drawn{rect.x, rect.y, m_scale * rect.width, m_scale * rect.height};
    if (drawn.width == 0 || drawn.height == 0)
        return;
    renderer.PushTransform();
    renderer.MultiplyTransform(transform);
    // Rounding is toward zero, after the scale but before the transform: a width of 33 at scale
    // 0.5 is 16.5 and becomes 16. A transform with fractions can still move the result off whole
    // pixels.
    if ((m_flags & kFlagWholePixels) != 0)
        drawn = {std::trunc(drawn.x), std::trunc(drawn.y), std::trunc(drawn.width), std::trunc(drawn.height)};
    const bool tiled = (m_flags & kFlagNineSlice) != 0;
    const CTexture* texture = m_texture.get();
    // A source rectangle takes precedence over the timer's frame.
    if (m_sourceRect.has_value()) {
        if (tiled)
            renderer.DrawImageTiled(texture, drawn, *m_sourceRect, m_color);
        else
            renderer.DrawImage(texture, drawn, *m_sourceRect, m_color);
    } else {
        // -1 (no sequence item) becomes item 0 in the renderer's unsigned frame.
        const uint32_t frame = texture->IsAnimated() && m_timer != nullptr
                                   ? static_cast<uint32_t>(texture->GetFrameIndex(m_timer->total))
                                   : 0;
        if (tiled)
            renderer.DrawImageFrameTiled(texture, drawn, frame, m_color);
        else
            renderer.DrawImageFrame(texture, drawn, frame, m_color);
    }
    renderer.PopTransform();
}

// A missing texture or a null list is not an error: nothing is added and the result is still
// kResultOk.
zj::core::Result CImage::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString&)
{
    if (m_texture != nullptr && list != nullptr)
        list->push_back(zj::res::MakeKey(zj::res::KeyText(m_texture->GetId())));
    return zj::core::kResultOk;
}

} // namespace zj::graphics
