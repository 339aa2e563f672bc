/*
 * Asks statvfs about the path and multiplies free blocks by their unit: 1000 blocks of 4096 bytes
 * give 4,096,000. On failure *bytes stays untouched.
 */
#include "platform/os/DiskSpace.h"

#include "platform/os/File.h"

#include <sys/statvfs.h>

namespace platform::os {

bool GetAvailableBytes(const std::string& path, uint64_t* bytes)
{
    struct statvfs info {};
    if (statvfs(ToNativePath(path).c_str(), &info) != 0)
        return false;
    *bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

} // namespace platform::os
