#pragma once

#include <AL/alc.h>

namespace zj::sound {

// After an OpenAL call: true when it reported no error, else one error line on channel
// "OpenAL" naming the error, file and line, and false. The caller goes on either way.
bool CheckAlError(const char* file, int line);
// The same for an ALC call on device.
bool CheckAlcError(ALCdevice* device, const char* file, int line);

} // namespace zj::sound

#define ZJ_AL_CHECK() ::zj::sound::CheckAlError(__FILE__, __LINE__)
#define ZJ_ALC_CHECK(device) ::zj::sound::CheckAlcError((device), __FILE__, __LINE__)
