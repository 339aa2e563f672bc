#include "qe/SceneObjectRegistry.h"

namespace qe {

CSceneObjectRegistry& SceneObjectRegistry()
{
    // Kept to the end of the process: objects may be created while others shut down.
    static CSceneObjectRegistry* registry = new CSceneObjectRegistry();
    return *registry;
}

} // namespace qe
