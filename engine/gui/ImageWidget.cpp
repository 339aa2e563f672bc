/*
 * Shows one image and recomputes its destination rectangle whenever the widget's size, the image
 * or the stretch type is set here. Those changes lead to ApplyStretch, which reads the widget's
 * size and the image's current rectangle and writes the new rectangle back into the image. Since
 * the result replaces its own input, a new texture is set with its rectangle reset before it is
 * fitted.
 */
#include "engine/gui/ImageWidget.h"

#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/WidgetAttributes.h"

#include <algorithm>

namespace zj::gui {

namespace {

// The stretch type of a "stretch_type" text, or -1 for any other text.
int32_t StretchTypeOf(const std::string& text)
{
    // The position in this table is the type returned, so the order has to match the kStretch
    // constants in the header.
    static const char* const kNames[] = {"maximum", "proportional", "only_decrease", "no"};
    for (int32_t type = 0; type < 4; ++type) {
        if (text == kNames[type])
            return type;
    }
    return -1;
}

} // namespace

CImageWidget::CImageWidget(const zj::core::CKeyString& imageId, const zj::core::CKeyString& name, int32_t layer,
    uint32_t eventMask)
    : CWidget(name, layer, eventMask), m_image(imageId)
{
    TakeImageSize();
}

CImageWidget::CImageWidget(const zj::graphics::CImage& image, const zj::core::CKeyString& name, int32_t layer,
    uint32_t eventMask)
    : CWidget(name, layer, eventMask), m_image(image)
{
    AddFlags(kDisabled);
    TakeImageSize();
}

// The image is copied with its rectangle already fitted, so no new stretch is applied.
CImageWidget::CImageWidget(const CImageWidget& source)
    : CWidget(source), m_image(source.m_image), m_stretchType(source.m_stretchType)
{
}

void CImageWidget::TakeImageSize()
{
    const zj::graphics::CRectF& rect = m_image.GetRect();
    // This class's own SetSize would already run ApplyStretch; the base setter leaves that to the
    // single call below.
    CBaseWidget::SetSize(rect.width, rect.height);
    ApplyStretch();
}

void CImageWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    CWidget::Load(node, templates);
    const std::string* image = FindWidgetAttribute(node, "image");
    zj::core::CKeyStringStorage<256> id;
    if (image)
        id.AssignN(zj::core::CKeyString::kNarrow, image->data(), image->size());
    m_image.SetTexture(id, true);

    // The type is taken before the image is fitted: fitting by the old type first would
    // hand the new one a rectangle already stretched to the widget, whose aspect it
    // would keep instead of the image's.
    if (const std::string* stretch = FindWidgetAttribute(node, "stretch_type")) {
        // An unknown text gives -1 and leaves the type as it was.
        const int32_t type = StretchTypeOf(*stretch);
        if (type >= 0)
            m_stretchType = type;
    }
    CVector2 size = GetSize();
    const zj::graphics::CRectF& rect = m_image.GetRect();
    if (size.x == 0)
        size.x = rect.width;
    if (size.y == 0)
        size.y = rect.height;
    SetSize(size.x, size.y);
}

void CImageWidget::SetSize(float width, float height)
{
    CWidget::SetSize(width, height);
    ApplyStretch();
}

void CImageWidget::SetImage(const zj::core::CKeyString& imageId)
{
    // The reset gives the rectangle the new texture's own size, so the fit does not start from the
    // previous image's stretched one.
    m_image.SetTexture(imageId, true);
    ApplyStretch();
}

void CImageWidget::SetImageObject(const zj::graphics::CImage& image)
{
    // The copy brings its own rectangle, and the fit starts from that rather than from the
    // texture's size.
    m_image = image;
    ApplyStretch();
}

void CImageWidget::SetStretchType(int32_t type)
{
    m_stretchType = type;
    ApplyStretch();
}

void CImageWidget::ApplyStretch()
{
    const CVector2 size = GetSize();
    // Taken by value before SetRect changes the rectangle. They are the current sides, not the
    // texture's: an image already shrunk by an earlier call is fitted from its shrunk size.
    const float iw = m_image.GetRect().width;
    const float ih = m_image.GetRect().height;
    const auto centred = [&](float width, float height) {
        m_image.SetRect({(size.x - width) / 2, (size.y - height) / 2, width, height});
    };
    const auto proportional = [&] {
        if (iw == 0 || ih == 0) {
            centred(iw, ih);
            return;
        }
        // The tighter axis decides. A 200 by 100 image in a 100 by 100 widget gets min(1, 0.5) =
        // 0.5, so it becomes 100 by 50, placed at (0, 25). The zero test above keeps this from
        // dividing by zero.
        const float s = std::min(size.y / ih, size.x / iw);
        centred(s * iw, s * ih);
    };
    switch (m_stretchType) {
    case kStretchMaximum:
        m_image.SetRect({0, 0, size.x, size.y});
        break;
    case kStretchProportional:
        proportional();
        break;
    case kStretchOnlyDecrease:
        if (iw > size.x || ih > size.y)
            proportional();
        else
            centred(iw, ih);
        break;
    case kStretchNone:
        centred(iw, ih);
        break;
    // SetStretchType does not check its argument; a type outside the four leaves the rectangle
    // untouched.
    default:
        break;
    }
}

CVector2 CImageWidget::GetContentSize()
{
    if (m_stretchType != kStretchNone)
        return {0, 0};
    return {m_image.GetRect().width, m_image.GetRect().height};
}

void CImageWidget::Render(zj::graphics::CRenderer& renderer)
{
    // Drawn before the base class renders, so the image lies beneath what the base draws.
    m_image.Draw(renderer);
    CWidget::Render(renderer);
}

bool CImageWidget::PrepareResources()
{
    const std::shared_ptr<zj::graphics::CTexture>& texture = m_image.GetTexture();
    if (texture && texture->GetSurface())
        texture->GetSurface()->GetTexture();
    return true;
}

zj::core::Result CImageWidget::GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id)
{
    if (m_image.GetDependencies(list, zj::core::CSettingsGroup::GetEmptyKey()) != zj::core::kResultOk)
        return zj::core::kErrorGeneral;
    return CWidget::GetDependencies(list, id);
}

} // namespace zj::gui
