#pragma once

#include <cstddef>
#include <cstdint>

namespace zj::misc::anim {

class CClipObject;

// The sounds clip objects started: one list of (object, handle) pairs shared by every
// clip object, in no order (a removed pair is replaced by the last one). Each operation
// acts on the pairs of one object. Main thread only. While there is no audio manager
// nothing is asked of it; stopping then only forgets the pairs.
class ClipSoundRegistry {
public:
    static void Add(const CClipObject* object, int32_t handle);
    // Forgets the pairs whose sound no longer plays.
    static void PruneObjectSounds(const CClipObject* object);
    static void PauseObjectSounds(const CClipObject* object, bool pause);
    // Stops each sound at once and forgets it.
    static void StopObjectSounds(const CClipObject* object);
    // Mute: volume 0; unmute: the volume the sound's type gives it.
    static void MuteObjectSounds(const CClipObject* object, bool mute);
    static size_t CountObjectSounds(const CClipObject* object);
};

} // namespace zj::misc::anim
