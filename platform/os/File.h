#pragma once

#include <cstdint>
#include <string>

// Files through POSIX descriptors. Paths are UTF-8; "\" is taken as "/".
namespace platform::os {

enum OpenFlags : unsigned {
    kOpenRead = 1u << 0,
    kOpenWrite = 1u << 1,
    kOpenCreate = 1u << 2,    // create when missing
    kOpenTruncate = 1u << 3,  // cut an existing file to 0 bytes
    kOpenExclusive = 1u << 4, // with kOpenCreate: fail when the name exists
    kOpenNoFollow = 1u << 5,  // fail when the last component is a symbolic link
    kOpenAppend = 1u << 6,    // every write goes to the end
};

enum class SeekOrigin { Begin, Current, End };

class CFile {
public:
    CFile() = default;
    ~CFile();
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens through OpenDescriptor; mode applies to a created file.
    bool Open(const std::string& path, unsigned flags, unsigned mode = 0644);
    // Flushes the file's data and size to the disk; false on failure.
    bool Sync();
    // Closes; false when the close reported an error (a lost write).
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Bytes read, 0 at the end, -1 on failure.
    int64_t Read(void* buffer, uint32_t size);
    // Writes everything or fails: bytes written, -1 on failure.
    int64_t Write(const void* data, uint32_t size);
    // Moves by a 32-bit distance; the new position, -1 on failure.
    int64_t Seek(int32_t distance, SeekOrigin origin);
    int64_t GetSize() const;
    int Descriptor() const { return m_fd; }

private:
    int m_fd = -1;
};

// Opens path with the open(2) flags and O_CLOEXEC without waiting: a folder is refused
// (EISDIR), and so is anything but a regular file unless it is opened only for writing
// (EINVAL), so that no reader waits for ever on a FIFO or a device. The descriptor blocks
// as usual afterwards; -1 on failure.
int OpenDescriptor(const std::string& path, int flags, unsigned mode);

// The path with every "\" turned into "/".
std::string ToNativePath(const std::string& path);

} // namespace platform::os
