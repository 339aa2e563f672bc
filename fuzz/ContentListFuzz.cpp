// The content server's answers: the input is read both as a content list and as a version
// document. Whatever a list that is accepted holds, every file's place lies inside the
// install folder.
#include "downloadmgr/src/ContentManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    downloadmgr::ContentManager::ParseVersion(data, size);
    downloadmgr::Content content;
    if (!downloadmgr::ContentManager::ParseContentList(content, data, size))
        return 0;
    const gemk::filesystem::Path installFolder(std::string("/home/player/content"));
    for (const auto& item : content.items) {
        for (const downloadmgr::ContentFile& file : item.second) {
            const gemk::filesystem::Path target = installFolder / downloadmgr::GetFileRelativePath(file).GetUtf8String();
            if (!downloadmgr::IsPathInsideFolder(installFolder, target))
                std::abort();
        }
    }
    return 0;
}
