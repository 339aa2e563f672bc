#pragma once

// Helpers shared by the widget types that are built from parts: template lookup, text
// and key attributes, interface sounds, part lookup by built-in name and the point in a
// transformed rectangle test.
#include "engine/core/SettingsGroup.h"
#include "engine/gui/BaseWidget.h"
#include "engine/res/KeyStringValue.h"

#include <string>

namespace zj::gui {

// The child of templates named kind whose "id" equals the node's attribute kind, or the
// shared empty node.
const zj::core::CSettingsGroup& FindWidgetTemplate(const zj::core::CSettingsGroup& node,
    const zj::core::CSettingsGroup& templates, const char* kind);
// The attribute's text; empty when missing.
const std::string& AttributeText(const zj::core::CSettingsGroup& node, const char* name);
zj::res::CAssetKey AttributeKey(const zj::core::CSettingsGroup& node, const char* name);
// A named object of the node; the shared empty node when it has none.
const zj::core::CSettingsGroup& NamedObjectOf(const zj::core::CSettingsGroup& node, const char* name);
// "left", "right", "top", "bottom" of a named object; missing or empty values are 0.
CBaseWidget::CInsets ReadInsets(const zj::core::CSettingsGroup& node, const char* name);
// Plays a sound by id with every play value at the sound type's own; empty plays nothing.
void PlayWidgetSound(const zj::core::CKeyString& id);
// The widget's four corners through its transform and position contain the point: it
// lies on the same side of every edge, points on an edge are outside.
bool InsideTransformedRect(const CBaseWidget& widget, float x, float y);

// The direct child of that built-in name as T, or null.
template <class T>
zj::misc::CRefPtr<T> FindPart(const CBaseWidget& owner, const zj::core::CKeyString& name)
{
    return zj::misc::CRefPtr<T>(dynamic_cast<T*>(owner.FindChild(name, false).get()));
}

} // namespace zj::gui
