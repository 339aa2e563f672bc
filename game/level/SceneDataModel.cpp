/*
 * Holds the out-of-line definition of the scene data model's virtual destructor.
 */
#include "game/level/SceneDataModel.h"

namespace game {

CSceneDataModel::~CSceneDataModel() = default;

} // namespace game
