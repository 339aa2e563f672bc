/*
 * Writes caption and text to standard error, flushes them, and answers OK at once without waiting.
 */
#include "platform/window/StderrMessageBox.h"

#include <cstdio>

namespace platform::window {

int CStderrMessageBox::Show(const std::string& text, const std::string& caption, unsigned /*flags*/)
{
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    return kMessageBoxResultOk;
}

} // namespace platform::window
