#pragma once

namespace zj::core {

// Logs "caption: <caption>\nmessage: <text>" on the channel "message" at level (and
// flushes the log); from level 2 on also shows the text in a message box with one OK
// button and answers what the box answered (1 for OK). Below level 2 nothing is shown
// and the answer is 0. The text is formatted with the printf rules and cut to 2047
// bytes at a character boundary. Outside text must be an argument of "%s".
int ShowMessageBox(int level, const char* caption, const char* format, ...) __attribute__((format(printf, 3, 4)));

} // namespace zj::core
