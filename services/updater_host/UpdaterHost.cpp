/*
 * Logs each message by its first frame and then answers it. Serve passes the frames to Answer,
 * which records the line before it returns the reply. Bind comes before Serve.
 */
#include "services/updater_host/UpdaterHost.h"

#include "services/common/StopSignal.h"

#include <cstdio>

namespace services {

std::string DescribeMessage(const std::string& firstFrame, bool moreFrames)
{
    const size_t size = firstFrame.size();
    // "abc" plus one zero byte gives "abc", a tab and "nul"; with two zero bytes it stays raw, as
    // does an empty frame. The size test keeps size - 2 from wrapping.
    const bool oneZero = !moreFrames && size > 0 && firstFrame[size - 1] == '\0'
                         && (size == 1 || firstFrame[size - 2] != '\0');
    if (oneZero)
        return firstFrame.substr(0, size - 1) + "\tnul";
    return firstFrame + "\traw";
}

CUpdaterHost::CUpdaterHost(UpdaterHostOptions options) : m_options(std::move(options)) {}

int CUpdaterHost::Bind()
{
    return m_service.Bind();
}

void CUpdaterHost::Serve(const CStopSignal& stop)
{
    m_service.Serve(stop, [this](const std::vector<std::string>& frames) { return Answer(frames); });
}

// The rest of a multi-frame message is dropped; the line says "raw".
std::optional<std::string> CUpdaterHost::Answer(const std::vector<std::string>& frames) const
{
    Record(DescribeMessage(frames.front(), frames.size() > 1));
    return m_options.emptyReply ? std::string() : std::string("ok");
}

void CUpdaterHost::Record(const std::string& line) const
{
    if (m_options.messageLog.empty()) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        return;
    }
    // Closing after each line flushes it before the reply. If the log cannot be opened, the line
    // is lost but the reply still goes.
    std::FILE* log = std::fopen(m_options.messageLog.c_str(), "a");
    if (log == nullptr)
        return;
    std::fwrite(line.data(), 1, line.size(), log);
    std::fputc('\n', log);
    std::fclose(log);
}

} // namespace services
