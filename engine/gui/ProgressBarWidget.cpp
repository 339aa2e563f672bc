/*
 * Builds a bar from two named child images and shows the fraction by changing the width of one of
 * them. Load, SetSize and SetFraction all lead to PlaceProgress, which works out the progress part
 * from the current size and fraction. A copied bar starts with null part pointers and gets them
 * from BindParts, which is why the other methods test the parts before using them.
 */
#include "engine/gui/ProgressBarWidget.h"

#include "engine/core/GlobalKeys.h"
#include "engine/gui/WidgetParts.h"

#include <algorithm>
#include <cmath>

namespace zj::gui {

namespace {

using zj::graphics::CImage;
using CImagePtr = zj::misc::CRefPtr<CImageWidget>;

CImagePtr MakePart(const zj::core::CKeyString &name) {
  CImagePtr part(new CImageWidget(zj::res::EmptyKey(), name, 0, 0));
  part->SetNameFromLayout(false);
  return part;
}

// The part shows a tiled copy of the image asset id.
void TakeTiledImage(CImageWidget &part, const zj::core::CKeyString &id) {
  CImage image(id);
  image.SetFlags(image.GetFlags() | CImage::kFlagNineSlice);
  part.SetImageObject(image);
}

} // namespace

CProgressBarWidget::CProgressBarWidget(const zj::core::CKeyString &name,
                                       int32_t layer, uint32_t eventMask)
    : CWidget(name, layer, eventMask),
      m_frame(MakePart(zj::core::kProgressBarPartFrame)),
      m_progress(MakePart(zj::core::kProgressBarPartProgress)) {
  AddChild(CWidgetPtr(m_frame.get()));
  AddChild(CWidgetPtr(m_progress.get()));
  // The image is laid out over the whole bar, so without clipping it would show in full at every
  // fraction.
  m_progress->AddFlags(kClip);
}

CProgressBarWidget::CProgressBarWidget(const CProgressBarWidget &source)
    : CWidget(source), m_fraction(source.m_fraction) {}

void CProgressBarWidget::Load(const zj::core::CSettingsGroup &node,
                              const zj::core::CSettingsGroup &templates) {
  if (m_frame)
    TakeTiledImage(*m_frame, AttributeKey(node, "frame"));
  if (m_progress)
    TakeTiledImage(*m_progress, AttributeKey(node, "progress"));
  PlaceProgress();
  CWidget::Load(node, templates);

  CVector2 size = GetSize();
  const zj::graphics::CPixelSize pixels = m_progress
                                              ? m_progress->GetImage().GetSize()
                                              : zj::graphics::CPixelSize{};
  // Each axis falls back on its own: a loaded size of 200 by 0 with a progress image of 180 by 24
  // gives 200 by 24.
  if (std::fabs(size.x) < 0.001f)
    size.x = static_cast<float>(pixels.width);
  if (std::fabs(size.y) < 0.001f)
    size.y = static_cast<float>(pixels.height);
  SetSize(size.x, size.y);
}

void CProgressBarWidget::SetSize(float width, float height) {
  CWidget::SetSize(width, height);
  if (m_frame) {
    const CVector2 size = GetSize();
    m_frame->SetSize(size.x, size.y);
  }
  PlaceProgress();
}

void CProgressBarWidget::SetFraction(float fraction) {
  // NaN is tested first because std::clamp would pass it through. 1.5 becomes 1 and -0.2 becomes
  // 0.
  m_fraction = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  PlaceProgress();
}

void CProgressBarWidget::PlaceProgress() {
  if (!m_progress)
    return;
  const CVector2 size = GetSize();
  // In a bar of 200 by 20 at 0.25 the part is 50 wide while its image still spans 200, so the left
  // quarter of the picture shows.
  m_progress->SetSize(m_fraction * size.x, size.y);
  m_progress->GetImage().SetRect({0, 0, size.x, size.y});
}

void CProgressBarWidget::BindParts(CBaseWidget *source) {
  CWidget::BindParts(source);
  m_frame = FindPart<CImageWidget>(*this, zj::core::kProgressBarPartFrame);
  m_progress =
      FindPart<CImageWidget>(*this, zj::core::kProgressBarPartProgress);
}

zj::core::Result
CProgressBarWidget::GetDependencies(zj::res::CAssetIdList *list,
                                    const zj::core::CKeyString &id) {
  const zj::core::CKeyString &none = zj::res::EmptyKey();
  // The first part that fails ends the call; ids already put in the list stay there.
  for (CImageWidget *part : {m_frame.get(), m_progress.get()}) {
    if (part && part->GetDependencies(list, none) != zj::core::kResultOk)
      return zj::core::kErrorGeneral;
  }
  return CWidget::GetDependencies(list, id);
}

} // namespace zj::gui
