/*
 * Reads a whole file into memory within a size limit, and replaces a file's contents through the
 * platform's durable write.
 */
#include "updater/WholeFile.h"

#include "platform/os/File.h"
#include "platform/os/FileOperations.h"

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
        // The file may grow while it is read, so the limit is tested again before each append.
        // After a failure here, bytes may hold part of the file.
        if (read < 0 || static_cast<int64_t>(bytes->size()) + read > maxSize)
            return false;
        if (read == 0)
            return true;
        bytes->append(chunk, static_cast<size_t>(read));
    }
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes)
{
    // Readable by all, as the files of the installed game it rewrites are.
    return platform::os::WriteFileDurably(path, bytes.data(), bytes.size(), 0644);
}

} // namespace updater
