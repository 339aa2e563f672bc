#include "downloadmgr/src/ContentTypes.h"

namespace downloadmgr {

gemk::filesystem::Path GetFileRelativePath(const ContentFile& file)
{
    // Read as a path, every "/" is a "\" and repeated separators collapse, so the name is
    // what follows the last separator.
    const gemk::filesystem::Path address(file.url);
    return file.rel_path / address.GetFileName().GetUtf8String();
}

} // namespace downloadmgr
