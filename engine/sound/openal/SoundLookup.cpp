/*
 * Keeps the process-wide sound lookup pointer, without owning it or locking around it.
 */
#include "engine/sound/openal/SoundLookup.h"

namespace zj::sound {

namespace {

ISoundLookup* g_lookup = nullptr;

} // namespace

void SetSoundLookup(ISoundLookup* lookup)
{
    g_lookup = lookup;
}

ISoundLookup* GetSoundLookup()
{
    return g_lookup;
}

} // namespace zj::sound
