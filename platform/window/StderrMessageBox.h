#pragma once

#include "platform/window/MessageBox.h"

namespace platform::window {

// The back end used when no window system is attached: the box becomes two lines on
// the standard error stream, and the only button is OK.
class CStderrMessageBox final : public IMessageBoxBackend {
public:
    int Show(const std::string& text, const std::string& caption, unsigned flags) override;
};

} // namespace platform::window
