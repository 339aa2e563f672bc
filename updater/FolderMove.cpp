#include "updater/FolderMove.h"

#include "updater/TextConversion.h"

#include "platform/os/FileSystem.h"

#include <vector>

namespace updater {

namespace {

std::u16string JoinTarget(const std::u16string& folder, const std::u16string& name)
{
    return folder.empty() ? name : folder + u"\\" + name;
}

} // namespace

void MoveFolderContent(const std::u16string& sourceFolder, const std::u16string& targetFolder)
{
    std::vector<platform::os::DirEntry> entries;
    if (!platform::os::ListFolder(WideTextToAcp(sourceFolder), "*.*", &entries))
        return;
    for (const platform::os::DirEntry& entry : entries) {
        const std::u16string name = AcpTextToWide(entry.name);
        if (name.empty())
            continue; // a name that is not UTF-8 has no wide form
        const std::u16string source = sourceFolder + u"\\" + name;
        if (entry.isFolder && !entry.isSymlink) {
            const std::u16string target = JoinTarget(targetFolder, name);
            platform::os::CreateFolderChain(WideTextToAcp(target));
            MoveFolderContent(source, target);
        } else {
            MoveOneFile(source, targetFolder, name);
        }
    }
}

void MoveOneFile(const std::u16string& sourceFile, const std::u16string& targetFolder, const std::u16string& name)
{
    platform::os::RenameFile(WideTextToAcp(sourceFile), WideTextToAcp(JoinTarget(targetFolder, name)));
}

} // namespace updater
