#pragma once

// Message boxes drawn by SDL; without a display they become the standard error lines
// of the default back end.
#include "platform/window/MessageBox.h"
#include "platform/window/StderrMessageBox.h"

namespace platform::window {

class CSdlMessageBox final : public IMessageBoxBackend {
public:
    int Show(const std::string& text, const std::string& caption, unsigned flags) override;

private:
    CStderrMessageBox m_fallback;
};

} // namespace platform::window
