#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Attributes, listings and changes of the file system. Paths are UTF-8, either separator.
namespace platform::os {

struct FileAttributes {
    bool exists = false;
    bool isFolder = false;
    bool isHidden = false;  // the name starts with "."
    bool isSymlink = false; // the entry itself is a symbolic link
    uint64_t size = 0;
};

// path in the native form without trailing separators, so that a link it ends in names
// the link itself ("/" stays "/").
std::string EntryPath(const std::string& path);

// The attributes of the entry itself (a link is not followed for isSymlink,
// but isFolder and size describe what it points to).
FileAttributes GetAttributes(const std::string& path);
bool Exists(const std::string& path);
bool IsFolder(const std::string& path);

struct DirEntry {
    std::string name; // the name only, no folder
    bool isFolder = false;
    bool isHidden = false;
    bool isSymlink = false;
    uint64_t size = 0;
};

// True when name matches mask: "*" any run, "?" one character (one UTF-8 sequence),
// ASCII letters fold, everything else literal; "*.*" matches every name.
bool MatchMask(std::string_view mask, std::string_view name);

// The names of one folder that match mask, without "." and "..", sorted ASCII
// case-insensitively (letters folded to lower case), then by bytes. False with the last error ENOENT when nothing matches.
bool ListFolder(const std::string& folder, const std::string& mask, std::vector<DirEntry>* entries);
// The same without sizes (all 0), which spares a status call per entry on file systems
// whose listings tell folders from files.
bool ListFolderKinds(const std::string& folder, const std::string& mask, std::vector<DirEntry>* entries);

// Creates the folder and every missing parent with mode 0700; true when it exists afterwards.
bool CreateFolderChain(const std::string& path);
// Removes an empty folder.
bool RemoveFolder(const std::string& path);
bool DeleteFile(const std::string& path);
// Renames, replacing an existing file at the target.
bool RenameFile(const std::string& from, const std::string& to);

} // namespace platform::os
