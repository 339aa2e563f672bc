#pragma once

#include "engine/core/SettingsGroup.h"

#include <string>
#include <vector>

namespace qe::dump {

// The scene ids of a level element in file order: the "scene" children of its "scenes"
// and the children of the "group" children there. Both converters walk this one list.
// A level file is outside input, so a scene named twice (compared without regard to
// ASCII case, as a game pack finds its files) or an id that is a path is refused: the
// one would be converted once per mention, the other reads a file outside the level's
// folder. False with what is wrong, naming the scene, in *fault.
bool ListLevelScenes(const zj::core::CSettingsGroup& level, std::vector<std::string>* ids, std::string* fault);

} // namespace qe::dump
