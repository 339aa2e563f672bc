/*
 * Reads the widget's box before the picture is set, then sizes the widget from the picture,
 * shrinking it when it exceeds the box and never enlarging it.
 */
#include "game/social/FitImage.h"

#include "game/ui/Image.h"

#include <algorithm>

namespace game {

namespace {

// Below this a side counts as none; it also keeps the ratios finite.
constexpr float kNoSide = 0.01f;

bool HasArea(float width, float height)
{
    return width >= kNoSide && height >= kNoSide;
}

} // namespace

void FitImage(ui::CImage& image, const zj::core::CKeyString& imageId)
{
    const zj::misc::CVector2 box = image.GetSize();
    image.SetImage(imageId);
    const zj::graphics::CPixelSize picture = image.GetImage().GetSize();
    const float width = static_cast<float>(picture.width);
    const float height = static_cast<float>(picture.height);
    if (!HasArea(box.x, box.y) || !HasArea(width, height))
        return;
    // A 200 by 100 picture in a 100 by 100 box gives max(2, 1) = 2 and ends as 100 by 50.
    const float ratio = std::max(width / box.x, height / box.y);
    if (ratio > 1)
        image.SetSize(width / ratio, height / ratio);
    else
        image.SetSize(width, height);
}

} // namespace game
