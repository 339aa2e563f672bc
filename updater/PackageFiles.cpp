/*
 * Measures a package and the free disc space before a download, and stores the downloaded bytes.
 * Both sizes are doubles, so a caller can scale and compare them directly and a length of -1 can
 * stand for unknown. The write callback keeps its running total in the DownloadFile it is handed,
 * so each transfer needs a fresh one.
 */
#include "updater/PackageFiles.h"

#include "updater/CurlSetup.h"

#include "platform/os/DiskSpace.h"
#include "platform/os/File.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace updater {

namespace {

// Keeps the header text of the size request off standard output.
size_t DropText(char*, size_t size, size_t count, void*)
{
    return size * count;
}

} // namespace

double GetContentLength(const std::string& address)
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return -1.0;
    curl_off_t length = -1;
    if (PrepareCurlHandle(curl, address) && curl_easy_setopt(curl, CURLOPT_HEADER, 1L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_NOBODY, 1L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DropText) == CURLE_OK) {
        curl_easy_perform(curl); // a failed request leaves the length unknown
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
            length = -1;
    }
    curl_easy_cleanup(curl);
    return static_cast<double>(length);
}

double GetFreeSpace()
{
    uint64_t bytes = 0;
    if (!platform::os::GetAvailableBytes(".", &bytes))
        return 0.0;
    return static_cast<double>(bytes);
}

size_t write_file_cb_func(char* data, size_t size, size_t count, void* download)
{
    auto* target = static_cast<DownloadFile*>(download);
    if (size != 0 && count > std::numeric_limits<size_t>::max() / size)
        return 0;
    size_t left = size * count;
    // written never exceeds limit, so the subtraction cannot wrap. With limit 100 and written 90,
    // a block of 10 fits and one of 11 is refused whole.
    if (left > target->limit - target->written) {
        target->overflowed = true;
        return 0;
    }
    target->written += left;
    while (left > 0) {
        // Write takes a 32-bit length here, so larger blocks go out in pieces of at most 1 GiB.
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(left, 1u << 30));
        if (target->file->Write(data, piece) != static_cast<int64_t>(piece))
            return 0;
        data += piece;
        left -= piece;
    }
    return count;
}

} // namespace updater
