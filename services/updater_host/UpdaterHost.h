#pragma once

#include "services/common/ReplyService.h"

#include <optional>
#include <string>
#include <vector>

namespace services {

class CStopSignal;

struct UpdaterHostOptions {
    std::string messageLog; // one line per message; empty: standard output
    bool emptyReply = false; // answer with an empty frame instead of "ok"
};

// A REP socket on 127.0.0.1. Every message becomes one line in the message log: its
// text, a tab, and "nul" when it was one frame ending in exactly one zero byte (the
// text is then what precedes that byte), else "raw". The line is on disc before the
// reply goes.
class CUpdaterHost {
public:
    explicit CUpdaterHost(UpdaterHostOptions options);

    // Binds to a port the system picks; the port, or -1.
    int Bind();
    // Answers messages until the stop signal comes or standard input closes.
    void Serve(const CStopSignal& stop);

private:
    std::optional<std::string> Answer(const std::vector<std::string>& frames) const;
    void Record(const std::string& line) const;

    UpdaterHostOptions m_options;
    CReplyService m_service;
};

// The log line of one message (its frames in order).
std::string DescribeMessage(const std::string& firstFrame, bool moreFrames);

} // namespace services
