#pragma once

// SDL's key codes as the window layer's neutral keys.
#include "platform/window/WindowEvent.h"

#include <SDL.h>

namespace platform::window {

EKey KeyOfSdl(SDL_Keycode code);

} // namespace platform::window
