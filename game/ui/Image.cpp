/*
 * Picture widget with nine-slice borders, size limits, rotation and flips. Render sets up the turn
 * and flips, DrawPicture then chooses between the size-limited, source-rectangle and texture-frame
 * ways of drawing, and DrawNineSlice draws the quads of a sliced picture. The slices come from
 * coefficients of the source size or from pixel values. SetNineSlice can load pixel values from
 * the configuration entry of the current texture, so it needs the image set first, and values
 * meant to replace the entry's must be written after it.
 */
#include "game/ui/Image.h"

#include "engine/core/Clock.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/ui/CentredTransform.h"
#include "game/ui/LayoutText.h"
#include "game/ui/WidgetPath.h"

#include <algorithm>
#include <cmath>

namespace game::ui {

namespace {

using zj::gui::FindWidgetAttribute;
using zj::gui::ReadAttributeBool;
using zj::gui::ReadAttributeFloat;
using zj::gui::ReadAttributeInt;

// Both lists follow the order of m_coefficients and m_pixels: x1, x2, y1, y2. SetPixelSlices takes
// its arguments in a different order, x1, y1, x2, y2.
constexpr const char* kCoefficientNames[4] = {"type9_coef_x1", "type9_coef_x2", "type9_coef_y1", "type9_coef_y2"};
constexpr const char* kPixelNames[4] = {"type9_x1", "type9_x2", "type9_y1", "type9_y2"};

// Both attributes present, read as floats into width and height.
bool ReadPair(const zj::core::CSettingsGroup& node, const char* first, const char* second, float& width, float& height)
{
    // The pair counts as a whole: with one attribute missing, neither value is touched.
    if (!FindWidgetAttribute(node, first) || !FindWidgetAttribute(node, second))
        return false;
    // The single & runs both reads, so the second value is read even when the first read fails; &&
    // would skip it.
    return ReadAttributeFloat(node, first, width) & ReadAttributeFloat(node, second, height);
}

// The share of the texture's whole coordinate span that uv covers, along one axis.
float Share(float part, float whole)
{
    // An empty span gives 0 instead of a division by zero.
    return whole != 0 ? part / whole : 0.0f;
}

} // namespace

CImage::CImage(const zj::core::CKeyString& imageId, const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : zj::gui::CImageWidget(imageId, name, layer, eventMask)
{
}

void CImage::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    zj::gui::CImageWidget::Load(node, templates);
    int32_t width = 0;
    int32_t height = 0;
    const bool sized = ReadAttributeInt(node, "width", width) & ReadAttributeInt(node, "height", height);
    // Without two nonzero sizes the widget is not fixed, and a later SetImage resizes it to the
    // picture.
    if (!sized || width == 0 || height == 0)
        m_sizeFixed = false;

    bool on = false;
    if (ReadAttributeBool(node, "type9", on) && on)
        SetNineSlice(true);
    ReadPair(node, "maxwidth", "maxheight", m_maxWidth, m_maxHeight);
    float minWidth = 0;
    float minHeight = 0;
    if (ReadPair(node, "minwidth", "minheight", minWidth, minHeight)) {
        if (CLayoutBoxPtr box = GetLayoutBox())
            box->SetMinSize(minWidth, minHeight);
        UpdateLayoutFlat();
        ArrangeLayoutFlat();
    }
    if (const std::string* rect = FindWidgetAttribute(node, "scale9_rect"); rect && !rect->empty()) {
        SetNineSlice(true);
        std::vector<int32_t> numbers = SplitNumberList(*rect, "{}", "{}");
        // A short list is filled up with zeros and a long one cut, so the four indexes below
        // exist.
        numbers.resize(4);
        SetScale9Rect(numbers[0], numbers[1], numbers[2], numbers[3]);
    }
    // Read after the nine-slice calls above, because SetPixelSlices zeroes the coefficients and
    // would discard them. The pixel attributes likewise replace single values of the configuration
    // or of "scale9_rect".
    for (int i = 0; i < 4; ++i)
        ReadAttributeFloat(node, kCoefficientNames[i], m_coefficients[i]);
    for (int i = 0; i < 4; ++i)
        ReadAttributeFloat(node, kPixelNames[i], m_pixels[i]);
    // Any other text leaves the centre mode unchanged.
    if (const std::string* mode = FindWidgetAttribute(node, "scale9_mode")) {
        if (*mode == "scaling")
            m_centreMode = kCentreScaling;
        else if (*mode == "tiling")
            m_centreMode = kCentreTiling;
    }
    ReadAttributeFloat(node, "angle", m_angle);
    ReadAttributeBool(node, "flip_h", m_flipH);
    ReadAttributeBool(node, "flip_v", m_flipV);
}

void CImage::SetImage(const zj::core::CKeyString& imageId)
{
    // The nine-slice flag is stored on the image, so it is remembered across the engine's SetImage
    // and applied again. Applying it also looks up the slices of the new texture.
    const bool nineSlice = IsNineSlice();
    zj::gui::CImageWidget::SetImage(imageId);
    SetNineSlice(nineSlice);
    if (!m_sizeFixed) {
        const zj::graphics::CPixelSize size = GetImage().GetSize();
        SetSize(static_cast<float>(size.width), static_cast<float>(size.height));
    }
}

void CImage::SetNineSlice(bool on)
{
    zj::graphics::CImage& image = GetImage();
    const uint32_t flags = image.GetFlags() & ~zj::graphics::CImage::kFlagNineSlice;
    image.SetFlags(on ? flags | zj::graphics::CImage::kFlagNineSlice : flags);
    if (!on || !image.GetTexture())
        return;
    const Value& entry = CConfigManager::GetInstance()->GetScale9Images()[std::string(zj::res::KeyText(image.GetTexture()->GetId()))];
    // Anything but an array of four numbers' length leaves the slices set so far in place.
    if (entry.GetType() != Value::ValueTypeArray || entry.Size() != 4)
        return;
    SetPixelSlices(static_cast<float>(entry[0].AsInt()), static_cast<float>(entry[1].AsInt()),
        static_cast<float>(entry[2].AsInt()), static_cast<float>(entry[3].AsInt()));
}

void CImage::SetScale9Rect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    SetPixelSlices(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height));
}

// The arguments are reordered on storing: (10, 12, 20, 24) becomes m_pixels {10, 20, 12, 24}. The
// coefficients are cleared because a nonzero one would hide these pixels in GetSlices.
void CImage::SetPixelSlices(float x1, float y1, float x2, float y2)
{
    m_pixels[0] = x1;
    m_pixels[1] = x2;
    m_pixels[2] = y1;
    m_pixels[3] = y2;
    std::fill(std::begin(m_coefficients), std::end(m_coefficients), 0.0f);
}

void CImage::SetAlpha(float alpha)
{
    SetWidgetAlpha(this, alpha);
}

SNineSlices CImage::GetSlices(float width, float height) const
{
    const float* c = m_coefficients;
    // One nonzero coefficient switches all four slices to shares: {0.25, 0.25, 0, 0} on a 64 by 32
    // source gives {16, 16, 0, 0}, whatever the pixel values hold.
    if (c[0] != 0 || c[1] != 0 || c[2] != 0 || c[3] != 0)
        return {c[0] * width, c[1] * width, c[2] * height, c[3] * height};
    return {m_pixels[0], m_pixels[1], m_pixels[2], m_pixels[3]};
}

void CImage::Render(zj::graphics::CRenderer& renderer)
{
    const zj::misc::CVector2 size = GetSize();
    zj::misc::CMatrix3 transform;
    MakeCentredTransform(transform, size.x, size.y, m_angle, m_flipH, m_flipV);
    renderer.PushTransform();
    renderer.MultiplyTransform(transform);
    DrawPicture(renderer);
    // CWidget's Render rather than CImageWidget's, since DrawPicture has already handled the
    // picture. It runs before the pop, so what it draws turns and flips too.
    zj::gui::CWidget::Render(renderer);
    renderer.PopTransform();
}

void CImage::DrawPicture(zj::graphics::CRenderer& renderer) const
{
    const zj::graphics::CImage& image = GetImage();
    const zj::graphics::CTexture* texture = image.GetTexture().get();
    if (!texture)
        return;
    // The scale starts at 1, so the limits can shrink the picture but not enlarge it, and a limit
    // of 0 is no limit. A 200 by 100 widget limited to 100 by 80 gets min(1, 0.5, 0.8) = 0.5 about
    // its centre (100, 50). This way of drawing ends here, without the slicing below.
    if (m_maxWidth != 0 || m_maxHeight != 0) {
        const zj::misc::CVector2 size = GetSize();
        float scale = 1;
        if (m_maxWidth != 0 && size.x != 0)
            scale = std::min(scale, m_maxWidth / size.x);
        if (m_maxHeight != 0 && size.y != 0)
            scale = std::min(scale, m_maxHeight / size.y);
        zj::misc::CMatrix3 about;
        zj::misc::CMatrix3::MakeScaleAboutPoint(about, scale, scale, {size.x / 2, size.y / 2});
        renderer.PushTransform();
        renderer.MultiplyTransform(about);
        image.Draw(renderer);
        renderer.PopTransform();
        return;
    }

    const zj::graphics::CRectF& rect = image.GetRect();
    zj::graphics::CRectF destination{rect.x, rect.y, rect.width * image.GetScale(), rect.height * image.GetScale()};
    // Left before the push, so the transform stack stays balanced.
    if (destination.width == 0 || destination.height == 0)
        return;
    renderer.PushTransform();
    renderer.MultiplyTransform(image.GetTransform());
    // Position and size are cut separately: x 10.6 with width 20.7 becomes 10 and 20, which puts
    // the right edge at 30 instead of 31.3.
    if ((image.GetFlags() & zj::graphics::CImage::kFlagWholePixels) != 0)
        destination = {std::trunc(destination.x), std::trunc(destination.y), std::trunc(destination.width),
            std::trunc(destination.height)};
    const bool nineSlice = IsNineSlice();
    if (image.HasSourceRect()) {
        const zj::graphics::CTexelRect texels = image.GetSourceRect();
        if (nineSlice)
            DrawNineSlice(renderer, destination, zj::graphics::CRenderer::TexelsToUV(texture, texels), texels.width,
                texels.height);
        else
            renderer.DrawImage(texture, destination, texels, image.GetColor());
    } else {
        int32_t frame = 0;
        // A still texture or an image without a timer shows frame 0, and a negative index is
        // raised to 0 before the unsigned cast.
        if (texture->IsAnimated() && image.GetTimer())
            frame = std::max(texture->GetFrameIndex(image.GetTimer()->total), 0);
        const auto index = static_cast<uint32_t>(frame);
        if (nineSlice) {
            // The renderer trims a frame it draws itself; here the slices are laid over
            // the trimmed rectangle, so the trim is applied once, before them.
            destination = zj::graphics::CRenderer::TrimmedRect(texture, destination, index);
            const zj::res::CTexRect uv = texture->GetFrameRect(index);
            const zj::res::CTexRect full = texture->GetFullRect();
            // The frame's own size is the texture's size times the share of the coordinate span it
            // covers: a quarter of the span on a texture 512 wide gives 128.
            DrawNineSlice(renderer, destination, uv,
                texture->GetWidth() * Share(uv.right - uv.left, full.right - full.left),
                texture->GetHeight() * Share(uv.bottom - uv.top, full.bottom - full.top));
        } else {
            renderer.DrawImageFrame(texture, destination, index, image.GetColor());
        }
    }
    renderer.PopTransform();
}

void CImage::DrawNineSlice(zj::graphics::CRenderer& renderer, const zj::graphics::CRectF& destination,
    const zj::res::CTexRect& uv, float sourceWidth, float sourceHeight) const
{
    const zj::graphics::CImage& image = GetImage();
    // The slices are measured on the source size, not the destination's, so resizing the widget
    // does not change them.
    for (const SNineSliceQuad& quad : BuildNineSlice(
             destination, uv, sourceWidth, sourceHeight, GetSlices(sourceWidth, sourceHeight), m_centreMode))
        renderer.DrawImageUV(image.GetTexture().get(), quad.rect, quad.uv, image.GetColor());
}

} // namespace game::ui
