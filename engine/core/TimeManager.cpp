/*
 * Owns the clocks and timers of game time and drives them from one time source. Each Update turns
 * the source's time, less the base and the pause offset, into a whole millisecond delta and hands
 * it to the root clock. Pause changes that offset on resume, so the next delta leaves out the time
 * that was skipped. Clocks are also found by name, under the text the clock itself stored.
 */
#include "engine/core/TimeManager.h"

#include <algorithm>

namespace zj::core {

namespace {

std::string NameKey(const CKeyString& name)
{
    return std::string(name.GetText(), name.GetLength());
}

} // namespace

CTimeManager::CTimeManager(ITimeReadings& readings) : m_source(readings)
{
    // Init sets the base that Elapsed subtracts, so it must run before the first reading.
    m_source.Init();
    m_root = new CClock(*this, CKeyStringStorage<1>(), nullptr);
    m_clocks.insert(m_root);
    m_currentTime = static_cast<int64_t>(Elapsed());
    m_sharedCurrentTime.store(static_cast<uint32_t>(m_currentTime), std::memory_order_relaxed);
}

CTimeManager::~CTimeManager()
{
    for (CTimer* timer : m_timers)
        delete timer;
    // The root is in this set too, so it needs no delete of its own.
    for (CClock* clock : m_clocks)
        delete clock;
}

double CTimeManager::Elapsed() const
{
    return m_source.Now() - m_source.GetBase();
}

void CTimeManager::Update()
{
    // Doubles keep 1 ms steps exact for centuries; a float has 4 ms steps after 9 hours.
    const double t = Elapsed() - m_pauseOffset;
    // With m_currentTime at 16 and t at 33.4 the difference is 17.4. The stored time becomes 33,
    // so the 0.4 left over counts in the next frame instead of being lost.
    const int32_t delta = std::max(0, TruncateMilliseconds(t - static_cast<double>(m_currentTime)));
    m_currentTime = static_cast<int64_t>(t);
    m_sharedCurrentTime.store(static_cast<uint32_t>(m_currentTime), std::memory_order_relaxed);
    m_root->Update(delta);
    m_lastDelta = m_root->lastDelta;
}

int32_t CTimeManager::GetTime() const
{
    return m_root->total;
}

int32_t CTimeManager::GetCurrentTime() const
{
    // Wraps to negative values after 2^31 ms, about 24.8 days.
    return static_cast<int32_t>(static_cast<uint32_t>(m_currentTime));
}

void CTimeManager::Pause(bool pause)
{
    const bool wasPaused = m_root->IsPaused();
    m_root->Pause(pause);
    // Resuming with m_currentTime 1000 and Elapsed 6020 sets the offset to 5020; an update at 6036
    // then sees 1016, a step of 16.
    if (wasPaused && !m_root->IsPaused())
        m_pauseOffset = Elapsed() - static_cast<double>(m_currentTime);
}

CClock* CTimeManager::CreateClock(const CKeyString& name, CClock* parent)
{
    CClock* owner = parent != nullptr ? parent : m_root;
    auto* clock = new CClock(*this, name, owner);
    m_clocks.insert(clock);
    // A later clock of the same name takes over the entry, while the earlier one stays in m_clocks
    // and is still freed at the end.
    if (clock->GetName().GetLength() != 0)
        m_clocksByName[NameKey(clock->GetName())] = clock;
    owner->m_children.insert(clock);
    return clock;
}

CTimer* CTimeManager::CreateTimer(CClock* clock)
{
    CClock* owner = clock != nullptr ? clock : m_root;
    auto* timer = new CTimer(owner);
    m_timers.insert(timer);
    owner->m_timers.insert(timer);
    return timer;
}

void CTimeManager::DestroyTimer(CTimer* timer)
{
    // Looked up by address before any access, so null or an unknown pointer is not dereferenced.
    const auto found = m_timers.find(timer);
    if (found == m_timers.end())
        return;
    if (m_clocks.count(timer->m_clock) != 0)
        timer->m_clock->m_timers.erase(timer);
    m_timers.erase(found);
    delete timer;
}

CClock* CTimeManager::FindClock(const CKeyString& name) const
{
    // A long name was cut when the clock stored it; the key is cut by the same rule.
    CKeyStringStorage<CClock::kNameCapacity> stored;
    stored.AssignN(CKeyString::kNarrow, name.GetData(), name.GetLength());
    const auto found = m_clocksByName.find(NameKey(stored));
    return found != m_clocksByName.end() ? found->second : nullptr;
}

namespace {

CTimeManager* g_installedManager = nullptr;

} // namespace

CTimeManager& GetTimeManager()
{
    if (g_installedManager != nullptr)
        return *g_installedManager;
    // Never destroyed: timers may be released by objects torn down at exit.
    static CTimeManager* const manager = new CTimeManager(GetPlatformTimeReadings());
    return *manager;
}

void SetTimeManager(CTimeManager* manager) { g_installedManager = manager; }

} // namespace zj::core
