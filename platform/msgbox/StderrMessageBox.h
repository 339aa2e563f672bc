#pragma once

#include "platform/msgbox/MessageBox.h"

namespace platform::msgbox {

// The back end used when no window system is attached: the box becomes two lines on
// the standard error stream, and the only button is OK.
class CStderrMessageBox final : public IMessageBoxBackend {
public:
    int Show(const std::string& text, const std::string& caption, unsigned flags) override;
};

} // namespace platform::msgbox
