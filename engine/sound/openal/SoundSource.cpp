/*
 * Keeps the process-wide source pool pointer, without owning it or locking around it.
 */
#include "engine/sound/openal/SoundSource.h"

namespace zj::sound {

namespace {

ISoundSourcePool* g_pool = nullptr;

} // namespace

void SetSoundSourcePool(ISoundSourcePool* pool)
{
    g_pool = pool;
}

ISoundSourcePool* GetSoundSourcePool()
{
    return g_pool;
}

} // namespace zj::sound
