/*
 * Shows a message through SDL's simple box, and passes the same arguments to the standard error
 * back end when SDL fails.
 */
#include "platform/window/SdlMessageBox.h"

#include <SDL.h>

namespace platform::window {

int CSdlMessageBox::Show(const std::string& text, const std::string& caption, unsigned flags)
{
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), nullptr) != 0)
        return m_fallback.Show(text, caption, flags);
    return msgbox::kMessageBoxResultOk;
}

} // namespace platform::window
