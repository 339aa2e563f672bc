#pragma once

#include "qe/actions/Action.h"
#include "qe/SceneObject.h"

namespace qe {
class CClipObject;
}

namespace qe::actions {

// Plays a clip object from its start for a duration (a negative one: the clip's own),
// optionally removing the object from its scene when the action goes.
class CPlayClipAction : public CAction {
public:
    CPlayClipAction(CClipObject* clip, bool removeWhenDestroyed, int32_t ms);
    // Removes the clip object from its scene when asked to and while it is still there.
    ~CPlayClipAction() override;

    // Plays the clip from its start.
    void Start(uint32_t time) override;
    // Finishes once over.
    void Update() override;
    // Rewinds the clip to its start.
    void Abort() override;
    void ApplyEnd() override {}

private:
    CClipObject* GetClip() const;

    CObjectHandle m_clip;
    bool m_remove;
};

} // namespace qe::actions
