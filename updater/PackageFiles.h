#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace platform::os {
class CFile;
}

namespace updater {

// The size that the server reports for the address (a HEAD request), or -1 when it
// reports none or cannot be reached.
double GetContentLength(const std::string& address);

// The bytes available to the updater on the file system of the current folder, where
// the download folder and the installed files lie; 0 when it cannot be examined.
double GetFreeSpace();

// A download into a file open for writing, bounded so that a service sending more
// than it announced cannot fill the disc.
struct DownloadFile {
    platform::os::CFile* file = nullptr;
    uint64_t limit = std::numeric_limits<uint64_t>::max();
    uint64_t written = 0;
    bool overflowed = false; // a piece would have taken it past the limit
};

// libcurl's write function for a download into a file: download is a DownloadFile.
// Returns count when all size * count bytes were written within the limit, else 0,
// which makes libcurl abandon the transfer.
size_t write_file_cb_func(char* data, size_t size, size_t count, void* download);

} // namespace updater
