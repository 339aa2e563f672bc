#pragma once

#include <string>

// Permission bits of files and folders. Paths are UTF-8, either separator. Failures
// leave errno set (GetLastError).
namespace platform::os {

// Creates one folder with the permission bits as mkdir(2) takes them (the umask
// applies); fails when the name exists already or the parent is missing.
bool CreateFolderWithMode(const std::string& path, unsigned mode);

// Sets the permission bits (07777) of a file or folder; a link is followed.
bool SetFileMode(const std::string& path, unsigned mode);

// The permission bits (07777) of the entry itself (a link is not followed).
bool GetFileMode(const std::string& path, unsigned* mode);

} // namespace platform::os
