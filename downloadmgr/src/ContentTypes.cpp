#include "downloadmgr/src/ContentTypes.h"

#include <string>
#include <vector>

namespace downloadmgr {
namespace {

// The segments of a path text with "." dropped and ".." applied; either slash separates.
// A leading separator becomes an empty first segment, so that absolute and relative paths
// never match. False when ".." climbs above the start.
bool ResolveSegments(const std::string& text, std::vector<std::string>& segments)
{
    segments.clear();
    if (!text.empty() && (text[0] == '\\' || text[0] == '/'))
        segments.emplace_back();
    const size_t rootSegments = segments.size();
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find_first_of("\\/", begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string segment = text.substr(begin, end - begin);
        begin = end + 1;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (segments.size() == rootSegments)
                return false;
            segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    return true;
}

} // namespace

gemk::filesystem::Path GetFileRelativePath(const ContentFile& file)
{
    // Read as a path, every "/" is a "\" and repeated separators collapse, so the name is
    // what follows the last separator.
    const gemk::filesystem::Path address(file.url);
    return file.rel_path / address.GetFileName().GetUtf8String();
}

bool IsPathInsideFolder(const gemk::filesystem::Path& folder, const gemk::filesystem::Path& path)
{
    std::vector<std::string> folderSegments;
    std::vector<std::string> pathSegments;
    if (folder.IsEmpty() || !ResolveSegments(folder.GetUtf8String(), folderSegments)
        || !ResolveSegments(path.GetUtf8String(), pathSegments))
        return false;
    if (pathSegments.size() <= folderSegments.size())
        return false;
    for (size_t i = 0; i < folderSegments.size(); ++i) {
        if (pathSegments[i] != folderSegments[i])
            return false;
    }
    return true;
}

} // namespace downloadmgr
