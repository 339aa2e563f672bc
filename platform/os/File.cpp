/*
 * Implements files over POSIX descriptors. CFile::Open translates the portable flags, then
 * OpenDescriptor converts the path, opens it and refuses what is not suitable, and the resulting
 * descriptor belongs to that one CFile until Close, a move or the destructor. A descriptor of -1
 * means closed, and each operation tests for it first. Failures come back as false or -1, mostly
 * with the reason in errno.
 */
#include "platform/os/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

// The open(2) flags for our flags; -1 when neither read nor write is asked for.
int ToOpenFlags(unsigned flags)
{
    const bool read = (flags & kOpenRead) != 0;
    const bool write = (flags & kOpenWrite) != 0;
    if (!read && !write)
        return -1;
    int result = O_CLOEXEC | (read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY));
    if (flags & kOpenCreate)
        result |= O_CREAT;
    if (flags & kOpenTruncate)
        result |= O_TRUNC;
    // O_EXCL is passed on only together with O_CREAT, because open(2) leaves it undefined for
    // regular files otherwise.
    if ((flags & kOpenExclusive) && (flags & kOpenCreate))
        result |= O_EXCL;
    if (flags & kOpenNoFollow)
        result |= O_NOFOLLOW;
    if (flags & kOpenAppend)
        result |= O_APPEND;
    return result;
}

// Closes without disturbing errno, for clean-up after a failure.
void CloseQuietly(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

} // namespace

int OpenDescriptor(const std::string& path, int flags, unsigned mode)
{
    // Without O_NONBLOCK the open itself waits for a writer of a FIFO or for a device.
    int fd;
    // A signal can interrupt the open before it yields a descriptor, so EINTR means try again.
    do
        fd = ::open(ToNativePath(path).c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // Examines the descriptor rather than the path, so the answer is about what was really opened
    // even if the name changes meanwhile.
    struct stat info {};
    // Holds the errno value of the refusal, 0 while the descriptor is acceptable. The last branch
    // of the chain also clears O_NONBLOCK, which was wanted for the open alone.
    int refused = 0;
    if (::fstat(fd, &info) != 0)
        refused = errno;
    else if (S_ISDIR(info.st_mode)) // a folder opens for reading on Linux, but it is not a file
        refused = EISDIR;
    else if (!S_ISREG(info.st_mode) && (flags & O_ACCMODE) != O_WRONLY)
        refused = EINVAL; // reading a FIFO or a device could wait for ever
    else if (int status = ::fcntl(fd, F_GETFL); status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        refused = errno;
    if (refused != 0) {
        ::close(fd);
        // Set after the close, which could overwrite errno.
        errno = refused;
        return -1;
    }
    return fd;
}

// Replacing single bytes is correct for UTF-8, where the code of "\" never occurs inside a
// multi-byte character.
std::string ToNativePath(const std::string& path)
{
    std::string native = path;
    for (char& c : native) {
        if (c == '\\')
            c = '/';
    }
    return native;
}

CFile::~CFile()
{
    if (m_fd >= 0)
        CloseQuietly(m_fd);
}

// The source is left at -1, so only one object closes the descriptor.
CFile::CFile(CFile&& other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

CFile& CFile::operator=(CFile&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then lose it.
    if (this != &other) {
        if (m_fd >= 0)
            CloseQuietly(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

bool CFile::Open(const std::string& path, unsigned flags, unsigned mode)
{
    // An open file is closed first, so the object holds no file if the new open fails.
    if (m_fd >= 0)
        Close();
    const int openFlags = ToOpenFlags(flags);
    if (openFlags < 0) {
        errno = EINVAL;
        return false;
    }
    m_fd = OpenDescriptor(path, openFlags, mode);
    return m_fd >= 0;
}

bool CFile::Sync()
{
    return m_fd >= 0 && ::fsync(m_fd) == 0;
}

bool CFile::Close()
{
    if (m_fd < 0)
        return true;
    // The member is cleared before the close, so the destructor cannot close the same number again
    // after an error.
    const int fd = m_fd;
    m_fd = -1;
    // The descriptor is gone even when close reports EINTR, so it is never retried.
    return ::close(fd) == 0;
}

int64_t CFile::Read(void* buffer, uint32_t size)
{
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    auto* out = static_cast<char*>(buffer);
    uint32_t done = 0;
    // Goes on after short reads, so fewer than size bytes come back only at the end of the file.
    // An error after some bytes still gives -1.
    while (done < size) {
        const ssize_t got = ::read(m_fd, out + done, size - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    // The 64-bit result keeps counts above 2^31 apart from -1.
    return done;
}

int64_t CFile::Write(const void* data, uint32_t size)
{
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    const auto* in = static_cast<const char*>(data);
    uint32_t done = 0;
    // The system may take only part of the data: of 100 bytes with 60 taken, the next round offers
    // the other 40.
    while (done < size) {
        const ssize_t put = ::write(m_fd, in + done, size - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += static_cast<uint32_t>(put);
    }
    return done;
}

int64_t CFile::Seek(int32_t distance, SeekOrigin origin)
{
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    int whence = SEEK_SET;
    if (origin == SeekOrigin::Current)
        whence = SEEK_CUR;
    else if (origin == SeekOrigin::End)
        whence = SEEK_END;
    // The distance is signed: -10 from End lands ten bytes before the end.
    return ::lseek(m_fd, static_cast<off_t>(distance), whence);
}

int64_t CFile::GetSize() const
{
    struct stat info {};
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    // Takes the size from fstat, so the read and write position does not move.
    if (::fstat(m_fd, &info) != 0)
        return -1;
    return info.st_size;
}

} // namespace platform::os
