#include "game/tutorial/Context.h"

#include <algorithm>

namespace game::tutorial {

namespace {

// Inserts after every entry that is not later, so equal entries keep their queue order.
template <typename K>
void InsertSorted(std::list<std::pair<K, CContext::Callback>>& list, K key, const CContext::Callback& callback)
{
    auto at = std::find_if(list.begin(), list.end(), [key](const auto& entry) { return key < entry.first; });
    list.emplace(at, key, callback);
}

// Takes the leading entries that are due out of the list before any is called, so a
// callback that queues another can neither lose it nor run again in this update.
template <typename K, typename Due>
std::list<std::pair<K, CContext::Callback>> TakeDue(std::list<std::pair<K, CContext::Callback>>& list, Due due)
{
    auto end = std::find_if_not(list.begin(), list.end(), [&](const auto& entry) { return due(entry.first); });
    std::list<std::pair<K, CContext::Callback>> taken;
    taken.splice(taken.end(), list, list.begin(), end);
    return taken;
}

} // namespace

CContext::~CContext()
{
    m_actions.Clear();
    m_timed.clear();
    m_counted.clear();
}

void CContext::BindLevel(CGameScene* level)
{
    m_level = level;
    m_clock = 0.0f;
}

void CContext::BindMap(CMapWindow* map) { m_map = map; }

void CContext::CallAfterTime(float seconds, const Callback& callback)
{
    InsertSorted(m_timed, m_clock + seconds, callback);
}

void CContext::CallAfterFrames(int count, const Callback& callback) { InsertSorted(m_counted, count, callback); }

void CContext::Update(float seconds)
{
    m_clock += seconds;
    // The counted entries of this update are those queued before it.
    std::list<std::pair<int, Callback>> counted;
    counted.swap(m_counted);
    RunDueTimed();
    for (auto& entry : counted)
        --entry.first;
    auto due = TakeDue(counted, [](int count) { return count <= 0; });
    // Entries queued so far in this update come after the older ones of equal count.
    counted.merge(m_counted, [](const auto& a, const auto& b) { return a.first < b.first; });
    m_counted.swap(counted);
    for (auto& entry : due)
        entry.second();
    m_actions.Update();
}

void CContext::RunDueTimed()
{
    const float clock = m_clock;
    auto due = TakeDue(m_timed, [clock](float time) { return time <= clock; });
    for (auto& entry : due)
        entry.second();
}

} // namespace game::tutorial
