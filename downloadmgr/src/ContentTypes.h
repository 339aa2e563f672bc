#pragma once

#include "gemkplatform/src/filesystem/Path.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>

// The records that every part of the content item manager shares.
namespace downloadmgr {

enum EventCode : int32_t {
    ERROR_UNKNOWN = 0,
    MESSAGE_CUR_CONTENT_LIST_LOADED = 1,
    ERROR_LOAD_CONTENT_LIST_CACHE = 2,
    ERROR_DOWNLOAD_CONTENT_LIST_CACHE = 3,
    ERROR_DOWNLOAD_CONTENT_LIST_CACHE_NOT_FOUND = 4,
    MESSAGE_UPDATE_AVAILABLE = 5,
    MESSAGE_UPDATE_NOT_AVAILABLE = 6,
    ERROR_DOWNLOAD_CONTENT_VERSION = 7,
    ERROR_DOWNLOAD_CONTENT_VERSION_TIMEOUT = 8,
    ERROR_PARSE_CONTENT_VERSION = 9,
    ERROR_DOWNLOAD_CONTENT_LIST = 10,
    ERROR_PARSE_CONTENT_LIST = 11,
    MESSAGE_DOWNLOAD_STARTED = 12,
    MESSAGE_DOWNLOAD_COMPLETED = 13,
    ERROR_DOWNLOAD = 14,
    ERROR_NOT_ENOUGH_FREE_SPACE = 15,
    MESSAGE_INSTALL_STARTED = 16,
    MESSAGE_INSTALL_COMPLETED = 17,
    MESSAGE_INSTALL_FILE = 18,
    ERROR_INSTALL = 19,
    MESSAGE_UNINSTALL_STARTED = 20,
    MESSAGE_UNINSTALL_COMPLETED = 21,
    MESSAGE_UNINSTALL_FILE = 22,
    ERROR_UNINSTALL = 23,
    MESSAGE_PROGRESS_STOPPED = 24,
    MESSAGE_PROGRESS_RESUMED = 25,
    MESSAGE_INTERNAL_CUR_CONTENT_LIST_DOWNLOADED = 26,
    MESSAGE_INTERNAL_NEW_CONTENT_LIST_DOWNLOADED = 27,
    MESSAGE_INTERNAL_UPDATE_DOWNLOAD_STARTED = 28,    // delivered as 12
    MESSAGE_INTERNAL_UPDATE_DOWNLOAD_COMPLETED = 29,  // delivered as 13
    MESSAGE_INTERNAL_UPDATE_DOWNLOAD_ERROR = 30,      // delivered as 14 without item id
    MESSAGE_INTERNAL_UPDATE_NOT_ENOUGH_FREE_SPACE = 31, // delivered as 15 without item id
    MESSAGE_INTERNAL_UPDATE_INSTALL_STARTED = 32,     // delivered as 16
    MESSAGE_INTERNAL_UPDATE_INSTALL_COMPLETED = 33,   // delivered as 17
    MESSAGE_INTERNAL_UPDATE_INSTALL_ERROR = 34,       // delivered as 19 without item id
    MESSAGE_INTERNAL_INSTALL_ALL_COMPLETED = 35,
};

// One queued event; the texts are empty unless the code says otherwise.
struct Event {
    int32_t code = ERROR_UNKNOWN;
    std::string contentVersion;
    std::string itemId;
    std::string attribute;
};

struct Folders {
    gemk::filesystem::Path downloadFolder; // partial and temporary files
    gemk::filesystem::Path installFolder;  // root of the installed item files
    gemk::filesystem::Path stateFolder;    // "config.xml" and the current content list
};

// Joined into the names of the server's content list files.
struct ContentListKey {
    std::string first;
    std::string second;
    std::string third;
};

// One file of an item, in the order of the server's list.
struct ContentFile {
    gemk::filesystem::Path rel_path; // folder relative to the install folder
    std::string url;
    std::string hash;        // expected SHA-1, lower-case hexadecimal
    uint32_t downloaded = 0; // 0 in every list from the server
    uint32_t size = 0;
    std::string attr;        // handed on to the installer
};

// One content list; items ordered by id.
struct Content {
    std::string contentVersion;
    std::string minClient;
    std::string userData;
    std::map<std::string, std::list<ContentFile>> items;
};

// The file's place relative to the install folder: rel_path joined with the last segment
// of its address, a query part included.
gemk::filesystem::Path GetFileRelativePath(const ContentFile& file);

// Whether the path, once its "." and ".." segments are resolved, lies below the folder
// (the folder itself does not count). Every path built under the install folder is checked
// with it before anything is deleted, moved or made there.
bool IsPathInsideFolder(const gemk::filesystem::Path& folder, const gemk::filesystem::Path& path);

} // namespace downloadmgr
