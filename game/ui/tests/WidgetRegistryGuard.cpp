/*
 * Swaps the game's widget creators into the shared registry for one scope: the constructor records
 * what every game type name held and then registers, and the destructor undoes it from that
 * record.
 */
#include "WidgetRegistryGuard.h"

#include "engine/res/KeyStringValue.h"
#include "game/ui/TypeRegistration.h"

namespace game::ui::test {

CWidgetRegistryGuard::CWidgetRegistryGuard()
{
    zj::gui::CWidgetRegistryMap& registry = zj::gui::WidgetRegistry();
    for (const SWidgetTypeRow& row : WidgetTypeRows()) {
        const auto found = registry.find(zj::res::MakeKey(row.name));
        m_saved[row.name] = found != registry.end() ? std::optional(found->second) : std::nullopt;
    }
    // Must come after the loop, or the record would hold the entries registered here.
    RegisterGameWidgets();
    RegisterUpgradeWidgets();
}

CWidgetRegistryGuard::~CWidgetRegistryGuard()
{
    zj::gui::CWidgetRegistryMap& registry = zj::gui::WidgetRegistry();
    for (const auto& [name, creator] : m_saved) {
        if (creator)
            registry[zj::res::MakeKey(name)] = *creator;
        else
            registry.erase(zj::res::MakeKey(name));
    }
}

} // namespace game::ui::test
