#include "platform/os/FileSystem.h"

#include "platform/os/File.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Bytes of the character at text[at]: one UTF-8 sequence (its lead byte and the
// continuation bytes that follow, as many as the lead asks for), else a single byte.
size_t CharacterLength(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t expected = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        expected = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        expected = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        expected = 4;
    size_t length = 1;
    while (length < expected && at + length < text.size()
           && IsContinuation(static_cast<unsigned char>(text[at + length])))
        ++length;
    return length;
}

// The final component of a path, without trailing separators.
std::string_view LastComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Dot-files and dot-folders are hidden; "." and ".." only name folders.
bool IsHiddenName(std::string_view name)
{
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

// Attributes of path: lstat for the entry itself, stat for what a link points to.
FileAttributes ReadAttributes(const std::string& path, std::string_view name)
{
    FileAttributes attributes;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return attributes;
    attributes.exists = true;
    attributes.isSymlink = S_ISLNK(info.st_mode);
    attributes.isHidden = IsHiddenName(name);
    if (attributes.isSymlink && ::stat(path.c_str(), &info) != 0)
        return attributes; // a dangling link: the entry exists, it points to nothing
    attributes.isFolder = S_ISDIR(info.st_mode);
    if (S_ISREG(info.st_mode))
        attributes.size = static_cast<uint64_t>(info.st_size);
    return attributes;
}

// ASCII letters folded to lower case, as strcasecmp does; ties broken by bytes.
bool ListingOrder(const DirEntry& a, const DirEntry& b)
{
    const size_t common = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(FoldAscii(a.name[i]));
        const auto y = static_cast<unsigned char>(FoldAscii(b.name[i]));
        if (x != y)
            return x < y;
    }
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    return a.name < b.name;
}

// Makes one folder of a chain; true when it is a folder afterwards.
bool MakeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return ::chmod(path.c_str(), 0700) == 0; // the umask must not widen or narrow it
    if (errno != EEXIST)
        return false;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace

std::string EntryPath(const std::string& path)
{
    std::string native = ToNativePath(path);
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return native;
}

FileAttributes GetAttributes(const std::string& path)
{
    // "link/" would make lstat follow the link and report the folder it points to.
    const std::string native = EntryPath(path);
    return ReadAttributes(native, LastComponent(native));
}

bool Exists(const std::string& path)
{
    return GetAttributes(path).exists;
}

bool IsFolder(const std::string& path)
{
    return GetAttributes(path).isFolder;
}

bool MatchMask(std::string_view mask, std::string_view name)
{
    if (mask == "*.*")
        return true;
    size_t m = 0;
    size_t n = 0;
    size_t starMask = std::string_view::npos; // mask position after the last "*"
    size_t starName = 0;                      // where that "*" run ends in name
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = ++m;
            starName = n;
        } else if (m < mask.size() && mask[m] == '?') {
            ++m;
            n += CharacterLength(name, n);
        } else if (m < mask.size() && FoldAscii(mask[m]) == FoldAscii(name[n])) {
            ++m;
            ++n;
        } else if (starMask != std::string_view::npos) {
            // The "*" takes one more whole character, so "?" never lands inside one.
            starName += CharacterLength(name, starName);
            n = starName;
            m = starMask;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

namespace {

// The attributes of a listed entry: without sizes, the listing's own kind of entry spares
// the status call where the file system gives it (links are still followed).
FileAttributes ListedAttributes(const std::string& folder, const dirent& item, bool withSizes)
{
    const std::string_view name = item.d_name;
    if (withSizes || (item.d_type != DT_DIR && item.d_type != DT_REG))
        return ReadAttributes(folder + item.d_name, name);
    FileAttributes attributes;
    attributes.exists = true;
    attributes.isFolder = item.d_type == DT_DIR;
    attributes.isHidden = IsHiddenName(name);
    return attributes;
}

bool ListEntries(const std::string& folder, const std::string& mask, bool withSizes, std::vector<DirEntry>* entries)
{
    entries->clear();
    std::string native = ToNativePath(folder);
    DIR* dir = ::opendir(native.c_str());
    if (dir == nullptr)
        return false;
    if (native.empty() || native.back() != '/')
        native += '/';
    for (;;) {
        errno = 0; // readdir tells its end from a failure only through errno
        const dirent* item = ::readdir(dir);
        if (item == nullptr)
            break;
        const std::string_view name = item->d_name;
        if (name == "." || name == ".." || !MatchMask(mask, name))
            continue;
        const FileAttributes attributes = ListedAttributes(native, *item, withSizes);
        entries->push_back({std::string(name), attributes.isFolder, attributes.isHidden,
                            attributes.isSymlink, attributes.size});
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        entries->clear();
        errno = readError;
        return false;
    }
    if (entries->empty()) {
        errno = ENOENT;
        return false;
    }
    std::sort(entries->begin(), entries->end(), ListingOrder);
    return true;
}

} // namespace

bool ListFolder(const std::string& folder, const std::string& mask, std::vector<DirEntry>* entries)
{
    return ListEntries(folder, mask, true, entries);
}

bool ListFolderKinds(const std::string& folder, const std::string& mask, std::vector<DirEntry>* entries)
{
    return ListEntries(folder, mask, false, entries);
}

bool CreateFolderChain(const std::string& path)
{
    const std::string native = ToNativePath(path);
    if (native.empty()) {
        errno = ENOENT;
        return false;
    }
    // Each prefix that ends before a separator, then the whole path.
    for (size_t at = native.find('/', 1); at != std::string::npos; at = native.find('/', at + 1)) {
        if (native[at - 1] == '/')
            continue;
        if (!MakeFolder(native.substr(0, at)))
            return false;
    }
    return native.back() == '/' || MakeFolder(native);
}

bool RemoveFolder(const std::string& path)
{
    return ::rmdir(ToNativePath(path).c_str()) == 0;
}

bool DeleteFile(const std::string& path)
{
    return ::unlink(EntryPath(path).c_str()) == 0;
}

} // namespace platform::os
