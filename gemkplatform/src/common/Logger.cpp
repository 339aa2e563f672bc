#include "gemkplatform/src/common/Logger.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace gemk::log {

namespace {

// Per thread: one re-entry flag per sink position, and how deep this thread is inside
// Write. A nested Write (a sink that logs) must not take the sink lock again: with a
// writer waiting, the second shared lock would wait for the writer, which waits for us.
struct SThreadState {
    uint8_t reentry[Logger::kMaxSinks] = {};
    unsigned depth = 0;
};

thread_local SThreadState t_state;

// Runs an action when the scope ends, also when a sink throws.
template <class Action>
class CAtScopeEnd {
public:
    explicit CAtScopeEnd(Action action) : m_action(std::move(action)) {}
    ~CAtScopeEnd() { m_action(); }
    CAtScopeEnd(const CAtScopeEnd&) = delete;
    CAtScopeEnd& operator=(const CAtScopeEnd&) = delete;

private:
    Action m_action;
};

using FormatCache = std::vector<std::pair<const Formatter*, std::string>>;

const std::string& Formatted(FormatCache& cache, Formatter& formatter, const Record& record)
{
    for (const auto& [known, text] : cache) {
        if (known == &formatter)
            return text;
    }
    cache.emplace_back(&formatter, formatter.Format(record));
    return cache.back().second;
}

} // namespace

Logger& Logger::Instance()
{
    static Logger logger;
    return logger;
}

Logger::~Logger()
{
    // Call sites that run after this (other static destructors) must stop here.
    s_levelMask.store(0, std::memory_order_relaxed);
}

void Logger::Write(Record record)
{
    SThreadState& state = t_state;
    const bool outermost = state.depth == 0;
    if (outermost)
        m_lock.LockShared();
    ++state.depth;
    const CAtScopeEnd leave([&] {
        --state.depth;
        if (outermost)
            m_lock.UnlockShared();
    });
    Deliver(record, state.reentry);
}

void Logger::Deliver(const Record& record, uint8_t* reentry)
{
    FormatCache cache;
    for (std::size_t position = 0; position < m_sinks.size(); ++position) {
        SSinkEntry& entry = m_sinks[position];
        if (reentry[position] != 0)
            continue;
        if ((record.GetLevel() & entry.mask) == 0)
            continue;
        if (entry.filter && !entry.filter->Accept(record))
            continue;
        reentry[position] = 1;
        const CAtScopeEnd clear([&] { reentry[position] = 0; });
        const std::string& text = entry.formatter ? Formatted(cache, *entry.formatter, record) : record.GetText();
        entry.sink->Write(record, text);
    }
}

bool Logger::AddSink(std::shared_ptr<Sink> sink, uint32_t mask, std::shared_ptr<Filter> filter,
    std::shared_ptr<Formatter> formatter)
{
    if (!sink || t_state.depth != 0)
        return false;
    m_lock.Lock();
    const CAtScopeEnd unlock([this] { m_lock.Unlock(); });
    if (m_sinks.size() >= kMaxSinks)
        return false;
    m_sinks.push_back(SSinkEntry{mask, std::move(filter), std::move(formatter), std::move(sink)});
    UpdateMask();
    return true;
}

bool Logger::RemoveSink(const std::shared_ptr<Sink>& sink)
{
    if (!sink || t_state.depth != 0)
        return false;
    // Released after the lock, so that a sink whose destructor logs does not wait for us.
    std::vector<SSinkEntry> removed;
    m_lock.Lock();
    const CAtScopeEnd unlock([this] { m_lock.Unlock(); });
    const auto first = std::stable_partition(
        m_sinks.begin(), m_sinks.end(), [&](const SSinkEntry& entry) { return entry.sink != sink; });
    if (first == m_sinks.end())
        return false;
    std::move(first, m_sinks.end(), std::back_inserter(removed));
    m_sinks.erase(first, m_sinks.end());
    UpdateMask();
    return true;
}

void Logger::UpdateMask()
{
    uint32_t mask = 0;
    for (const SSinkEntry& entry : m_sinks)
        mask |= entry.mask;
    s_levelMask.store(mask, std::memory_order_relaxed);
}

} // namespace gemk::log
