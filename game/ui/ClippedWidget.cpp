/*
 * Turns an attribute rectangle into four corners and clips the drawing of the widget and its
 * children to them.
 */
#include "game/ui/ClippedWidget.h"

#include "engine/graphics/Renderer.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/LayoutText.h"

#include <algorithm>
#include <vector>

namespace game::ui {

CClippedWidget::CClippedWidget()
    : CWidget(zj::res::EmptyKey(), 0, 0)
{
}

void CClippedWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    CWidget::Load(node, templates);
    const std::string* rect = zj::gui::FindWidgetAttribute(node, "clip_rect");
    if (!rect)
        return;
    // For example "{10;20;100;50}" gives the corners (10,20), (110,20), (110,70) and (10,70): the
    // last two numbers are a size, not a corner.
    const std::vector<int32_t> numbers = SplitNumberList(*rect, "{}", "{}");
    if (numbers.size() != 4)
        return;
    const float x = static_cast<float>(numbers[0]);
    const float y = static_cast<float>(numbers[1]);
    const float right = x + static_cast<float>(numbers[2]);
    const float bottom = y + static_cast<float>(numbers[3]);
    const zj::misc::CVector2 quad[4] = {{x, y}, {right, y}, {right, bottom}, {x, bottom}};
    SetClipQuad(quad);
}

void CClippedWidget::SetClipQuad(const zj::misc::CVector2 quad[4])
{
    std::copy(quad, quad + 4, m_quad);
}

void CClippedWidget::Render(zj::graphics::CRenderer& renderer)
{
    // The saved state confines the clip to this subtree; without the matching pop, whatever is
    // drawn next would be clipped as well.
    renderer.PushState();
    renderer.ClipToRect(m_quad);
    CWidget::Render(renderer);
    renderer.PopState();
}

} // namespace game::ui
