#include "platform/os/FileOperations.h"

#include "platform/os/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

std::atomic<RenameCall> g_renameCall{&std::rename};
std::atomic<DurableStepHook> g_durableStepHook{nullptr};

// Sixteen hex digits nobody can guess ahead.
std::string RandomSuffix()
{
    static thread_local std::mt19937_64 random(std::random_device{}());
    static const char kDigits[] = "0123456789abcdef";
    std::string suffix(16, '0');
    uint64_t value = random();
    for (char& digit : suffix) {
        digit = kDigits[value & 0xf];
        value >>= 4;
    }
    return suffix;
}

std::atomic<TemporarySuffixCall> g_suffixCall{&RandomSuffix};

// Keeps errno across clean-up calls after a failure.
class CErrnoKeeper {
public:
    CErrnoKeeper() : m_saved(errno) {}
    ~CErrnoKeeper() { errno = m_saved; }
    CErrnoKeeper(const CErrnoKeeper&) = delete;
    CErrnoKeeper& operator=(const CErrnoKeeper&) = delete;

private:
    int m_saved;
};

// The folder part of a native path, "." when it has none.
std::string FolderOf(const std::string& native)
{
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// Copies everything that is left to read from one descriptor to the other.
bool CopyBytes(int from, int to)
{
    char block[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, block, sizeof(block));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!WriteAll(to, block, static_cast<size_t>(got)))
            return false;
    }
}

// A fresh hidden file beside the target, made with no access for anybody but the user.
int MakeTemporaryBeside(const std::string& nativeTarget, std::string* name)
{
    *name = FolderOf(nativeTarget) + "/.copy-XXXXXX";
    return ::mkostemp(name->data(), O_CLOEXEC);
}

// Copies source to a temporary file beside the target; its name in `temporary`.
bool CopyToTemporary(int source, mode_t mode, const std::string& nativeTarget, std::string* temporary)
{
    const int out = MakeTemporaryBeside(nativeTarget, temporary);
    if (out < 0)
        return false;
    const bool copied = CopyBytes(source, out) && ::fchmod(out, mode) == 0;
    const bool closed = ::close(out) == 0;
    if (copied && closed)
        return true;
    CErrnoKeeper keep;
    ::unlink(temporary->c_str());
    return false;
}

// A fresh file beside the target, "<folder>/.<name>.<suffix>"; a name that stands already
// (whatever it is, a link too) is passed over for another one.
int CreateTemporaryFor(const std::string& nativeTarget, std::string* name)
{
    const size_t slash = nativeTarget.rfind('/');
    const std::string base = slash == std::string::npos ? nativeTarget : nativeTarget.substr(slash + 1);
    const std::string stem = FolderOf(nativeTarget) + "/." + base + ".";
    for (int attempt = 0; attempt < 16; ++attempt) {
        *name = stem + g_suffixCall.load()();
        const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes, sets the mode and syncs the temporary; it is closed either way.
bool WriteAndSync(int fd, const void* data, size_t size, unsigned mode)
{
    bool done = WriteAll(fd, static_cast<const char*>(data), size)
        && ::fchmod(fd, static_cast<mode_t>(mode & 0777)) == 0 && ::fsync(fd) == 0;
    CErrnoKeeper keep;
    if (::close(fd) != 0 && done)
        return false;
    return done;
}

void ReportStep(EDurableStep step, const std::string& temporary)
{
    if (const DurableStepHook hook = g_durableStepHook.load())
        hook(step, temporary);
}

// Makes a rename in the folder itself durable. File systems that cannot sync a folder
// (EINVAL) keep their entries anyway.
bool SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

} // namespace

bool CreateFolder(const std::string& path)
{
    const std::string native = ToNativePath(path);
    if (::mkdir(native.c_str(), 0700) != 0)
        return false;
    return ::chmod(native.c_str(), 0700) == 0; // the umask must not narrow it
}

bool RemoveFolderOrLink(const std::string& path)
{
    const std::string native = EntryPath(path);
    struct stat entry {};
    struct stat target {};
    if (::lstat(native.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        if (::stat(native.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        return ::unlink(native.c_str()) == 0;
    }
    return ::rmdir(native.c_str()) == 0;
}

bool SetFileLength(const CFile& file, uint64_t length)
{
    if (length > static_cast<uint64_t>(INT64_MAX)) {
        errno = EFBIG;
        return false;
    }
    int result;
    do
        result = ::ftruncate(file.Descriptor(), static_cast<off_t>(length));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool CopyFileReplacing(const std::string& source, const std::string& target)
{
    CFile in;
    if (!in.Open(source, kOpenRead))
        return false;
    struct stat info {};
    if (::fstat(in.Descriptor(), &info) != 0)
        return false;
    const std::string nativeTarget = ToNativePath(target);
    std::string temporary;
    const mode_t mode = info.st_mode & 0755;
    if (!CopyToTemporary(in.Descriptor(), mode, nativeTarget, &temporary))
        return false;
    if (std::rename(temporary.c_str(), nativeTarget.c_str()) == 0)
        return true;
    CErrnoKeeper keep;
    ::unlink(temporary.c_str());
    return false;
}

// Beside MoveFileReplacing, so that both rename through the call that tests may set.
bool RenameFile(const std::string& from, const std::string& to)
{
    return g_renameCall.load()(ToNativePath(from).c_str(), ToNativePath(to).c_str()) == 0;
}

namespace {

// A moved file that was written durably stays durable only once both folders hold the
// move; as in WriteFileDurably, a folder that cannot be synced fails nothing.
void SyncFoldersOfMove(const std::string& from, const std::string& to)
{
    const std::string target = FolderOf(to);
    SyncFolder(target);
    const std::string source = FolderOf(from);
    if (source != target)
        SyncFolder(source);
}

bool MoveAcrossFileSystems(const std::string& from, const std::string& to)
{
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EXDEV; // only files cross file systems
        return false;
    }
    return CopyFileReplacing(from, to) && ::unlink(from.c_str()) == 0;
}

} // namespace

bool MoveFileReplacing(const std::string& source, const std::string& target)
{
    const std::string from = ToNativePath(source);
    const std::string to = ToNativePath(target);
    const bool moved = g_renameCall.load()(from.c_str(), to.c_str()) == 0
        || (errno == EXDEV && MoveAcrossFileSystems(from, to));
    if (moved)
        SyncFoldersOfMove(from, to);
    return moved;
}

RenameCall SetRenameCall(RenameCall call)
{
    return g_renameCall.exchange(call != nullptr ? call : &std::rename);
}

bool WriteFileDurably(const std::string& path, const void* data, size_t size, unsigned mode)
{
    const std::string native = ToNativePath(path);
    std::string temporary;
    const int fd = CreateTemporaryFor(native, &temporary);
    if (fd < 0)
        return false;
    bool done = WriteAndSync(fd, data, size, mode);
    if (done) {
        ReportStep(EDurableStep::Synced, temporary);
        done = g_renameCall.load()(temporary.c_str(), native.c_str()) == 0;
    }
    if (!done) {
        CErrnoKeeper keep;
        ::unlink(temporary.c_str());
        return false;
    }
    ReportStep(EDurableStep::Renamed, temporary);
    // The new content is in place already: a folder that cannot be synced is no failure
    // of the write, since nothing the caller holds would be right to redo.
    SyncFolder(FolderOf(native));
    return true;
}

DurableStepHook SetDurableStepHook(DurableStepHook hook)
{
    return g_durableStepHook.exchange(hook);
}

TemporarySuffixCall SetTemporarySuffixCall(TemporarySuffixCall call)
{
    return g_suffixCall.exchange(call != nullptr ? call : &RandomSuffix);
}

} // namespace platform::os
