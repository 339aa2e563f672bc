#pragma once

#include "updater/LogListener.h"

#include <cstdio>
#include <string>

namespace updater {

// Writes every rendered record to standard output (or the stream it is given). When a
// write fails (a closed pipe, a full disc) it logs that once for the other listeners
// and writes nothing more: the run must not depend on anyone reading its console.
class SproutConsoleLogListener : public SproutBaseLogListener {
public:
    explicit SproutConsoleLogListener(std::FILE* out = stdout);
    ~SproutConsoleLogListener() override;

    void Write(const std::string& text) override;
    bool HasFailed() const { return m_failed; }

private:
    std::FILE* m_out;
    bool m_failed = false; // only the dispatch thread writes
};

} // namespace updater
