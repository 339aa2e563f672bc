/*
 * Keeps the running tournament's scores, times and roulette slots on the client. Load fills them
 * from the server's answer; after that AddGameScore, Roll, UpgradeSlot and ResetSlots change them
 * locally. A slot stores just a bonus type and a level, so GetSlotValue goes back to the client
 * section's roulette table for the value.
 */
#include "game/tournament/CurrentTournamentData.h"

#include "engine/core/Log.h"
#include "game/app/GameAccessors.h"
#include "game/app/Value.h"
#include "game/profile/ClientTournament.h"
#include "game/profile/TournamentRewards.h"
#include "game/tournament/TournamentInfo.h"

#include <algorithm>

namespace game::tournament {

namespace {

constexpr const char* kLogChannel = "roulette_check";

} // namespace

void CCurrentTournamentData::Load(const Value& element)
{
    m_type = element["type"].AsInt();
    m_id = element["id"].AsInt();
    const profile::CClientTournament* section = GetTournamentClient();
    // The lookup needs m_type, so the type is read first. Without the section the pointer is null,
    // and GetTournament hands that null on.
    m_tournament = section ? section->FindTournament(m_type) : nullptr;
    m_startTime = element["start_time"].AsInt();
    m_bestScore = element["best_score"].AsInt();
    m_totalScore = element["total_score"].AsInt();
    m_isNew = element["tournament_is_new"].AsBool();
    m_lastPlayTime = element["last_play_time"].AsInt();
    LoadSlots(element["slots"]);
    zj::core::GetLog().Write(kLogChannel, 1, "CCurrentTournamentData::Load. Tournament id: %d, slots info: %s.", m_id,
                             DescribeSlots().c_str());
}

// The slots stand in the order of their "pos"; a slot that no element names stays empty.
void CCurrentTournamentData::LoadSlots(const Value& list)
{
    // Emptied before the resize, which alone would keep old values in slots that no element names.
    m_slots.clear();
    // Only an array holds slots: an object's members are no elements.
    const size_t count = std::min(list.AsList().size(), kMaxSlots);
    m_slots.resize(count);
    for (const Value& slot : list.AsList()) {
        const int32_t pos = slot["pos"].AsInt();
        // Positions count from 0: with two elements, a pos of 2 is dropped instead of being
        // written past the end. When two elements share a pos, the later one wins.
        if (pos >= 0 && static_cast<size_t>(pos) < count)
            m_slots[static_cast<size_t>(pos)] = {slot["id"].AsInt(), slot["level"].AsInt()};
    }
}

void CCurrentTournamentData::ResetSlots()
{
    zj::core::GetLog().Write(kLogChannel, 1, "CCurrentTournamentData::ResetSlots. Before clear %s",
                             DescribeSlots().c_str());
    m_slots.clear();
}

bool CCurrentTournamentData::UpgradeSlot(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_slots.size())
        return false;
    // Logged before the change, so the text shows the old level.
    zj::core::GetLog().Write(kLogChannel, 1,
                             "CCurrentTournamentData::UpgradeSlot. Index [%d]. Tournament id: %d, slots info: %s.", index,
                             m_id, DescribeSlots().c_str());
    TournamentSlot& slot = m_slots[static_cast<size_t>(index)];
    slot.level = profile::SaturatedSum(slot.level, 1);
    return true;
}

void CCurrentTournamentData::AddGameScore(int32_t score)
{
    // The old best must be copied before the maximum replaces it. From a best of 300, a score of
    // 450 leaves 300 and 450; a following 400 leaves 450 and 450, so a checkpoint at 450 is not
    // met again.
    m_previousBestScore = m_bestScore;
    m_bestScore = std::max(m_bestScore, score);
    m_totalScore = profile::SaturatedSum(m_totalScore, score);
}

void CCurrentTournamentData::Roll()
{
    const profile::CClientTournament* section = GetTournamentClient();
    // Without the section there is no table to draw from, and the old slots are dropped so that
    // they don't pass for a new roll.
    if (!section) {
        m_slots.clear();
        return;
    }
    profile::TournamentRewards::GetInstance().DrawRouletteSlots(m_slots, section->GetRouletteTable());
}

int32_t CCurrentTournamentData::GetSlotValue(int32_t type) const
{
    const auto slot = std::find_if(m_slots.begin(), m_slots.end(),
                                   [type](const TournamentSlot& candidate) { return candidate.type == type; });
    const profile::CClientTournament* section = GetTournamentClient();
    if (slot == m_slots.end() || !section)
        return 0;
    // A level that the table does not list gives 0, just as a type without a slot does.
    const profile::CClientTournament::RouletteLevel* level = section->FindRouletteLevel(type, slot->level);
    return level ? level->value : 0;
}

std::string CCurrentTournamentData::DescribeSlots() const
{
    std::string text = "size [" + std::to_string(m_slots.size()) + "] ";
    for (size_t index = 0; index < m_slots.size(); ++index) {
        text += "[[[ ind [" + std::to_string(index) + "], level [" + std::to_string(m_slots[index].level)
                + "], type [" + std::to_string(m_slots[index].type) + "] ]]]; ";
    }
    return text;
}

} // namespace game::tournament
