#pragma once

#include <string>
#include <vector>

namespace updater {

// The bare names of the program files in a folder: names matching "*.exe" and
// regular files with an execute bit. Folders whose names match "*.exe" are searched
// the same way; other folders are not. Names come in listing order.
std::vector<std::u16string> GetExeList(const std::u16string& folder);

// True when the folder itself (not a sub-folder) holds an entry, file or folder,
// whose name matches name case-insensitively.
bool IsFileExist(const std::u16string& folder, const std::u16string& name);

// Stops (SIGKILL) every process of the calling user, apart from the caller itself,
// whose program file lies below the folder (an absolute path without links, as
// GetCurrentFolder gives it) and whose name equals one of the names exactly; true when
// at least one was stopped.
bool KillProcesses(const std::vector<std::u16string>& names, const std::u16string& folder);

} // namespace updater
