#include "engine/diag/MessageBox.h"

#include "engine/core/Log.h"
#include "engine/core/Unicode.h"
#include "platform/msgbox/MessageBox.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zj::core {

namespace {

constexpr size_t kTextBytes = 2048; // the terminator included
constexpr int kShownFromLevel = 2;

} // namespace

int ShowMessageBox(int level, const char* caption, const char* format, ...)
{
    // Room for a whole sequence past the limit, so the cut can see where it ends.
    char text[kTextBytes + 4];
    va_list args;
    va_start(args, format);
    const int formatted = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    size_t length = formatted > 0 ? std::strlen(text) : 0;
    length = Utf8CutPoint(text, length, length < kTextBytes ? length : kTextBytes - 1);
    text[length] = '\0';
    if (caption == nullptr)
        caption = "";

    CLog& log = GetLog();
    log.Write("message", level, "caption: %s\nmessage: %s", caption, text);
    log.Flush();
    if (level < kShownFromLevel)
        return 0;
    return platform::msgbox::ShowMessageBox(text, caption, platform::msgbox::kMessageBoxOk);
}

} // namespace zj::core
