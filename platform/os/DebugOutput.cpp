#include "platform/os/DebugOutput.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace platform::os {

namespace {

// Standard error. A text that the system takes in parts (a full pipe, a signal) is
// finished under the lock, so that no other line lands inside it.
class CStandardError final : public IDebugOutput {
public:
    void Write(const char* text, size_t length) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        while (length > 0) {
            const ssize_t written = ::write(STDERR_FILENO, text, length);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return; // nobody watches: the text is dropped
            }
            text += written;
            length -= static_cast<size_t>(written);
        }
    }

private:
    std::mutex m_lock;
};

CStandardError g_standardError;
std::atomic<IDebugOutput*> g_output{nullptr};

} // namespace

void WriteDebugOutput(const char* text, size_t length)
{
    IDebugOutput* output = g_output.load(std::memory_order_acquire);
    (output != nullptr ? *output : static_cast<IDebugOutput&>(g_standardError)).Write(text, length);
}

IDebugOutput* SetDebugOutput(IDebugOutput* output)
{
    return g_output.exchange(output, std::memory_order_acq_rel);
}

} // namespace platform::os
