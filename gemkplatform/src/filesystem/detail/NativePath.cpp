/*
 * Turns a resolved path into text for system calls, and refuses one still beginning with ':' by
 * clearing the output and setting errno.
 */
#include "gemkplatform/src/filesystem/detail/NativePath.h"

#include "platform/os/File.h"

#include <cerrno>

namespace gemk::filesystem::detail {

bool ToNativePath(const Path& path, std::string* native)
{
    const std::string& text = path.GetUtf8String();
    if (!text.empty() && text[0] == ':') {
        native->clear();
        errno = ENOENT;
        return false;
    }
    *native = platform::os::ToNativePath(text);
    return true;
}

} // namespace gemk::filesystem::detail
