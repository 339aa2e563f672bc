#pragma once

namespace game {

// True while the profile waits for the server, while the application's start-up is not
// complete (a progress plug-in keeps it from being marked ready), or while the translation
// plug-in is loading. Load windows and the scene manager wait on it.
bool IsApplicationBusy();

} // namespace game
