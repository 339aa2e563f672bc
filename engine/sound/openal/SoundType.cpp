/*
 * Answers whether a sound may play now, from a count of active plays and the time of the last
 * start, which its playing instances report through OnPlayStarted and OnPlayEnded.
 */
#include "engine/sound/openal/SoundType.h"

namespace zj::sound {

CSoundType::CSoundType() : m_timer(GetSoundClock()) {}

bool CSoundType::IsBelowPlayLimit() const
{
    return m_maxPlays < 0 || m_activePlays < m_maxPlays;
}

bool CSoundType::CanPlay() const
{
    // With a last start at 1000 and a delay of 500, a play at 1400 is refused and one at 1500 is
    // allowed.
    const bool tooSoon = m_started && m_playDelay >= 0.0f && m_lastStart + m_playDelay > m_timer.Reading();
    return IsBelowPlayLimit() && !tooSoon;
}

const uint8_t* CSoundType::GetStreamBytes() const
{
    return m_data.blockCount != 0 ? m_data.blocks[0].data : nullptr;
}

uint32_t CSoundType::GetStreamSize() const
{
    return m_data.blockCount != 0 ? m_data.blocks[0].size : 0;
}

void CSoundType::OnPlayStarted()
{
    ++m_activePlays;
    m_lastStart = m_timer.Reading();
    m_started = true;
}

void CSoundType::OnPlayEnded()
{
    if (m_activePlays > 0)
        --m_activePlays;
}

} // namespace zj::sound
