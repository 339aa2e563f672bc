#pragma once

// The game's image widget: the engine image with a nine-slice mode (slices from the
// layout or "scale9.config", centre stretched or tiled), a turn and mirror about its
// centre, a maximum drawn size, a minimum layout size, and a size that follows a new
// picture unless the layout fixed it.
#include "engine/gui/ImageWidget.h"
#include "game/ui/NineSlice.h"

namespace game::ui {

class CImage : public zj::gui::CImageWidget {
public:
    CImage(const zj::core::CKeyString& imageId, const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);

    zj::gui::CBaseWidget* Clone() override { return new CImage(*this); }
    // The engine image's attributes, then the game's in a fixed order (later ones win).
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // The picture, then the children, both turned and mirrored about the centre.
    void Render(zj::graphics::CRenderer& renderer) override;

    // The new picture with the nine-slice switch kept; unless the size is fixed, the
    // widget takes the picture's size.
    void SetImage(const zj::core::CKeyString& imageId);
    // On also takes the picture's slices from "scale9.config" when it is listed there.
    void SetNineSlice(bool on);
    bool IsNineSlice() const { return (GetImage().GetFlags() & zj::graphics::CImage::kFlagNineSlice) != 0; }
    // The centre rectangle in source pixels; the coefficients go out of use.
    void SetScale9Rect(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetFlipH(bool on) { m_flipH = on; }
    void SetFlipV(bool on) { m_flipV = on; }
    void SetAlpha(float alpha);
    void SetAngle(float degrees) { m_angle = degrees; }
    void SetCentreMode(int mode) { m_centreMode = mode; }
    void SetMaxSize(float width, float height)
    {
        m_maxWidth = width;
        m_maxHeight = height;
    }

    // The slices in source pixels for a source of width x height: from the coefficients
    // while any of them is not 0, else the pixel values.
    SNineSlices GetSlices(float width, float height) const;
    // The four coefficients, then the four pixel values: x1, x2, y1, y2 each.
    const float* GetCoefficients() const { return m_coefficients; }
    const float* GetPixelSlices() const { return m_pixels; }
    int GetCentreMode() const { return m_centreMode; }
    float GetAngle() const { return m_angle; }
    bool GetFlipH() const { return m_flipH; }
    bool GetFlipV() const { return m_flipV; }
    float GetMaxWidth() const { return m_maxWidth; }
    float GetMaxHeight() const { return m_maxHeight; }
    bool IsSizeFixed() const { return m_sizeFixed; }

private:
    void DrawPicture(zj::graphics::CRenderer& renderer) const;
    void DrawNineSlice(zj::graphics::CRenderer& renderer, const zj::graphics::CRectF& destination,
        const zj::res::CTexRect& uv, float sourceWidth, float sourceHeight) const;
    void SetPixelSlices(float x1, float y1, float x2, float y2);

    // x1, x2, y1, y2: left border and centre width, top border and centre height.
    float m_coefficients[4] = {0.333333f, 0.333333f, 0.333333f, 0.333333f};
    float m_pixels[4] = {0, 0, 0, 0};
    float m_maxWidth = 0;
    float m_maxHeight = 0;
    float m_angle = 0;
    bool m_flipH = false;
    bool m_flipV = false;
    int m_centreMode = kCentreTiling;
    bool m_sizeFixed = true;
};

} // namespace game::ui
