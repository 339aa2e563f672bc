/*
 * Prints the box and returns at once without waiting for anybody, so callers always get the OK
 * answer.
 */
#include "platform/msgbox/StderrMessageBox.h"

#include <cstdio>

namespace platform::msgbox {

int CStderrMessageBox::Show(const std::string& text, const std::string& caption, unsigned /*flags*/)
{
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    return kMessageBoxResultOk;
}

} // namespace platform::msgbox
