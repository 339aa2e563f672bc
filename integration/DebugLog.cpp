#include "integration/DebugLog.h"

#include "platform/os/DebugOutput.h"

#include <cstdio>
#include <memory>

namespace integration {

namespace {

// The bytes a sequence starting with lead takes; 1 for anything that starts none.
size_t SequenceLength(unsigned char lead)
{
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

size_t CutAtCharacter(const char* text, size_t length)
{
    // The last sequence starts at most three continuation bytes back.
    size_t lead = length;
    for (size_t back = 0; back < 4 && lead > 0; ++back) {
        --lead;
        if (!IsContinuation(static_cast<unsigned char>(text[lead])))
            break;
    }
    if (lead == length || IsContinuation(static_cast<unsigned char>(text[lead])))
        return length; // no lead byte within reach: nothing this cut can mend
    return lead + SequenceLength(static_cast<unsigned char>(text[lead])) > length ? lead : length;
}

void WriteDebugLine(const char* format, va_list args)
{
    // One buffer per thread: plug-ins call this from their worker threads too. It is
    // made on the thread's first line, so that threads that never write carry none.
    thread_local std::unique_ptr<char[]> t_buffer;
    if (!t_buffer)
        t_buffer = std::make_unique<char[]>(kDebugLineCapacity);
    char* const line = t_buffer.get();
    // Room for the line feed; the formatter's terminator takes that place meanwhile.
    constexpr size_t kTextCapacity = kDebugLineCapacity - 1;
    const int formatted = std::vsnprintf(line, kTextCapacity, format, args);
    if (formatted < 0)
        return;
    size_t length = static_cast<size_t>(formatted);
    if (length >= kTextCapacity)
        length = CutAtCharacter(line, kTextCapacity - 1);
    line[length] = '\n';
    platform::os::WriteDebugOutput(line, length + 1);
}

} // namespace integration
