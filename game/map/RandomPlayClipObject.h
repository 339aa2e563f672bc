#pragma once

// A clip that starts its animation at a random time, so that many copies of one
// decoration (birds, smoke, water) do not move in step.
#include "qe/ClipObject.h"

namespace game {

class CRandomPlayClipObject : public qe::CClipObject {
public:
    explicit CRandomPlayClipObject(qe::CScene& scene);

    // The clip's update; once, when the clip has loaded, a jump to a random time within
    // its running time, silent.
    void Update() override;
    // Not yet randomised: the copy draws its own start.
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    bool IsStarted() const { return m_started; }

protected:
    CRandomPlayClipObject(const CRandomPlayClipObject& other);

private:
    void StartAtRandomTime();

    bool m_started = false;
};

} // namespace game
