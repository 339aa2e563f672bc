#pragma once

// The registry of widget types by class name. The engine's own types are registered by
// RegisterWidgetTypes as they are built; none exist yet.
#include "engine/gui/BaseWindow.h"

#include <functional>
#include <string>

namespace zj::gui {

// A new widget with one reference held by the caller.
using CWidgetCreator = std::function<CWindowPtr()>;

void RegisterWidgetType(const std::string& className, CWidgetCreator creator);
bool IsWidgetTypeRegistered(const std::string& className);
// Null for a class that is not registered.
CWindowPtr CreateWidget(const std::string& className);

void RegisterWidgetTypes();
// Frees the registry's marker object (and with it the registrations) at shutdown.
void ReleaseWidgetRegistryMarker();

} // namespace zj::gui
