/*
 * Keeps a nine-slice frame image at the widget's size and draws it after the base class has
 * rendered. The constructor and Load both finish sizing through SetSize, which matches the image's
 * rectangle to the widget. The pointer handlers return true without calling the base class, and a
 * press is first passed to the parent.
 */
#include "engine/gui/ImageBoxWidget.h"

#include "engine/graphics/Surface.h"
#include "engine/graphics/Texture.h"
#include "engine/gui/WidgetParts.h"

namespace zj::gui {

using zj::graphics::CImage;

CImageBoxWidget::CImageBoxWidget(const zj::core::CKeyString &imageId,
                                 const zj::core::CKeyString &name,
                                 int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask), m_frameImage(imageId) {
  // The flag is added to those already set, so the image's other flags survive.
  m_frameImage.SetFlags(m_frameImage.GetFlags() | CImage::kFlagNineSlice);
  const zj::graphics::CRectF &rect = m_frameImage.GetRect();
  SetSize(rect.width, rect.height);
}

void CImageBoxWidget::SetSize(float width, float height) {
  CWidget::SetSize(width, height);
  // The size is read back from the base class rather than taken from the arguments, so the image
  // follows what the widget actually stores.
  const CVector2 size = GetSize();
  m_frameImage.SetRect({0, 0, size.x, size.y});
}

bool CImageBoxWidget::OnMouseMove(const platform::POINT & /*point*/,
                                  uint32_t /*modifiers*/, int /*pass*/) {
  return true;
}

bool CImageBoxWidget::OnMouseDown(const platform::POINT & /*point*/,
                                  uint32_t /*button*/, uint32_t /*modifiers*/,
                                  int /*pass*/) {
  // A box without a parent still takes the press; there is just nobody to tell.
  if (CBaseWidget *parent = GetParent())
    parent->OnEvent("on_mouse_down", this);
  return true;
}

bool CImageBoxWidget::OnMouseWheel(const platform::POINT & /*point*/,
                                   int32_t /*delta*/, uint32_t /*modifiers*/,
                                   int /*pass*/) {
  return true;
}

void CImageBoxWidget::Load(const zj::core::CSettingsGroup &node,
                           const zj::core::CSettingsGroup &templates) {
  const zj::core::CSettingsGroup &boxTemplate =
      FindWidgetTemplate(node, templates, "imagebox_template");
  SetInsetValues(ReadInsets(boxTemplate, "insets"));
  m_frameImage.SetTexture(AttributeKey(node, "frame_image"), true);
  // Set again after the texture change, so the frame stays nine-slice whatever the reset leaves in
  // the flags.
  m_frameImage.SetFlags(m_frameImage.GetFlags() | CImage::kFlagNineSlice);

  CVector2 size = GetSize();
  // The image's rectangle after the reset is its texture's own size.
  const zj::graphics::CRectF &rect = m_frameImage.GetRect();
  // Each axis is settled on its own: a size of 0 by 40 with a 200 by 100 texture becomes 200 by
  // 40.
  if (size.x == 0)
    size.x = rect.width;
  if (size.y == 0)
    size.y = rect.height;
  SetSize(size.x, size.y);
  CWidget::Load(node, templates);
}

bool CImageBoxWidget::PrepareResources() {
  const std::shared_ptr<zj::graphics::CTexture> &texture =
      m_frameImage.GetTexture();
  if (texture && texture->GetSurface())
    texture->GetSurface()->GetTexture();
  return true;
}

void CImageBoxWidget::Render(zj::graphics::CRenderer &renderer) {
  CWidget::Render(renderer);
  m_frameImage.Draw(renderer);
}

zj::core::Result
CImageBoxWidget::GetDependencies(zj::res::CAssetIdList *list,
                                 const zj::core::CKeyString &id) {
  if (m_frameImage.GetDependencies(
          list, zj::core::CSettingsGroup::GetEmptyKey()) != zj::core::kResultOk)
    return zj::core::kErrorGeneral;
  return CWidget::GetDependencies(list, id);
}

} // namespace zj::gui
