#pragma once

#include "engine/res/AssetData.h"
#include "engine/sound/openal/BaseSound.h"

#include <cstdint>

namespace zj::sound {

// One loaded sound asset: the encoded data with the defaults every play of it copies,
// and the limits on how many of it sound at once and how soon it may start again.
class CSoundType : public CBaseSound {
public:
    CSoundType();

    // No limit on concurrent plays.
    static constexpr int16_t kNoLimit = -1;

    // The limit on plays and the least time since the last start both allow a new play.
    bool CanPlay() const;
    // The limit on plays allows one more.
    bool IsBelowPlayLimit() const;

    // The asset's data record; the first block is the stream. The sounds factory gives
    // it and frees it.
    const zj::res::CAssetData& GetData() const { return m_data; }
    zj::res::CAssetData& GetData() { return m_data; }
    void SetData(const zj::res::CAssetData& data) { m_data = data; }
    // The stream's bytes, null when there are none.
    const uint8_t* GetStreamBytes() const;
    uint32_t GetStreamSize() const;

    // Milliseconds; -1 until the first play measures it.
    double GetLength() const { return m_length; }
    void SetLength(double ms) { m_length = ms; }
    int32_t GetActivePlays() const { return m_activePlays; }
    int16_t GetMaxPlays() const { return m_maxPlays; }
    void SetMaxPlays(int16_t count) { m_maxPlays = count; }
    float GetPlayDelay() const { return m_playDelay; }
    void SetPlayDelay(float ms) { m_playDelay = ms; }
    const COwnedTimer& GetTimer() const { return m_timer; }

    // A play of this type started or resumed: it counts, and the delay runs from now.
    void OnPlayStarted();
    // A play of this type paused or stopped.
    void OnPlayEnded();

private:
    zj::res::CAssetData m_data;
    double m_length = -1.0;
    int32_t m_activePlays = 0;
    float m_lastStart = 0.0f;
    bool m_started = false; // the delay counts only from a first start
    int16_t m_maxPlays = kNoLimit;
    float m_playDelay = -1.0f; // negative: none
    COwnedTimer m_timer;
};

} // namespace zj::sound
