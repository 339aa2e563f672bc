/*
 * Creates folders and sets or reads permission bits, converting each path to native form first.
 * Modes are cut to 07777, so the file type never mixes in: an st_mode of 0100644 is reported as
 * 0644.
 */
#include "platform/os/FileMode.h"

#include "platform/os/File.h"

#include <sys/stat.h>

namespace platform::os {

bool CreateFolderWithMode(const std::string& path, unsigned mode)
{
    return ::mkdir(ToNativePath(path).c_str(), static_cast<mode_t>(mode & 07777u)) == 0;
}

bool SetFileMode(const std::string& path, unsigned mode)
{
    return ::chmod(ToNativePath(path).c_str(), static_cast<mode_t>(mode & 07777u)) == 0;
}

bool GetFileMode(const std::string& path, unsigned* mode)
{
    struct stat info {};
    if (::lstat(ToNativePath(path).c_str(), &info) != 0)
        return false;
    *mode = static_cast<unsigned>(info.st_mode & 07777u);
    return true;
}

} // namespace platform::os
