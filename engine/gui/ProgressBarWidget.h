#pragma once

// A frame image with a progress image above it. The progress image is always
// laid out over the whole bar and cut off by its part's rectangle, so the
// fraction shows by clipping, never by stretching.
#include "engine/gui/ImageWidget.h"
#include "engine/gui/Widget.h"

namespace zj::gui {

class CProgressBarWidget : public CWidget {
public:
  CProgressBarWidget(const zj::core::CKeyString &name, int32_t layer,
                     uint32_t eventMask);
  // The fraction; the parts are found again by BindParts.
  CProgressBarWidget(const CProgressBarWidget &source);

  void SetSize(float width, float height) override;
  // "frame" and "progress" image ids; without a size the progress image's.
  void Load(const zj::core::CSettingsGroup &node,
            const zj::core::CSettingsGroup &templates) override;
  CBaseWidget *Clone() override { return new CProgressBarWidget(*this); }
  void BindParts(CBaseWidget *source) override;
  zj::core::Result GetDependencies(zj::res::CAssetIdList *list,
                                   const zj::core::CKeyString &id) override;

  // Held to [0, 1]; the progress is placed at once.
  void SetFraction(float fraction);
  float GetFraction() const { return m_fraction; }
  const zj::misc::CRefPtr<CImageWidget> &GetFrame() const { return m_frame; }
  const zj::misc::CRefPtr<CImageWidget> &GetProgress() const {
    return m_progress;
  }

private:
  void PlaceProgress();

  zj::misc::CRefPtr<CImageWidget> m_frame;
  zj::misc::CRefPtr<CImageWidget> m_progress;
  float m_fraction = 0;
};

} // namespace zj::gui
