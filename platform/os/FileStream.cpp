/*
 * Turns a stream mode into open(2) flags, opens the path through OpenDescriptor and wraps the
 * descriptor in libstdc++'s stdio_filebuf, because a standard filebuf cannot adopt a descriptor
 * that is already open.
 */
#include "platform/os/FileStream.h"

#include "platform/os/File.h"

#include <cerrno>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

using std::ios_base;

// The open(2) flags that std::filebuf uses for a mode; -1 for a mode it refuses.
int ToOpenFlags(ios_base::openmode mode)
{
    // Drops binary and other bits before the exact comparisons, so in | binary equals in and gives
    // O_RDONLY.
    const ios_base::openmode kinds = mode & (ios_base::in | ios_base::out | ios_base::app | ios_base::trunc);
    if (kinds == ios_base::out || kinds == (ios_base::out | ios_base::trunc))
        return O_WRONLY | O_CREAT | O_TRUNC;
    if (kinds == ios_base::app || kinds == (ios_base::out | ios_base::app))
        return O_WRONLY | O_CREAT | O_APPEND;
    if (kinds == ios_base::in)
        return O_RDONLY;
    // Without O_CREAT, a missing file makes this mode fail; adding trunc or app creates it.
    if (kinds == (ios_base::in | ios_base::out))
        return O_RDWR;
    if (kinds == (ios_base::in | ios_base::out | ios_base::trunc))
        return O_RDWR | O_CREAT | O_TRUNC;
    if (kinds == (ios_base::in | ios_base::app) || kinds == (ios_base::in | ios_base::out | ios_base::app))
        return O_RDWR | O_CREAT | O_APPEND;
    return -1;
}

} // namespace

std::unique_ptr<std::filebuf> OpenFileBuffer(const std::string& path, std::ios_base::openmode mode)
{
    const int flags = ToOpenFlags(mode);
    if (flags < 0) {
        // No system call has run yet, so errno is set by hand.
        errno = EINVAL;
        return nullptr;
    }
    const int fd = OpenDescriptor(path, flags, 0644);
    if (fd < 0)
        return nullptr;
    // The buffer owns the descriptor from here on and closes it with itself.
    auto buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, mode | ios_base::binary);
    // A buffer that failed to open has not taken the descriptor, which would otherwise leak.
    if (!buffer->is_open()) {
        ::close(fd);
        return nullptr;
    }
    return buffer;
}

} // namespace platform::os
