#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gemk::filesystem {
class FileManagerGeneric;
class Path;
}

// What the parts of the content item manager share for files and for restoring their
// nodes of the state file.
namespace downloadmgr::detail {

// The platform's file manager; empty without a platform entry.
std::shared_ptr<gemk::filesystem::FileManagerGeneric> GetFileManager();

// The whole file when it holds at most `maxBytes`; a larger one is refused with an error
// record naming it, and reads as empty, as a missing one does.
std::vector<uint8_t> ReadBounded(gemk::filesystem::FileManagerGeneric& files, const gemk::filesystem::Path& path,
    uint64_t maxBytes);

// Whether a file named by a state file lies in the folder or below it on disk, with ".."
// and links resolved: its own folder resolves inside the folder's real one, and it is no
// link itself. A missing file in such a place counts as inside, so that its move fails
// as a move of a vanished file does.
bool IsFileInsideFolderOnDisk(gemk::filesystem::FileManagerGeneric& files, const gemk::filesystem::Path& folder,
    const gemk::filesystem::Path& file);

// The first required attribute the element lacks; null when it has them all. Present
// with an empty value counts as present.
template <size_t N>
const char* MissingAttribute(const pugi::xml_node& element, const char* const (&names)[N])
{
    for (const char* name : names) {
        if (!element.attribute(name))
            return name;
    }
    return nullptr;
}

// The error records of a restore that stops at a missing attribute of an item, or of one
// of its files, whose first attribute (`keyName`) names it in the record.
void LogMissingItemAttribute(const std::string& name, const std::string& id);
void LogMissingFileAttribute(const std::string& name, const char* keyName, const std::string& keyValue,
    const std::string& id);

} // namespace downloadmgr::detail
