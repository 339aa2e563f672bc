/*
 * Lists the program files in a folder and stops running processes by name and location. Folder
 * paths are converted to narrow text for the platform calls and names are returned as UTF-16, so a
 * list from GetExeList can be passed straight to KillProcesses.
 */
#include "updater/ProgramFiles.h"

#include "updater/TextConversion.h"

#include "platform/os/File.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Process.h"

#include <algorithm>

namespace updater {

namespace {

const char kProgramMask[] = "*.exe";

void CollectProgramFiles(const std::string& folder, std::vector<std::u16string>* names)
{
    std::vector<platform::os::DirEntry> entries;
    if (!platform::os::ListFolder(folder, "*.*", &entries))
        return;
    for (const platform::os::DirEntry& entry : entries) {
        const std::string path = folder + "\\" + entry.name;
        // For a folder the mask decides whether to descend: "setup.exe" is searched, "tools" is
        // not. A file that misses the mask still counts when IsProgramFile accepts it.
        const bool matches = platform::os::MatchMask(kProgramMask, entry.name);
        if (entry.isFolder) {
            // A linked folder could lead back up the tree.
            if (matches && !entry.isSymlink)
                CollectProgramFiles(path, names);
        } else if (matches || platform::os::IsProgramFile(path)) {
            const std::u16string wide = AcpTextToWide(entry.name);
            if (!wide.empty())
                names->push_back(wide);
        }
    }
}

std::u16string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return AcpTextToWide(slash == std::string::npos ? path : path.substr(slash + 1));
}

} // namespace

std::vector<std::u16string> GetExeList(const std::u16string& folder)
{
    std::vector<std::u16string> names;
    CollectProgramFiles(WideTextToAcp(folder), &names);
    return names;
}

bool IsFileExist(const std::u16string& folder, const std::u16string& name)
{
    const std::string mask = WideTextToAcp(name);
    std::vector<platform::os::DirEntry> entries;
    // The name itself serves as the listing mask, so an empty one is turned away first.
    return !mask.empty() && platform::os::ListFolder(WideTextToAcp(folder), mask, &entries) && !entries.empty();
}

bool KillProcesses(const std::vector<std::u16string>& names, const std::u16string& folder)
{
    std::string inside = platform::os::ToNativePath(WideTextToAcp(folder));
    // Trailing slashes are cut and exactly one is put back, so "/opt/game/" does not match
    // "/opt/game2/run" as a prefix. The root stays "/".
    while (inside.size() > 1 && inside.back() == '/')
        inside.pop_back();
    if (inside.empty() || inside[0] != '/')
        return false;
    if (inside != "/")
        inside += '/';
    const int self = platform::os::GetCurrentProcessId();
    const uint32_t user = platform::os::GetCurrentUserId();
    bool stopped = false;
    for (const platform::os::ProcessEntry& process : platform::os::ListProcesses()) {
        // Another user's processes are left alone, also when running as root.
        if (process.pid == 0 || process.pid == self || process.ownerUid != user)
            continue;
        // A program of the same name elsewhere is none of the game's.
        if (process.programPath.compare(0, inside.size(), inside) != 0)
            continue;
        const std::u16string name = BaseName(process.programPath);
        // StopProcess stands left of the ||, so it runs for every match even after an earlier one
        // succeeded.
        if (!name.empty() && std::find(names.begin(), names.end(), name) != names.end())
            stopped = platform::os::StopProcess(process.pid) || stopped;
    }
    return stopped;
}

} // namespace updater
