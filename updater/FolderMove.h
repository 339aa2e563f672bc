#pragma once

#include <string>

namespace updater {

// Moves every file of the source tree to the same relative place under the target
// folder (the current folder when target is empty), replacing files there. Missing
// folders are created with the source folder's mode limited to 0755 (the umask
// applies); the source folders stay, holding the files that could not be moved.
void MoveFolderContent(const std::u16string& sourceFolder, const std::u16string& targetFolder);

// Moves one file to target folder + "\" + name (just name when the target folder is
// empty), replacing a file there. Within one file system only; on failure the file
// stays where it was.
void MoveOneFile(const std::u16string& sourceFile, const std::u16string& targetFolder, const std::u16string& name);

} // namespace updater
