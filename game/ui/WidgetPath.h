#pragma once

// Finding widgets by a short path below a root, and the helpers that show, hide,
// enable, disable a widget or set its alpha, image, text or number.
//
// A path is cut at '/' into steps: a name matches the children of that name, '*' every
// child, "[n]" the n-th child in drawing order, and an empty step (a leading '/' or
// "//") tries the rest of the path at every depth. "/timer" finds every widget named
// timer below the root; "frame/items" the items of the root's frames. Children are
// visited in drawing order; hidden, disabled and removed ones are found too. The root
// itself never matches; a null root is the application's topmost window. Results hold no
// reference and stay valid while the tree is unchanged.
#include "engine/core/KeyString.h"
#include "engine/gui/BaseWidget.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace zj::gui {
class CClipWidget;
class CDragBoxWidget;
}

namespace game {

namespace ui {
class CButton;
class CImage;
class CLabel;
class CProgressBar;
class CWidget;
}

std::vector<zj::gui::CBaseWidget*> FindWidgetsByPath(const std::string& path, zj::gui::CBaseWidget* root);

// The matches of the path that are a T (or derived from it), in the order found, each once.
template <class T>
std::vector<T*> FindWidgetsOfType(const std::string& path, zj::gui::CBaseWidget* root)
{
    std::vector<T*> found;
    std::unordered_set<T*> seen;
    for (zj::gui::CBaseWidget* widget : FindWidgetsByPath(path, root)) {
        if (T* typed = dynamic_cast<T*>(widget); typed && seen.insert(typed).second)
            found.push_back(typed);
    }
    return found;
}

// Every match once, whatever its class, in the order found.
std::vector<zj::gui::CBaseWidget*> FindWidgetsUnique(const std::string& path, zj::gui::CBaseWidget* root);
std::vector<ui::CLabel*> FindLabels(const std::string& path, zj::gui::CBaseWidget* root);
std::vector<ui::CImage*> FindImages(const std::string& path, zj::gui::CBaseWidget* root);
std::vector<ui::CButton*> FindButtons(const std::string& path, zj::gui::CBaseWidget* root);
// Time bars too: they are progress bars.
std::vector<ui::CProgressBar*> FindProgressBars(const std::string& path, zj::gui::CBaseWidget* root);
std::vector<zj::gui::CClipWidget*> FindClipWidgets(const std::string& path, zj::gui::CBaseWidget* root);
std::vector<zj::gui::CDragBoxWidget*> FindDragBoxWidgets(const std::string& path, zj::gui::CBaseWidget* root);
std::vector<ui::CWidget*> FindGameWidgets(const std::string& path, zj::gui::CBaseWidget* root);
// The first label of FindLabels into out; out is left as it was when there is none.
void FindLabel(zj::gui::CBaseWidget* root, const std::string& path, ui::CLabel*& out);
// The first game widget of FindGameWidgets into out, in the same way.
void FindFirstGameWidget(zj::gui::CBaseWidget* root, const std::string& path, ui::CWidget*& out);

// Flag 1 (hidden) and flag 2 (disabled) through SetFlags, so the notifications run.
void HideWidget(zj::gui::CBaseWidget* widget);
void ShowWidget(zj::gui::CBaseWidget* widget);
void DisableWidget(zj::gui::CBaseWidget* widget);
void EnableWidget(zj::gui::CBaseWidget* widget);
// The colour's alpha becomes alpha x 255, cut toward zero; red, green and blue stay. The
// alpha is held to 0..1, and NaN (a fade of no length) counts as 0.
void SetWidgetAlpha(zj::gui::CBaseWidget* widget, float alpha);

// The helpers by path act on the first match only, and do nothing without one. With
// recursive the path is looked for at any depth ("/" + path).
void HideChildByPath(zj::gui::CBaseWidget* root, const std::string& path, bool recursive);
void ShowChildByPath(zj::gui::CBaseWidget* root, const std::string& path, bool recursive);
void DisableChildByPath(zj::gui::CBaseWidget* root, const std::string& path, bool recursive);
void EnableChildByPath(zj::gui::CBaseWidget* root, const std::string& path, bool recursive);
void HideAndDisableChildByPath(zj::gui::CBaseWidget* root, const std::string& path, bool recursive);
void ShowAndEnableChildByPath(zj::gui::CBaseWidget* root, const std::string& path, bool recursive);
// These skip matches of other classes: the first image or label on the path is set.
void SetChildImageByPath(zj::gui::CBaseWidget* root, const std::string& path, const zj::core::CKeyString& imageId,
    bool recursive);
// The label's text, then its font fitted again.
void SetChildTextByPath(zj::gui::CBaseWidget* root, const std::string& path, const std::u16string& text,
    bool recursive);
// The number grouped with the label's own separator, then its font fitted again.
void SetChildNumberByPath(zj::gui::CBaseWidget* root, const std::string& path, int32_t value, bool recursive);

} // namespace game
