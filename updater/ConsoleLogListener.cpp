#include "updater/ConsoleLogListener.h"

#include <cstdio>

namespace updater {

SproutConsoleLogListener::SproutConsoleLogListener()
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
    std::printf("%s", text.c_str());
    std::fflush(stdout);
}

} // namespace updater
