#pragma once

// A frame image drawn over the widget's children. The box swallows pointer
// input: a press anywhere on it reaches its parent as "on_mouse_down" and never
// its children.
#include "engine/graphics/Image.h"
#include "engine/gui/Widget.h"

namespace zj::gui {

class CImageBoxWidget : public CWidget {
public:
  // The widget takes the frame image's own size.
  CImageBoxWidget(const zj::core::CKeyString &imageId,
                  const zj::core::CKeyString &name, int32_t layer,
                  uint32_t eventMask);
  CImageBoxWidget(const CImageBoxWidget &source) = default;

  void SetSize(float width, float height) override;
  bool OnMouseMove(const platform::POINT &point, uint32_t modifiers,
                   int pass) override;
  // "on_mouse_down" to the parent, whatever the button and pass.
  bool OnMouseDown(const platform::POINT &point, uint32_t button,
                   uint32_t modifiers, int pass) override;
  bool OnMouseWheel(const platform::POINT &point, int32_t delta,
                    uint32_t modifiers, int pass) override;
  // "imagebox_template" insets, then "frame_image"; a width or height of 0
  // becomes the image's.
  void Load(const zj::core::CSettingsGroup &node,
            const zj::core::CSettingsGroup &templates) override;
  bool PrepareResources() override;
  void Render(zj::graphics::CRenderer &renderer) override;
  void Update() override {}
  CBaseWidget *Clone() override { return new CImageBoxWidget(*this); }
  zj::core::Result GetDependencies(zj::res::CAssetIdList *list,
                                   const zj::core::CKeyString &id) override;

  const zj::graphics::CImage &GetFrameImage() const { return m_frameImage; }

private:
  zj::graphics::CImage m_frameImage;
};

} // namespace zj::gui
