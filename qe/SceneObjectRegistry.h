#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qe {

class CScene;
class CSceneObject;

// Makes a new object of one registered class with the scene, as its plain constructor
// leaves it.
using SceneObjectCreator = std::function<std::unique_ptr<CSceneObject>(CScene&)>;
// Object classes by the type name ("ctype") that records give them.
using CSceneObjectRegistry = std::map<std::string, SceneObjectCreator>;

// The process's object type registry. The game adds its object classes at start-up
// (a later assignment to a name replaces the earlier creator); the engine adds
// "mask_begin" and "mask_end" when the first level is created.
CSceneObjectRegistry& SceneObjectRegistry();

} // namespace qe
