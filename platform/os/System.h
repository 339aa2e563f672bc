#pragma once

#include <string>

namespace platform::os {

// Processors available to the process, at least 1.
unsigned GetProcessorCount();

// The user's interface language as two or three lower-case ASCII letters, from the
// first of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES, LANG that is set and whose
// language part is not empty, "C" or "POSIX". False when none is usable.
bool GetUiLanguage(std::string* language);

// The error number of the last failed call of this layer (errno).
int GetLastError();

} // namespace platform::os
