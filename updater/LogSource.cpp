/*
 * Builds log records and queues them with the manager their source points to. AddLog fills in the
 * running number, the times and copies of the source's names on the calling thread, so the source
 * need not outlive the record. Atomic counters number records and unnamed sources across threads.
 */
#include "updater/LogSource.h"

#include "updater/LogManager.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

namespace updater {

namespace {

std::atomic<int> g_unnamedSources{0};
std::atomic<int> g_records{0};

std::string NameOrAutomatic(const std::string& name)
{
    if (!name.empty())
        return name;
    return "UnName_" + std::to_string(g_unnamedSources.fetch_add(1));
}

} // namespace

SproutLogSource::SproutLogSource(const std::string& name)
    : SproutLogSource(name, &SproutLogManager::Instance())
{
}

// The display name copies m_name, which is declared first and so already set; a second
// NameOrAutomatic call would use up another number.
SproutLogSource::SproutLogSource(const std::string& name, SproutLogManager* manager)
    : m_name(NameOrAutomatic(name)), m_displayName(m_name), m_manager(manager)
{
}

void AddLog(const std::string& location, const std::string& message, const SproutLogSource& source,
            int severity, int level, const std::string& function)
{
    SproutLogManager* manager = source.Manager();
    if (manager == nullptr) {
        std::fputs(" Call AddLog on uninitialized SproutLogSource ", stdout);
        std::fflush(stdout);
        return;
    }
    auto record = std::make_unique<SproutLogRecord>();
    // Taken before queuing, so records of different threads may be queued out of number order, and
    // records dropped after Stop leave gaps.
    record->id = g_records.fetch_add(1);
    record->level = level;
    record->message = message;
    // Only one line feed goes: "a\n\n" becomes "a\n".
    if (!record->message.empty() && record->message.back() == '\n')
        record->message.pop_back();
    record->location = location;
    record->function = function;
    record->sourceName = source.Name();
    record->sourceDisplayName = source.DisplayName();
    record->severity = severity;
    record->time = static_cast<int64_t>(std::time(nullptr));
    record->ticks = ProcessTicks();
    manager->Enqueue(std::move(record));
}

} // namespace updater
