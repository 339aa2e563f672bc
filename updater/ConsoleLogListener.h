#pragma once

#include "updater/LogListener.h"

#include <string>

namespace updater {

// Writes every rendered record to standard output.
class SproutConsoleLogListener : public SproutBaseLogListener {
public:
    SproutConsoleLogListener();
    ~SproutConsoleLogListener() override;

    void Write(const std::string& text) override;
};

} // namespace updater
