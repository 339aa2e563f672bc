/*
 * Replaces whatever sits inside a window's "content" child with one new widget. Loading builds
 * that widget and passes it to the setter, which clears the old children, attaches the new one and
 * then measures before it arranges.
 */
#include "game/ui/WindowContent.h"

#include "engine/gui/LayoutBox.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/Window.h"

namespace game::ui {

void LoadWindowContent(CWindow* window, const zj::core::CKeyString& contentAsset)
{
    if (!window)
        return;
    zj::gui::CWidgetPtr content(new zj::gui::CWidget(zj::res::EmptyKey(), 0, 0));
    if (content->LoadFromAsset(contentAsset))
        SetWindowContent(window, content);
}

void SetWindowContent(CWindow* window, const zj::gui::CWidgetPtr& content)
{
    if (!window || !content)
        return;
    const zj::gui::CWidgetPtr holder = window->FindChildWidget(zj::res::MakeKey("content"), true);
    if (!holder)
        return;
    // Children are only flagged in this loop, so the list being walked keeps its length;
    // UpdateTree below does the removal.
    for (const zj::gui::CWidgetPtr& child : holder->GetChildIterator())
        child->AddFlags(zj::gui::CBaseWidget::kRemoved);
    // The purge also takes the old children's boxes out of the holder's box.
    holder->UpdateTree();
    holder->AddChild(content);
    if (const zj::gui::CBaseWidget::CLayoutBoxPtr box = holder->GetLayoutBox()) {
        if (zj::gui::CBaseWidget::CLayoutBoxPtr contentBox = content->GetLayoutBox())
            box->AddChildBox(std::move(contentBox));
    }
    window->UpdateLayout(true);
    window->ArrangeLayout(true);
}

} // namespace game::ui
