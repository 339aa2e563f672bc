#pragma once

#include <string>

namespace updater {

class SproutLogManager;

// Something that logs: its records carry its name. Unnamed sources are called
// "UnName_" followed by a process-wide running number.
class SproutLogSource {
public:
    // Reports to the process's manager (made on first use).
    explicit SproutLogSource(const std::string& name = std::string());
    // Reports to the given manager; nullptr leaves the source detached.
    SproutLogSource(const std::string& name, SproutLogManager* manager);

    const std::string& Name() const { return m_name; }
    const std::string& DisplayName() const { return m_displayName; }
    SproutLogManager* Manager() const { return m_manager; }

private:
    std::string m_name;
    std::string m_displayName;
    SproutLogManager* m_manager = nullptr;
};

// Queues one record for the source's listeners and returns at once. The message is
// data, never a format.
void AddLog(const std::string& location, const std::string& message, const SproutLogSource& source,
            int severity, int level, const std::string& function);

} // namespace updater

#define SPROUT_LOG_STRINGIFY_(x) #x
#define SPROUT_LOG_STRINGIFY(x) SPROUT_LOG_STRINGIFY_(x)
// The caller's position as the location text of a record.
#define SPROUT_LOG_LOCATION (__FILE__ "(" SPROUT_LOG_STRINGIFY(__LINE__) ")")
