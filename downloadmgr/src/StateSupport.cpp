/*
 * Small helpers for code that restores state from disk: access to the file manager, a size-limited
 * read, a check that a path stays inside a folder, and the error records for missing attributes.
 * The folder check resolves both sides through RealPath and compares the results as text.
 */
#include "downloadmgr/src/StateSupport.h"

#include "gemkplatform/src/common/Log.h"
#include "gemkplatform/src/entry/Entry.h"
#include "gemkplatform/src/filesystem/FileManager.h"
#include "gemkplatform/src/filesystem/detail/NativePath.h"

#include <sys/stat.h>

#include <cstdlib>

namespace downloadmgr::detail {

using gemk::log::Level;

std::shared_ptr<gemk::filesystem::FileManagerGeneric> GetFileManager()
{
    const std::shared_ptr<gemk::Entry> entry = gemk::GetGemk();
    return entry ? entry->GetFileManager() : nullptr;
}

std::vector<uint8_t> ReadBounded(gemk::filesystem::FileManagerGeneric& files, const gemk::filesystem::Path& path,
    uint64_t maxBytes)
{
    std::vector<uint8_t> bytes;
    // The record needs both a failed read and a size above the limit; a read that fails otherwise
    // returns without one.
    if (!files.ReadFileUpTo(path, maxBytes, &bytes) && files.GetFileSize(path) > maxBytes)
        GEMK_LOG(Level::Error).Message("File is larger than it may be. Ignoring it")
            .AddParam(gemk::log::Param("path", path)).AddParam(gemk::log::Param("limit", maxBytes));
    return bytes;
}

namespace {

// The real path of an existing entry, links and ".." resolved; empty when it has none.
std::string RealPath(gemk::filesystem::FileManagerGeneric& files, const gemk::filesystem::Path& path)
{
    std::string native;
    if (!gemk::filesystem::detail::ToNativePath(files.UnmapPath(path), &native))
        return std::string();
    // Given a null buffer, realpath allocates the result, so the text is copied before it is
    // freed; free accepts the null of a failed call.
    char* real = ::realpath(native.c_str(), nullptr);
    const std::string text = real ? real : "";
    std::free(real);
    return text;
}

} // namespace

bool IsFileInsideFolderOnDisk(gemk::filesystem::FileManagerGeneric& files, const gemk::filesystem::Path& folder,
    const gemk::filesystem::Path& file)
{
    // Only the parent gets resolved below, so a last segment of ".." would step out of the folder
    // unnoticed.
    const std::string name = file.GetFileName().GetUtf8String();
    if (name.empty() || name == "." || name == "..")
        return false;
    const std::string root = RealPath(files, folder);
    // The parent is resolved instead of the file, because realpath fails for a file that does not
    // exist.
    const std::string parent = RealPath(files, file.GetParent());
    if (root.empty() || parent.empty())
        return false;
    // The added slash keeps siblings out: with root "/data/dl", the parent "/data/dl/x" passes and
    // "/data/dl2" does not.
    if (parent != root && parent.compare(0, root.size() + 1, root + "/") != 0)
        return false;
    struct stat entry {};
    // lstat looks at the entry itself and does not follow a link; when it fails, the file counts
    // as inside.
    return ::lstat((parent + "/" + name).c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode);
}

void LogMissingItemAttribute(const std::string& name, const std::string& id)
{
    if (name == "id") {
        GEMK_LOG(Level::Error) << "id attribute is empty. State for item can not be applied";
        return;
    }
    GEMK_LOG(Level::Error) << name + " attribute is empty. State for item" << id << "can not be applied";
}

void LogMissingFileAttribute(const std::string& name, const char* keyName, const std::string& keyValue,
    const std::string& id)
{
    // The missing attribute is the very one that names the file, so the record has only the item
    // to point at.
    if (name == keyName) {
        GEMK_LOG(Level::Error) << name + " attribute is empty. State for file in item" << id << "can not be applied";
        return;
    }
    GEMK_LOG(Level::Error) << name + " attribute is empty. State for file" << keyValue << "in item" << id
                           << "can not be applied";
}

} // namespace downloadmgr::detail
