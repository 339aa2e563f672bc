// The local profile file: its bytes parsed into the profile's document, repaired, read
// through every getter, and written back; the written text parses to a document that
// normalisation leaves as it is.
#include "game/app/ByteBuffer.h"
#include "game/profile/Profile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static game::CProfile* profile = new game::CProfile();
    profile->ParseLocalProfile(game::ByteBuffer(data, static_cast<int>(size)));
    const int sound = profile->GetSoundVolume();
    const int music = profile->GetMusicVolume();
    if (sound < 0 || sound > 100 || music < 0 || music > 100)
        __builtin_trap(); // the volumes are always repaired into range
    profile->GetPushNotifications();
    profile->GetAutoLogin();
    profile->IsFullscreen();
    profile->GetLastVersion();
    profile->GetUserLogin();
    profile->GetUserData("show_lives_full_window");
    const std::string text = profile->GetLocalProfile().ToString();
    profile->ParseLocalProfile(game::ByteBuffer(text));
    if (profile->GetLocalProfile().ToString() != text)
        __builtin_trap(); // a saved document loads back unchanged
    return 0;
}
