#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace gemk::filesystem {

class FileManagerGeneric;

// Open modes of FileManagerGeneric::Open, bit flags. They carry their own values and are
// mapped onto the standard stream's modes: READ to in, WRITE to out, APPEND to app,
// CREATE to trunc, always binary.
enum OpenMode : int {
    READ = 1,
    WRITE = 2,
    APPEND = 8,
    CREATE = 16,
};

// The names of the set flags in the order READ, WRITE, CREATE, APPEND, joined by " | ".
std::string GetOpenModeText(int mode);

// One open file over a buffered stream with one position shared by reading and writing.
// Made only by FileManagerGeneric::Open and handed out shared; the file closes when the
// last holder lets go. One holder uses it at a time.
class File {
public:
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Bytes read at the position. A read that ends early clears the stream's error state,
    // so that later operations work.
    uint64_t Read(void* buffer, uint64_t count);
    // The write position after the call minus the one before it: count on success. A
    // failed write leaves the stream in its error state until the next Seek.
    int64_t Write(const void* buffer, uint64_t count);
    // Moves the position by offset from origin: 0 the start, 1 the position, 2 the end.
    bool Seek(int64_t offset, int origin);
    // The length in bytes; the position stays. 0 when it cannot be read.
    uint64_t GetSize();
    void Flush();
    // Flushes and closes; every later operation fails.
    void Close();

private:
    friend class FileManagerGeneric;
    explicit File(std::unique_ptr<std::filebuf> buffer);

    std::unique_ptr<std::filebuf> m_buffer;
    std::unique_ptr<std::iostream> m_stream;
};

} // namespace gemk::filesystem
