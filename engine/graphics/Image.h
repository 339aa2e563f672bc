#pragma once

// The drawable picture of widgets, windows, scenes and clips: a texture, where to draw
// it, its own transform, scale and colour, an optional part of the surface, and for
// animated textures a timer on the root clock that chooses the frame. The image holds
// its texture, so a texture released by the graphics factory stays valid while drawn.
#include "engine/core/Color.h"
#include "engine/core/Matrix3.h"
#include "engine/graphics/RenderTypes.h"
#include "engine/res/AssetDependencies.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace zj::core {
class CTimer;
}

namespace zj::graphics {

class CRenderer;
class CTexture;

class CImage : public zj::res::IAssetDependencies {
public:
    // Flag bits.
    static constexpr uint32_t kFlagNineSlice = 1;
    static constexpr uint32_t kFlagWholePixels = 2;

    // The texture of the image asset id (loaded on demand by the graphics factory).
    explicit CImage(const zj::core::CKeyString& id);
    explicit CImage(std::shared_ptr<CTexture> texture = nullptr);
    CImage(const CImage& other);
    CImage& operator=(const CImage& other);
    ~CImage() override;

    // A timer only while the texture is animated (reset to 0 at speed 1); with a
    // texture also the identity transform, white, scale 1, the texture's logical size
    // at the origin and no flags.
    void ResetAnimation();
    void SetTexture(const zj::core::CKeyString& id, bool reset);
    void SetTexture(std::shared_ptr<CTexture> texture, bool reset);
    const std::shared_ptr<CTexture>& GetTexture() const { return m_texture; }

    // A width or height of 0 becomes the texture's logical one.
    void SetRect(const CRectF& rect);
    const CRectF& GetRect() const { return m_rect; }
    // The pixel size of the current source: an animated texture's frame size, else the
    // texture's; (0, 0) without a texture.
    CPixelSize GetSize() const;
    // The part of the surface to draw, in texels; ignored for animated textures, and
    // a width or height of -1 removes it.
    void SetSourceRect(int32_t x, int32_t y, int32_t width, int32_t height);
    bool HasSourceRect() const { return m_sourceRect.has_value(); }
    // The source rectangle when set, otherwise the texture's whole image in texels.
    CTexelRect GetSourceRect() const;

    void SetTransform(const zj::misc::CMatrix3& transform) { m_transform = transform; }
    const zj::misc::CMatrix3& GetTransform() const { return m_transform; }
    void SetScale(float scale) { m_scale = scale; }
    float GetScale() const { return m_scale; }
    void SetColor(const CColor& color) { m_color = color; }
    const CColor& GetColor() const { return m_color; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    uint32_t GetFlags() const { return m_flags; }
    zj::core::CTimer* GetTimer() const { return m_timer; }

    void Draw(CRenderer& renderer) const;
    void DrawInRect(CRenderer& renderer, const CRectF& rect) const;
    void DrawWith(CRenderer& renderer, const CRectF& rect, const zj::misc::CMatrix3& transform) const;

    // Appends the texture's description id.
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

private:
    void DestroyTimer();

    zj::core::CTimer* m_timer = nullptr;
    std::shared_ptr<CTexture> m_texture;
    CRectF m_rect{0, 0, 0, 0};
    std::optional<CTexelRect> m_sourceRect;
    zj::misc::CMatrix3 m_transform;
    float m_scale = 1;
    CColor m_color{0xFFFFFFFFu};
    uint32_t m_flags = 0;
};

} // namespace zj::graphics
