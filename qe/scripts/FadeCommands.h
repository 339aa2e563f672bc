#pragma once

#include "qe/SceneObject.h"
#include "qe/scripts/CommandBase.h"

#include <cstdint>

namespace qe::scripts {

// "hide" and "show" (object path; optional fade in ms): fade an object out and set its
// hidden flag, or clear the flag and fade it in. The target is held by a handle, so one
// the game removes ends the command untouched at its next update.
class CFadeCommand : public CCommandBase {
public:
    void Update() override;

protected:
    CFadeCommand(const uint8_t* record, CScene* scene, uint32_t user, bool hide);

private:
    // Puts the alpha override back and, when hiding, hides the target; finished.
    void End(CSceneObject& target);

    bool m_hide;
    uint32_t m_total = 0;
    uint32_t m_remaining = 0;
    CObjectHandle m_target;
};

class CHideCommand : public CFadeCommand {
public:
    CHideCommand(const uint8_t* record, CScene* scene, uint32_t user) : CFadeCommand(record, scene, user, true) {}
};

class CShowCommand : public CFadeCommand {
public:
    CShowCommand(const uint8_t* record, CScene* scene, uint32_t user) : CFadeCommand(record, scene, user, false) {}
};

} // namespace qe::scripts
