#pragma once

// The game's widget creators for layout tests, registered for one scope.
#include "engine/gui/WidgetRegistry.h"

#include <map>
#include <optional>
#include <string>

namespace game::ui::test {

// Registers the game's widget types for layout tests, as the game's start-up does, and puts
// back at its end the entries it found under every game type name (none: the name is
// removed again).
class CWidgetRegistryGuard {
public:
    CWidgetRegistryGuard();
    ~CWidgetRegistryGuard();
    CWidgetRegistryGuard(const CWidgetRegistryGuard&) = delete;
    CWidgetRegistryGuard& operator=(const CWidgetRegistryGuard&) = delete;

private:
    std::map<std::string, std::optional<zj::gui::CWidgetCreator>> m_saved;
};

} // namespace game::ui::test
