/*
 * Numbers objects by first joining and counts the sets holding each. Numbers are not reused, so an
 * object that left its last set rejoins behind the others.
 */
#include "game/level/ObjectSet.h"

namespace game {

uint64_t CSetOrder::Join(const qe::CSceneObject* object)
{
    auto [entry, added] = m_entries.try_emplace(object, CEntry{m_next, 0});
    if (added)
        ++m_next;
    ++entry->second.sets;
    return entry->second.number;
}

void CSetOrder::Leave(const qe::CSceneObject* object)
{
    const auto found = m_entries.find(object);
    if (found != m_entries.end() && --found->second.sets <= 0)
        m_entries.erase(found);
}

} // namespace game
