#include "updater/Unzip.h"

#include "updater/TextConversion.h"

#include "platform/os/File.h"
#include "platform/os/FileMode.h"
#include "platform/os/FileSystem.h"

#include <unzip.h>

#include <sys/stat.h>

#include <memory>

namespace updater {

namespace {

constexpr size_t kMaxNameLength = 1023;
constexpr size_t kCopyPieceSize = 1024;
constexpr unsigned kMadeOnUnix = 3;

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The entry's path inside the folder, joined with "\"; false when it is absolute, has
// a drive prefix, leads out of the folder through ".." or holds a zero byte.
bool SafeRelativePath(const std::string& name, std::string* path)
{
    // A zero byte would cut the path short at the system call.
    if (name.empty() || IsSeparator(name[0]) || name.find('\0') != std::string::npos)
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    std::vector<std::string> parts;
    size_t begin = 0;
    while (begin <= name.size()) {
        size_t end = begin;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        const std::string part = name.substr(begin, end - begin);
        if (part == "..") {
            if (parts.empty())
                return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    if (parts.empty())
        return false;
    path->clear();
    for (const std::string& part : parts) {
        if (!path->empty())
            *path += '\\';
        *path += part;
    }
    return true;
}

struct EntryKind {
    bool isFolder = false;
    bool isLink = false;
    unsigned mode = 0;
};

// Folder or file, and the mode to create it with.
EntryKind ClassifyEntry(const std::string& name, const unz_file_info64& info)
{
    EntryKind kind;
    kind.isFolder = IsSeparator(name.back());
    const unsigned unixMode = static_cast<unsigned>(info.external_fa >> 16);
    const bool fromUnix = (info.version >> 8) == kMadeOnUnix && (unixMode & 0777u) != 0;
    kind.isLink = (info.version >> 8) == kMadeOnUnix && S_ISLNK(unixMode);
    // The files go into the game folder: nobody but their owner may change them.
    if (kind.isFolder)
        kind.mode = fromUnix ? ((unixMode & 0755u) | 0700u) : 0755u;
    else
        kind.mode = fromUnix ? ((unixMode & 0755u) | 0600u) : 0644u;
    return kind;
}

// Copies the current entry into a new file at path, closing the entry with its
// checksum test.
bool UnpackFile(void* zip, const std::string& path, unsigned mode, std::vector<std::string>* writtenFiles)
{
    using namespace platform::os;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    DeleteFile(path); // replaced, and never written through a link standing there
    CFile file;
    if (!file.Open(path, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, mode)) {
        unzCloseCurrentFile(zip);
        return false;
    }
    if (writtenFiles != nullptr)
        writtenFiles->push_back(path);
    char piece[kCopyPieceSize];
    bool ok = true;
    for (;;) {
        const int read = unzReadCurrentFile(zip, piece, sizeof(piece));
        if (read <= 0) {
            ok = read == 0;
            break;
        }
        if (file.Write(piece, static_cast<uint32_t>(read)) != read) {
            ok = false;
            break;
        }
    }
    ok = file.Close() && ok;
    return unzCloseCurrentFile(zip) == UNZ_OK && ok;
}

bool UnpackEntry(void* zip, const std::string& folder, std::vector<std::string>* writtenFiles, std::string* entryName)
{
    unz_file_info64 info{};
    char name[kMaxNameLength + 1];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    if (info.size_filename == 0 || info.size_filename > kMaxNameLength)
        return true; // a name that does not fit is never cut into another one
    *entryName = std::string(name, info.size_filename);
    // A name in another code page (old Windows archivers write CP437) has no UTF-8 form
    // here: the file could never be installed.
    if (!IsUtf8Text(*entryName))
        return false;
    const EntryKind kind = ClassifyEntry(*entryName, info);
    std::string relative;
    if (kind.isLink || !SafeRelativePath(*entryName, &relative))
        return true;
    const std::string path = folder + relative;
    if (kind.isFolder) {
        // Like the archive's own folders, one level at a time; a failure shows at its files.
        platform::os::CreateFolderWithMode(path, kind.mode);
        return true;
    }
    return UnpackFile(zip, path, kind.mode, writtenFiles);
}

} // namespace

bool Unzip(const std::string& archivePath, const std::string& folderPath, std::vector<std::string>* writtenFiles,
           std::string* failedEntry)
{
    if (folderPath.empty() || !platform::os::CreateFolderChain(folderPath))
        return false;
    std::string folder = folderPath;
    if (folder.back() != '\\')
        folder += '\\';
    ZipHandle zip(unzOpen64(platform::os::ToNativePath(archivePath).c_str()));
    if (!zip || unzGoToFirstFile(zip.get()) != UNZ_OK)
        return false;
    for (;;) {
        std::string entryName;
        if (!UnpackEntry(zip.get(), folder, writtenFiles, &entryName)) {
            if (failedEntry != nullptr)
                *failedEntry = entryName;
            return false;
        }
        const int next = unzGoToNextFile(zip.get());
        if (next == UNZ_END_OF_LIST_OF_FILE)
            break;
        if (next != UNZ_OK)
            return false;
    }
    return unzClose(zip.release()) == UNZ_OK;
}

} // namespace updater
