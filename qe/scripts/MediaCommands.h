#pragma once

#include "qe/scripts/CommandBase.h"

#include <cstdint>

namespace qe::scripts {

// Waits until its remaining ms have counted down to 0.
class CCountdownCommand : public CCommandBase {
public:
    void Update() override;

protected:
    CCountdownCommand(CScene* scene, uint32_t user, uint32_t remaining)
        : CCommandBase(scene, user), m_remaining(remaining)
    {
    }

    uint32_t m_remaining;
};

// "sleep" (duration in ms): waits; below 0.1 it is finished at once.
class CSleepCommand : public CCountdownCommand {
public:
    CSleepCommand(const uint8_t* record, CScene* scene, uint32_t user);
};

// "play_sound" (sound id; or a time in ms and the sound id): plays the sound; with a time
// it stops it with a 300 ms fade once that time has passed.
class CPlaySoundCommand : public CCommandBase {
public:
    static constexpr int32_t kNoStop = -1;
    static constexpr int32_t kStopFadeMs = 300;

    CPlaySoundCommand(const uint8_t* record, CScene* scene, uint32_t user);
    void Update() override;

private:
    int32_t m_remaining = kNoStop;
    int32_t m_handle = 0;
};

// "play_animation" (object path; optional time in ms): plays a clip from its start,
// rewinds an image's animation or starts a video, and waits for that long (by default
// the clip's, animation's or video's length).
class CPlayAnimationCommand : public CCountdownCommand {
public:
    CPlayAnimationCommand(const uint8_t* record, CScene* scene, uint32_t user);
};

// "stop_video" (object id of the command's own scene): stops and clears a video object.
class CStopVideoCommand : public CCommandBase {
public:
    CStopVideoCommand(const uint8_t* record, CScene* scene, uint32_t user);
    void Update() override {}
};

} // namespace qe::scripts
