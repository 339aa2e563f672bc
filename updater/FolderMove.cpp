#include "updater/FolderMove.h"

#include "updater/TextConversion.h"

#include "platform/os/FileMode.h"
#include "platform/os/FileSystem.h"

#include <vector>

namespace updater {

namespace {

std::u16string JoinTarget(const std::u16string& folder, const std::u16string& name)
{
    return folder.empty() ? name : folder + u"\\" + name;
}

// A folder missing in the target gets the source folder's mode, without group or
// world write and special bits; one that exists keeps its own.
void CreateTargetFolder(const std::string& source, const std::string& target)
{
    unsigned mode = 0700;
    platform::os::GetFileMode(source, &mode);
    platform::os::CreateFolderWithMode(target, mode & 0755u);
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
            continue; // no wide form: the leftover check deletes such names before
        const std::u16string source = sourceFolder + u"\\" + name;
        if (entry.isFolder && !entry.isSymlink) {
            const std::u16string target = JoinTarget(targetFolder, name);
            CreateTargetFolder(WideTextToAcp(source), WideTextToAcp(target));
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
