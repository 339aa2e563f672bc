#pragma once

// The window effects by name: windows start one by name when they are shown or hidden.
// The engine registers none; games add theirs through the map. Registrations live until
// the process exits.
#include "engine/gui/WidgetRegistry.h"

#include <functional>
#include <map>

namespace zj::gui {

class CEffect;

// A new effect with a reference count of 0; the caller takes the first reference.
using CWindowEffectCreator = std::function<CEffect*()>;
using CWindowEffectRegistryMap = std::map<zj::res::CAssetKey, CWindowEffectCreator, CKeyTextLess>;

// The one map, made empty on first use, so that GetWindowEffectRegistry()[name] = creator
// registers.
CWindowEffectRegistryMap& GetWindowEffectRegistry();
bool IsWindowEffectRegistered(const zj::core::CKeyString& name);
// A new effect from the name's creator; null for a name without one.
CEffect* CreateWindowEffect(const zj::core::CKeyString& name);

} // namespace zj::gui
