#include "platform/os/Folders.h"

#include "platform/os/File.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::os {

namespace {

bool IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// The path without trailing "/", except that "/" stays itself.
std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// base + "/" + name, with no doubled separator.
std::string JoinPath(std::string base, const std::string& name)
{
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + '/' + name;
}

// $HOME when absolute, else the home of the user's password entry; empty when neither.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home))
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || !IsAbsolute(found->pw_dir))
        return std::string();
    return found->pw_dir;
}

// A real folder of the user that nobody else may enter: owner only, all of rwx.
bool IsPrivateFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

// The per-user folder under the temporary root: made 0700 when missing, used only when
// it is private afterwards. A planted link or someone else's folder is refused.
bool PreparePerUserFolder(const std::string& path)
{
    const bool created = ::mkdir(path.c_str(), 0700) == 0;
    if (!created && errno != EEXIST)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool usable = ::fstat(fd, &info) == 0;
    // Only a folder made just now is set to 0700; an old one is taken as it is or not at all.
    if (usable && created && info.st_uid == ::geteuid())
        usable = ::fchmod(fd, 0700) == 0 && ::fstat(fd, &info) == 0;
    usable = usable && IsPrivateFolder(info);
    ::close(fd);
    return usable;
}

// A fresh private folder under root, named after the user; empty when none can be made.
std::string MakeFreshFolder(const std::string& root)
{
    std::string name = JoinPath(root, "zj-" + std::to_string(::geteuid()) + "-XXXXXX");
    if (::mkdtemp(name.data()) == nullptr)
        return std::string();
    if (::chmod(name.c_str(), 0700) != 0) {
        ::rmdir(name.c_str());
        return std::string();
    }
    return name;
}

// The per-user folder under root, else a fresh one there; empty when neither can be made.
std::string FormUnder(const std::string& root)
{
    const std::string perUser = JoinPath(root, "zj-" + std::to_string(::geteuid()));
    if (PreparePerUserFolder(perUser))
        return perUser + '/';
    const std::string fresh = MakeFreshFolder(root);
    return fresh.empty() ? fresh : fresh + '/';
}

std::string WithTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

std::string GetCurrentFolder()
{
    char* path = ::getcwd(nullptr, 0);
    if (path == nullptr)
        return std::string();
    std::string folder = path;
    std::free(path);
    return folder;
}

bool SetCurrentFolder(const std::string& path)
{
    return ::chdir(ToNativePath(path).c_str()) == 0;
}

std::string GetModulePath()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2); // the name may have been cut: try a larger buffer
    }
}

std::string GetUserDataRoot()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (IsAbsolute(dataHome))
        return WithoutTrailingSlashes(dataHome);
    const std::string home = HomeFolder();
    if (home.empty())
        return std::string();
    return JoinPath(home, ".local/share");
}

std::string GetSharedDataRoot()
{
    // The shared folder shadows the installed files, so only a folder that nobody but
    // root or the user can change is trusted.
    const char* shared = std::getenv("ZJ_SHARED_DATA_HOME");
    if (!IsAbsolute(shared))
        return std::string();
    struct stat info {};
    if (::stat(shared, &info) != 0 || !S_ISDIR(info.st_mode))
        return std::string();
    if (info.st_uid != 0 && info.st_uid != ::geteuid())
        return std::string();
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::string();
    return WithoutTrailingSlashes(shared);
}

std::string FormUserTempFolder(const char* runtimeDir, const char* tempDir, const char* fallbackRoot)
{
    struct stat info {};
    if (IsAbsolute(runtimeDir) && ::lstat(runtimeDir, &info) == 0 && IsPrivateFolder(info))
        return WithTrailingSlash(WithoutTrailingSlashes(runtimeDir));
    // A TMPDIR naming a missing folder must not leave the start-up log and early dumps nowhere.
    if (IsAbsolute(tempDir)) {
        const std::string folder = FormUnder(tempDir);
        if (!folder.empty())
            return folder;
    }
    return FormUnder(fallbackRoot);
}

std::string GetUserTempFolder()
{
    static const std::string folder = FormUserTempFolder(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"));
    return folder;
}

} // namespace platform::os
