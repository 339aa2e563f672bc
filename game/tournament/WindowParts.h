#pragma once

// Small helpers of the tournament windows: every part of a layout may be missing.
#include "game/ui/WidgetPath.h"

#include <string>
#include <vector>

namespace game::tournament {

template <class T>
T* FirstOf(const std::vector<T*>& found)
{
    return found.empty() ? nullptr : found.front();
}

// The first widget on the path below root, or null.
inline zj::gui::CBaseWidget* FirstPart(const std::string& path, zj::gui::CBaseWidget* root)
{
    return FirstOf(FindWidgetsByPath(path, root));
}

// Shown or hidden; null is skipped.
inline void SetPartShown(zj::gui::CBaseWidget* widget, bool shown)
{
    if (widget)
        shown ? ShowWidget(widget) : HideWidget(widget);
}

// The part of that name at any depth below root shown or hidden.
inline void SetChildShown(zj::gui::CBaseWidget* root, const std::string& name, bool shown)
{
    SetPartShown(FirstPart("/" + name, root), shown);
}

} // namespace game::tournament
