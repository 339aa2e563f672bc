/*
 * Reads the pending OpenAL or ALC error after a call and turns it into a log line and a bool, so
 * callers can check without handling error codes themselves.
 */
#include "engine/sound/openal/OpenAlCheck.h"

#include "engine/core/Log.h"

#include <AL/al.h>

namespace zj::sound {

namespace {

void LogError(const char* title, const char* text, const char* file, int line)
{
    // A null text is replaced because %s needs a valid string.
    zj::core::GetLog().Write("OpenAL", 3, "%s: %s\nFile %s, line %i.", title, text != nullptr ? text : "?", file,
                             line);
}

} // namespace

bool CheckAlError(const char* file, int line)
{
    // Reading the error also clears it, so it is read once and kept.
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR)
        return true;
    LogError("OpenAL error", alGetString(error), file, line);
    return false;
}

bool CheckAlcError(ALCdevice* device, const char* file, int line)
{
    const ALCenum error = alcGetError(device);
    if (error == ALC_NO_ERROR)
        return true;
    LogError("ALC error", alcGetString(device, error), file, line);
    return false;
}

} // namespace zj::sound
