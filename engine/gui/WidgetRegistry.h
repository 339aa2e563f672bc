#pragma once

// The registry of widget types by type name. The engine's own types are registered by
// RegisterWidgetTypes; games add theirs the same way. Registrations live until the
// process exits.
#include "engine/res/KeyStringValue.h"

#include <functional>
#include <map>

namespace zj::gui {

class CWidget;

// A new widget with a reference count of 0; the caller takes the first reference.
using CWidgetCreator = std::function<CWidget*()>;

struct CKeyTextLess {
    bool operator()(const zj::core::CKeyString& a, const zj::core::CKeyString& b) const
    {
        return a.Compare(zj::core::CKeyString::kNarrow, b) < 0;
    }
};

using CWidgetRegistryMap = std::map<zj::res::CAssetKey, CWidgetCreator, CKeyTextLess>;

// The one map, so that WidgetRegistry()[name] = creator registers.
CWidgetRegistryMap& WidgetRegistry();

void RegisterWidgetType(const zj::core::CKeyString& name, CWidgetCreator creator);
bool IsWidgetTypeRegistered(const zj::core::CKeyString& name);
// Null for a type that is not registered.
CWidget* CreateWidget(const zj::core::CKeyString& name);

void RegisterWidgetTypes();
// Frees the registry's marker object at shutdown; the registrations stay.
void ReleaseWidgetRegistryMarker();

} // namespace zj::gui
