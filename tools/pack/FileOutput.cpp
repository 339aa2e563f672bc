/*
 * Writes a byte vector to disk by way of a new file beside the target that is then renamed over
 * it, and reads a file back whole. Both directions work in bounded pieces, stop at the first
 * failure and report it as text built from errno. That text is composed directly after the failing
 * call, before another system call can change errno.
 */
#include "tools/pack/FileOutput.h"

#include "platform/os/File.h"
#include "platform/os/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zj::tools {

namespace {

constexpr uint32_t kChunk = 1u << 20;

std::string Reason(const std::string& what, const std::string& path)
{
    return what + " '" + path + "': " + std::strerror(errno);
}

// A name beside path that no other writer of this process or another one picks.
std::string TemporaryNameFor(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    // The process id keeps processes apart and the atomic counter keeps threads apart, so two
    // writers of the same path do not share a temporary file.
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

bool WriteAll(platform::os::CFile& file, const std::vector<uint8_t>& bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        // The cap keeps the count within 32 bits: 2,621,440 bytes go out as 1,048,576 twice and
        // then 524,288.
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(kChunk, bytes.size() - at));
        if (file.Write(bytes.data() + at, count) != count)
            return false;
        at += count;
    }
    return true;
}

} // namespace

bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    const std::string temporary = TemporaryNameFor(path);
    platform::os::CFile file;
    using namespace platform::os;
    // Exclusive creation fails if the name already exists. That return skips the DeleteFile below,
    // so a file this call did not create stays where it is.
    if (!file.Open(temporary, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0644)) {
        *error = Reason("cannot create", temporary);
        return false;
    }
    bool written = WriteAll(file, bytes);
    if (!written)
        *error = Reason("cannot write", temporary);
    // The file is closed after a failed write too, but the earlier error text is kept. A failing
    // close counts as a failed write, because delayed write errors can surface there, and it has
    // to be known before the rename replaces the target.
    if (!file.Close() && written) {
        *error = Reason("cannot write", temporary);
        written = false;
    }
    if (written && !RenameFile(temporary, path)) {
        *error = Reason("cannot rename to", path);
        written = false;
    }
    if (!written)
        DeleteFile(temporary);
    return written;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error)
{
    platform::os::CFile file;
    if (!file.Open(path, platform::os::kOpenRead)) {
        *error = Reason("cannot open", path);
        return false;
    }
    // A failed open leaves *bytes as it was; a read error later on leaves the part read so far.
    bytes->clear();
    uint8_t buffer[64 * 1024];
    for (;;) {
        const int64_t count = file.Read(buffer, sizeof(buffer));
        if (count < 0) {
            *error = Reason("cannot read", path);
            return false;
        }
        // A count of zero is the end of the file, so an empty file succeeds with an empty vector.
        if (count == 0)
            return true;
        bytes->insert(bytes->end(), buffer, buffer + count);
    }
}

} // namespace zj::tools
