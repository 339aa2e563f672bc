#pragma once

// Putting a content layout into a window's "content" child: the window frames stay shared
// while each dialog or panel brings its own inside.
#include "engine/core/KeyString.h"
#include "engine/gui/Widget.h"

namespace game::ui {

class CWindow;

// An unnamed engine widget loaded from the GUI asset and handed to SetWindowContent; when
// the asset does not load the widget is dropped and the window keeps what it has.
void LoadWindowContent(CWindow* window, const zj::core::CKeyString& contentAsset);
// The window's child "content" (any depth) loses its children to the content widget, whose
// layout box joins the child's, and the window's layout is measured and arranged again.
// Without a "content" child nothing changes.
void SetWindowContent(CWindow* window, const zj::gui::CWidgetPtr& content);

} // namespace game::ui
