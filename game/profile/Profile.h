#pragma once

// The player's profile. In this form it keeps only what the application asks of it: the
// display and sound settings with their defaults; loading, saving and the server
// synchronisation do nothing yet.
#include <cstdint>

namespace game::profile {
class CClientQuests;
}

namespace game {

class CProfile {
public:
    CProfile() = default;
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;
    virtual ~CProfile() = default;

    void Load() {}
    void Save() {}
    // Once per frame.
    void Update() {}

    bool IsFullscreen() const { return false; }
    void GetWindowSize(uint32_t& width, uint32_t& height) const
    {
        width = 1600;
        height = 900;
    }
    // 0 to 100.
    int32_t GetSoundVolume() const { return m_soundVolume; }
    void SetSoundVolume(int32_t volume) { m_soundVolume = volume; }
    int32_t GetMusicVolume() const { return m_musicVolume; }
    void SetMusicVolume(int32_t volume) { m_musicVolume = volume; }
    bool GetUseSystemCursor() const { return false; }
    bool IsWaitingForServer() const { return false; }
    profile::CClientQuests* GetQuestsClient() const { return nullptr; }

private:
    int32_t m_soundVolume = 100;
    int32_t m_musicVolume = 100;
};

} // namespace game
