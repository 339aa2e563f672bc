/*
 * Sends rendered log text to a C stream and switches itself off after the first failed write.
 */
#include "updater/ConsoleLogListener.h"

#include "updater/LogManager.h"

#include <cerrno>
#include <cstring>

namespace updater {

SproutConsoleLogListener::SproutConsoleLogListener(std::FILE* out) : m_out(out)
{
    SetFields({10, 4, 0, 9, 1});
    SetMaxSeverity(kSeverityInfo);
    SetMaxLevel(10000);
}

SproutConsoleLogListener::~SproutConsoleLogListener()
{
    // Off the manager before this object's Write goes.
    Unregister();
}

void SproutConsoleLogListener::Write(const std::string& text)
{
    if (m_failed)
        return;
    // The whole text, a zero byte in it included.
    errno = 0;
    // Flushing each text brings a failure hidden by the stream's buffer to light at once.
    if (std::fwrite(text.data(), 1, text.size(), m_out) == text.size() && std::fflush(m_out) == 0)
        return;
    const int error = errno;
    // Set before the failure is logged, so that this record, should it come back to this listener,
    // is dropped instead of failing again.
    m_failed = true;
    SproutLogManager* manager = Manager();
    if (manager != nullptr) {
        AddLog(SPROUT_LOG_LOCATION,
               std::string("Console output failed: ") + (error != 0 ? std::strerror(error) : "write error")
                   + "; the console log is off",
               manager->GeneralSource(), kSeverityErr, 1, "SproutConsoleLogListener::Write");
    }
}

} // namespace updater
