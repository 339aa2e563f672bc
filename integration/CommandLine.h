#pragma once

// The program's command line: the user id that follows "user_id=" up to ";", kept for
// the whole process before the application exists.
#include <cstdint>
#include <string>

namespace integration {

// The user id of a command line. The first "user_id=" and the first ";" anywhere in the
// text count: when that ";" lies after "user_id=" with at least one character between,
// the text between is read as a decimal integer (leading blanks and a sign allowed, then
// the leading digits; no digits give 0; values beyond the 32-bit range are held at its
// limits). Otherwise 1.
int32_t ReadCommandLineUserId(const std::string& commandLine);

// The arguments after the program's name, joined by single blanks: the text a Windows
// program gets as its command line.
std::string JoinCommandLine(int argc, const char* const* argv);

// The process's command-line user id; 1 until set.
void SetCommandLineUserId(int32_t userId);
int32_t GetCommandLineUserId();

} // namespace integration
