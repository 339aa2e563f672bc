/*
 * Tracks which clip object started which sound, so that an object can pause, mute or stop its own
 * sounds without storing handles. Add appends a pair, and the pausing, muting, stopping and
 * pruning calls walk the shared list through ForEachOf, where the action's answer decides whether
 * a pair stays. Callers prune first, so that handles of finished sounds are not acted on.
 */
#include "engine/misc/anim/ClipSoundRegistry.h"

#include "engine/core/BaseAudioManager.h"

#include <utility>
#include <vector>

namespace zj::misc::anim {

namespace {

struct CSoundPair {
    const CClipObject* object;
    int32_t handle;
};

std::vector<CSoundPair>& Pairs()
{
    static std::vector<CSoundPair> pairs;
    return pairs;
}

// Calls action (pair) for each pair of object; a true answer removes the pair.
template <class Action>
void ForEachOf(const CClipObject* object, Action action)
{
    std::vector<CSoundPair>& pairs = Pairs();
    for (size_t i = 0; i < pairs.size();) {
        if (pairs[i].object == object && action(pairs[i].handle)) {
            // The last pair fills the gap and i stays put, because the moved pair has not been
            // tested yet. Stopping A in [A1, B2, A3] gives [A3, B2], then tests slot 0 again and
            // leaves [B2].
            pairs[i] = pairs.back();
            pairs.pop_back();
        } else {
            ++i;
        }
    }
}

} // namespace

void ClipSoundRegistry::Add(const CClipObject* object, int32_t handle) { Pairs().push_back({object, handle}); }

void ClipSoundRegistry::PruneObjectSounds(const CClipObject* object)
{
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    if (audio == nullptr)
        return;
    ForEachOf(object, [audio](int32_t handle) { return !audio->IsPlaying(handle); });
}

void ClipSoundRegistry::PauseObjectSounds(const CClipObject* object, bool pause)
{
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    if (audio == nullptr)
        return;
    ForEachOf(object, [audio, pause](int32_t handle) {
        audio->Pause(handle, pause);
        return false;
    });
}

void ClipSoundRegistry::StopObjectSounds(const CClipObject* object)
{
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    ForEachOf(object, [audio](int32_t handle) {
        if (audio != nullptr)
            audio->Stop(handle, 0);
        // Answering true without an audio manager too keeps a destroyed object from leaving its
        // pointer in the list.
        return true;
    });
}

void ClipSoundRegistry::MuteObjectSounds(const CClipObject* object, bool mute)
{
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    if (audio == nullptr)
        return;
    ForEachOf(object, [audio, mute](int32_t handle) {
        audio->SetVolume(handle, mute ? 0.0f : audio->GetTypeVolume(handle), 0, 0);
        return false;
    });
}

size_t ClipSoundRegistry::CountObjectSounds(const CClipObject* object)
{
    size_t count = 0;
    // Counts finished sounds as well until they are pruned.
    for (const CSoundPair& pair : Pairs())
        count += pair.object == object ? 1 : 0;
    return count;
}

} // namespace zj::misc::anim
