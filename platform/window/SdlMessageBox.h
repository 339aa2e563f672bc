#pragma once

// Message boxes drawn by SDL; without a display they become the standard error lines
// of the default back end.
#include "platform/msgbox/MessageBox.h"
#include "platform/msgbox/StderrMessageBox.h"

namespace platform::window {

class CSdlMessageBox final : public msgbox::IMessageBoxBackend {
public:
    int Show(const std::string& text, const std::string& caption, unsigned flags) override;

private:
    msgbox::CStderrMessageBox m_fallback;
};

} // namespace platform::window
