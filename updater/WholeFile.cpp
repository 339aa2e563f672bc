#include "updater/WholeFile.h"

#include "platform/os/File.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Process.h"

#include <algorithm>
#include <atomic>

namespace updater {

bool ReadWholeFile(const std::string& path, int64_t maxSize, std::string* bytes)
{
    platform::os::CFile file;
    if (!file.Open(path, platform::os::kOpenRead))
        return false;
    const int64_t size = file.GetSize();
    if (size < 0 || size > maxSize)
        return false;
    bytes->clear();
    bytes->reserve(static_cast<size_t>(size));
    char chunk[65536];
    for (;;) {
        const int64_t read = file.Read(chunk, sizeof(chunk));
        if (read < 0 || static_cast<int64_t>(bytes->size()) + read > maxSize)
            return false;
        if (read == 0)
            return true;
        bytes->append(chunk, static_cast<size_t>(read));
    }
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes)
{
    using namespace platform::os;
    static std::atomic<unsigned> s_counter{0};
    const std::string temporary = path + ".tmp" + std::to_string(GetCurrentProcessId()) + "_"
                                  + std::to_string(s_counter.fetch_add(1));
    CFile file;
    if (!file.Open(temporary, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0644))
        return false;
    bool written = true;
    for (size_t done = 0; written && done < bytes.size();) {
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 1u << 30));
        written = file.Write(bytes.data() + done, piece) == piece;
        done += piece;
    }
    written = file.Close() && written;
    if (!written || !RenameFile(temporary, path)) {
        DeleteFile(temporary);
        return false;
    }
    return true;
}

} // namespace updater
