#include "game/level/LevelModel.h"

namespace game {

CLevelModel::~CLevelModel() = default;

CMissionLevelModel::~CMissionLevelModel() = default;

} // namespace game
