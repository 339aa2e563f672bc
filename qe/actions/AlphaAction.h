#pragma once

#include "qe/actions/Action.h"
#include "qe/SceneObject.h"

namespace qe::actions {

// Animates a scene object's alpha from one value to another on its level's clock:
// linearly, or with a period in ms restarting from `from` each period, towards `to` in
// odd periods and away from it in even ones.
class CAlphaAction : public CAction {
public:
    CAlphaAction(CSceneObject* object, float from, float to, uint32_t ms, uint32_t periodMs = 0);

    // Alpha = from.
    void Start(uint32_t time) override;
    void Update() override;
    // Alpha = to.
    void ApplyEnd() override;

private:
    // The alpha after elapsed ms; `from` throughout an action of 0 ms.
    float ValueAt(uint32_t elapsed) const;
    void SetAlpha(float alpha) const;

    CObjectHandle m_object;
    float m_from;
    float m_to;
    uint32_t m_period;
};

} // namespace qe::actions
