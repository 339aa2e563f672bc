/*
 * Holds one map from effect name to creator for the whole process, and turns a name into an asset
 * key before each lookup.
 */
#include "engine/gui/WindowEffectRegistry.h"

namespace zj::gui {

namespace {

zj::res::CAssetKey KeyOf(const zj::core::CKeyString& name)
{
    zj::res::CAssetKey key;
    zj::res::CopyKey(key, name);
    return key;
}

} // namespace

CWindowEffectRegistryMap& GetWindowEffectRegistry()
{
    static CWindowEffectRegistryMap registry;
    return registry;
}

bool IsWindowEffectRegistered(const zj::core::CKeyString& name)
{
    const CWindowEffectRegistryMap& registry = GetWindowEffectRegistry();
    const auto found = registry.find(KeyOf(name));
    // An entry with an empty creator, such as a bare registry[name] leaves behind, counts as
    // unregistered, matching the null that CreateWindowEffect returns for it.
    return found != registry.end() && found->second;
}

CEffect* CreateWindowEffect(const zj::core::CKeyString& name)
{
    CWindowEffectRegistryMap& registry = GetWindowEffectRegistry();
    const auto found = registry.find(KeyOf(name));
    return found == registry.end() || !found->second ? nullptr : found->second();
}

} // namespace zj::gui
