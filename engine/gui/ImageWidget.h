#pragma once

// A widget that shows one image, fitted into the widget's rectangle in one of four
// ways. The image's destination rectangle is in the widget's own units.
#include "engine/graphics/Image.h"
#include "engine/gui/Widget.h"

#include <cstdint>

namespace zj::gui {

class CImageWidget : public CWidget {
public:
    // How the image's rectangle follows the widget's size.
    static constexpr int32_t kStretchMaximum = 0;      // fills the widget
    static constexpr int32_t kStretchProportional = 1; // as large as fits, aspect kept, centred
    static constexpr int32_t kStretchOnlyDecrease = 2; // proportional only when it does not fit
    static constexpr int32_t kStretchNone = 3;         // centred at its current size

    CImageWidget(const zj::core::CKeyString& imageId, const zj::core::CKeyString& name, int32_t layer,
        uint32_t eventMask);
    // A copy of the image; such a widget is disabled, so it takes no input and no updates.
    CImageWidget(const zj::graphics::CImage& image, const zj::core::CKeyString& name, int32_t layer,
        uint32_t eventMask);
    CImageWidget(const CImageWidget& source);

    CBaseWidget* Clone() override { return new CImageWidget(*this); }
    // "image" and "stretch_type", then the image fitted; a width or height of 0 becomes
    // the image's.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    void SetSize(float width, float height) override;
    // Only an unstretched image asks the layout for room.
    CVector2 GetContentSize() override;
    void Render(zj::graphics::CRenderer& renderer) override;
    bool PrepareResources() override;
    zj::core::Result GetDependencies(zj::res::CAssetIdList* list, const zj::core::CKeyString& id) override;

    void SetImage(const zj::core::CKeyString& imageId);
    void SetImageObject(const zj::graphics::CImage& image);
    const zj::graphics::CImage& GetImage() const { return m_image; }
    zj::graphics::CImage& GetImage() { return m_image; }
    void SetStretchType(int32_t type);
    int32_t GetStretchType() const { return m_stretchType; }
    // Fits the image's rectangle into the widget by the stretch type.
    void ApplyStretch();

private:
    // The base size set to the image's, then the stretch applied.
    void TakeImageSize();

    zj::graphics::CImage m_image;
    int32_t m_stretchType = kStretchMaximum;
};

} // namespace zj::gui
