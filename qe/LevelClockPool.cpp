/*
 * Lends action clocks to levels and keeps returned ones by level id for reuse. Take and Give both
 * check first that the time manager is still the one the kept clocks came from, because the pool
 * holds plain pointers into it. The generation number ties each lent clock to that manager.
 */
#include "qe/LevelClockPool.h"

#include "engine/core/TimeManager.h"

namespace qe {

namespace {

const zj::core::CKeyStringStorage<24> kMarkerName("qe_level_clocks");

std::string IdText(const zj::core::CKeyString& id)
{
    return std::string(id.GetText(), id.GetLength());
}

} // namespace

CLevelClockPool& CLevelClockPool::Get()
{
    // Never deleted, so destructors that run at process exit can still use it.
    static CLevelClockPool* const pool = new CLevelClockPool();
    return *pool;
}

void CLevelClockPool::FollowTimeManager()
{
    zj::core::CTimeManager& manager = zj::core::GetTimeManager();
    if (m_marker != nullptr && manager.FindClock(kMarkerName) == m_marker)
        return;
    m_free.clear();
    ++m_generation;
    m_marker = manager.CreateClock(kMarkerName, nullptr);
}

CLevelClockPool::CTaken CLevelClockPool::Take(const zj::core::CKeyString& id)
{
    FollowTimeManager();
    CTaken taken;
    taken.generation = m_generation;
    const auto found = m_free.find(IdText(id));
    if (found == m_free.end() || found->second.empty()) {
        taken.clock = zj::core::GetTimeManager().CreateClock(zj::core::CKeyStringStorage<1>(), nullptr);
        return taken;
    }
    taken.clock = found->second.back();
    found->second.pop_back();
    // One resume undoes one pause, so a clock left with two pauses takes two passes.
    while (taken.clock->IsPaused())
        taken.clock->Pause(false);
    taken.clock->total = 0;
    taken.clock->lastDelta = 0;
    taken.clock->speed = 1.0f;
    return taken;
}

void CLevelClockPool::Give(const zj::core::CKeyString& id, const CTaken& taken)
{
    FollowTimeManager();
    if (taken.clock == nullptr || taken.generation != m_generation)
        return;
    m_free[IdText(id)].push_back(taken.clock);
}

} // namespace qe
