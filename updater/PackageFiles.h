#pragma once

#include <cstddef>

#include <string>

namespace updater {

// The size that the server reports for the address (a HEAD request), or -1 when it
// reports none or cannot be reached.
double GetContentLength(const std::string& address);

// The bytes available to the updater on the file system of the current folder, where
// the download folder and the installed files lie; 0 when it cannot be examined.
double GetFreeSpace();

// libcurl's write function for a download into a file: file is a platform::os::CFile
// open for writing. Returns count when all size * count bytes were written, else 0,
// which makes libcurl abandon the transfer.
size_t write_file_cb_func(char* data, size_t size, size_t count, void* file);

} // namespace updater
