// The installation half of SproutUpdater: package download, check, installer or
// unpacking, and the stop-and-replace steps.
#include "updater/SproutUpdater.h"
#include "updater/SproutUpdaterLog.h"

#include "updater/CurlSetup.h"
#include "updater/FolderMove.h"
#include "updater/LeftoverRecord.h"
#include "updater/LogRecord.h"
#include "updater/PackageCheck.h"
#include "updater/PackageFiles.h"
#include "updater/ProgramFiles.h"
#include "updater/TextConversion.h"
#include "updater/Unzip.h"
#include "updater/UrlContent.h"

#include "platform/os/File.h"
#include "platform/os/FileMode.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Folders.h"
#include "platform/os/Process.h"
#include "platform/os/System.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>


namespace updater {

namespace {

const char kDownloadAndExtract[] = "SproutUpdater::DownloadAndExtract";
const char kCheckUnprocessedFiles[] = "SproutUpdater::CheckUnprocessedFiles";
const char kDownloadRoot[] = "updater";
constexpr double kSpaceFactor = 4.0;
constexpr long kStatusOk = 200;
// Stopped programs need a moment to let go of their files.
constexpr std::chrono::milliseconds kAfterStopWait(2000);

bool EndsWith(const std::string& text, const char* suffix)
{
    // The size test guards the subtraction, which would wrap for a text shorter than the suffix.
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

curl_off_t MaxFileSize(uint64_t limit)
{
    // libcurl takes this size as a signed number. The default limit of DownloadFile, the largest
    // uint64_t, would turn negative in a plain cast, so it is capped first.
    return static_cast<curl_off_t>(std::min<uint64_t>(limit, std::numeric_limits<curl_off_t>::max()));
}

// Downloads the link into the open file, with progress messages through the client.
// True when the transfer completed with status 200; else the reason.
bool TransferPackage(CURL* curl, const std::string& link, DownloadFile* download, ZMQClient* client,
                     std::string* failure)
{
    // The chain stops at the first refused option, so no transfer starts half configured. The
    // write callback casts its data pointer back to DownloadFile, so those two options must be
    // changed together. libcurl calls the progress function only when NOPROGRESS is switched off.
    const bool ready = PrepareCurlHandle(curl, link)
                       && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_file_cb_func) == CURLE_OK
                       && curl_easy_setopt(curl, CURLOPT_WRITEDATA, download) == CURLE_OK
                       // An answer announcing more is refused before its first byte.
                       && curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, MaxFileSize(download->limit)) == CURLE_OK
                       && curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK
                       && curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress_cb_func) == CURLE_OK
                       && curl_easy_setopt(curl, CURLOPT_XFERINFODATA, client) == CURLE_OK;
    if (!ready) {
        *failure = "the transfer cannot be set up";
        return false;
    }
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Comes before the general result because a transfer stopped by the callback is reported by
    // libcurl as a plain write error, which would hide the real reason.
    if (download->overflowed || result == CURLE_FILESIZE_EXCEEDED) {
        *failure = "the package is longer than the " + std::to_string(download->limit) + " bytes allowed";
        return false;
    }
    if (result != CURLE_OK) {
        *failure = curl_easy_strerror(result);
        return false;
    }
    // libcurl can report success for an error page that arrived in full, so the status is tested
    // separately.
    if (status != kStatusOk) {
        *failure = "HTTP status " + std::to_string(status);
        return false;
    }
    return true;
}

} // namespace

std::u16string SproutUpdater::GameName() const
{
    // Yields the same form as the names KillProcesses compares, which are also cut after the last
    // "/": "bin/play" gives "play".
    const size_t slash = m_gameFileName.rfind(u'/');
    return slash == std::u16string::npos ? m_gameFileName : m_gameFileName.substr(slash + 1);
}

// The install target: the current folder.
std::u16string SproutUpdater::GameFolder() const
{
    return AcpTextToWide(platform::os::GetCurrentFolder());
}

std::u16string SproutUpdater::DownloadFolder() const
{
    // For class "a" and code "b" the folder is "updater\ab", the package "updater\ab.zip" and the
    // record "updater\ab.files".
    return AcpTextToWide(kDownloadRoot) + u"\\" + m_appClass + m_appCode;
}

// Downloads wait beside the download folder, never in it: only checked files go there.
std::u16string SproutUpdater::PackageFile() const
{
    return AcpTextToWide(kDownloadRoot) + u"\\" + m_appClass + m_appCode + u".zip";
}

std::u16string SproutUpdater::RecordFile() const
{
    // Lies beside the folder rather than in it, so it is not one of the files that get moved or
    // cleared out.
    return DownloadFolder() + u".files";
}

// Takes one package through a fixed order: space test, folders, transfer, package check, then
// installer or archive. The result tells GetUpdateFrom whether to advance, stop asking or end the
// whole run. A failure after the transfer begins deletes the package before returning.
int SproutUpdater::DownloadAndExtract(const std::string& link)
{
    UPDATER_LOG(kSeverityInfo, 1, kDownloadAndExtract, "call. Check for free Space");
    const double size = GetContentLength(link);
    const double available = GetFreeSpace();
    // A package of 100 bytes needs 400 free, and exactly 400 is enough. An unknown length of -1
    // makes the requirement -4, so the test passes and the transfer limit set further down does
    // the bounding.
    if (available < kSpaceFactor * size) {
        UPDATER_LOG(kSeverityErr, 0, kDownloadAndExtract,
                    "Unsefisecnt free space on disc. Space " + DefaultFloatText(available) + " require "
                        + DefaultFloatText(kSpaceFactor * size));
        Exchange("completed");
        return kNotEnoughSpace;
    }
    UPDATER_LOG(kSeverityInfo, 1, kDownloadAndExtract, std::string("TargetDir is. ") + kDownloadRoot);
    if (!platform::os::IsFolder(kDownloadRoot)) {
        UPDATER_LOG(kSeverityInfo, 1, kDownloadAndExtract, "Just create");
        platform::os::CreateFolderChain(kDownloadRoot);
    }
    const std::string folder = WideTextToAcp(DownloadFolder());
    UPDATER_LOG(kSeverityInfo, 1, kDownloadAndExtract, "Storage dir is. " + folder);
    if (!platform::os::IsFolder(folder)) {
        platform::os::CreateFolderChain(folder);
        UPDATER_LOG(kSeverityInfo, 1, kDownloadAndExtract, "Just create");
    }

    CCurlEasyHandle curl;
    if (curl.Get() == nullptr) {
        UPDATER_LOG(kSeverityWarn, 1, kDownloadAndExtract, "ERROR: Assertion failed: \"curl != NULL\" ");
        return kPackageNotInstalled;
    }
    const std::string package = WideTextToAcp(PackageFile());
    UPDATER_LOG(kSeverityInfo, 1, kDownloadAndExtract, "Target ZIP is. " + package);
    platform::os::CFile file;
    platform::os::DeleteFile(package); // never written through a link standing there
    // Exclusive creation makes the open fail if something stands at this path again after the
    // deletion. Mode 0600 keeps the file to its owner.
    if (!file.Open(package,
                   platform::os::kOpenWrite | platform::os::kOpenCreate | platform::os::kOpenExclusive
                       | platform::os::kOpenNoFollow,
                   0600)) {
        UPDATER_LOG(kSeverityWarn, 1, kDownloadAndExtract, "ERROR: Assertion failed: \"fp != NULL\" ");
        return kPackageNotInstalled;
    }
    UPDATER_LOG(kSeverityInfo, 1, kDownloadAndExtract, "Curl start");
    // No more than the service announced, or, with nothing announced, than the space
    // check allowed for.
    DownloadFile download{&file, size >= 0 ? static_cast<uint64_t>(size)
                                           : static_cast<uint64_t>(available / kSpaceFactor)};
    std::string failure;
    // The limit in download is 1000 bytes when 1000 were announced, and also 1000 when nothing was
    // announced and 4000 are free.
    bool transferred = TransferPackage(curl.Get(), link, &download, m_client.get(), &failure);
    // Close comes first in the condition so that it runs after a failed transfer as well; the file
    // must be closed before it is checked, renamed or deleted. Its own failure is reported only
    // when no earlier reason exists.
    if (!file.Close() && transferred) {
        transferred = false;
        failure = "the package file cannot be written";
    }
    UPDATER_LOG(kSeverityInfo, 1, kDownloadAndExtract, "Curl finish");
    // Sent after failed transfers too, so it tells the host that the transfer ended, not that it
    // succeeded.
    Exchange("DownloadFinish");
    if (!transferred) {
        platform::os::DeleteFile(package);
        UPDATER_LOG(kSeverityErr, 1, kDownloadAndExtract, "Download failed: " + failure);
        return kPackageNotInstalled;
    }
    // Must stay ahead of both installation paths: nothing is unpacked or started until the check
    // has passed.
    if (!CheckDownloadedPackage(package, link))
        return kPackageNotInstalled;
    // The link decides, exactly as written: ".EXE" is unpacked like any ZIP.
    if (EndsWith(link, ".exe"))
        return InstallWithInstaller(package);
    return InstallArchive(package);
}

bool SproutUpdater::CheckDownloadedPackage(const std::string& package, const std::string& link)
{
    const PackageCheckResult check = CheckPackage(package, link, m_settings.publisherKey);
    if (check == PackageCheckResult::kPassed)
        return true;
    // Deleting here means the caller has only to return, and no rejected file is left under the
    // package name.
    platform::os::DeleteFile(package);
    UPDATER_LOG(kSeverityErr, 1, kDownloadAndExtract,
                std::string("Package check failed: ") + PackageCheckReason(check));
    return false;
}

int SproutUpdater::InstallWithInstaller(const std::string& package)
{
    // "updater\ab.zip" becomes "updater\ab.zip.exe". Under that name a later CheckUnprocessedFiles
    // does not take it for an interrupted download.
    const std::string installer = package + ".exe";
    platform::os::RenameFile(package, installer); // replaces the one an earlier installer left
    // Only its owner may run it; nobody else may change it.
    platform::os::SetFileMode(installer, 0700);
    // The game is stopped before the installer starts, so that it is not running while its files
    // are replaced.
    KillProcesses({GameName()}, GameFolder());
    if (!platform::os::StartDetached(installer)) {
        UPDATER_LOG(kSeverityErr, 1, kDownloadAndExtract,
                    "Cannot start the installer " + installer + ": " + std::strerror(platform::os::GetLastError()));
    }
    platform::os::DeleteFile(package);
    // Makes GetUpdateFrom set the early exit status, so the new version is not recorded by this
    // run.
    return kInstallerStarted;
}

// Unpacks the archive, records its files and only then moves them. The record must be saved before
// StopAndReplace, which loads it afresh from disc and has every file it does not vouch for
// deleted.
int SproutUpdater::InstallArchive(const std::string& package)
{
    const std::string folder = WideTextToAcp(DownloadFolder());
    // Files an earlier run could not move stay recorded, unless this package replaces them.
    CLeftoverRecord record;
    record.Load(WideTextToAcp(RecordFile()));
    std::vector<std::string> written;
    std::string failedEntry;
    const bool unpacked = Unzip(package, folder, &written, &failedEntry);
    platform::os::DeleteFile(package);
    // Starts from the result of unpacking, so a partly unpacked archive counts as failed even if
    // each of its files can be recorded.
    bool recorded = unpacked;
    // Each path starts with the folder and one separator, which the offset skips:
    // "updater\ab\x.dll" is recorded as "x.dll". AddFile stands left of the && so that it runs for
    // every path, even after one has failed.
    for (const std::string& path : written)
        recorded = record.AddFile(folder, path.substr(folder.size() + 1)) && recorded;
    recorded = recorded && record.Save(WideTextToAcp(RecordFile()));
    if (!recorded) {
        // Only this package's files go; what earlier runs left stays for the next run.
        for (const std::string& path : written)
            platform::os::DeleteFile(path);
        UPDATER_LOG(kSeverityErr, 1, kDownloadAndExtract,
                    unpacked ? "Unpacked files cannot be recorded." : "Unzip failed.");
        if (!failedEntry.empty())
            UPDATER_LOG(kSeverityErr, 1, kDownloadAndExtract, "Entry not unpacked: " + EscapedText(failedEntry));
        return kPackageNotInstalled;
    }
    UPDATER_LOG(kSeverityInfo, 1, kDownloadAndExtract, "Unzip finish");
    // Also moves files that earlier runs left behind, since the record loaded above still names
    // them.
    StopAndReplace(kDownloadAndExtract);
    return kPackageInstalled;
}

void SproutUpdater::CheckUnprocessedFiles()
{
    UPDATER_LOG(kSeverityInfo, 1, kCheckUnprocessedFiles, "call");
    const std::string folder = WideTextToAcp(DownloadFolder());
    UPDATER_LOG(kSeverityInfo, 1, kCheckUnprocessedFiles, "Cheking unprocessed files. " + folder);
    const std::string package = WideTextToAcp(PackageFile());
    // A download that was dealt with no longer has a file under this name, so one found here comes
    // from a run that was cut short.
    if (platform::os::Exists(package)) {
        platform::os::DeleteFile(package);
        UPDATER_LOG(kSeverityWarn, 1, kCheckUnprocessedFiles, "Interrupted download deleted: " + EscapedText(package));
    }
    if (!platform::os::IsFolder(folder)) {
        // Without the folder the record describes files that no longer exist, so it goes as well.
        platform::os::DeleteFile(WideTextToAcp(RecordFile()));
        UPDATER_LOG(kSeverityInfo, 1, kCheckUnprocessedFiles, "No target dir");
        return;
    }
    UPDATER_LOG(kSeverityInfo, 1, kCheckUnprocessedFiles, "Has dir");
    StopAndReplace(kCheckUnprocessedFiles);
}

// Only files named, unchanged, by the record that a passed package check wrote are
// moved; everything else in the download folder is deleted.
void SproutUpdater::DropUncheckedLeftovers(const char* function, CLeftoverRecord* record)
{
    const std::string folder = WideTextToAcp(DownloadFolder());
    const std::string recordFile = WideTextToAcp(RecordFile());
    // A missing record is normal and passes silently; only one that exists but cannot be loaded is
    // worth a warning.
    if (!record->Load(recordFile) && platform::os::Exists(recordFile))
        UPDATER_LOG(kSeverityWarn, 1, function, "Leftover record unreadable: " + EscapedText(recordFile));
    for (const std::string& relative : DropUncheckedFiles(folder, record))
        UPDATER_LOG(kSeverityWarn, 1, function, "Unchecked leftover deleted: " + EscapedText(folder + "\\" + relative));
}

// Shared by a fresh installation and the leftover pass, with function naming the caller in the
// log. Its order matters: unchecked files go first, then the programs to stop are chosen, then the
// files are moved, and last the record is brought up to date.
void SproutUpdater::StopAndReplace(const char* function)
{
    CLeftoverRecord record;
    DropUncheckedLeftovers(function, &record);
    const std::u16string folder = DownloadFolder();
    const std::u16string game = GameName();
    // Built after the unchecked files are gone, so a deleted file cannot cause a running program
    // to be stopped.
    std::vector<std::u16string> killList = GetExeList(folder);
    // The flag is only ever raised here and Run clears it at the start, so with several versions
    // in one run a single replacement is enough to hold back "completed".
    if (std::find(killList.begin(), killList.end(), game) != killList.end())
        m_gameReplaced = true;
    if (IsFileExist(folder, u"wrapper.dll")) {
        // A DLL has no process of its own to find by name, so the game is added as the program to
        // stop.
        killList.push_back(game);
        m_gameReplaced = true;
    }
    UPDATER_LOG(kSeverityInfo, 1, function, std::string("Kill require ") + (m_gameReplaced ? "1" : "0"));
    // The match is limited to programs below the game folder, and the two-second wait is spent
    // only when something was really stopped.
    if (KillProcesses(killList, GameFolder()))
        std::this_thread::sleep_for(kAfterStopWait);
    UPDATER_LOG(kSeverityInfo, 1, function, "Kill finish");
    MoveFolderContent(folder, std::u16string());
    UPDATER_LOG(kSeverityInfo, 1, function, "Replace finish");
    // What could not be moved stays recorded for the next run.
    const std::string recordFile = WideTextToAcp(RecordFile());
    // Run a second time because the move has changed the folder. An empty record then means
    // nothing is waiting, and its file is removed instead of being saved empty.
    DropUncheckedFiles(WideTextToAcp(folder), &record);
    if (record.IsEmpty())
        platform::os::DeleteFile(recordFile);
    else if (!record.Save(recordFile))
        UPDATER_LOG(kSeverityErr, 1, function, "Leftover record cannot be written: " + EscapedText(recordFile));
}

} // namespace updater
