#pragma once

// The one file that holds every tutorial script.
#include <cstddef>
#include <memory>

namespace zj::core {
class CSettingsGroup;
}

namespace game::tutorial {

// The file may be shadowed from outside: larger ones are refused before copying.
constexpr size_t kMaxTutorialFileBytes = 1u << 20;

// The parsed "project/tutorial.xml"; an empty group (after the settings loader's failure
// line) when it is missing, too long or damaged anywhere, so half a script never runs.
std::unique_ptr<zj::core::CSettingsGroup> LoadTutorialFile();

} // namespace game::tutorial
